# SPDX-License-Identifier: MIT
# Sourced: Free Pascal for the targets that Debian's fpc lacks, built from
# Debian's fpc-source into a cache folder once and kept there for later runs.
# Debian's fpc is ppcx64 with Linux x86-64 units only; for i386 it builds
# the cross compiler ppcross386 (about 10 s), and either compiler builds a
# target's run-time units (a few seconds): the System unit, ObjPas and the
# units the templates and the test programs use, and those that modes load
# (MacPas for macpas, UUChar for delphiunicode, ExtPas and ISO7185).
# Debian's Makefiles need files that the package lacks, so the compilers
# are run here directly.
#
#   fpc_target_flags CACHE CPU-OS   (x86_64-win64, i386-win32, i386-linux)
# prints the fpc options that build for CPU-OS (CORVANE_FPC_FLAGS of
# fpc_case_files.sh) once its compiler and units are in CACHE/fpc-VERSION;
# ppcross386 is found there through PATH, which fpc_target_path prints.

fpc_target_cache() { # CACHE
    echo "$1/fpc-$(fpc -iV)"
}

fpc_target_path() { # CACHE
    echo "$(fpc_target_cache "$1")/bin:$PATH"
}

# The cross compiler, from the compiler's sources and the message file of
# Debian's fpc (msg2inc turns it into the include file that the sources lack).
fpc_build_ppcross386() { # CACHE_VERSION_FOLDER
    local folder=$1/bin sources
    [[ -x $folder/ppcross386 ]] && return 0
    sources=/usr/share/fpcsrc/$(fpc -iV)/compiler
    rm -rf "$folder" && mkdir -p "$folder/units" "$folder/msg"
    (fpc -FE"$folder/msg" -FU"$folder/msg" "$sources/utils/msg2inc.pp" &&
     cd "$folder/msg" && ./msg2inc "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/fpc/$(fpc -iV)/msg/errore.msg" msg msg &&
     cd "$folder" &&
     fpc -O2 -Xs -dI386 -dGDB -dBROWSERLOG -dRELEASE -Fimsg -Fi"$sources" -Fi"$sources/i386" -Fi"$sources/x86" \
         -Fu"$sources" -Fu"$sources/i386" -Fu"$sources/x86" -Fu"$sources/systems" -FUunits -FE. \
         -oppcross386.new "$sources/pp.pas" &&
     mv ppcross386.new ppcross386) >"$1/ppcross386.log" 2>&1 || {
        tail -n 20 "$1/ppcross386.log" >&2
        echo "FAIL: Free Pascal's i386 cross compiler could not be built from $sources" >&2
        return 1
    }
    rm -rf "$folder/units" "$folder/msg"
}

fpc_target_flags() { # CACHE CPU-OS
    local cache cpu=${2%%-*} os=${2#*-} units sources flags=() cpu_flag=() units_to_build
    cache=$(fpc_target_cache "$1")
    units=$cache/units/$2
    mkdir -p "$cache"
    if [[ $cpu == i386 ]]; then
        fpc_build_ppcross386 "$cache" || return 1
        cpu_flag=(-Pi386)
    fi
    if [[ ! -e $units/complete ]]; then
        sources=/usr/share/fpcsrc/$(fpc -iV)/rtl
        rm -rf "$units" && mkdir -p "$units"
        flags=("${cpu_flag[@]}" -T"$os" -FU"$units" -Fi../inc -Fi../$cpu -Fi../objpas -Fi../objpas/sysutils
               -Fi../objpas/classes -Fu../inc -Fu../objpas -Fu../$cpu -Fu../objpas/classes)
        case $os in
            win*) flags+=(-Fi../win -Fi../win/wininc -Fu../win)
                  units_to_build=(buildrtl.pp) ;;
            linux) flags+=(-Fi../unix -Fi../linux -Fi../linux/$cpu -Fu../unix -Fu../linux)
                   units_to_build=(si_prc.pp ../inc/fpintres.pp termio.pp ../inc/extpas.pp ../inc/iso7185.pp) ;;
        esac
        local unit
        if ! (cd "$sources/$os" &&
              PATH=$(fpc_target_path "$1") &&
              fpc "${flags[@]}" -Us -Sg system.pp &&
              fpc "${flags[@]}" ../objpas/objpas.pp &&
              for unit in "${units_to_build[@]}" ../inc/macpas.pp ../inc/uuchar.pp; do
                  fpc "${flags[@]}" "$unit" || exit 1
              done) >"$units.log" 2>&1; then
            tail -n 20 "$units.log" >&2
            echo "FAIL: the $2 run-time units of Free Pascal could not be built from $sources" >&2
            return 1
        fi
        touch "$units/complete"
    fi
    echo "${cpu_flag[*]} -T$os -Fu$units"
}
