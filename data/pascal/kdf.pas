// The key derivation: PBKDF2-HMAC-SHA256 for one 32-byte block of a
// 16-byte salt, and HKDF-Expand to the AES and the HMAC key. Needs hmac,
// TSalt and the constant SealInfo (HKDF's info), which the template
// declares.

{ ---- Key derivation: PBKDF2 (RFC 8018, 5.2) and HKDF-Expand (RFC 5869, 2.3) ---- }

{ DK = T_1 of PBKDF2-HMAC-SHA256 with a 16-byte salt: one 32-byte block.
  Every U_j after the first is the HMAC of a 32-byte U_(j-1), which with
  its padding fills one block: an iteration is two compressions of blocks
  laid out once, from the key's states computed once, with nothing
  allocated. }
procedure PBKDF2(const K: THMACKey; const Salt: TSalt; Iterations: LongWord; out DK: TWords8);
var
  Block: TWords16;
  Inner, U: TWords8;
  I: Integer;
  J: LongWord;
begin
  { U_1 = PRF(P, S || INT(1)): 20 bytes and their padding, after the key's block }
  for I := 0 to 15 do
    Block[I] := 0;
  for I := 0 to 15 do
    Block[I shr 2] := Block[I shr 2] or (LongWord(Salt[I]) shl (24 - 8 * (I and 3)));
  Block[4] := 1;
  Block[5] := $80000000;
  Block[15] := (64 + 20) * 8;
  Inner := K.Inner;
  SHA256Compress(Inner, Block);
  { from here on a block is a 32-byte digest, the 1 bit and the length }
  for I := 0 to 7 do
    Block[I] := Inner[I];
  Block[8] := $80000000;
  Block[15] := (64 + 32) * 8;
  U := K.Outer;
  SHA256Compress(U, Block);
  DK := U;
  for J := 2 to Iterations do
  begin
    for I := 0 to 7 do
      Block[I] := U[I];
    Inner := K.Inner;
    SHA256Compress(Inner, Block);
    for I := 0 to 7 do
      Block[I] := Inner[I];
    U := K.Outer;
    SHA256Compress(U, Block);
    for I := 0 to 7 do
      DK[I] := DK[I] xor U[I];
  end;
  Wipe(@Block, SizeOf(Block));
  Wipe(@Inner, SizeOf(Inner));
  Wipe(@U, SizeOf(U));
end;

{ OKM = T(1) || T(2), 64 bytes: the AES key, then the HMAC key. }
procedure HKDFExpand(const PRK: TWords8; out AESKey, MACKey: TWords8);
var
  K: THMACKey;
  S: TSHA256;
  I: Integer;
begin
  HMACPrepareWords(PRK, K);
  HMACStart(S, K); { T(1) = HMAC(PRK, info || 1) }
  for I := 0 to High(SealInfo) do
    SHA256AddByte(S, Ord(SealInfo[I]));
  SHA256AddByte(S, 1);
  HMACFinish(S, K, AESKey);
  HMACStart(S, K); { T(2) = HMAC(PRK, T(1) || info || 2) }
  SHA256AddWords(S, AESKey);
  for I := 0 to High(SealInfo) do
    SHA256AddByte(S, Ord(SealInfo[I]));
  SHA256AddByte(S, 2);
  HMACFinish(S, K, MACKey);
  Wipe(@K, SizeOf(K));
  Wipe(@S, SizeOf(S));
end;
