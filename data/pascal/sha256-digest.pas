// SHA256, the digest of a byte buffer in one call, for the classic
// templates. Needs SHA256K, TDigest (classic-declarations) and Wipe.

{ ---- SHA-256 (FIPS 180-4) ---- }

function RotR(X: LongWord; N: Integer): LongWord;
begin
  Result := (X shr N) or (X shl (32 - N));
end;

{ The digest of Len bytes at Data. The padded copy of them and the state
  are wiped before it returns: they are the key. W and the working
  variables are left to BurnStack. }
procedure SHA256(Data: PAnsiChar; Len: Integer; out Digest: TDigest);
var
  Msg: array of Byte;
  W: array[0..63] of LongWord;
  H: array[0..7] of LongWord;
  A, B, C, D, E, F, G, HH, T1, T2: LongWord;
  Total, Blk, I: Integer;
begin
  { Message, a 1 bit, zeros, and the length in bits as 64-bit big-endian }
  Total := ((Len + 8) div 64 + 1) * 64;
  Msg := nil;
  try
    SetLength(Msg, Total);
    for I := 0 to Total - 1 do
      Msg[I] := 0;
    for I := 0 to Len - 1 do
      Msg[I] := Byte(Data[I]);
    Msg[Len] := $80;
    for I := 0 to 7 do
      Msg[Total - 1 - I] := Byte((Int64(Len) * 8) shr (8 * I));

    H[0] := $6a09e667; H[1] := $bb67ae85; H[2] := $3c6ef372; H[3] := $a54ff53a;
    H[4] := $510e527f; H[5] := $9b05688c; H[6] := $1f83d9ab; H[7] := $5be0cd19;
    Blk := 0;
    while Blk < Total do
    begin
      for I := 0 to 15 do
        W[I] := (LongWord(Msg[Blk + 4 * I]) shl 24) or (LongWord(Msg[Blk + 4 * I + 1]) shl 16) or
                (LongWord(Msg[Blk + 4 * I + 2]) shl 8) or LongWord(Msg[Blk + 4 * I + 3]);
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
      Inc(Blk, 64);
    end;
    for I := 0 to 31 do
      Digest[I] := Byte(H[I div 4] shr (24 - 8 * (I mod 4)));
  finally
    if Msg <> nil then
      Wipe(@Msg[0], Length(Msg));
    Msg := nil;
    Wipe(@W, SizeOf(W));
    Wipe(@H, SizeOf(H));
  end;
end;
