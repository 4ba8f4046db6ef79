# SPDX-License-Identifier: MIT
# Run at install time: links each program into the bin folder. The links are
# relative, so the installed tree still works when moved (DESTDIR, packages).
# Expects CORVANE_LINKED_PROGRAMS (names), CORVANE_LINK_DIR and
# CORVANE_PROGRAM_DIR (folders, relative to the prefix or absolute).
foreach(folder CORVANE_LINK_DIR CORVANE_PROGRAM_DIR)
  if(IS_ABSOLUTE "${${folder}}")
    set(${folder}_FULL "${${folder}}")
  else()
    set(${folder}_FULL "${CMAKE_INSTALL_PREFIX}/${${folder}}")
  endif()
endforeach()
file(RELATIVE_PATH target_folder "${CORVANE_LINK_DIR_FULL}" "${CORVANE_PROGRAM_DIR_FULL}")

set(link_folder "$ENV{DESTDIR}${CORVANE_LINK_DIR_FULL}")
file(MAKE_DIRECTORY "${link_folder}")
foreach(program IN LISTS CORVANE_LINKED_PROGRAMS)
  message(STATUS "Installing link: ${link_folder}/${program} -> ${target_folder}/${program}")
  file(CREATE_LINK "${target_folder}/${program}" "${link_folder}/${program}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link_folder}/${program}")
endforeach()
