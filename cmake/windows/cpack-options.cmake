# SPDX-License-Identifier: MIT
# Read by cpack for each package it makes: the installer is
# corvane-VERSION-win64-setup.exe (or -win32-setup.exe) beside the ZIP of
# the same name.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
