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

{ One block into the state (FIPS 180-4, 6.2.2). W and the working variables
  are not wiped here but by BurnStack once the derivation is done: wiping
  them on each of its million calls would slow it. }
procedure SHA256Compress(var H: TWords8; const M: TWords16);
var
  W: array[0..63] of LongWord;
  A, B, C, D, E, F, G, HH, T1, T2: LongWord;
  I: Integer;
begin
  for I := 0 to 15 do
    W[I] := M[I];
  for I := 16 to 63 do
    W[I] := (RotR(W[I - 2], 17) xor RotR(W[I - 2], 19) xor (W[I - 2] shr 10)) + W[I - 7] +
            (RotR(W[I - 15], 7) xor RotR(W[I - 15], 18) xor (W[I - 15] shr 3)) + W[I - 16];
  A := H[0]; B := H[1]; C := H[2]; D := H[3];
  E := H[4]; F := H[5]; G := H[6]; HH := H[7];
  for I := 0 to 63 do
  begin
    T1 := HH + (RotR(E, 6) xor RotR(E, 11) xor RotR(E, 25)) + ((E and F) xor ((not E) and G)) +
          SHA256K[I] + W[I];
    T2 := (RotR(A, 2) xor RotR(A, 13) xor RotR(A, 22)) + ((A and B) xor (A and C) xor (B and C));
    HH := G; G := F; F := E; E := D + T1;
    D := C; C := B; B := A; A := T1 + T2;
  end;
  H[0] := H[0] + A; H[1] := H[1] + B; H[2] := H[2] + C; H[3] := H[3] + D;
  H[4] := H[4] + E; H[5] := H[5] + F; H[6] := H[6] + G; H[7] := H[7] + HH;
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
