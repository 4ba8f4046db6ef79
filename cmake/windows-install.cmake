# SPDX-License-Identifier: MIT
# What "cmake --install" puts in place on Windows, and what the ZIP and the
# installer ship: one folder holding both programs with their templates
# beside them (they look for a template beside their own file), the licence
# and a README with Windows line ends, and corvane-cli's manual as HTML.
#
# The programs are installed stripped. Their debug information stays in the
# build folder as corvane.exe.debug and corvane-cli.exe.debug, which the
# installed programs name (with a checksum) in their .gnu_debuglink section:
# copied beside them, a debugger such as gdb finds it there.
# win64 or win32, as the packages are named, so that the two builds are not
# mixed up; the README they carry says which one it is.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CORVANE_WINDOWS_FLAVOUR win64)
  set(CORVANE_WINDOWS_BITS 64)
else()
  set(CORVANE_WINDOWS_FLAVOUR win32)
  set(CORVANE_WINDOWS_BITS 32)
endif()

set(corvane_programs corvane-cli)
if(CORVANE_BUILD_GUI)
  list(APPEND corvane_programs corvane)
endif()
if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "No objcopy: the programs cannot be installed without their debug information")
endif()

set(debug_files)
foreach(program IN LISTS corvane_programs)
  add_custom_command(OUTPUT ${CORVANE_RUNTIME_DIR}/${program}.exe.debug
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${program}> ${CORVANE_RUNTIME_DIR}/${program}.exe.debug
    DEPENDS ${program}
    COMMENT "Keeping the debug information of ${program}.exe in ${program}.exe.debug"
    VERBATIM)
  list(APPEND debug_files ${CORVANE_RUNTIME_DIR}/${program}.exe.debug)
  install(TARGETS ${program} RUNTIME DESTINATION .)
  # Stripped in place, with a link to its debug file (name and checksum).
  # objcopy stamps the PE header with SOURCE_DATE_EPOCH, else the time of
  # day: the build's link time keeps every install of one build identical.
  install(CODE "file(TIMESTAMP [[$<TARGET_FILE:${program}>]] link_time \"%s\" UTC)
  execute_process(COMMAND \${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=\${link_time}
    [[${CMAKE_OBJCOPY}]] --strip-all
    [[--add-gnu-debuglink=${CORVANE_RUNTIME_DIR}/${program}.exe.debug]]
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:${program}>\"
    COMMAND_ERROR_IS_FATAL ANY)")
endforeach()
add_custom_target(corvane_debug_files ALL DEPENDS ${debug_files})
install(FILES ${CORVANE_TEMPLATE_FILES} ${PROJECT_SOURCE_DIR}/docs/sealed-format.md DESTINATION .)

# Notepad and the rest of Windows expect CR LF.
set(windows_docs ${PROJECT_BINARY_DIR}/windows)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${windows_docs}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/README.txt ${windows_docs}/README.txt @ONLY NEWLINE_STYLE CRLF)

# The manual page as HTML, for a system without man.
find_program(CORVANE_GROFF groff REQUIRED)
add_custom_command(OUTPUT ${windows_docs}/corvane-cli.html
  COMMAND ${CMAKE_COMMAND} -DGROFF=${CORVANE_GROFF} -DPAGE=${PROJECT_SOURCE_DIR}/data/man/corvane-cli.1
          -DOUTPUT=${windows_docs}/corvane-cli.html -P ${CMAKE_CURRENT_LIST_DIR}/windows/man-to-html.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/data/man/corvane-cli.1 ${CMAKE_CURRENT_LIST_DIR}/windows/man-to-html.cmake
  WORKING_DIRECTORY ${windows_docs}
  COMMENT "Writing corvane-cli's manual as HTML"
  VERBATIM)
add_custom_target(corvane_windows_manual ALL DEPENDS ${windows_docs}/corvane-cli.html)

install(FILES ${windows_docs}/LICENSE.txt ${windows_docs}/README.txt ${windows_docs}/corvane-cli.html DESTINATION .)
