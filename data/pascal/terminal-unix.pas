// HideEcho and ShowEcho for a terminal under Free Pascal on Unix (the
// echo off while a key is typed, and the terminal put back however the
// program ends), and for every other system that is not Windows, which
// has no echo to hide. Needs the units BaseUnix and TermIO on Unix.

{$IFDEF FPC}{$IFDEF UNIX}
const
  EndingSignals: array[0..3] of LongInt = (SIGINT, SIGTERM, SIGHUP, SIGQUIT);

var
  SavedTerminal: Termios;
  TerminalChanged: Boolean;
  SavedHandlers: array[0..3] of SignalHandler;

{ A signal that ends the program while the echo is off: the terminal is put
  back first, then the signal ends the program as it would have. }
procedure OnSignal(Signal: LongInt); cdecl;
begin
  TCSetAttr(0, TCSANOW, SavedTerminal);
  fpSignal(Signal, SignalHandler(SIG_DFL));
  fpKill(fpGetPid, Signal); { delivered once this handler returns }
end;

function HideEcho: Boolean;
var
  Silent: Termios;
  Ignored: SignalHandler;
  I: Integer;
begin
  Ignored := SignalHandler(SIG_IGN);
  Result := TCGetAttr(0, SavedTerminal) = 0;
  if Result then
  begin
    for I := 0 to High(EndingSignals) do
    begin
      SavedHandlers[I] := fpSignal(EndingSignals[I], @OnSignal);
      if @SavedHandlers[I] = @Ignored then { an ignored one stays ignored }
        fpSignal(EndingSignals[I], Ignored);
    end;
    TerminalChanged := True;
    Silent := SavedTerminal;
    Silent.c_lflag := Silent.c_lflag and not ECHO;
    TCSetAttr(0, TCSANOW, Silent);
  end;
end;

procedure ShowEcho;
var
  I: Integer;
begin
  if TerminalChanged then
  begin
    TCSetAttr(0, TCSANOW, SavedTerminal);
    TerminalChanged := False;
    for I := 0 to High(EndingSignals) do
      fpSignal(EndingSignals[I], SavedHandlers[I]);
  end;
end;
{$ELSE}
function HideEcho: Boolean;
begin
  Result := False;
end;

procedure ShowEcho;
begin
end;
{$ENDIF}{$ELSE}
function HideEcho: Boolean;
begin
  Result := False;
end;

procedure ShowEcho;
begin
end;
{$ENDIF}
