// The block-wise SHA-256 of the sealed templates: SHA256Compress,
// SHA256Start, SHA256AddByte, SHA256AddWords, SHA256Finish. Needs TWords8,
// TWords16, TSHA256 (sealed-types) and SHA256K (sha256-constants).

{ ---- SHA-256 (FIPS 180-4) ---- }

{ Free Pascal turns its RorDWord into one instruction; the key derivation
  spends nearly all its time here. }
function RotR(X: LongWord; N: Byte): LongWord; {$IFDEF FPC}inline;{$ENDIF}
begin
{$IFDEF FPC}
  Result := RorDWord(X, N);
{$ELSE}
  Result := (X shr N) or (X shl (32 - N));
{$ENDIF}
end;

{ One block into the state (FIPS 180-4, 6.2.2), in Pascal alone. W and
  the working variables are not wiped here but by BurnStack once the
  derivation is done: wiping them on each of its million calls would slow
  it. }
procedure SHA256CompressPortable(var H: TWords8; const M: TWords16);
var
  W: array[0..63] of LongWord;
  A, B, C, D, E, F, G, HH, T: LongWord;
  I: Integer;
begin
  for I := 0 to 15 do
    W[I] := M[I];
  for I := 16 to 63 do
    W[I] := (RotR(W[I - 2], 17) xor RotR(W[I - 2], 19) xor (W[I - 2] shr 10)) + W[I - 7] +
            (RotR(W[I - 15], 7) xor RotR(W[I - 15], 18) xor (W[I - 15] shr 3)) + W[I - 16];
  A := H[0]; B := H[1]; C := H[2]; D := H[3];
  E := H[4]; F := H[5]; G := H[6]; HH := H[7];
  { eight rounds at a time, each naming the working variables by their
    place, which the next round takes shifted by one: none is moved }
  I := 0;
  while I < 64 do
  begin
    T := HH + (RotR(E, 6) xor RotR(E, 11) xor RotR(E, 25)) + (G xor (E and (F xor G))) +
         SHA256K[I] + W[I];
    D := D + T;
    HH := T + (RotR(A, 2) xor RotR(A, 13) xor RotR(A, 22)) + ((A and B) or (C and (A or B)));
    T := G + (RotR(D, 6) xor RotR(D, 11) xor RotR(D, 25)) + (F xor (D and (E xor F))) +
         SHA256K[I + 1] + W[I + 1];
    C := C + T;
    G := T + (RotR(HH, 2) xor RotR(HH, 13) xor RotR(HH, 22)) + ((HH and A) or (B and (HH or A)));
    T := F + (RotR(C, 6) xor RotR(C, 11) xor RotR(C, 25)) + (E xor (C and (D xor E))) +
         SHA256K[I + 2] + W[I + 2];
    B := B + T;
    F := T + (RotR(G, 2) xor RotR(G, 13) xor RotR(G, 22)) + ((G and HH) or (A and (G or HH)));
    T := E + (RotR(B, 6) xor RotR(B, 11) xor RotR(B, 25)) + (D xor (B and (C xor D))) +
         SHA256K[I + 3] + W[I + 3];
    A := A + T;
    E := T + (RotR(F, 2) xor RotR(F, 13) xor RotR(F, 22)) + ((F and G) or (HH and (F or G)));
    T := D + (RotR(A, 6) xor RotR(A, 11) xor RotR(A, 25)) + (C xor (A and (B xor C))) +
         SHA256K[I + 4] + W[I + 4];
    HH := HH + T;
    D := T + (RotR(E, 2) xor RotR(E, 13) xor RotR(E, 22)) + ((E and F) or (G and (E or F)));
    T := C + (RotR(HH, 6) xor RotR(HH, 11) xor RotR(HH, 25)) + (B xor (HH and (A xor B))) +
         SHA256K[I + 5] + W[I + 5];
    G := G + T;
    C := T + (RotR(D, 2) xor RotR(D, 13) xor RotR(D, 22)) + ((D and E) or (F and (D or E)));
    T := B + (RotR(G, 6) xor RotR(G, 11) xor RotR(G, 25)) + (A xor (G and (HH xor A))) +
         SHA256K[I + 6] + W[I + 6];
    F := F + T;
    B := T + (RotR(C, 2) xor RotR(C, 13) xor RotR(C, 22)) + ((C and D) or (E and (C or D)));
    T := A + (RotR(F, 6) xor RotR(F, 11) xor RotR(F, 25)) + (HH xor (F and (G xor HH))) +
         SHA256K[I + 7] + W[I + 7];
    E := E + T;
    A := T + (RotR(B, 2) xor RotR(B, 13) xor RotR(B, 22)) + ((B and C) or (D and (B or C)));
    Inc(I, 8);
  end;
  H[0] := H[0] + A; H[1] := H[1] + B; H[2] := H[2] + C; H[3] := H[3] + D;
  H[4] := H[4] + E; H[5] := H[5] + F; H[6] := H[6] + G; H[7] := H[7] + HH;
end;

{ On x86-64 and i386 the block step runs on the processor's SHA
  instructions where CPUID reports them, chosen once per process; every
  other processor, and a compiler without x86 assembler, takes the step
  above alone. Two defines serve tests, not programs: with
  CORVANE_SHA256_PORTABLE the step above is the only one compiled, and
  with CORVANE_SHA256_TRACE the first block each step hashes writes a line
  naming it to standard error. }
{$UNDEF CORVANE_SHA256_X86}
{$IFNDEF CORVANE_SHA256_PORTABLE}{$IFNDEF PUREPASCAL}
{$IFDEF CPUX64}{$DEFINE CORVANE_SHA256_X86}{$ENDIF}
{$IFDEF CPU386}{$DEFINE CORVANE_SHA256_X86}{$ENDIF}
{$IFDEF CPUI386}{$DEFINE CORVANE_SHA256_X86}{$ENDIF}
{$ENDIF}{$ENDIF}

{$IFDEF CORVANE_SHA256_X86}
{$IFDEF FPC}{$ASMMODE INTEL}{$ENDIF}

{ 1 when CPUID reports the SHA instructions (leaf 7, EBX bit 29) and SSSE3
  (leaf 1, ECX bit 9), whose palignr the schedule takes; otherwise 0. }
function SHA256HasInstructions: LongWord; {$IFDEF FPC}assembler; nostackframe;{$ENDIF}
asm
{$IFDEF CPUX64}
  mov r9, rbx { CPUID writes EBX, which is the caller's }
{$ELSE}
  push ebx
  { a processor without CPUID keeps bit 21 of EFLAGS as it is }
  pushfd
  pop eax
  mov ecx, eax
  xor eax, $200000
  push eax
  popfd
  pushfd
  pop eax
  push ecx
  popfd
  xor eax, ecx
  test eax, $200000
  jz @@No
{$ENDIF}
  xor eax, eax
  cpuid
  cmp eax, 7
  jb @@No
  mov eax, 1
  cpuid
  test ecx, $200
  jz @@No
  mov eax, 7
  xor ecx, ecx
  cpuid
  test ebx, $20000000
  jz @@No
  mov eax, 1
  jmp @@Done
@@No:
  xor eax, eax
@@Done:
{$IFDEF CPUX64}
  mov rbx, r9
{$ELSE}
  pop ebx
{$ENDIF}
end;

{ One block into the state at H with the SHA instructions: M is the
  block, K is SHA256K. sha256rnds2 does two rounds on the state held as
  ABEF and CDGH, with the next two words of the schedule plus their
  constants in xmm0; sha256msg1 and sha256msg2 extend the schedule four
  words at a time. Free Pascal's assembler does not know these three, so
  they are written as bytes (with xmm0 to xmm7 only, the same bytes for
  both processors). The state and the block are words already, not bytes:
  nothing to swap. Nothing goes on the stack, and the xmm registers are
  zeroed before it returns, except that on Win64, where xmm6 and xmm7 are
  the caller's, they are kept in volatile general registers and restored. }
{$IFDEF CPUX64}
procedure SHA256CompressInstructions(H, M, K: Pointer); {$IFDEF FPC}assembler; nostackframe;{$ENDIF}
asm
{$IFDEF WIN64}
  { H, M, K come in RCX, RDX, R8 }
  movq rax, xmm6
  pshufd xmm6, xmm6, $4E
  movq r9, xmm6
  movq r10, xmm7
  pshufd xmm7, xmm7, $4E
  movq r11, xmm7
{$ELSE}
  { System V: in RDI, RSI, RDX }
  mov r8, rdx
  mov rdx, rsi
  mov rcx, rdi
{$ENDIF}
  { H[0..3] and H[4..7] become ABEF (xmm1) and CDGH (xmm2) }
{@piece sha256-instructions-rounds H=rcx M=rdx K=r8}
  pxor xmm1, xmm1
  pxor xmm2, xmm2
  pxor xmm3, xmm3
  pxor xmm4, xmm4
  pxor xmm5, xmm5
{$IFDEF WIN64}
  movq xmm6, rax
  movq xmm0, r9
  punpcklqdq xmm6, xmm0
  movq xmm7, r10
  movq xmm0, r11
  punpcklqdq xmm7, xmm0
{$ELSE}
  pxor xmm6, xmm6
  pxor xmm7, xmm7
{$ENDIF}
  pxor xmm0, xmm0
end;
{$ELSE}
procedure SHA256CompressInstructions(H, M, K: Pointer); register; {$IFDEF FPC}assembler; nostackframe;{$ENDIF}
asm
  { H, M, K come in EAX, EDX, ECX; H[0..3] and H[4..7] become ABEF (xmm1)
    and CDGH (xmm2) }
{@piece sha256-instructions-rounds H=eax M=edx K=ecx}
  pxor xmm0, xmm0
  pxor xmm1, xmm1
  pxor xmm2, xmm2
  pxor xmm3, xmm3
  pxor xmm4, xmm4
  pxor xmm5, xmm5
  pxor xmm6, xmm6
  pxor xmm7, xmm7
end;
{$ENDIF}
{$ENDIF}

var
  { The block step: 0 until the first block, then 1 for the one in Pascal
    and 2 for the SHA instructions. Written once; a thread that races the
    first one writes the same. }
  SHA256Engine: Integer = 0;
{$IFDEF CORVANE_SHA256_TRACE}
  SHA256Traced: array[1..2] of Boolean = (False, False);
{$ENDIF}

procedure SHA256Choose;
var
  Engine: Integer;
begin
  Engine := 1;
{$IFDEF CORVANE_SHA256_X86}
  if SHA256HasInstructions = 1 then
    Engine := 2;
{$ENDIF}
  SHA256Engine := Engine;
end;

{$IFDEF CORVANE_SHA256_TRACE}
{ Qualified: a unit may bear the name WriteLn. }
procedure SHA256Trace(Engine: Integer);
begin
  if SHA256Traced[Engine] then
    Exit;
  SHA256Traced[Engine] := True;
  if Engine = 2 then
    System.WriteLn(System.ErrOutput, 'SHA-256 block step: instructions')
  else
{$IFDEF CORVANE_SHA256_PORTABLE}
    System.WriteLn(System.ErrOutput, 'SHA-256 block step: portable (forced)');
{$ELSE}{$IFDEF CORVANE_SHA256_X86}
    System.WriteLn(System.ErrOutput, 'SHA-256 block step: portable (the processor has no SHA instructions)');
{$ELSE}
    System.WriteLn(System.ErrOutput, 'SHA-256 block step: portable (no x86 assembler)');
{$ENDIF}{$ENDIF}
end;
{$ENDIF}

{ One block into the state (FIPS 180-4, 6.2.2), by the step chosen. }
procedure SHA256Compress(var H: TWords8; const M: TWords16); {$IFDEF FPC}inline;{$ENDIF}
begin
  if SHA256Engine = 0 then
    SHA256Choose;
{$IFDEF CORVANE_SHA256_TRACE}
  SHA256Trace(SHA256Engine);
{$ENDIF}
{$IFDEF CORVANE_SHA256_X86}
  if SHA256Engine = 2 then
    SHA256CompressInstructions(@H, @M, @SHA256K)
  else
{$ENDIF}
    SHA256CompressPortable(H, M);
end;

{ A computation that goes on from State after Done bytes (a multiple of 64). }
procedure SHA256Start(out S: TSHA256; const State: TWords8; Done: Int64);
var
  I: Integer;
begin
  S.H := State;
  for I := 0 to 15 do
    S.Block[I] := 0;
  S.Count := Done;
end;

procedure SHA256AddByte(var S: TSHA256; Value: Byte);
var
  At, I: Integer;
begin
  At := Integer(S.Count and 63);
  S.Block[At shr 2] := S.Block[At shr 2] or (LongWord(Value) shl (24 - 8 * (At and 3)));
  Inc(S.Count);
  if At = 63 then
  begin
    SHA256Compress(S.H, S.Block);
    for I := 0 to 15 do
      S.Block[I] := 0;
  end;
end;

procedure SHA256AddWords(var S: TSHA256; const Words: TWords8);
var
  I: Integer;
begin
  for I := 0 to 31 do
    SHA256AddByte(S, Byte(Words[I shr 2] shr (24 - 8 * (I and 3))));
end;

{ The padding: a 1 bit, zeros, and the length in bits as a 64-bit
  big-endian number (FIPS 180-4, 5.1.1). }
procedure SHA256Finish(var S: TSHA256; out Digest: TWords8);
var
  Bits: Int64;
begin
  Bits := S.Count * 8;
  SHA256AddByte(S, $80);
  while S.Count and 63 <> 56 do
    SHA256AddByte(S, 0);
  S.Block[14] := LongWord(Bits shr 32);
  S.Block[15] := LongWord(Bits);
  SHA256Compress(S.H, S.Block);
  Digest := S.H;
end;
