#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a set of many secrets costs to unlock beside a set of one: units of
# 200 secrets (texts and bytes of 100 bytes each) and of 1 secret from
# build/corvane-secrets-unit.dat, written by tests/sealed_reference.py at
# the same iteration count, used by one program compiled with fpc -O2. The
# program unlocks each set in turn, RUNS times, and prints the processor
# time of each call (the process's CPU clock, in which other work on the
# machine counts less than in the wall clock); the best of each and the
# ratio 200 / 1 are printed. One derivation serves all the secrets of a set, so
# the aim is a ratio of at most 1.1. Nothing is judged: it fails only when a
# command fails or a set does not unlock to its secrets.
#
# Usage: bench/secrets_unlock.sh [ITERATIONS]
#   ITERATIONS  default 600000, the format's default
#   RUNS=3      unlocks of each set (best of)
#   TEMPLATES   the folder of the assembled templates, default build
#   SHA256_STEP=portable  the units' SHA-256 block step in Pascal alone
#               (-dCORVANE_SHA256_PORTABLE); by default the SHA instructions
#               where the processor has them
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

iterations=${1:-600000}
runs=${RUNS:-3}

fail() {
    echo "secrets_unlock.sh: $*" >&2
    exit 1
}
for tool in fpc openssl python3; do
    command -v "$tool" >/dev/null || fail "$tool is needed"
done
template=$(realpath "${TEMPLATES:-build}")/corvane-secrets-unit.dat
[ -f "$template" ] || fail "no $template: build first, or set TEMPLATES"
reference=$PWD/tests/sealed_reference.py

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf '%s\n' "bench key $(od -An -tx1 -N8 /dev/urandom | tr -d ' \n')" >key.txt
printf -v padding '%088d' 0
many=()
for i in $(seq 1 200); do
    if ((i % 2)); then
        printf 'Secret %03d: %s' "$i" "$padding" >"s$i" # 100 bytes
        many+=(--secret "Secret$i=s$i")
    else
        head -c 100 /dev/urandom >"s$i"
        many+=(--secret-bytes "Secret$i=s$i")
    fi
done
python3 "$reference" seal-set --key-file key.txt "${many[@]}" --iterations "$iterations" \
    --fill "$template" Many --output Many.pas
python3 "$reference" seal-set --key-file key.txt --secret Secret1=s1 --iterations "$iterations" \
    --fill "$template" One --output One.pas

# Each unlock is checked on the last secret it gives back: its length.
cat >Bench.pas <<PASCAL
program Bench;
{\$mode objfpc}{\$H+}
uses Linux, UnixType, Many, One;
var
  Key: UTF8String;
  Line: AnsiString;

{ The process's processor time in milliseconds. }
function CpuMs: Double;
var
  T: TTimeSpec;
begin
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, @T);
  Result := T.tv_sec * 1000.0 + T.tv_nsec / 1000000.0;
end;

function UnlockMany: Double;
var
  S: TMany;
begin
  Result := CpuMs;
  if not Many.TryUnlockSecrets(Key, S) or (Length(S.Secret200) <> 100) then
    Halt(1);
  Result := CpuMs - Result;
end;

function UnlockOne: Double;
var
  S: TOne;
begin
  Result := CpuMs;
  if not One.TryUnlockSecrets(Key, S) or (Length(S.Secret1) <> 100) then
    Halt(1);
  Result := CpuMs - Result;
end;

var
  Run: Integer;
begin
  ReadLn(Line);
  Key := Line;
  for Run := 1 to $runs do
  begin
    WriteLn('200 ', UnlockMany:0:1);
    WriteLn('1 ', UnlockOne:0:1);
  end;
end.
PASCAL
step=()
[[ ${SHA256_STEP:-} != portable ]] || step=(-dCORVANE_SHA256_PORTABLE)
fpc -O2 "${step[@]}" Bench.pas >fpc.log 2>&1 || { cat fpc.log >&2; fail "fpc failed on Bench.pas"; }
./Bench <key.txt >times.txt || fail "a set did not unlock to its secrets"

best() { awk -v n="$1" '$1 == n && (best == "" || $2 < best) { best = $2 } END { print best }' times.txt; }
many_ms=$(best 200)
one_ms=$(best 1)
echo "Unlocking a set at $iterations iterations (fpc -O2), best processor time of $runs in one run:"
echo "  200 secrets: $many_ms ms"
echo "  1 secret:    $one_ms ms"
awk -v m="$many_ms" -v o="$one_ms" 'BEGIN {
    if (o > 0) printf "  ratio 200 / 1: %.3f (aim: at most 1.1)\n", m / o
    else print "  ratio: the single secret took no measurable time" }'
