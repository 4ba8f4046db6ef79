# SPDX-License-Identifier: MIT
# The Debian package: "cpack -G DEB" in a build folder, or
# "cpack --preset release". Its dependencies are read from the programs by
# dpkg-shlibdeps.

# The release history shipped as changelog.gz and in the AppStream file must
# name the version being built.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^corvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/changelog does not start with an entry for ${PROJECT_VERSION}")
endif()
file(READ ${PROJECT_SOURCE_DIR}/data/org.example.corvane.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "data/org.example.corvane.metainfo.xml has no release ${PROJECT_VERSION}")
endif()

# Windows gets a ZIP and an installer instead (windows-packaging.cmake).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-packaging.cmake)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "The Corvane developers")
set(CPACK_PACKAGE_CONTACT "The Corvane developers <corvane@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pascal source generator for encrypted messages")
set(CPACK_PACKAGE_DESCRIPTION
"Corvane turns a message into a Pascal source file in which the message is
stored encrypted (AES-256-CBC under the SHA-256 digest of a key), for Pascal
and Delphi programmers who want a text hidden inside their program.
.
The package holds the window (corvane), the command-line companion for
build scripts (corvane-cli), and two templates: a complete program that asks
for the key and prints the message, and a unit with a function that
returns the message for a key.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS fp-compiler)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
