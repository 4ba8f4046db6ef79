#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a sealed program's start costs its user: the key derivation of a
# program from build/corvane-sealed.dat, compiled with fpc -O2, against
# OpenSSL's PBKDF2-HMAC-SHA256 (openssl kdf) with the same key, salt and
# iteration count. The program is written by tests/sealed_reference.py and
# run with the key on standard input; its time holds its start, the HKDF
# step, the tag and the decryption of a short message too, all small
# beside the iterations. The best CPU time (user + system) of each and the
# ratio program / OpenSSL are printed; the aim is a ratio within 4. Nothing
# is judged: it fails only when a command fails or the program prints
# another message.
#
# Usage: bench/sealed_template_derivation.sh [ITERATIONS]
#   ITERATIONS  default 600000, the format's default
#   RUNS=3      runs of each (best of)
#   TEMPLATES   the folder of the assembled templates, default build
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

iterations=${1:-600000}
runs=${RUNS:-3}

fail() {
    echo "sealed_template_derivation.sh: $*" >&2
    exit 1
}
for tool in fpc openssl python3; do
    command -v "$tool" >/dev/null || fail "$tool is needed"
done
[ -x /usr/bin/time ] || fail "GNU time (/usr/bin/time) is needed"
template=$(realpath "${TEMPLATES:-build}")/corvane-sealed.dat
[ -f "$template" ] || fail "no $template: build first, or set TEMPLATES"
reference=$PWD/tests/sealed_reference.py

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

key="bench key $(od -An -tx1 -N8 /dev/urandom | tr -d ' \n')"
salt=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
printf '%s\n' "$key" >key.txt
printf 'The message of the derivation benchmark.' >msg.txt
{ cat msg.txt; printf '\n'; } >expected.txt
python3 "$reference" seal --key-file key.txt --message-file msg.txt --kind T --iterations "$iterations" \
    --salt "$salt" --fill "$template" Sealed --output Sealed.pas
fpc -O2 Sealed.pas >fpc.log 2>&1 || { cat fpc.log >&2; fail "fpc failed on Sealed.pas"; }

# CPU seconds of one run of the command, its output in out.txt.
cpu_seconds() { # COMMAND...
    /usr/bin/time -o time.txt -f '%U %S' "$@" <key.txt >out.txt 2>/dev/null
    awk '{ printf "%.3f\n", $1 + $2 }' time.txt
}
best() { sort -n | head -n1; }

program_times=()
openssl_times=()
for ((run = 0; run < runs; ++run)); do
    program_times+=("$(cpu_seconds ./Sealed)")
    cmp -s out.txt expected.txt || fail "the program printed another message"
    openssl_times+=("$(cpu_seconds openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt "pass:$key" \
        -kdfopt "hexsalt:$salt" -kdfopt "iter:$iterations" PBKDF2)")
done
program=$(printf '%s\n' "${program_times[@]}" | best)
openssl=$(printf '%s\n' "${openssl_times[@]}" | best)

echo "PBKDF2-HMAC-SHA256, $iterations iterations, best CPU time of $runs runs:"
echo "  sealed program (fpc -O2, whole run): $program s"
echo "  openssl kdf:                         $openssl s"
awk -v p="$program" -v o="$openssl" 'BEGIN {
    if (o > 0) printf "  ratio program / openssl: %.2f (aim: within 4)\n", p / o
    else print "  ratio: openssl took no measurable time" }'
