// SPDX-License-Identifier: MIT
{ Prints the two secrets that the project's "Execute before" step sealed
  together into the unit gen/Secret.pas: the text Message (from
  message.txt) and the bytes Token (from token.bin), shown in hex. The key
  is never in the sources: it is read at run time from key.txt beside the
  program, as the build step reads it, or, without that file, from the
  environment variable CORVANE_KEY. }
program SecretDemo;

{$mode objfpc}{$H+}

uses
  SysUtils, Secret;

{ The whole file as bytes, as corvane-cli -k reads it: UTF-8, kept as it
  is (no code page conversion); a UTF-8 byte-order mark an editor put
  first is no part of the key, and neither is a trailing line end, since
  TryUnlockSecrets drops blanks and control characters at both ends of the
  key. }
function ReadKeyFile(const FileName: string): UTF8String;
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
  if (Length(Result) >= 3) and (Result[1] = #$EF) and (Result[2] = #$BB) and (Result[3] = #$BF) then
    Delete(Result, 1, 3);
end;

{ Bytes as two hex digits each, separated by blanks. }
function ToHex(const Data: RawByteString): string;
var
  I: Integer;
begin
  Result := '';
  for I := 1 to Length(Data) do
  begin
    if I > 1 then
      Result := Result + ' ';
    Result := Result + LowerCase(IntToHex(Ord(Data[I]), 2));
  end;
end;

var
  KeyFile: string;
  Key: UTF8String;
  Secrets: TSecret;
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
  { One derivation of the key for both secrets: call it once, keep the record. }
  if not TryUnlockSecrets(Key, Secrets) then
  begin
    WriteLn(StdErr, 'SecretDemo: wrong key');
    Halt(1);
  end;
  WriteLn('Message: ', Secrets.Message);
  WriteLn('Token: ', ToHex(Secrets.Token));
end.
