// Wiping: Wipe (zeros through a variable the optimiser cannot see
// through), BurnStack (the stack below the caller's frame) and WipeString.
// Needs nothing. Settings: String, the string type WipeString takes
// (AnsiString, or RawByteString where the template declares it); StackNote,
// the two closing lines of BurnStack's comment, which name the SHA-256
// routine whose message schedule is left on the stack.

{ ---- Wiping what was secret ---- }

type
  TWipeBytes = procedure(P: Pointer; Size: Integer);

{ Free Pascal's -O3 and Delphi's $INLINE AUTO inline small routines of
  their own accord: not these, whose work depends on their being calls. }
{$IFDEF FPC}{$PUSH}{$ENDIF}
{$INLINE OFF}
procedure ZeroBytes(P: Pointer; Size: Integer);
begin
  if Size > 0 then
    FillChar(P^, Size, 0);
end;

var
  { Zeros over Size bytes at P: every wipe goes through this variable. The
    last store into a buffer before it goes out of scope or is released is
    one that nothing reads, and an optimiser may leave such a store out.
    Not this one: the call goes through a variable that could hold any
    routine, so the compiler cannot see what it does and must assume that
    it reads the buffer; and ZeroBytes, never inlined, writes through a
    pointer whose target it cannot know. Set once, only ever read. }
  Wipe: TWipeBytes = ZeroBytes;

{ The stack below the caller's frame wiped: there the routines it called
  kept their locals, also those that no code wipes by name (working
  variables in registers saved or spilled, the compiler's temporaries,
{@StackNote}
procedure BurnStack;
var
  Scratch: array[0..16383] of Byte;
begin
  Wipe(@Scratch, SizeOf(Scratch));
end;
{$IFDEF FPC}{$POP}{$ELSE}{$INLINE ON}{$ENDIF}

{ A string of one's own (no other reference to it) wiped and released. }
procedure WipeString(var S: {@String});
begin
  if Pointer(S) <> nil then
    Wipe(Pointer(S), Length(S));
  S := '';
end;
