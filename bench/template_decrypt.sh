#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The generated program's decryption, measured against the byte-wise AES it
# had before the table-driven one: one random message goes through
# corvane-cli into a program from its corvane.dat and into one from
# bench/bytewise-corvane.dat (the earlier template, kept as the baseline),
# both compiled with fpc -O2. Each runs with the key piped and its output
# thrown away, the runs alternating; the best CPU time (user + system) of
# each, per MiB, and the ratio are printed. Start-up and output are in both
# times, and are small beside the decryption. Nothing is judged: it fails
# only when a command fails or a program prints another message.
#
# Usage: bench/template_decrypt.sh [CORVANE_CLI [MESSAGE_MIB]]
#   CORVANE_CLI  default build/corvane-cli
#   MESSAGE_MIB  default 4
#   RUNS=3       runs of each program (best of)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

cli=${1:-build/corvane-cli}
mib=${2:-4}
runs=${RUNS:-3}

fail() {
    echo "template_decrypt.sh: $*" >&2
    exit 1
}
[ -x "$cli" ] || fail "no corvane-cli at $cli (give its path as the first argument)"
command -v fpc >/dev/null || fail "fpc (Free Pascal) is needed"
[ -x /usr/bin/time ] || fail "GNU time (/usr/bin/time) is needed"
cli=$(realpath "$cli")
templates=$PWD

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Random bytes between two letters, so that no blank end is dropped.
{ printf A; head -c $((mib * 1048576 - 2)) /dev/urandom; printf A; } >msg.bin
printf 'bench key %s' "$(od -An -tx1 -N8 /dev/urandom | tr -d ' \n')" >key.txt
cp msg.bin expected.bin
printf '\n' >>expected.bin

for program in Tables Bytewise; do
    case $program in
        Tables) template=$(dirname "$cli")/corvane.dat ;;
        Bytewise) template=$templates/bench/bytewise-corvane.dat ;;
    esac
    "$cli" -o "$program" -t "$template" -f msg.bin -k key.txt
    echo "compiling $program.pas ($(($(stat -c %s "$program.pas") / 1048576)) MiB of source) with fpc -O2"
    fpc -O2 "$program.pas" >"$program.log" 2>&1 || { cat "$program.log" >&2; fail "fpc failed on $program.pas"; }
done

# CPU seconds of one run, which must print the message.
run() { # PROGRAM
    /usr/bin/time -o "$1.time" -f '%U %S' "./$1" <key.txt >"$1.out" 2>/dev/null
    cmp -s "$1.out" expected.bin || fail "$1 printed another message"
    awk '{ printf "%.3f\n", $1 + $2 }' "$1.time"
}
best_tables=
best_bytewise=
for ((i = 0; i < runs; ++i)); do
    for program in Tables Bytewise; do
        seconds=$(run "$program")
        if [[ $program == Tables ]]; then
            best_tables=$(awk -v a="$seconds" -v b="${best_tables:-$seconds}" 'BEGIN { print (a < b ? a : b) }')
        else
            best_bytewise=$(awk -v a="$seconds" -v b="${best_bytewise:-$seconds}" 'BEGIN { print (a < b ? a : b) }')
        fi
    done
done

awk -v mib="$mib" -v t="$best_tables" -v b="$best_bytewise" 'BEGIN {
    printf "%d MiB message, best CPU time of %d runs:\n", mib, '"$runs"'
    printf "  table-driven (corvane.dat)              %7.3f s  %6.3f s/MiB\n", t, t / mib
    printf "  byte-wise (bench/bytewise-corvane.dat)  %7.3f s  %6.3f s/MiB\n", b, b / mib
    if (t > 0) printf "  speed-up: %.0f times\n", b / t; else print "  speed-up: too fast to time"
}'
