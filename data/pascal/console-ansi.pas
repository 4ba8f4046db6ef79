// The terminal and the Windows console of the classic program: on Windows
// the echo off and the console's code pages set to the ANSI code page for
// the key and the message, restored however the program ends;
// HideEcho, ShowEcho, BeginOutput, EndOutput. Takes terminal-unix.

{ ---- The terminal, or the console on Windows ---- }

{$IFDEF MSWINDOWS}
const
  STD_INPUT_HANDLE = $FFFFFFF6; { (DWORD)-10 }
  STD_OUTPUT_HANDLE = $FFFFFFF5;
  ENABLE_ECHO_INPUT = $0004;
  STATUS_CONTROL_C_EXIT = $C000013A;

{ Declared here rather than taken from the unit Windows, so that the program
  needs nothing but the compiler's System unit. }
function GetStdHandle(Which: LongWord): Pointer; stdcall; external 'kernel32.dll';
function GetConsoleMode(Handle: Pointer; out Mode: LongWord): LongBool; stdcall; external 'kernel32.dll';
function SetConsoleMode(Handle: Pointer; Mode: LongWord): LongBool; stdcall; external 'kernel32.dll';
function GetACP: LongWord; stdcall; external 'kernel32.dll';
function GetConsoleCP: LongWord; stdcall; external 'kernel32.dll';
function SetConsoleCP(CodePage: LongWord): LongBool; stdcall; external 'kernel32.dll';
function GetConsoleOutputCP: LongWord; stdcall; external 'kernel32.dll';
function SetConsoleOutputCP(CodePage: LongWord): LongBool; stdcall; external 'kernel32.dll';
function SetConsoleCtrlHandler(Handler: Pointer; Add: LongBool): LongBool; stdcall; external 'kernel32.dll';
procedure ExitProcess(ExitCode: LongWord); stdcall; external 'kernel32.dll';

var
  ConsoleIn, ConsoleOut: Pointer;
  SavedInputMode, SavedInputCP, SavedOutputCP: LongWord;
  InputChanged, OutputChanged: Boolean;

procedure RestoreConsole;
begin
  if InputChanged then
  begin
    SetConsoleMode(ConsoleIn, SavedInputMode);
    SetConsoleCP(SavedInputCP);
    InputChanged := False;
  end;
  if OutputChanged then
  begin
    SetConsoleOutputCP(SavedOutputCP);
    OutputChanged := False;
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

{ Typed keys arrive in the ANSI code page, as Corvane took the key; the echo
  stays off until the line is read. }
function HideEcho: Boolean;
begin
  ConsoleIn := GetStdHandle(STD_INPUT_HANDLE);
  Result := GetConsoleMode(ConsoleIn, SavedInputMode);
  if Result then
  begin
    SavedInputCP := GetConsoleCP;
    SetConsoleCtrlHandler(@OnConsoleControl, True);
    InputChanged := True;
    SetConsoleMode(ConsoleIn, SavedInputMode and not ENABLE_ECHO_INPUT);
    SetConsoleCP(GetACP);
  end;
end;

procedure ShowEcho;
begin
  RestoreConsole;
end;

procedure BeginOutput;
var
  Mode: LongWord;
begin
  ConsoleOut := GetStdHandle(STD_OUTPUT_HANDLE);
  if GetConsoleMode(ConsoleOut, Mode) then
  begin { a console shows the OEM code page unless told otherwise }
    SavedOutputCP := GetConsoleOutputCP;
    SetConsoleCtrlHandler(@OnConsoleControl, True);
    OutputChanged := True;
    SetConsoleOutputCP(GetACP);
  end;
end;

procedure EndOutput;
begin
  RestoreConsole;
end;
{$ELSE}
{@piece terminal-unix}

procedure BeginOutput;
begin
end;

procedure EndOutput;
begin
end;
{$ENDIF}
