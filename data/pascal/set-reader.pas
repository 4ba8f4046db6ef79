// Taking the secrets out of a set's decrypted list: TSecretReader and
// TakeNumber, TakeCount, TakeHead, TakeText, TakeBytes, each bounded by
// the list's length, and Clear and WipeFields for the record of secrets.
// Needs WipeString, KindText, KindBytes and the record type
// T$NOMBREPROGRAMA$.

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

{ The next secret, a text named Name, into Value; False and Value empty
  when the next secret is not that. }
function TakeText(var R: TSecretReader; const Name: ShortString; out Value: UTF8String): Boolean;
var
  Len: Integer;
begin
  Value := '';
  Result := TakeHead(R, Name, KindText, Len);
  if not Result or (Len = 0) then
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
