// TryDecryptMessage and TryDecryptBytes of the sealed unit: the payload of
// the kind asked for, opened into a buffer and copied into a string of its
// length. Needs Unseal, WipeString, KindText and KindBytes.

{ Each opens the payload into a buffer of Length(T) * 16 bytes, then copies
  it into a string of its length. Shortening the buffer instead could move
  it and leave the payload behind in freed memory; the buffer is wiped,
  whatever happens. }

function TryDecryptMessage(const Key: UTF8String; out Message: UTF8String): Boolean;
var
  Plain: RawByteString;
  Len: Integer;
begin
  Message := '';
  Result := False;
  if SealHeader[4] <> KindText then
    Exit;
  Plain := '';
  try
    SetLength(Plain, Length(T) * 16);
    Result := Unseal(Key, PAnsiChar(Pointer(Plain)), Len);
    { a string of the declared type, so tagged as UTF-8, and the bytes copied in: no conversion }
    SetLength(Message, Len);
    if Len > 0 then
      Move(Pointer(Plain)^, Pointer(Message)^, Len);
  finally
    WipeString(Plain);
  end;
end;

function TryDecryptBytes(const Key: UTF8String; out Data: RawByteString): Boolean;
var
  Plain: RawByteString;
  Len: Integer;
begin
  Data := '';
  Result := False;
  if SealHeader[4] <> KindBytes then
    Exit;
  Plain := '';
  try
    SetLength(Plain, Length(T) * 16);
    Result := Unseal(Key, PAnsiChar(Pointer(Plain)), Len);
    SetLength(Data, Len);
    if Len > 0 then
      Move(Pointer(Plain)^, Pointer(Data)^, Len);
  finally
    WipeString(Plain);
  end;
