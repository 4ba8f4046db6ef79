#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times corvane-cli against `openssl enc -aes-256-cbc` (alone, and piped into
# `od`) on one random message, in one run with the runs alternating between
# the commands, and prints best times, ratios to `openssl enc` alone and peak
# memory. It prints figures and judges none of them: it fails only when a
# command fails or corvane's numbers differ from od's.
#
# Usage: bench/compare.sh [CORVANE_CLI [MESSAGE_MIB]]
#   CORVANE_CLI  default build/corvane-cli (its template corvane.dat beside it)
#   MESSAGE_MIB  default 16
#   RUNS=5       runs per command (best of); TINY_RUNS=20 for the 1 KiB message
set -euo pipefail
export LC_ALL=C

cli=${1:-build/corvane-cli}
mib=${2:-16}
runs=${RUNS:-5}
tiny_runs=${TINY_RUNS:-20}

fail() {
    echo "compare.sh: $*" >&2
    exit 1
}

[ -x "$cli" ] || fail "no corvane-cli at $cli (give its path as the first argument)"
[ -x /usr/bin/time ] || fail "GNU time (/usr/bin/time) is needed for peak memory"
command -v openssl >/dev/null || fail "openssl is needed"
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A message corvane reads exactly as openssl does: corvane drops bytes
# 0x00..0x20 at either end, so the random bytes start and end with 'A'.
# openssl gets a copy zero-filled to whole blocks, as corvane fills the last.
make_message() { # FILE BYTES
    head -c "$2" /dev/urandom >"$1"
    printf A | dd of="$1" bs=1 seek=0 conv=notrunc status=none
    printf A | dd of="$1" bs=1 seek=$(($2 - 1)) conv=notrunc status=none
    cp "$1" "$1.padded"
    truncate -s $((($2 + 15) / 16 * 16)) "$1.padded"
}

# A key file without blanks at its ends: its sha256sum is corvane's AES key.
printf 'compare-%s' "$(od -An -tx1 -N12 /dev/urandom | tr -d ' \n')" >"$work/key"
hex_key=$(sha256sum <"$work/key" | cut -c1-64)
zero_iv=00000000000000000000000000000000

encrypt() { # INPUT: the ciphertext on standard output
    openssl enc -aes-256-cbc -nopad -K "$hex_key" -iv "$zero_iv" -in "$1"
}

# The commands. Each process runs under GNU time writing its peak resident
# size to mem.N; a pipeline counts the sum of its processes.
measured() { # N COMMAND...
    local n=$1
    shift
    /usr/bin/time -o "$work/mem.$n" -f %M "$@"
}
run_openssl() {
    measured 1 openssl enc -aes-256-cbc -nopad -K "$hex_key" -iv "$zero_iv" -in "$msg.padded" -out "$work/out.bin"
}
run_openssl_od() {
    measured 1 openssl enc -aes-256-cbc -nopad -K "$hex_key" -iv "$zero_iv" -in "$msg.padded" |
        measured 2 od -An -tu1 -v >"$work/out.od"
}
run_declaration() {
    measured 1 "$cli" --declaration -f "$msg" -k "$work/key" >"$work/out.decl"
}
run_declaration_portable() {
    CORVANE_AES=portable measured 1 "$cli" --declaration -f "$msg" -k "$work/key" >"$work/out.decl"
}
run_output() {
    measured 1 "$cli" -o "$work/Out" -f "$msg" -k "$work/key"
}
# The 1 KiB pair runs without GNU time, which would add a process start to each.
run_true() {
    /bin/true
}
run_declaration_bare() {
    "$cli" --declaration -f "$msg" -k "$work/key" >"$work/out.decl"
}

declare -A label=(
    [openssl]="openssl enc (to a file)"
    [openssl_od]="openssl enc | od -An -tu1 -v (to a file)"
    [declaration]="corvane-cli --declaration (to a file)"
    [declaration_portable]="  the same, CORVANE_AES=portable"
    [output]="corvane-cli -o OUT (template filled)"
    [true]="/bin/true (process start)"
    [declaration_bare]="corvane-cli --declaration (to a file)"
)
declare -A best peak

# Runs one command once; keeps its best wall time (µs) and largest peak (KiB).
timed() { # NAME
    local name=$1 start end elapsed kib
    rm -f "$work"/mem.*
    start=${EPOCHREALTIME/./}
    "run_$name" || fail "${label[$name]} failed"
    end=${EPOCHREALTIME/./}
    elapsed=$((end - start))
    if [ -z "${best[$name]:-}" ] || [ "$elapsed" -lt "${best[$name]}" ]; then
        best[$name]=$elapsed
    fi
    if compgen -G "$work/mem.*" >/dev/null; then
        kib=$(cat "$work"/mem.* | awk '{ sum += $1 } END { print sum }')
        if [ -z "${peak[$name]:-}" ] || [ "$kib" -gt "${peak[$name]}" ]; then
            peak[$name]=$kib
        fi
    fi
}

seconds() { awk -v us="$1" 'BEGIN { printf "%.3f s", us / 1e6 }'; }
milliseconds() { awk -v us="$1" 'BEGIN { printf "%.2f ms", us / 1e3 }'; }
mebibytes() { awk -v kib="$1" 'BEGIN { printf "%.1f MiB", kib / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

aes_flag=no
grep -qw aes /proc/cpuinfo 2>/dev/null && aes_flag=yes
echo "corvane-cli: $cli"
echo "processor: $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ //'), AES instructions: $aes_flag"
openssl version
echo

# Correctness guard: the declaration's numbers are od's numbers of the
# ciphertext, on a 1 MiB sample (or the whole message when smaller).
sample_bytes=$((mib * 1048576 < 1048576 ? mib * 1048576 : 1048576))
msg=$work/sample
make_message "$msg" "$sample_bytes"
"$cli" --declaration -f "$msg" -k "$work/key" >"$work/sample.decl" || fail "corvane-cli --declaration failed"
# Lines end in bare CR; the first one is the header with the array bounds.
tr '\r' '\n' <"$work/sample.decl" | tail -n +2 | tr -cs '0-9' '\n' | sed '/^$/d' >"$work/sample.cli"
encrypt "$msg.padded" | od -An -tu1 -v | tr -s ' ' '\n' | sed '/^$/d' >"$work/sample.od" ||
    fail "openssl enc | od failed"
[ -s "$work/sample.od" ] || fail "od gave no numbers"
cmp -s "$work/sample.cli" "$work/sample.od" ||
    fail "corvane-cli --declaration differs from openssl enc | od on the $sample_bytes-byte sample"
echo "check: --declaration equals openssl enc | od on a $sample_bytes-byte sample ($(wc -l <"$work/sample.od") numbers)"
echo

# The main comparison.
msg=$work/message
make_message "$msg" $((mib * 1048576))
names=(openssl openssl_od declaration declaration_portable output)
for ((run = 1; run <= runs; run++)); do
    for name in "${names[@]}"; do
        timed "$name"
    done
done
rm -f "$work"/out.* "$work"/Out.pas

echo "$mib MiB random message, best of $runs (runs alternating between commands)"
printf '%-44s %10s %15s %12s\n' command "best time" "vs openssl enc" "peak memory"
for name in "${names[@]}"; do
    printf '%-44s %10s %15s %12s\n' "${label[$name]}" "$(seconds "${best[$name]}")" \
        "$(ratio "${best[$name]}" "${best[openssl]}")" "$(mebibytes "${peak[$name]}")"
done
echo "(the pipeline's memory is the sum of openssl's and od's peaks)"
echo

# Peak memory on a larger message, one run each.
msg=$work/message
make_message "$msg" $((64 * 1048576))
rm -f "$msg.padded"
best=() peak=()
for name in declaration output; do
    timed "$name"
    rm -f "$work"/out.* "$work"/Out.pas
done
echo "64 MiB random message, one run each"
printf '%-44s %10s %15s %12s\n' command time "" "peak memory"
for name in declaration output; do
    printf '%-44s %10s %15s %12s\n' "${label[$name]}" "$(seconds "${best[$name]}")" "" "$(mebibytes "${peak[$name]}")"
done
echo

# A 1 KiB message: what is left is the cost of starting a process.
make_message "$msg" 1024
best=() peak=()
for ((run = 1; run <= tiny_runs; run++)); do
    for name in true declaration_bare; do
        timed "$name"
    done
done
echo "1 KiB message, best of $tiny_runs (runs alternating)"
printf '%-44s %10s %15s\n' command "best time" "vs /bin/true"
for name in true declaration_bare; do
    printf '%-44s %10s %15s\n' "${label[$name]}" "$(milliseconds "${best[$name]}")" \
        "$(ratio "${best[$name]}" "${best[true]}")"
done
