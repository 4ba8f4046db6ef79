# SPDX-License-Identifier: MIT
# The Debian packages are built from debian/ (dpkg-buildpackage); this only
# keeps the version written down in the release files in step with the
# project's version.

# The release history shipped as changelog.gz and in the AppStream file,
# and the packages' version, must name the version being built.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^corvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/changelog does not start with an entry for ${PROJECT_VERSION}")
endif()
file(READ ${PROJECT_SOURCE_DIR}/data/org.example.corvane.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "data/org.example.corvane.metainfo.xml has no release ${PROJECT_VERSION}")
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/debian/changelog)
  file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog changelog_head LIMIT_COUNT 1)
  if(NOT changelog_head MATCHES "^corvane \\(${PROJECT_VERSION}-[^)]+\\) ")
    message(FATAL_ERROR "debian/changelog does not start with an entry for ${PROJECT_VERSION}")
  endif()
endif()

# Windows gets a ZIP and an installer (windows-packaging.cmake); on Linux the
# Debian packages are built from debian/ by dpkg-buildpackage.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-packaging.cmake)
endif()
