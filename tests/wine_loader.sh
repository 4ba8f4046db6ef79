# SPDX-License-Identifier: MIT
# The Wine loader of a Windows program's own bitness. Sourced;
#   wine_loader PROGRAM   prints the loader for that .exe, given as a Unix
#                         path or on drive Z: (for a name such as cmd or
#                         reg, Wine's own program: the 64-bit one)
# Debian's wine is the 32-bit loader wherever Wine's 32-bit half is
# installed. Given a 64-bit program, that loader runs start.exe, whose
# ShellExecuteEx starts the program in a second process that the system
# reparents: that start can fail under load ("ShellExecuteEx failed:
# Internal error"), and the caller's rusage never sees the program's CPU
# time. Each loader runs a program of its own bitness in its own process.
wine_loader() {
    local program=$1 header
    [[ $program == [Zz]:\\* ]] && program=${program:2} && program=${program//\\//}
    if [[ -f $program ]]; then
        # The machine field of the PE header, whose offset is at 0x3c.
        header=$(od -An -tu4 -j60 -N4 "$program" | tr -d ' ')
        if [[ $(od -An -tx1 -j $((header + 4)) -N2 "$program" | tr -d ' ') == 4c01 ]]; then
            echo wine
            return
        fi
    fi
    if command -v wine64 >/dev/null; then
        echo wine64
    elif [[ -x /usr/lib/wine/wine64 ]]; then
        echo /usr/lib/wine/wine64
    else
        echo wine
    fi
}
