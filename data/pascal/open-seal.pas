// OpenSeal and Unseal: the header checked, the key trimmed, PBKDF2 and
// HKDF, the tag checked, then the payload decrypted and its PKCS #7
// padding taken off; Unseal burns the stack afterwards. Needs kdf, tag,
// aes-decrypt, cbc-decrypt, BurnStack and RawByteString. Settings:
// OpenSealNote, the comment above OpenSeal (what the payload is); KindCheck,
// the condition that refuses a header kind the template does not open;
// KeyStart, the lines that set First and Last to the key's ends before its
// blanks are trimmed, a byte-order mark dropped where no reader before
// OpenSeal drops it.

{ ---- Opening the seal ---- }

{@OpenSealNote}
function OpenSeal(const Key: RawByteString; Plain: PAnsiChar; out Len: Integer): Boolean;
var
  K: THMACKey;
  Salt: TSalt;
  PRK, AESKey, MACKey: TWords8;
  Tables: TAESTables;
  RoundKeys: TRoundKeys;
  Iterations: LongWord;
  First, Last, Pad, I: Integer;
  Bad: Boolean;
begin
  Len := 0;
  Result := False;
  if (SealHeader[0] <> Ord('C')) or (SealHeader[1] <> Ord('V')) or (SealHeader[2] <> Ord('S')) or
     (SealHeader[3] <> Ord('1')) or {@KindCheck} then
    Exit;
  Iterations := (LongWord(SealHeader[5]) shl 24) or (LongWord(SealHeader[6]) shl 16) or
                (LongWord(SealHeader[7]) shl 8) or LongWord(SealHeader[8]);
  if Iterations = 0 then
    Exit;
  for I := 0 to 15 do
    Salt[I] := SealHeader[9 + I];

  try
{@KeyStart}
    while (First <= Last) and (Ord(Key[First]) <= $20) do
      Inc(First);
    while (Last >= First) and (Ord(Key[Last]) <= $20) do
      Dec(Last);
    HMACPrepare(PAnsiChar(Pointer(Key)) + (First - 1), Last - First + 1, K);
    PBKDF2(K, Salt, Iterations, PRK);
    HKDFExpand(PRK, AESKey, MACKey);
    if not TagMatches(MACKey) then
      Exit;

    InitTables(Tables);
    ExpandKey(Tables, AESKey, RoundKeys);
    DecryptCBC(Tables, RoundKeys, Plain);
    { PKCS #7 (RFC 5652, 6.3). Behind a matching tag it is always right; the
      check keeps a faulty writer from making this read outside the buffer. }
    Len := Length(T) * 16;
    Pad := Ord(Plain[Len - 1]);
    Bad := (Pad < 1) or (Pad > 16);
    if not Bad then
      for I := Len - Pad to Len - 1 do
        Bad := Bad or (Ord(Plain[I]) <> Pad);
    if Bad then
    begin
      Wipe(Plain, Len);
      Len := 0;
      Exit;
    end;
    Len := Len - Pad;
    Result := True;
  finally
    Wipe(@K, SizeOf(K));
    Wipe(@PRK, SizeOf(PRK));
    Wipe(@AESKey, SizeOf(AESKey));
    Wipe(@MACKey, SizeOf(MACKey));
    Wipe(@RoundKeys, SizeOf(RoundKeys));
  end;
end;

{ OpenSeal, and then the stack it and the routines it called used wiped. }
function Unseal(const Key: RawByteString; Plain: PAnsiChar; out Len: Integer): Boolean;
begin
  try
    Result := OpenSeal(Key, Plain, Len);
  finally
    BurnStack;
  end;
end;
