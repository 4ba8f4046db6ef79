#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a sealed program's start costs its user: the key derivation of a
# program from build/corvane-sealed.dat, compiled with fpc -O2, against
# OpenSSL's PBKDF2-HMAC-SHA256 (openssl kdf) with the same key, salt and
# iteration count, all in one run. The program is built for x86-64 and for
# i386 (Linux, static; Free Pascal's i386 compiler and units from
# tests/fpc_targets.sh), each with its SHA-256 block step on the SHA
# instructions and with the portable step alone (-dCORVANE_SHA256_PORTABLE),
# and, given BEFORE, from the templates of that git revision too. The
# program is written by tests/sealed_reference.py and run with the key on
# standard input; its time holds its start, the HKDF step, the tag and the
# decryption of a short message too, all small beside the iterations. The
# best CPU time (user + system) of each and its ratio to OpenSSL's are
# printed; aims: the SHA instructions' program at most 0.6 of OpenSSL on
# x86-64, and i386 at most 1.3 of x86-64. Then bench/secrets_unlock.sh
# (a set of 200 secrets against 1) with each step. Nothing is judged: it
# fails only when a command fails or a program prints another message.
# i386 programs run only where the kernel runs 32-bit x86 code: an
# emulator's time would say nothing.
#
# Usage: bench/sealed_template_derivation.sh [ITERATIONS]
#   ITERATIONS  default 600000, the format's default
#   RUNS=3      runs of each (best of)
#   TEMPLATES   the folder of the assembled templates, default build
#   BEFORE      a git revision (main, HEAD~3) whose template is measured too
#   FPC_CACHE   where the i386 compiler and units are kept, default build/fpc-cross
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
root=$PWD

iterations=${1:-600000}
runs=${RUNS:-3}

fail() {
    echo "sealed_template_derivation.sh: $*" >&2
    exit 1
}
for tool in fpc openssl python3; do
    command -v "$tool" >/dev/null || fail "$tool is needed"
done
template=$(realpath "${TEMPLATES:-build}")/corvane-sealed.dat
[ -f "$template" ] || fail "no $template: build first, or set TEMPLATES"
reference=$PWD/tests/sealed_reference.py
cache=$(realpath -m "${FPC_CACHE:-build/fpc-cross}")
source tests/fpc_targets.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

before=
if [ -n "${BEFORE:-}" ]; then
    mkdir "$work/before"
    git archive "$BEFORE" data/pascal data/templates cmake/assemble_template.py | tar -x -C "$work/before"
    python3 "$work/before/cmake/assemble_template.py" "$work/before/data/templates/corvane-sealed.dat.in" \
        "$work/before/data/pascal" "$work/before/corvane-sealed.dat" || fail "the template of $BEFORE does not assemble"
    before=$work/before/corvane-sealed.dat
fi
i386_flags=$(fpc_target_flags "$cache" i386-linux) || fail "no Free Pascal for i386-linux"
export PATH
PATH=$(fpc_target_path "$cache")
cd "$work"

key="bench key $(od -An -tx1 -N8 /dev/urandom | tr -d ' \n')"
salt=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
printf '%s\n' "$key" >key.txt
printf 'The message of the derivation benchmark.' >msg.txt
{ cat msg.txt; printf '\n'; } >expected.txt
seal() { # TEMPLATE NAME
    python3 "$reference" seal --key-file key.txt --message-file msg.txt --kind T --iterations "$iterations" \
        --salt "$salt" --fill "$1" "$2" --output "$2.pas"
}
seal "$template" Sealed
[ -z "$before" ] || seal "$before" Before

# The programs: NAME|source|fpc options.
programs=("x86-64, SHA instructions|Sealed|" "x86-64, portable step|Sealed|-dCORVANE_SHA256_PORTABLE")
[ -z "$before" ] || programs+=("x86-64, $BEFORE|Before|")
printf 'program Probe;\nbegin\nend.\n' >Probe.pas
# shellcheck disable=SC2086 # the flags are words
i386_at=
if fpc $i386_flags -oProbe Probe.pas >/dev/null 2>&1 && ./Probe 2>/dev/null; then
    i386_at=${#programs[@]}
    programs+=("i386, SHA instructions|Sealed|$i386_flags" "i386, portable step|Sealed|$i386_flags -dCORVANE_SHA256_PORTABLE")
    [ -z "$before" ] || programs+=("i386, $BEFORE|Before|$i386_flags")
else
    echo "i386: cannot run here (the kernel runs no 32-bit x86 code)"
fi
for i in "${!programs[@]}"; do
    IFS='|' read -r name source options <<<"${programs[i]}"
    # shellcheck disable=SC2086
    fpc -B -O2 $options -o"p$i" "$source.pas" >fpc.log 2>&1 || { cat fpc.log >&2; fail "fpc failed on $name"; }
done

# CPU seconds (user + system) of one run of the command, its output in
# out.txt: bash's time, to the millisecond (GNU time's are hundredths).
cpu_seconds() { # COMMAND...
    local TIMEFORMAT='%3U %3S' times
    times=$({ time "$@" <key.txt >out.txt 2>/dev/null; } 2>&1)
    awk '{ printf "%.3f\n", $1 + $2 }' <<<"$times"
}

# Interleaved, so that the machine's load falls on all of them alike.
for ((run = 0; run < runs; ++run)); do
    for i in "${!programs[@]}"; do
        cpu_seconds "./p$i" >>"times$i"
        cmp -s out.txt expected.txt || fail "${programs[i]%%|*} printed another message"
    done
    cpu_seconds openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt "pass:$key" \
        -kdfopt "hexsalt:$salt" -kdfopt "iter:$iterations" PBKDF2 >>times-openssl
done
best() { sort -n "$1" | head -n1; }
openssl=$(best times-openssl)

echo "PBKDF2-HMAC-SHA256, $iterations iterations, best CPU time of $runs runs (fpc -O2, whole run):"
for i in "${!programs[@]}"; do
    awk -v name="${programs[i]%%|*}" -v p="$(best "times$i")" -v o="$openssl" 'BEGIN {
        printf "  %-32s %.3f s", name ":", p
        if (o > 0) printf "   %.2fx openssl", p / o
        printf "\n" }'
done
printf '  %-32s %s s\n' "openssl kdf:" "$openssl"
if [ -n "$i386_at" ]; then
    awk -v a="$(best "times$i386_at")" -v b="$(best times0)" 'BEGIN {
        if (b > 0) printf "  i386 / x86-64 with the SHA instructions: %.2f (aim: at most 1.3)\n", a / b }'
fi
awk -v p="$(best times0)" -v o="$openssl" 'BEGIN {
    if (o > 0) printf "  x86-64 SHA instructions / openssl: %.2f (aim: at most 0.6)\n", p / o }'

cd "$root"
echo
for step in instructions portable; do
    echo "== A set's unlock, SHA-256 block step: $step"
    SHA256_STEP=$step bench/secrets_unlock.sh "$iterations"
done
