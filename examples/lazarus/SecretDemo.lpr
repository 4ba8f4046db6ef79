// SPDX-License-Identifier: MIT
{ Prints the message that the project's "Execute before" step hid in the
  unit gen/Secret.pas. The key is never in the sources: it is read at run
  time from key.txt beside the program, as the build step reads it, or,
  without that file, from the environment variable CORVANE_KEY. }
program SecretDemo;

{$mode objfpc}{$H+}

uses
  SysUtils, Secret;

{ The whole file as bytes, as corvane-cli -k reads it: a trailing line end
  does not count, since DecryptMessage drops blanks and control characters
  at both ends of the key. }
function ReadKeyFile(const FileName: string): AnsiString;
var
  F: File;
begin
  Result := '';
  AssignFile(F, FileName);
  FileMode := fmOpenRead; { the key file may well be read-only }
  Reset(F, 1);
  try
    SetLength(Result, FileSize(F));
    if Length(Result) > 0 then
      BlockRead(F, Result[1], Length(Result));
  finally
    CloseFile(F);
  end;
end;

var
  KeyFile: string;
  Key: AnsiString;
begin
  KeyFile := ExtractFilePath(ParamStr(0)) + 'key.txt';
  if FileExists(KeyFile) then
    Key := ReadKeyFile(KeyFile)
  else
    Key := GetEnvironmentVariable('CORVANE_KEY');
  if Key = '' then
  begin
    WriteLn(StdErr, 'SecretDemo: no key: put it into ', KeyFile, ' or set CORVANE_KEY');
    Halt(1);
  end;
  WriteLn(DecryptMessage(Key));
end.
