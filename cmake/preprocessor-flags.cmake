# SPDX-License-Identifier: MIT
# Included before project(): CMake takes CXXFLAGS from the environment but
# not CPPFLAGS, where dpkg-buildflags puts -D_FORTIFY_SOURCE=2. On the first
# configure they join CXXFLAGS, unless they are there already (debhelper
# adds them itself). A cache or preset that sets CMAKE_CXX_FLAGS keeps its
# own flags.
if(DEFINED ENV{CPPFLAGS} AND NOT DEFINED CACHE{CMAKE_CXX_FLAGS})
  string(STRIP "$ENV{CPPFLAGS}" corvane_cppflags)
  string(FIND " $ENV{CXXFLAGS} " " ${corvane_cppflags} " corvane_cppflags_at)
  if(NOT corvane_cppflags STREQUAL "" AND corvane_cppflags_at EQUAL -1)
    set(ENV{CXXFLAGS} "$ENV{CXXFLAGS} ${corvane_cppflags}")
  endif()
  unset(corvane_cppflags)
  unset(corvane_cppflags_at)
endif()
