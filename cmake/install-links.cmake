# SPDX-License-Identifier: MIT
# Run at install time: makes the symbolic links of the installed tree. The
# links are relative, so the tree still works when moved (DESTDIR, packages).
# Expects CORVANE_LINKS, a list of "link folder|target folder|name": the
# link folder/name points to target folder/name. Folders are relative to the
# prefix or absolute.
function(corvane_full_path folder out)
  if(IS_ABSOLUTE "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

foreach(entry IN LISTS CORVANE_LINKS)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 link_folder)
  list(GET entry 1 target_folder)
  list(GET entry 2 name)
  corvane_full_path("${link_folder}" link_folder)
  corvane_full_path("${target_folder}" target_folder)
  file(RELATIVE_PATH target "${link_folder}" "${target_folder}/${name}")
  set(link "$ENV{DESTDIR}${link_folder}/${name}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${link_folder}")
  message(STATUS "Installing link: ${link} -> ${target}")
  file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
endforeach()
