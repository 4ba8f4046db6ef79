// ReadKey: one line of standard input without its line break, at most
// MaxKeyRead bytes, the echo hidden at a terminal, a UTF-8 byte-order mark
// dropped, and every buffer the key passed through wiped (Input's own
// too). Needs HideEcho, ShowEcho, Wipe and WipeString. Settings: String,
// the string type it returns; KeyReaderNote, its comment (what the key's
// bytes are); ConsoleKey, the first lines of its body (a console read
// first where the template has one, or Result emptied).

const
  MaxKeyRead = 2 * 65536 + 8; { a key of 64 KiB in UTF-16 with its line end }

{@KeyReaderNote}
function ReadKey: {@String};
var
  Line, Grown: {@String};
  Ch: AnsiChar;
  Len, First: Integer;
  Hidden: Boolean;
begin
{@ConsoleKey}
  Line := '';
  Grown := '';
  Len := 0;
  try
    SetLength(Line, 256);
    Hidden := HideEcho;
    try
      { At most as much as corvane-cli reads of a key: never without end. }
      while not Eof(Input) and (Len < MaxKeyRead) do
      begin
        Read(Input, Ch);
        if Ch = #10 then
          Break;
        if Len = Length(Line) then
        begin { moved by hand: SetLength could leave the bytes behind in freed memory }
          SetLength(Grown, 2 * Len);
          Move(Pointer(Line)^, Pointer(Grown)^, Len);
          WipeString(Line);
          Line := Grown;
          Grown := '';
        end;
        Line[Len + 1] := Ch;
        Inc(Len);
      end;
    finally
      { the key line is dropped from Input's buffer with whatever followed it }
      Wipe(TextRec(Input).BufPtr, Integer(TextRec(Input).BufSize));
      TextRec(Input).BufPos := TextRec(Input).BufEnd;
      if Hidden then
      begin
        ShowEcho;
        WriteLn(ErrOutput); { the line break that was not echoed }
      end;
    end;
    { An editor's UTF-8 byte-order mark is no part of the key, as corvane-cli
      drops it from a key file. }
    First := 1;
    if (Len >= 3) and (Line[1] = #$EF) and (Line[2] = #$BB) and (Line[3] = #$BF) then
      First := 4;
    SetLength(Result, Len - First + 1);
    if Len >= First then
      Move(Line[First], Pointer(Result)^, Len - First + 1);
  finally
    WipeString(Grown);
    WipeString(Line);
  end;
end;
