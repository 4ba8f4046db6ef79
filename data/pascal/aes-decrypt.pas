// The AES-256 inverse cipher's tables built per call into a TAESTables,
// with its key expansion: InitTables, SubWord, ExpandKey. For the sealed
// templates; needs TAESTables, TRoundKeys, TWords8 (sealed-types),
// aes-field and Wipe.

{ ---- AES-256 decryption (FIPS 197) ---- }

procedure InitTables(out Tables: TAESTables);
{@piece aes-field}
    Tables.SBox[X] := S;
    Tables.InvSBox[S] := X;
  end;
  for X := 0 to 255 do
  begin
    S := Tables.InvSBox[X];
    Tables.Td0[X] := (Mul(S, 14) shl 24) or (Mul(S, 9) shl 16) or (Mul(S, 13) shl 8) or Mul(S, 11);
    Tables.Td1[X] := (Tables.Td0[X] shr 8) or (Tables.Td0[X] shl 24);
    Tables.Td2[X] := (Tables.Td0[X] shr 16) or (Tables.Td0[X] shl 16);
    Tables.Td3[X] := (Tables.Td0[X] shr 24) or (Tables.Td0[X] shl 8);
  end;
end;

function SubWord(const Tables: TAESTables; W: LongWord): LongWord;
begin
  Result := (LongWord(Tables.SBox[W shr 24]) shl 24) or (LongWord(Tables.SBox[(W shr 16) and $FF]) shl 16) or
            (LongWord(Tables.SBox[(W shr 8) and $FF]) shl 8) or LongWord(Tables.SBox[W and $FF]);
end;

{ The round keys in the order decryption uses them, those of the middle
  rounds passed through InvMixColumns (the equivalent inverse cipher, FIPS
  197, 5.3.5). A column is a big-endian word: row 0 in the top byte. }
procedure ExpandKey(const Tables: TAESTables; const Key: TWords8; out RoundKeys: TRoundKeys);
var
  W: TRoundKeys;
  Tmp, Rcon: LongWord;
  I, Round, C: Integer;
begin
  for I := 0 to 7 do
    W[I] := Key[I];
  Rcon := 1;
  for I := 8 to 59 do
  begin
    Tmp := W[I - 1];
    if I mod 8 = 0 then
    begin { RotWord, SubWord, Rcon }
      Tmp := SubWord(Tables, (Tmp shl 8) or (Tmp shr 24)) xor (Rcon shl 24);
      Rcon := Rcon shl 1;
    end
    else if I mod 8 = 4 then
      Tmp := SubWord(Tables, Tmp);
    W[I] := W[I - 8] xor Tmp;
  end;
  for Round := 0 to 14 do
    for C := 0 to 3 do
    begin
      Tmp := W[4 * (14 - Round) + C];
      if (Round > 0) and (Round < 14) then
        Tmp := Tables.Td0[Tables.SBox[Tmp shr 24]] xor Tables.Td1[Tables.SBox[(Tmp shr 16) and $FF]] xor
               Tables.Td2[Tables.SBox[(Tmp shr 8) and $FF]] xor Tables.Td3[Tables.SBox[Tmp and $FF]];
      RoundKeys[4 * Round + C] := Tmp;
    end;
  Wipe(@W, SizeOf(W));
end;
