#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sealed templates' block-wise SHA-256 (data/pascal/sha256.pas) alone,
# through Free Pascal: a program assembled from its pieces hashes messages
# of every length from 0 to 300 bytes (across the padding's edge at 55 and
# 56 bytes and up to five blocks) and a million "a" (FIPS 180-4's long
# example), and each digest must be hashlib's. With CORVANE_SHA256_STEP
# (fpc_case_files.sh) it runs with the step asked for, and standard error
# must name that step. Built for Win64, the SHA instructions' step must also
# leave xmm6 and xmm7 as the caller had them (they are callee-saved there).
# CORVANE_FPC_FLAGS and CORVANE_PROGRAM_EMULATOR build and run it for
# another target.
#
# Usage: fpc_sha256_step.sh [PIECES_FOLDER]
#   PIECES_FOLDER  default data/pascal beside this folder
#   Exit status 77 (skipped) without fpc or python3, or when the
#   instructions were asked for and the program finds none.
set -euo pipefail
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$tests/fpc_case_files.sh"
command -v python3 >/dev/null || { echo "SKIP: python3 not found in PATH"; exit 77; }
pieces=$(realpath "${1:-$tests/../data/pascal}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/Step.dat.in" <<'PASCAL'
{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
program Step;
{$Q-}{$R-}

{@piece sealed-types}
const
{@piece sha256-constants}

{@piece sha256}

const
  Hex: array[0..15] of AnsiChar = '0123456789abcdef';

procedure WriteDigest(const D: TWords8);
var
  I, J: Integer;
begin
  for I := 0 to 7 do
    for J := 7 downto 0 do
      Write(Hex[(D[I] shr (4 * J)) and 15]);
  WriteLn;
end;

{$IFDEF WIN64}{$IFDEF CORVANE_SHA256_X86}
{ 1 when xmm6 and xmm7 hold after SHA256CompressInstructions what they
  held before the call, each half its own; they are restored for the
  caller of this function too. }
function KeepsXmm6Xmm7(H, M, K: Pointer): LongWord; assembler; nostackframe;
asm
  sub rsp, 72
  movdqu [rsp + 32], xmm6
  movdqu [rsp + 48], xmm7
  mov rax, $0123456789ABCDEF
  movq xmm6, rax
  mov rax, $7EDCBA9876543210
  movq xmm0, rax
  punpcklqdq xmm6, xmm0
  mov rax, $0F1E2D3C4B5A6978
  movq xmm7, rax
  mov rax, $0796A5B4C3D2E1F0
  movq xmm0, rax
  punpcklqdq xmm7, xmm0
  call SHA256CompressInstructions
  mov rax, $0123456789ABCDEF
  movq xmm0, rax
  mov rax, $7EDCBA9876543210
  movq xmm1, rax
  punpcklqdq xmm0, xmm1
  pcmpeqd xmm0, xmm6
  pmovmskb ecx, xmm0
  mov rax, $0F1E2D3C4B5A6978
  movq xmm0, rax
  mov rax, $0796A5B4C3D2E1F0
  movq xmm1, rax
  punpcklqdq xmm0, xmm1
  pcmpeqd xmm0, xmm7
  pmovmskb edx, xmm0
  and ecx, edx
  xor eax, eax
  cmp ecx, $FFFF
  jne @@Done
  mov eax, 1
@@Done:
  movdqu xmm6, [rsp + 32]
  movdqu xmm7, [rsp + 48]
  add rsp, 72
end;
{$ENDIF}{$ENDIF}

var
  S: TSHA256;
  D: TWords8;
  Len, I: Integer;
begin
  for Len := 0 to 300 do
  begin
    SHA256Start(S, SHA256H0, 0);
    for I := 0 to Len - 1 do
      SHA256AddByte(S, Byte(I * 7 + Len));
    SHA256Finish(S, D);
    WriteDigest(D);
  end;
  SHA256Start(S, SHA256H0, 0);
  for I := 1 to 1000000 do
    SHA256AddByte(S, Ord('a'));
  SHA256Finish(S, D);
  WriteDigest(D);
{$IFDEF WIN64}{$IFDEF CORVANE_SHA256_X86}
  if SHA256Engine = 2 then
    if KeepsXmm6Xmm7(@D, @S.Block, @SHA256K) = 1 then
      WriteLn('xmm6 and xmm7 kept')
    else
      WriteLn('xmm6 and xmm7 changed');
{$ENDIF}{$ENDIF}
end.
PASCAL

python3 - "$work/expected.txt" <<'PYTHON'
import hashlib, sys
with open(sys.argv[1], "w") as out:
    for n in range(301):
        out.write(hashlib.sha256(bytes((i * 7 + n) & 255 for i in range(n))).hexdigest() + "\n")
    out.write(hashlib.sha256(b"a" * 1000000).hexdigest() + "\n")
PYTHON

# Hints allowed: the program leaves most of sealed-types' types unused. The
# templates compile the piece with hints as errors.
problem=
log=
if ! python3 "$tests/../cmake/assemble_template.py" "$work/Step.dat.in" "$pieces" "$work/Step.pas" >"$work/assemble.log" 2>&1; then
    problem="the program could not be assembled from $pieces"
    log=$work/assemble.log
elif ! (cd "$work" && fpc -B -Sewn "${FPC_TARGET_FLAGS[@]}" -O2 -oStep$EXE Step.pas) >"$work/fpc.log" 2>&1; then
    problem="fpc failed"
    log=$work/fpc.log
elif ! (cd "$work" && "${PROGRAM_EMULATOR[@]}" ./Step$EXE >out.raw 2>err.txt); then
    problem="the program exited with an error"
    log=$work/err.txt
else
    tr -d '\r' <"$work/out.raw" | grep -v '^xmm6' >"$work/out.txt" || true
    if ! cmp -s "$work/out.txt" "$work/expected.txt"; then
        problem="other digests than hashlib's"
        log=$work/diff.log
        awk 'NR == FNR { want[FNR] = $0; next }
             want[FNR] != $0 && shown++ < 3 {
                 print (FNR <= 301 ? FNR - 1 " bytes" : "a million \"a\"") ": expected " want[FNR] ", actual " $0 }
             END { if (FNR != 302) print FNR " digests, not 302" }' "$work/expected.txt" "$work/out.txt" >"$log"
    else
        sha256_step_check "$work/err.txt"
    fi
fi
report "SHA-256 of 0 to 300 bytes and of a million \"a\"${SHA256_STEP:+ (step: $SHA256_STEP)}"

if [[ $EXE == .exe && " ${FPC_TARGET_FLAGS[*]} " == *" -Twin64 "* && -z $problem ]] &&
   grep -q 'block step: instructions' "$work/err.txt"; then
    grep -qx 'xmm6 and xmm7 kept' <(tr -d '\r' <"$work/out.raw") ||
        problem="after the SHA instructions' step: $(tr -d '\r' <"$work/out.raw" | grep '^xmm6' || echo 'no word on xmm6 and xmm7')"
    report "Win64: the SHA instructions' step keeps the caller's xmm6 and xmm7"
fi

[[ $failures -eq 0 ]] || exit 1
sha256_step_status
