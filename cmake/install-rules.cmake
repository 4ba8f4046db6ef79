# SPDX-License-Identifier: MIT
# Everything that "cmake --install" and the package put in place. The
# programs find their template beside their own file, so programs and
# templates share a private folder and bin/ holds links to the programs.
set(CORVANE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/corvane)
set(CORVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/corvane)

set(corvane_programs corvane-cli)
if(CORVANE_BUILD_GUI)
  list(APPEND corvane_programs corvane)
endif()
install(TARGETS ${corvane_programs} RUNTIME DESTINATION ${CORVANE_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/corvane.dat ${PROJECT_SOURCE_DIR}/data/corvane-unit.dat
        DESTINATION ${CORVANE_INSTALL_DIR})

if(NOT UNIX)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CORVANE_DOC_DIR})
  return()
endif()

# The links are made at install time, so that "cmake --install --prefix" and
# DESTDIR are honoured.
install(CODE "set(CORVANE_LINKED_PROGRAMS [[${corvane_programs}]])
set(CORVANE_LINK_DIR [[${CMAKE_INSTALL_BINDIR}]])
set(CORVANE_PROGRAM_DIR [[${CORVANE_INSTALL_DIR}]])")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install-links.cmake)

if(CORVANE_BUILD_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/data/corvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/corvane.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
