# SPDX-License-Identifier: MIT
# Warning settings for Corvane's own targets (not for third-party code).
function(corvane_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wshadow -Wpedantic)
    if(CORVANE_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  elseif(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${CORVANE_WERROR}>:/WX>)
  endif()
endfunction()
