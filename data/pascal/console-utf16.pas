// The terminal and the Windows console of the sealed program: on Windows
// the key read as UTF-16 without echo (ReadConsoleKey) and text written as
// UTF-16 (WriteConsoleText); elsewhere both decline, and HideEcho and
// ShowEcho come from terminal-unix. Needs RawByteString and Wipe.

{ ---- The terminal, or the console on Windows ---- }

{$IFDEF MSWINDOWS}
const
  STD_INPUT_HANDLE = $FFFFFFF6; { (DWORD)-10 }
  STD_OUTPUT_HANDLE = $FFFFFFF5;
  ENABLE_ECHO_INPUT = $0004;
  STATUS_CONTROL_C_EXIT = $C000013A;
  CP_UTF8 = 65001;

{ Declared here rather than taken from the unit Windows, so that the program
  needs nothing but the compiler's System unit. }
function GetStdHandle(Which: LongWord): Pointer; stdcall; external 'kernel32.dll';
function GetConsoleMode(Handle: Pointer; out Mode: LongWord): LongBool; stdcall; external 'kernel32.dll';
function SetConsoleMode(Handle: Pointer; Mode: LongWord): LongBool; stdcall; external 'kernel32.dll';
function SetConsoleCtrlHandler(Handler: Pointer; Add: LongBool): LongBool; stdcall; external 'kernel32.dll';
procedure ExitProcess(ExitCode: LongWord); stdcall; external 'kernel32.dll';
function ReadConsoleW(Handle: Pointer; Buffer: Pointer; ToRead: LongWord; out Read: LongWord;
  Control: Pointer): LongBool; stdcall; external 'kernel32.dll';
function WriteConsoleW(Handle: Pointer; Buffer: Pointer; ToWrite: LongWord; out Written: LongWord;
  Reserved: Pointer): LongBool; stdcall; external 'kernel32.dll';
function WideCharToMultiByte(CodePage, Flags: LongWord; Wide: Pointer; WideCount: Integer; Multi: Pointer;
  MultiCount: Integer; DefaultChar, UsedDefault: Pointer): Integer; stdcall; external 'kernel32.dll';
function MultiByteToWideChar(CodePage, Flags: LongWord; Multi: Pointer; MultiCount: Integer; Wide: Pointer;
  WideCount: Integer): Integer; stdcall; external 'kernel32.dll';

var
  ConsoleIn: Pointer;
  SavedInputMode: LongWord;
  InputChanged: Boolean;

procedure RestoreConsole;
begin
  if InputChanged then
  begin
    SetConsoleMode(ConsoleIn, SavedInputMode);
    InputChanged := False;
  end;
end;

{ Ctrl-C, Ctrl-Break, closing the console: the system runs this on a thread
  of its own. The program ends at once, with the console restored, and so
  cannot go on with a key cut short. Every event is handled alike. }
{$IFDEF FPC}{$PUSH}{$WARN 5024 OFF}{$ENDIF}
function OnConsoleControl(Event: LongWord): LongBool; stdcall;
begin
  RestoreConsole;
  ExitProcess(STATUS_CONTROL_C_EXIT);
  Result := False;
end;
{$IFDEF FPC}{$POP}{$ENDIF}

{ A key typed at the console, without echo. It is read as UTF-16, so any
  character comes through whatever the console's code page, and made UTF-8,
  as it was sealed. False when standard input is no console. The UTF-16
  lines it was read into are wiped. }
function ReadConsoleKey(out Key: RawByteString): Boolean;
var
  Line, Grown: array of WideChar;
  Got: LongWord;
  Len, Size, First: Integer;
begin
  Key := '';
  ConsoleIn := GetStdHandle(STD_INPUT_HANDLE);
  Result := GetConsoleMode(ConsoleIn, SavedInputMode);
  if not Result then
    Exit;
  SetConsoleCtrlHandler(@OnConsoleControl, True);
  InputChanged := True;
  SetConsoleMode(ConsoleIn, SavedInputMode and not ENABLE_ECHO_INPUT);
  Line := nil;
  Grown := nil;
  Len := 0;
  try
    SetLength(Line, 256);
    repeat
      if Len + 256 > Length(Line) then
      begin { moved by hand: SetLength could leave the characters behind in freed memory }
        SetLength(Grown, 2 * Length(Line));
        Move(Line[0], Grown[0], Len * SizeOf(WideChar));
        Wipe(@Line[0], Length(Line) * SizeOf(WideChar));
        Line := Grown;
        Grown := nil;
      end;
      if not ReadConsoleW(ConsoleIn, @Line[Len], 256, Got, nil) or (Got = 0) then
      begin { Ctrl-C, whose handler may not have run yet, or the console gone }
        Wipe(@Line[0], Length(Line) * SizeOf(WideChar));
        RestoreConsole;
        ExitProcess(STATUS_CONTROL_C_EXIT);
      end;
      Inc(Len, Got);
    until Line[Len - 1] = #10;
    RestoreConsole;
    WriteLn(ErrOutput); { the line break that was not echoed }
    { A byte-order mark pasted with the key is no part of it, as in ReadKey. }
    First := 0;
    if Line[0] = WideChar($FEFF) then
      First := 1;
    Size := WideCharToMultiByte(CP_UTF8, 0, @Line[First], Len - First, nil, 0, nil, nil);
    SetLength(Key, Size);
    if Size > 0 then
      WideCharToMultiByte(CP_UTF8, 0, @Line[First], Len - First, Pointer(Key), Size, nil, nil);
  finally
    if Line <> nil then
      Wipe(@Line[0], Length(Line) * SizeOf(WideChar));
    if Grown <> nil then
      Wipe(@Grown[0], Length(Grown) * SizeOf(WideChar));
  end;
end;

{ UTF-8 text and a line end for a console, written as UTF-16, which it shows
  whatever its code page. False when standard output is no console. The
  UTF-16 copy is wiped once written. }
function WriteConsoleText(Text: PAnsiChar; Len: Integer): Boolean;
var
  Console: Pointer;
  Mode, Written: LongWord;
  Wide: array of WideChar;
  Count, Done, Piece: Integer;
begin
  Console := GetStdHandle(STD_OUTPUT_HANDLE);
  Result := GetConsoleMode(Console, Mode);
  if not Result then
    Exit;
  Wide := nil;
  try
    SetLength(Wide, Len + 2); { UTF-16 never takes more units than UTF-8 takes bytes }
    Count := 0;
    if Len > 0 then
      Count := MultiByteToWideChar(CP_UTF8, 0, Text, Len, @Wide[0], Len);
    Wide[Count] := #13;
    Wide[Count + 1] := #10;
    Inc(Count, 2);
    Done := 0;
    while Done < Count do
    begin
      Piece := Count - Done;
      if Piece > 4096 then
      begin { in pieces that a console takes at once, a surrogate pair whole }
        Piece := 4096;
        if (Ord(Wide[Done + Piece - 1]) >= $D800) and (Ord(Wide[Done + Piece - 1]) <= $DBFF) then
          Dec(Piece);
      end;
      if not WriteConsoleW(Console, @Wide[Done], Piece, Written, nil) or (Written = 0) then
        Break;
      Inc(Done, Written);
    end;
  finally
    if Wide <> nil then
      Wipe(@Wide[0], Length(Wide) * SizeOf(WideChar));
  end;
end;

function HideEcho: Boolean;
begin
  Result := False;
end;

procedure ShowEcho;
begin
end;
{$ELSE}
function ReadConsoleKey(out Key: RawByteString): Boolean;
begin
  Key := '';
  Result := False;
end;

{ A terminal takes the UTF-8 bytes as they are. }
{$IFDEF FPC}{$PUSH}{$WARN 5024 OFF}{$ENDIF}
function WriteConsoleText(Text: PAnsiChar; Len: Integer): Boolean;
begin
  Result := False;
end;
{$IFDEF FPC}{$POP}{$ENDIF}

{@piece terminal-unix}
{$ENDIF}
