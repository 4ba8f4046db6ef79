// Taking the secrets out of a set's decrypted list: TSecretReader and
// TakeNumber, TakeCount, TakeHead, TakeText (its bytes checked by IsUtf8),
// TakeBytes, each bounded by the list's length, and Clear and WipeFields
// for the record of secrets. Needs WipeString, KindText, KindBytes and the
// record type T$NOMBREPROGRAMA$.

{ ---- Taking the secrets out of the list ---- }

type
  { The decrypted list: Len bytes at List, of which the first At are taken.
    Each Take checks the next field and moves At past it; it never reads
    beyond Len, whatever the list holds. }
  TSecretReader = record
    List: PAnsiChar;
    At, Len: Integer;
  end;

{ The next Size bytes (1 to 4) as a big-endian number; False when fewer
  are left. }
function TakeNumber(var R: TSecretReader; Size: Integer; out Value: Int64): Boolean;
var
  I: Integer;
begin
  Value := 0;
  Result := R.Len - R.At >= Size;
  if not Result then
    Exit;
  for I := 0 to Size - 1 do
    Value := Value * 256 + Ord(R.List[R.At + I]);
  Inc(R.At, Size);
end;

{ The number of secrets: False unless it is N. }
function TakeCount(var R: TSecretReader; N: Integer): Boolean;
var
  Count: Int64;
begin
  Result := TakeNumber(R, 2, Count) and (Count = N);
end;

{ The next secret's name, kind and value length: False unless the name is
  Name, byte for byte, the kind is Kind and the value lies within the list.
  Len is then the value's length, and At its first byte. }
function TakeHead(var R: TSecretReader; const Name: ShortString; Kind: Integer; out Len: Integer): Boolean;
var
  Size, Found: Int64;
  I: Integer;
begin
  Len := 0;
  Result := False;
  { What is left is taken as Int64, Size's type: a 32-bit compiler would
    otherwise subtract in 32 bits and hint at a possible overflow. }
  if not TakeNumber(R, 1, Size) or (Size <> Length(Name)) or (Int64(R.Len) - R.At < Size) then
    Exit;
  for I := 1 to Length(Name) do
    if R.List[R.At + I - 1] <> Name[I] then
      Exit;
  Inc(R.At, Length(Name));
  if not TakeNumber(R, 1, Found) or (Found <> Kind) then
    Exit;
  if not TakeNumber(R, 4, Size) or (Size > Int64(R.Len) - R.At) then
    Exit;
  Len := Integer(Size);
  Result := True;
end;

{ Whether the Len bytes at P are UTF-8 (RFC 3629, 4): no overlong form, no
  surrogate, nothing above U+10FFFF, no sequence cut short. }
function IsUtf8(P: PAnsiChar; Len: Integer): Boolean;
var
  I, Size, K: Integer;
  Lead, Low, High: Byte;
begin
  Result := False;
  I := 0;
  while I < Len do
  begin
    Lead := Ord(P[I]);
    Low := $80;
    High := $BF;
    if Lead < $80 then
      Size := 1
    else if (Lead >= $C2) and (Lead <= $DF) then
      Size := 2
    else if (Lead >= $E0) and (Lead <= $EF) then
    begin
      Size := 3;
      if Lead = $E0 then
        Low := $A0;
      if Lead = $ED then
        High := $9F;
    end
    else if (Lead >= $F0) and (Lead <= $F4) then
    begin
      Size := 4;
      if Lead = $F0 then
        Low := $90;
      if Lead = $F4 then
        High := $8F;
    end
    else
      Exit;
    if Len - I < Size then
      Exit;
    if Size > 1 then
    begin
      if (Ord(P[I + 1]) < Low) or (Ord(P[I + 1]) > High) then
        Exit;
      for K := 2 to Size - 1 do
        if (Ord(P[I + K]) < $80) or (Ord(P[I + K]) > $BF) then
          Exit;
    end;
    Inc(I, Size);
  end;
  Result := True;
end;

{ The next secret, a text named Name, into Value; False and Value empty
  when the next secret is not that, or its bytes are not UTF-8: a writer
  of the format never seals such a text, so the list is not one. }
function TakeText(var R: TSecretReader; const Name: ShortString; out Value: UTF8String): Boolean;
var
  Len: Integer;
begin
  Value := '';
  Result := TakeHead(R, Name, KindText, Len);
  if not Result or (Len = 0) then
    Exit;
  Result := IsUtf8(R.List + R.At, Len);
  if not Result then
    Exit;
  { a string of the declared type, so tagged as UTF-8, and the bytes copied in: no conversion }
  SetLength(Value, Len);
  Move(R.List[R.At], Pointer(Value)^, Len);
  Inc(R.At, Len);
end;

{ The next secret, bytes named Name, into Value; False and Value empty when
  the next secret is not that. }
function TakeBytes(var R: TSecretReader; const Name: ShortString; out Value: RawByteString): Boolean;
var
  Len: Integer;
begin
  Value := '';
  Result := TakeHead(R, Name, KindBytes, Len);
  if not Result or (Len = 0) then
    Exit;
  SetLength(Value, Len);
  Move(R.List[R.At], Pointer(Value)^, Len);
  Inc(R.At, Len);
end;

{ Every field released and set to the empty string. }
procedure Clear(var Secrets: T$NOMBREPROGRAMA$);
begin
  Finalize(Secrets);
  FillChar(Secrets, SizeOf(Secrets), 0);
end;

{ Every field wiped, released and set to the empty string. Each field is a
  string (UTF8String or RawByteString), one pointer in size: the record is
  walked as the strings it is made of. The fields were all set here, so no
  other reference shares their bytes. }
procedure WipeFields(var Secrets: T$NOMBREPROGRAMA$);
type
  PField = ^RawByteString;
var
  Field: PField;
  I: Integer;
begin
  Field := PField(@Secrets);
  for I := 1 to SizeOf(Secrets) div SizeOf(RawByteString) do
  begin
    WipeString(Field^);
    Inc(Field);
  end;
