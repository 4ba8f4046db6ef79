// TagMatches: the HMAC of SealHeader, SealIV and T compared with SealTag
// in constant time. Needs hmac and the constants $MENSAJESELLADO$ writes.

{ The tag of header, IV and T under the HMAC key, compared with SealTag in
  every byte whatever the first difference, so that the time taken tells
  nothing about the right tag. }
function TagMatches(const MACKey: TWords8): Boolean;
var
  K: THMACKey;
  S: TSHA256;
  Mac: TWords8;
  Difference: LongWord;
  I, Block, Column, Row: Integer;
begin
  HMACPrepareWords(MACKey, K);
  HMACStart(S, K);
  for I := 0 to High(SealHeader) do
    SHA256AddByte(S, SealHeader[I]);
  for I := 0 to High(SealIV) do
    SHA256AddByte(S, SealIV[I]);
  for Block := Low(T) to High(T) do
    for Column := 0 to 3 do
      for Row := 0 to 3 do
        SHA256AddByte(S, T[Block][Column][Row]);
  HMACFinish(S, K, Mac);
  Difference := 0;
  for I := 0 to 31 do
    Difference := Difference or (Byte(Mac[I shr 2] shr (24 - 8 * (I and 3))) xor SealTag[I]);
  Result := Difference = 0;
  Wipe(@K, SizeOf(K));
  Wipe(@S, SizeOf(S));
  Wipe(@Mac, SizeOf(Mac));
end;
