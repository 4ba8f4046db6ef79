#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One of the fpc round-trip or terminal scripts, with the generated programs
# built for another Linux processor and run by qemu-user: the same tables,
# so the same bytes as on every other target. Free Pascal's cross compiler
# and units come from fpc_targets.sh, built into CACHE once. A probe first
# shows that the programs really run with the target's byte order: on a
# big-endian processor the first byte in memory of the word $01020304 is 1
# (on x86 it is 4), and there every word taken as bytes by its place in
# memory instead of its significance gives other bytes.
#
# Usage: fpc_on_target.sh CPU-OS CACHE SCRIPT [ARGUMENT...]
#   CPU-OS: powerpc64-linux (big-endian) or aarch64-linux (little-endian,
#   and no x86: the portable code alone). SCRIPT gets CORVANE_FPC_FLAGS and
#   CORVANE_PROGRAM_EMULATOR (fpc_case_files.sh). Exit status 77 (skipped)
#   where fpc, Debian's fpc-source, the target's binutils or its qemu is
#   missing; a compiler or units that cannot be built from what is there,
#   or a probe that does not run as it must, fail.
set -euo pipefail
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$tests/fpc_targets.sh"

if [[ $# -lt 3 ]]; then
    echo "usage: $0 CPU-OS CACHE SCRIPT [ARGUMENT...]" >&2
    exit 2
fi
target=$1
mkdir -p "$2"
cache=$(realpath "$2") # the scripts compile in folders of their own
shift 2
# target | binutils' prefix | qemu-user | machine (uname -m) that needs no qemu | first byte of $01020304
case $target in
    powerpc64-linux) binutils=powerpc64-linux-gnu- qemu=qemu-ppc64-static native=ppc64 first_byte=1 ;;
    aarch64-linux) binutils=aarch64-linux-gnu- qemu=qemu-aarch64-static native=aarch64 first_byte=4 ;;
    *) echo "FAIL: no way to build and run for $target is known here" >&2; exit 2 ;;
esac

skip() { echo "SKIP: $target: $1"; exit 77; }
command -v fpc >/dev/null || skip "fpc (Free Pascal) not found in PATH"
[[ -r /usr/share/fpcsrc/$(fpc -iV)/compiler/pp.pas ]] || skip "Debian's fpc-source-$(fpc -iV) is not installed"
for tool in as ld; do
    command -v "$binutils$tool" >/dev/null || skip "$binutils$tool not found (binutils-${binutils%-})"
done
emulator=()
if [[ $(uname -m) != "$native" ]]; then
    command -v "$qemu" >/dev/null || skip "$qemu not found (qemu-user-static)"
    emulator=("$qemu")
fi

started=$SECONDS
flags=$(fpc_target_flags "$cache" "$target")
PATH=$(fpc_target_path "$cache")
export PATH

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
cat >"$probe/probe.pas" <<'PASCAL'
program Probe;
const
  Word32: LongWord = $01020304;
begin
  WriteLn(PByte(@Word32)^);
end.
PASCAL
# shellcheck disable=SC2086 # the flags are words
if ! (cd "$probe" && fpc $flags -oprobe probe.pas) >"$probe/fpc.log" 2>&1; then
    sed 's/^/  | /' "$probe/fpc.log"
    echo "FAIL: $target: the probe does not compile (fpc $flags)"
    exit 1
fi
printed=$(cd "$probe" && "${emulator[@]}" ./probe 2>&1) || {
    echo "FAIL: $target: the probe does not run${emulator:+ under ${emulator[*]}}: $printed"
    exit 1
}
if [[ $printed != "$first_byte" ]]; then
    echo "FAIL: $target: the first byte of \$01020304 is $printed, not $first_byte: not the target's byte order"
    exit 1
fi
echo "Free Pascal for $target ready in $((SECONDS - started)) s (fpc $flags); the first byte of \$01020304 is $printed"

export CORVANE_FPC_FLAGS=$flags CORVANE_PROGRAM_EMULATOR=${emulator[*]}
trap - EXIT
rm -rf "$probe"
exec "$@"
