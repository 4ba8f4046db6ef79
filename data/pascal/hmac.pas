// HMAC-SHA256 (RFC 2104) from precomputed inner and outer states:
// HMACPrepare (a key of any length), HMACPrepareWords (a 32-byte key),
// HMACStart, HMACFinish. Needs sha256, THMACKey, SHA256H0 and Wipe.

{ ---- HMAC-SHA256 (RFC 2104) ---- }

procedure HMACPrepareBlock(const KeyBlock: TWords16; out K: THMACKey);
var
  Pad: TWords16;
  I: Integer;
begin
  for I := 0 to 15 do
    Pad[I] := KeyBlock[I] xor $36363636;
  K.Inner := SHA256H0;
  SHA256Compress(K.Inner, Pad);
  for I := 0 to 15 do
    Pad[I] := KeyBlock[I] xor $5C5C5C5C;
  K.Outer := SHA256H0;
  SHA256Compress(K.Outer, Pad);
  Wipe(@Pad, SizeOf(Pad));
end;

{ A key longer than the block is hashed first (RFC 2104, 2). }
procedure HMACPrepare(Key: PAnsiChar; Len: Integer; out K: THMACKey);
var
  S: TSHA256;
  Digest: TWords8;
  KeyBlock: TWords16;
  I: Integer;
begin
  for I := 0 to 15 do
    KeyBlock[I] := 0;
  if Len > 64 then
  begin
    SHA256Start(S, SHA256H0, 0);
    for I := 0 to Len - 1 do
      SHA256AddByte(S, Byte(Key[I]));
    SHA256Finish(S, Digest);
    for I := 0 to 7 do
      KeyBlock[I] := Digest[I];
  end
  else
    for I := 0 to Len - 1 do
      KeyBlock[I shr 2] := KeyBlock[I shr 2] or (LongWord(Byte(Key[I])) shl (24 - 8 * (I and 3)));
  HMACPrepareBlock(KeyBlock, K);
  Wipe(@S, SizeOf(S));
  Wipe(@Digest, SizeOf(Digest));
  Wipe(@KeyBlock, SizeOf(KeyBlock));
end;

procedure HMACPrepareWords(const Key: TWords8; out K: THMACKey);
var
  KeyBlock: TWords16;
  I: Integer;
begin
  for I := 0 to 7 do
    KeyBlock[I] := Key[I];
  for I := 8 to 15 do
    KeyBlock[I] := 0;
  HMACPrepareBlock(KeyBlock, K);
  Wipe(@KeyBlock, SizeOf(KeyBlock));
end;

procedure HMACStart(out S: TSHA256; const K: THMACKey);
begin
  SHA256Start(S, K.Inner, 64);
end;

procedure HMACFinish(var S: TSHA256; const K: THMACKey; out Mac: TWords8);
var
  Inner: TWords8;
begin
  SHA256Finish(S, Inner);
  SHA256Start(S, K.Outer, 64);
  SHA256AddWords(S, Inner);
  SHA256Finish(S, Mac);
  Wipe(@Inner, SizeOf(Inner));
end;
