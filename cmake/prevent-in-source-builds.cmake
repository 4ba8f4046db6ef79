# SPDX-License-Identifier: MIT
# Included before project(): a build inside the source tree would mix
# generated files with the sources and could not be cleaned by deleting one
# folder.
file(REAL_PATH "${CMAKE_SOURCE_DIR}" corvane_source_dir)
file(REAL_PATH "${CMAKE_BINARY_DIR}" corvane_binary_dir)
if(corvane_source_dir STREQUAL corvane_binary_dir)
  message(FATAL_ERROR
    "Corvane does not build inside its source folder. Use a separate build "
    "folder, for example:\n"
    "  cmake -S . -B build\n"
    "or a preset (cmake --list-presets). First delete what this attempt left "
    "here: CMakeCache.txt and the folder CMakeFiles.")
endif()
unset(corvane_source_dir)
unset(corvane_binary_dir)
