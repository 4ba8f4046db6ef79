#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# 32-bit against 64-bit, in one run, the runs alternating:
#  - the sealed program's key derivation: one program from
#    build-windows/corvane-sealed.dat (tests/sealed_reference.py, ITERATIONS, default
#    the format's 600,000) compiled with fpc -O2 and its portable SHA-256
#    step (-dCORVANE_SHA256_PORTABLE: the 32-bit and 64-bit code differ
#    there; bench/sealed_template_derivation.sh measures the SHA
#    instructions' step) for i386-win32 and
#    x86_64-win64 and run under Wine, and for i386-linux and x86_64-linux
#    and run natively; best CPU time (user + system, the start included)
#    and the ratio 32-bit / 64-bit;
#  - corvane-cli.exe of build-windows32/ against build-windows/'s on a
#    16 MiB message, CORVANE_AES=portable: the classic format (--declaration:
#    the AES rounds in C++, and the numbers written) and the sealed one
#    (--sealed --binary --iterations 1000: AES and HMAC-SHA-256 over the
#    whole message, SHA-256 with the SHA instructions where the processor
#    has them, in both builds); best wall time and the ratio.
# Each Windows program runs under the Wine loader of its own bitness, in the
# process that is timed (tests/wine_loader.sh). A 32-bit program that this
# machine cannot run (a kernel without IA32 emulation) is reported so, not
# timed. It judges nothing; it fails only when a command fails or a program
# prints another message.
#
# Usage: bench/windows_32_64.sh [ITERATIONS]   RUNS=3 runs of each (best of)
#   Needs build-windows/ and build-windows32/ (tools/test-windows.sh),
#   whose Free Pascal caches it uses.
set -euo pipefail
export LC_ALL=C
# Wine with the address space laid out without randomisation, as the tests
# run it (cmake/mingw-w64.cmake).
if [ -z "${CORVANE_FIXED_LAYOUT:-}" ]; then
    CORVANE_FIXED_LAYOUT=1 exec setarch "$(uname -m)" -R "$0" "$@"
fi
cd "$(dirname "$0")/.."
source tests/fpc_targets.sh
source tests/wine_loader.sh
source tools/setup-debian.sh

iterations=${1:-600000}
runs=${RUNS:-3}
root=$PWD
fail() { echo "windows_32_64.sh: $*" >&2; exit 1; }
for build in build-windows build-windows32; do
    [ -x $build/corvane-cli.exe ] || fail "no $build/corvane-cli.exe: run tools/test-windows.sh first"
done
[ -x /usr/bin/time ] || fail "GNU time (/usr/bin/time) is needed"

work=$(mktemp -d)
export WINEPREFIX=$root/build-windows/wineprefix WINEARCH=win64 WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
finish() { wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap finish EXIT
wineserver -p </dev/null >/dev/null 2>&1
"$(wine_loader cmd)" cmd /c exit </dev/null >/dev/null 2>&1 # the prefix's own processes, not timed
# What cannot run here is said so; anything else that fails, fails.
runs_here() { # TARGET
    case $1 in
        i386-linux) corvane_runs_i386_code ;;
        i386-win32) wine "$root/build-windows32/tests/win32/Nothing.exe" </dev/null >/dev/null 2>&1 ;;
        *) true ;;
    esac
}
declare -A runnable
for target in x86_64-linux i386-linux x86_64-win64 i386-win32; do
    runnable[$target]=
    if runs_here "$target"; then runnable[$target]=1; fi
done
cd "$work"

# One sealed program, built for the four targets.
printf 'bench key %s\n' "$(od -An -tx1 -N8 /dev/urandom | tr -d ' \n')" >key.txt
printf 'The message of the derivation benchmark.' >msg.txt
{ cat msg.txt; printf '\n'; } >expected.txt
{ cat msg.txt; printf '\r\n'; } >expected-windows.txt
python3 "$root/tests/sealed_reference.py" seal --key-file key.txt --message-file msg.txt --kind T \
    --iterations "$iterations" --fill "$root/build-windows/corvane-sealed.dat" Sealed --output Sealed.pas
declare -A program=(
    [x86_64-linux]=./x86_64-linux [i386-linux]=./i386-linux
    [x86_64-win64]=x86_64-win64.exe [i386-win32]=i386-win32.exe
)
for target in x86_64-linux i386-linux x86_64-win64 i386-win32; do
    flags=
    case $target in
        x86_64-linux) ;;
        x86_64-win64) flags=$(fpc_target_flags "$root/build-windows" "$target") ;;
        *) flags=$(fpc_target_flags "$root/build-windows32" "$target") ;;
    esac
    # shellcheck disable=SC2086 # the flags are words
    PATH=$(fpc_target_path "$root/build-windows32") fpc -O2 -dCORVANE_SHA256_PORTABLE $flags -FU. -o"${program[$target]#./}" Sealed.pas \
        >fpc.log 2>&1 || { cat fpc.log >&2; fail "fpc failed for $target"; }
done

# CPU seconds of one run of the target's program, or nothing when it cannot
# run here.
cpu_seconds() { # TARGET EXPECTED
    local command=("${program[$1]}")
    [[ -n ${runnable[$1]} ]] || return 0
    [[ $1 == *-win* ]] && command=("$(wine_loader "${program[$1]}")" "${program[$1]}")
    /usr/bin/time -o time.txt -f '%U %S' "${command[@]}" <key.txt >out.txt 2>err.txt ||
        fail "${command[*]} failed: $(cat err.txt)"
    cmp -s out.txt "$2" || fail "${command[*]} printed another message"
    awk '{ printf "%.3f\n", $1 + $2 }' time.txt
}
best() { sort -n | head -n1; }
ratio() { if [ -n "$1" ] && [ -n "$2" ]; then awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; else echo "-"; fi; }
declare -A times
for ((run = 0; run < runs; ++run)); do
    times[x86_64-linux]+=" $(cpu_seconds x86_64-linux expected.txt)"
    times[i386-linux]+=" $(cpu_seconds i386-linux expected.txt)"
    times[x86_64-win64]+=" $(cpu_seconds x86_64-win64 expected-windows.txt)"
    times[i386-win32]+=" $(cpu_seconds i386-win32 expected-windows.txt)"
done
echo "Sealed program, PBKDF2-HMAC-SHA256 at $iterations iterations (fpc -O2, portable SHA-256 step), best CPU time of $runs runs:"
for pair in "linux i386-linux x86_64-linux" "Windows (Wine) i386-win32 x86_64-win64"; do
    read -r system bits32 bits64 <<<"${pair/ (Wine)/_(Wine)}"
    t32=$(tr ' ' '\n' <<<"${times[$bits32]}" | sed '/^$/d' | best)
    t64=$(tr ' ' '\n' <<<"${times[$bits64]}" | sed '/^$/d' | best)
    printf '  %-15s 32-bit %8s s   64-bit %8s s   ratio 32/64: %s\n' "${system/_/ }" "${t32:-cannot run here}" \
        "${t64:--}" "$(ratio "$t32" "$t64")"
done

# corvane-cli.exe, 32-bit against 64-bit, on 16 MiB.
head -c $((16 * 1048576 - 2)) /dev/urandom >message.bin
printf 'A' >>message.bin && printf 'A' | cat - message.bin >message && rm message.bin
printf 'compare key' >cli-key.txt
declare -A best_us
cli_run() { # NAME BUILD OPTION...
    local name=$1 build=$2 start end loader
    shift 2
    [[ $build == build-windows || -n ${runnable[i386-win32]} ]] || return 0
    loader=$(wine_loader "$root/$build/corvane-cli.exe")
    # An output that would not change is left as it is: each run writes anew.
    rm -f Classic.pas Sealed16.pas
    start=${EPOCHREALTIME/./}
    CORVANE_AES=portable "$loader" "$root/$build/corvane-cli.exe" "$@" -f message -k cli-key.txt </dev/null \
        >/dev/null 2>err.txt || fail "$build/corvane-cli.exe $* failed: $(cat err.txt)"
    end=${EPOCHREALTIME/./}
    if [ -z "${best_us[$name]:-}" ] || [ $((end - start)) -lt "${best_us[$name]}" ]; then
        best_us[$name]=$((end - start))
    fi
}
for ((run = 0; run < runs; ++run)); do
    for build in build-windows32 build-windows; do
        cli_run "classic $build" "$build" -o Classic
        cli_run "sealed $build" "$build" --sealed --binary --iterations 1000 -o Sealed16
    done
done
echo "corvane-cli.exe under Wine, 16 MiB message, CORVANE_AES=portable, best wall time of $runs runs:"
for format in classic sealed; do
    t32=${best_us[$format build-windows32]:-}
    t64=${best_us[$format build-windows]:-}
    printf '  %-8s 32-bit %9s   64-bit %9s   ratio 32/64: %s\n' "$format" \
        "$([ -n "$t32" ] && awk -v u="$t32" 'BEGIN { printf "%.3f s", u / 1e6 }' || echo "cannot run here")" \
        "$([ -n "$t64" ] && awk -v u="$t64" 'BEGIN { printf "%.3f s", u / 1e6 }' || echo -)" "$(ratio "$t32" "$t64")"
done
