// Decrypt and DecryptMessage of the classic format: the key trimmed and
// hashed, the round keys expanded, T decrypted in CBC mode from a zero IV,
// the zero padding dropped, everything made from the key wiped. Needs
// sha256-digest, aes-decrypt-global, WipeString and BurnStack. Settings:
// Key, the name of the key parameter; KeyWords, how the comments call it;
// Prepare, lines that run first in Decrypt (the tables filled on first
// use), or none where the template fills them at initialization.

{ The message hidden in T, decrypted with the {@KeyWords} into Text. On the
  way out, also by an exception, the digest, the round keys and the last
  block are wiped here, and Text too unless it is whole. }
procedure Decrypt(const {@Key}: AnsiString; var Text: AnsiString);
var
  Digest: TDigest;
  K: TRoundKeys;
  Chain, Plain: array[0..3] of LongWord;
  S0, S1, S2, S3, T0, T1, T2, T3: LongWord;
  Bytes: PAnsiChar;
  Exact: AnsiString;
  First, Last, N, I, Round, C: Integer;
  Done: Boolean;
begin
{@Prepare}
  Done := False;
  Exact := '';
  try
    First := 1;
    Last := Length({@Key});
    while (First <= Last) and (Ord({@Key}[First]) <= $20) do
      Inc(First);
    while (Last >= First) and (Ord({@Key}[Last]) <= $20) do
      Dec(Last);
    { hashed where it lies: a trimmed copy would be one more to wipe }
    SHA256(PAnsiChar(Pointer({@Key})) + (First - 1), Last - First + 1, Digest);
    ExpandKey(Digest, K);

    WipeString(Text);
    SetLength(Text, Length(T) * 16);
    Bytes := PAnsiChar(Pointer(Text)); { written through a pointer: no copy-on-write check per byte }
    for C := 0 to 3 do
      Chain[C] := 0; { the IV }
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
        T0 := Td0[S0 shr 24] xor Td1[(S3 shr 16) and $FF] xor Td2[(S2 shr 8) and $FF] xor
              Td3[S1 and $FF] xor K[4 * Round];
        T1 := Td0[S1 shr 24] xor Td1[(S0 shr 16) and $FF] xor Td2[(S3 shr 8) and $FF] xor
              Td3[S2 and $FF] xor K[4 * Round + 1];
        T2 := Td0[S2 shr 24] xor Td1[(S1 shr 16) and $FF] xor Td2[(S0 shr 8) and $FF] xor
              Td3[S3 and $FF] xor K[4 * Round + 2];
        T3 := Td0[S3 shr 24] xor Td1[(S2 shr 16) and $FF] xor Td2[(S1 shr 8) and $FF] xor
              Td3[S0 and $FF] xor K[4 * Round + 3];
        S0 := T0; S1 := T1; S2 := T2; S3 := T3;
      end;
      { the last round has no InvMixColumns }
      Plain[0] := (LongWord(InvSBox[S0 shr 24]) shl 24) or (LongWord(InvSBox[(S3 shr 16) and $FF]) shl 16) or
                  (LongWord(InvSBox[(S2 shr 8) and $FF]) shl 8) or LongWord(InvSBox[S1 and $FF]);
      Plain[1] := (LongWord(InvSBox[S1 shr 24]) shl 24) or (LongWord(InvSBox[(S0 shr 16) and $FF]) shl 16) or
                  (LongWord(InvSBox[(S3 shr 8) and $FF]) shl 8) or LongWord(InvSBox[S2 and $FF]);
      Plain[2] := (LongWord(InvSBox[S2 shr 24]) shl 24) or (LongWord(InvSBox[(S1 shr 16) and $FF]) shl 16) or
                  (LongWord(InvSBox[(S0 shr 8) and $FF]) shl 8) or LongWord(InvSBox[S3 and $FF]);
      Plain[3] := (LongWord(InvSBox[S3 shr 24]) shl 24) or (LongWord(InvSBox[(S2 shr 16) and $FF]) shl 16) or
                  (LongWord(InvSBox[(S1 shr 8) and $FF]) shl 8) or LongWord(InvSBox[S0 and $FF]);
      for C := 0 to 3 do
      begin
        Plain[C] := Plain[C] xor K[56 + C] xor Chain[C];
        Bytes[N] := AnsiChar(Byte(Plain[C] shr 24));
        Bytes[N + 1] := AnsiChar(Byte(Plain[C] shr 16));
        Bytes[N + 2] := AnsiChar(Byte(Plain[C] shr 8));
        Bytes[N + 3] := AnsiChar(Byte(Plain[C]));
        Inc(N, 4);
        Chain[C] := (LongWord(T[I][C][0]) shl 24) or (LongWord(T[I][C][1]) shl 16) or
                    (LongWord(T[I][C][2]) shl 8) or LongWord(T[I][C][3]);
      end;
    end;
    while (N > 0) and (Bytes[N - 1] = #0) do { the padding }
      Dec(N);
    if N < Length(Text) then
    begin { into a string of its length: SetLength could move the message and leave it behind }
      SetLength(Exact, N);
      if N > 0 then
        Move(Bytes^, Pointer(Exact)^, N);
      WipeString(Text);
      Text := Exact;
      Exact := '';
    end;
    Done := True;
  finally
    Wipe(@Digest, SizeOf(Digest));
    Wipe(@K, SizeOf(K));
    Wipe(@Plain, SizeOf(Plain));
    if not Done then
    begin
      WipeString(Exact);
      WipeString(Text);
    end;
  end;
end;

{ The message hidden in T, decrypted with the {@KeyWords}. What Decrypt and
  the routines it calls left on the stack is wiped before it returns. }
function DecryptMessage(const {@Key}: AnsiString): AnsiString;
begin
  Result := '';
  try
    Decrypt({@Key}, Result);
  finally
    BurnStack;
  end;
end;
