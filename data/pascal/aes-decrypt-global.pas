// The AES-256 inverse cipher's tables in global variables, filled once,
// with its key expansion: InitTables, SubWord, ExpandKey (equivalent
// inverse cipher, FIPS 197, 5.3.5). For the classic templates; needs
// SBox, InvSBox, Td0..Td3, TDigest, TRoundKeys (classic-declarations),
// aes-field and Wipe.

{ ---- AES-256 decryption (FIPS 197) ---- }

procedure InitTables;
{@piece aes-field}
    SBox[X] := S;
    InvSBox[S] := X;
  end;
  for X := 0 to 255 do
  begin
    S := InvSBox[X];
    Td0[X] := (Mul(S, 14) shl 24) or (Mul(S, 9) shl 16) or (Mul(S, 13) shl 8) or Mul(S, 11);
    Td1[X] := (Td0[X] shr 8) or (Td0[X] shl 24);
    Td2[X] := (Td0[X] shr 16) or (Td0[X] shl 16);
    Td3[X] := (Td0[X] shr 24) or (Td0[X] shl 8);
  end;
end;

function SubWord(W: LongWord): LongWord;
begin
  Result := (LongWord(SBox[W shr 24]) shl 24) or (LongWord(SBox[(W shr 16) and $FF]) shl 16) or
            (LongWord(SBox[(W shr 8) and $FF]) shl 8) or LongWord(SBox[W and $FF]);
end;

{ The round keys in the order decryption uses them, those of the middle
  rounds passed through InvMixColumns (the equivalent inverse cipher, FIPS
  197, 5.3.5). A column is a big-endian word: row 0 in the top byte. }
procedure ExpandKey(const Key: TDigest; out RoundKeys: TRoundKeys);
var
  W: TRoundKeys;
  Tmp, Rcon: LongWord;
  I, Round, C: Integer;
begin
  for I := 0 to 7 do
    W[I] := (LongWord(Key[4 * I]) shl 24) or (LongWord(Key[4 * I + 1]) shl 16) or
            (LongWord(Key[4 * I + 2]) shl 8) or LongWord(Key[4 * I + 3]);
  Rcon := 1;
  for I := 8 to 59 do
  begin
    Tmp := W[I - 1];
    if I mod 8 = 0 then
    begin { RotWord, SubWord, Rcon }
      Tmp := SubWord((Tmp shl 8) or (Tmp shr 24)) xor (Rcon shl 24);
      Rcon := Rcon shl 1;
    end
    else if I mod 8 = 4 then
      Tmp := SubWord(Tmp);
    W[I] := W[I - 8] xor Tmp;
  end;
  for Round := 0 to 14 do
    for C := 0 to 3 do
    begin
      Tmp := W[4 * (14 - Round) + C];
      if (Round > 0) and (Round < 14) then
        Tmp := Td0[SBox[Tmp shr 24]] xor Td1[SBox[(Tmp shr 16) and $FF]] xor
               Td2[SBox[(Tmp shr 8) and $FF]] xor Td3[SBox[Tmp and $FF]];
      RoundKeys[4 * Round + C] := Tmp;
    end;
  Wipe(@W, SizeOf(W));
end;
