// The part of an InitTables that both AES pieces share: its variables,
// multiplication in GF(2^8) from logarithm tables, and the S-box value S
// of each byte X (FIPS 197, 5.1.1), computed where the loop over X stands.
// It sits between the signature of InitTables and the stores into the
// S-box tables, which differ between the pieces that take it.

var
  Pow, Log: array[0..255] of Byte;
  X, I, Inv, S: Integer;

  function Mul(A, B: Integer): LongWord; { A * B in GF(2^8) }
  begin
    if A = 0 then
      Result := 0
    else
      Result := Pow[(Log[A] + Log[B]) mod 255];
  end;

begin
  X := 1; { the powers of 3, which generate the field's 255 non-zero elements }
  for I := 0 to 254 do
  begin
    Pow[I] := X;
    Log[X] := I;
    X := X xor (X shl 1); { X * 3 }
    if X and $100 <> 0 then
      X := X xor $11B;
  end;
  Log[0] := 0;
  for X := 0 to 255 do
  begin
    if X = 0 then
      Inv := 0 { 0 has no inverse; FIPS 197 maps it to 0 }
    else
      Inv := Pow[(255 - Log[X]) mod 255];
    S := $63; { affine transformation }
    for I := 0 to 4 do
      S := S xor (((Inv shl I) or (Inv shr (8 - I))) and $FF);
