# SPDX-License-Identifier: MIT
# Run at build time: formats the manual page PAGE as HTML with GROFF into
# OUTPUT, without groff's creation date so that the file depends on the page
# alone.
execute_process(COMMAND ${GROFF} -man -Thtml ${PAGE}
  OUTPUT_VARIABLE html
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT html MATCHES "</html>")
  message(FATAL_ERROR "groff -Thtml ${PAGE} failed (${status})")
endif()
string(REGEX REPLACE "<!-- CreationDate: [^\n]*-->\n" "" html "${html}")
file(WRITE ${OUTPUT} "${html}")
