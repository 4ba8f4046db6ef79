// DecryptCBC: the blocks of T decrypted in CBC mode, chained from SealIV,
// with the round keys of aes-decrypt. Needs aes-decrypt and the constants
// $MENSAJESELLADO$ writes.

{ T decrypted in CBC mode, chained from SealIV, into Length(T) * 16 bytes
  at Plain. }
procedure DecryptCBC(const Tables: TAESTables; const K: TRoundKeys; Plain: PAnsiChar);
var
  Chain, Text: array[0..3] of LongWord;
  S0, S1, S2, S3, T0, T1, T2, T3: LongWord;
  N, I, Round, C: Integer;
begin
  for C := 0 to 3 do
    Chain[C] := (LongWord(SealIV[4 * C]) shl 24) or (LongWord(SealIV[4 * C + 1]) shl 16) or
                (LongWord(SealIV[4 * C + 2]) shl 8) or LongWord(SealIV[4 * C + 3]);
  N := 0;
  for I := Low(T) to High(T) do
  begin
    S0 := ((LongWord(T[I][0][0]) shl 24) or (LongWord(T[I][0][1]) shl 16) or
           (LongWord(T[I][0][2]) shl 8) or LongWord(T[I][0][3])) xor K[0];
    S1 := ((LongWord(T[I][1][0]) shl 24) or (LongWord(T[I][1][1]) shl 16) or
           (LongWord(T[I][1][2]) shl 8) or LongWord(T[I][1][3])) xor K[1];
    S2 := ((LongWord(T[I][2][0]) shl 24) or (LongWord(T[I][2][1]) shl 16) or
           (LongWord(T[I][2][2]) shl 8) or LongWord(T[I][2][3])) xor K[2];
    S3 := ((LongWord(T[I][3][0]) shl 24) or (LongWord(T[I][3][1]) shl 16) or
           (LongWord(T[I][3][2]) shl 8) or LongWord(T[I][3][3])) xor K[3];
    for Round := 1 to 13 do
    begin
      T0 := Tables.Td0[S0 shr 24] xor Tables.Td1[(S3 shr 16) and $FF] xor Tables.Td2[(S2 shr 8) and $FF] xor
            Tables.Td3[S1 and $FF] xor K[4 * Round];
      T1 := Tables.Td0[S1 shr 24] xor Tables.Td1[(S0 shr 16) and $FF] xor Tables.Td2[(S3 shr 8) and $FF] xor
            Tables.Td3[S2 and $FF] xor K[4 * Round + 1];
      T2 := Tables.Td0[S2 shr 24] xor Tables.Td1[(S1 shr 16) and $FF] xor Tables.Td2[(S0 shr 8) and $FF] xor
            Tables.Td3[S3 and $FF] xor K[4 * Round + 2];
      T3 := Tables.Td0[S3 shr 24] xor Tables.Td1[(S2 shr 16) and $FF] xor Tables.Td2[(S1 shr 8) and $FF] xor
            Tables.Td3[S0 and $FF] xor K[4 * Round + 3];
      S0 := T0; S1 := T1; S2 := T2; S3 := T3;
    end;
    { the last round has no InvMixColumns }
    Text[0] := (LongWord(Tables.InvSBox[S0 shr 24]) shl 24) or (LongWord(Tables.InvSBox[(S3 shr 16) and $FF]) shl 16) or
               (LongWord(Tables.InvSBox[(S2 shr 8) and $FF]) shl 8) or LongWord(Tables.InvSBox[S1 and $FF]);
    Text[1] := (LongWord(Tables.InvSBox[S1 shr 24]) shl 24) or (LongWord(Tables.InvSBox[(S0 shr 16) and $FF]) shl 16) or
               (LongWord(Tables.InvSBox[(S3 shr 8) and $FF]) shl 8) or LongWord(Tables.InvSBox[S2 and $FF]);
    Text[2] := (LongWord(Tables.InvSBox[S2 shr 24]) shl 24) or (LongWord(Tables.InvSBox[(S1 shr 16) and $FF]) shl 16) or
               (LongWord(Tables.InvSBox[(S0 shr 8) and $FF]) shl 8) or LongWord(Tables.InvSBox[S3 and $FF]);
    Text[3] := (LongWord(Tables.InvSBox[S3 shr 24]) shl 24) or (LongWord(Tables.InvSBox[(S2 shr 16) and $FF]) shl 16) or
               (LongWord(Tables.InvSBox[(S1 shr 8) and $FF]) shl 8) or LongWord(Tables.InvSBox[S0 and $FF]);
    for C := 0 to 3 do
    begin
      Text[C] := Text[C] xor K[56 + C] xor Chain[C];
      Plain[N] := AnsiChar(Byte(Text[C] shr 24));
      Plain[N + 1] := AnsiChar(Byte(Text[C] shr 16));
      Plain[N + 2] := AnsiChar(Byte(Text[C] shr 8));
      Plain[N + 3] := AnsiChar(Byte(Text[C]));
      Inc(N, 4);
      Chain[C] := (LongWord(T[I][C][0]) shl 24) or (LongWord(T[I][C][1]) shl 16) or
                  (LongWord(T[I][C][2]) shl 8) or LongWord(T[I][C][3]);
    end;
  end;
  Wipe(@Text, SizeOf(Text));
end;
