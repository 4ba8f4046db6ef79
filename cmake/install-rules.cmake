# SPDX-License-Identifier: MIT
# Everything that "cmake --install" and the Debian packages put in place.
# The programs find their template beside their own file (symbolic links
# resolved). On Unix the programs live in a private folder under libexec/,
# bin/ holds links to them, and the templates, which are architecture-
# independent data, live under share/ with links to them beside the
# programs. A program copied elsewhere, or run from its build folder, still
# takes the template beside it. Windows has a layout of its own: one folder
# (windows-install.cmake).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-install.cmake)
  return()
endif()

set(CORVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/corvane)

set(corvane_programs corvane-cli)
if(CORVANE_BUILD_GUI)
  list(APPEND corvane_programs corvane)
endif()

set(CORVANE_INSTALL_DIR ${CMAKE_INSTALL_LIBEXECDIR}/corvane)
set(CORVANE_TEMPLATE_DIR ${CMAKE_INSTALL_DATADIR}/corvane)
install(TARGETS ${corvane_programs} RUNTIME DESTINATION ${CORVANE_INSTALL_DIR})
install(FILES ${CORVANE_TEMPLATE_FILES} DESTINATION ${CORVANE_TEMPLATE_DIR})

# The links are made at install time, so that "cmake --install --prefix" and
# DESTDIR are honoured: each entry is "link folder|target folder|name".
set(corvane_links)
foreach(program IN LISTS corvane_programs)
  list(APPEND corvane_links "${CMAKE_INSTALL_BINDIR}|${CORVANE_INSTALL_DIR}|${program}")
endforeach()
foreach(template IN LISTS CORVANE_TEMPLATES)
  list(APPEND corvane_links "${CORVANE_INSTALL_DIR}|${CORVANE_TEMPLATE_DIR}|${template}")
endforeach()
install(CODE "set(CORVANE_LINKS [[${corvane_links}]])")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install-links.cmake)

# Manual pages and the changelog are installed compressed, with no name or
# time stamp in the gzip header so that the package is reproducible.
find_program(CORVANE_GZIP gzip REQUIRED)
function(corvane_gzipped source output)
  get_filename_component(name ${source} NAME)
  set(copy ${PROJECT_BINARY_DIR}/${output}/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${copy}
    COMMAND ${CORVANE_GZIP} -9nf ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY CORVANE_GZIPPED ${copy}.gz)
endfunction()

corvane_gzipped(data/man/corvane-cli.1 man)
install(FILES ${PROJECT_BINARY_DIR}/man/corvane-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/bash-completion/corvane-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(CORVANE_BUILD_GUI)
  corvane_gzipped(data/man/corvane.1 man)
  install(FILES ${PROJECT_BINARY_DIR}/man/corvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/data/corvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/corvane.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/data/org.example.corvane.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
corvane_gzipped(data/changelog doc)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${CORVANE_DOC_DIR})
# For people writing their own templates or readers of the sealed format.
install(FILES ${PROJECT_SOURCE_DIR}/docs/sealed-format.md DESTINATION ${CORVANE_DOC_DIR})
get_property(gzipped GLOBAL PROPERTY CORVANE_GZIPPED)
add_custom_target(corvane_gzipped_docs ALL DEPENDS ${gzipped})

# The licence as a machine-readable copyright file (the format Debian reads),
# made from LICENSE so that the terms are written down once. The Debian
# packages carry debian/copyright instead.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the terms")
endif()
set(holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/doc/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Source: ${PROJECT_HOMEPAGE_URL}

Files: *
Copyright: ${holders}
License: Expat
 ${terms}
")
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright DESTINATION ${CORVANE_DOC_DIR})
