# SPDX-License-Identifier: MIT
# The Windows packages, from "cpack" in the Windows build folder:
#   corvane-VERSION-win64.zip        the install folder, to unpack anywhere
#   corvane-VERSION-win64-setup.exe  an installer for the current user
# and corvane-VERSION-win32.zip and -win32-setup.exe from a 32-bit build.
# Both installers use the same folder, Start menu link and uninstall key:
# one installed over the other replaces it.
# The installer is CPack's NSIS generator run on a script of our own
# (windows/NSIS.template.in): per-user into %LOCALAPPDATA%\Programs\Corvane
# without administrator rights, a Start menu entry, an uninstaller listed in
# Apps & Features that removes exactly what was installed, and no change to
# PATH.
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "The Corvane developers")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pascal source generator for encrypted messages")
set(CPACK_PACKAGE_FILE_NAME corvane-${PROJECT_VERSION}-${CORVANE_WINDOWS_FLAVOUR})
# The ZIP holds one folder of that name (CPack's default for archives).
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/windows/LICENSE.txt)
# windows-install.cmake has stripped the programs already, keeping a link to
# their debug files.
set(CPACK_STRIP_FILES OFF)
# The installer's name gets "-setup" (windows/cpack-options.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/windows/cpack-options.cmake)

# NSIS.template.in is looked for along this path before CPack's own.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/windows)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Corvane)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Corvane)
set(CPACK_NSIS_PACKAGE_NAME Corvane)
set(CPACK_NSIS_DISPLAY_NAME Corvane)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/data/corvane.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/data/corvane.ico)
set(CPACK_NSIS_URL_INFO_ABOUT ${PROJECT_HOMEPAGE_URL})
set(CPACK_NSIS_EXECUTABLE makensis)
# The installer itself is built for the processor of the programs it carries:
# a 32-bit one runs on 32-bit Windows too.
if(CORVANE_WINDOWS_BITS EQUAL 64)
  set(CPACK_NSIS_CORVANE_TARGET amd64-unicode)
else()
  set(CPACK_NSIS_CORVANE_TARGET x86-unicode)
endif()
# The installer's own version resource names the copyright holders of LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
set(CPACK_NSIS_CORVANE_COPYRIGHT "${copyright_line}. MIT License.")

include(CPack)
