#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test program under Wine with standard input from /dev/null. Given
# a terminal there (ctest run by hand), Wine makes a console for the
# program, whose host (conhost.exe, with the explorer.exe it may start)
# holds the program's output, ctest's pipe, open after the program has
# ended: a test that passed is then reported as a timeout.
#   no_terminal_input.sh COMMAND...
exec "$@" </dev/null
