# SPDX-License-Identifier: MIT
# Sourced: Free Pascal for the targets that Debian's fpc lacks, built from
# Debian's fpc-source into a cache folder once and kept there for later runs.
# Debian's fpc is ppcx64 with Linux x86-64 units only; for i386 it builds
# the cross compiler ppcross386 (about 10 s), for powerpc64 ppcrossppc64 and
# for aarch64 ppcrossa64 (about 5 s each; Debian's binutils-powerpc64-linux-gnu
# and binutils-aarch64-linux-gnu assemble and link for them), and each
# compiler builds a target's run-time units (a few seconds):
# the System unit, ObjPas and the units the templates and the test programs
# use, and those that modes load (MacPas for macpas, UUChar for
# delphiunicode, ExtPas and ISO7185).
# Debian's Makefiles need files that the package lacks, so the compilers
# are run here directly. For aarch64-linux the package has no startup code
# at all: tests/fpc_startup/aarch64-linux/prt0.as is this project's own.
# One build at a time per processor and cache folder: tests that run side
# by side wait for the first to finish it.
#
#   fpc_target_flags CACHE CPU-OS   (x86_64-win64, i386-win32, i386-linux,
#                                    powerpc64-linux, aarch64-linux)
# prints the fpc options that build for CPU-OS (CORVANE_FPC_FLAGS of
# fpc_case_files.sh) once its compiler and units are in CACHE/fpc-VERSION;
# the cross compilers are found there through PATH, which fpc_target_path
# prints.

FPC_TARGETS_TESTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fpc_target_cache() { # CACHE
    echo "$1/fpc-$(fpc -iV)"
}

fpc_target_path() { # CACHE
    echo "$(fpc_target_cache "$1")/bin:$PATH"
}

# A cross compiler (ppcross386, ppcrossppc64), from the compiler's sources
# and the message file of Debian's fpc (msg2inc turns it into the include
# file that the sources lack).
fpc_build_cross() { # CACHE_VERSION_FOLDER CPU
    local folder=$1/bin sources name define
    local -a cpu_folders
    case $2 in
        i386) name=ppcross386 define=I386 cpu_folders=(i386 x86) ;;
        powerpc64) name=ppcrossppc64 define=POWERPC64 cpu_folders=(powerpc64 ppcgen) ;;
        aarch64) name=ppcrossa64 define=AARCH64 cpu_folders=(aarch64) ;;
        *) echo "FAIL: no cross compiler for $2 is known here" >&2; return 1 ;;
    esac
    [[ -x $folder/$name ]] && return 0
    sources=/usr/share/fpcsrc/$(fpc -iV)/compiler
    local paths=() cpu_folder scratch=$folder/$name.build # its own: compilers of two processors build side by side
    for cpu_folder in "${cpu_folders[@]}"; do paths+=(-Fi"$sources/$cpu_folder" -Fu"$sources/$cpu_folder"); done
    rm -rf "$scratch" && mkdir -p "$scratch/units" "$scratch/msg"
    (fpc -FE"$scratch/msg" -FU"$scratch/msg" "$sources/utils/msg2inc.pp" &&
     cd "$scratch/msg" && ./msg2inc "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/fpc/$(fpc -iV)/msg/errore.msg" msg msg &&
     cd "$scratch" &&
     fpc -O2 -Xs -d"$define" -dGDB -dBROWSERLOG -dRELEASE -Fimsg -Fi"$sources" "${paths[@]}" \
         -Fu"$sources" -Fu"$sources/systems" -FUunits -FE. -o"$name" "$sources/pp.pas" &&
     mv "$name" "$folder/$name") >"$1/$name.log" 2>&1 || {
        tail -n 20 "$1/$name.log" >&2
        echo "FAIL: Free Pascal's $2 cross compiler could not be built from $sources" >&2
        return 1
    }
    rm -rf "$scratch"
}

fpc_target_flags() { # CACHE CPU-OS
    local cache lock status=0
    cache=$(fpc_target_cache "$1")
    mkdir -p "$cache"
    exec {lock}>"$cache/lock-${2%%-*}"
    flock "$lock"
    fpc_target_build "$@" || status=$?
    exec {lock}>&-
    return $status
}

fpc_target_build() { # CACHE CPU-OS
    local cache cpu=${2%%-*} os=${2#*-} units sources flags=() cpu_flag=() units_to_build
    cache=$(fpc_target_cache "$1")
    units=$cache/units/$2
    case $cpu in
        i386) cpu_flag=(-Pi386) ;;
        # Debian names the cross binutils by its triplet, not fpc's.
        powerpc64) cpu_flag=(-Ppowerpc64 -XPpowerpc64-linux-gnu-) ;;
        aarch64) cpu_flag=(-Paarch64 -XPaarch64-linux-gnu-) ;;
    esac
    if [[ ${#cpu_flag[@]} -gt 0 ]]; then
        fpc_build_cross "$cache" "$cpu" || return 1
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
        local startup=
        if [[ $2 == aarch64-linux ]]; then
            # Its programs start from prt0.o, not from the unit si_prc; the
            # RTL asks for the symbol aarch64 where it means the processor.
            startup=$FPC_TARGETS_TESTS/fpc_startup/$2/prt0.as
            flags+=(-dAARCH64)
            units_to_build=("${units_to_build[@]:1}")
        fi
        local unit
        if ! (cd "$sources/$os" &&
              PATH=$(fpc_target_path "$1") &&
              { [[ -z $startup ]] || aarch64-linux-gnu-as -o "$units/prt0.o" "$startup"; } &&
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
