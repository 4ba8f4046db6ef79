// The types of the sealed templates: TWords8, TWords16, TSHA256,
// THMACKey, TSalt, TAESTables, TRoundKeys. Stands where a type section may
// begin.

type
  TWords8 = array[0..7] of LongWord;   { a SHA-256 state or digest, as big-endian words }
  TWords16 = array[0..15] of LongWord; { one 64-byte SHA-256 block, as big-endian words }
  { A SHA-256 computation under way; its bytes are gathered straight into
    the block's words. }
  TSHA256 = record
    H: TWords8;
    Block: TWords16;
    Count: Int64; { bytes hashed so far }
  end;
  { HMAC-SHA256 under one key: the states after the inner and the outer
    padded key block, computed once for all the messages (RFC 2104) }
  THMACKey = record
    Inner, Outer: TWords8;
  end;
  TSalt = array[0..15] of Byte;
  { Built per call rather than kept in global variables, so that nothing is
    shared between threads. }
  TAESTables = record
    SBox, InvSBox: array[0..255] of Byte;
    { InvMixColumns of InvSubBytes of a byte in each of the four rows: a
      decryption round is 16 look-ups and XORs (FIPS 197, 5.3.5) }
    Td0, Td1, Td2, Td3: array[0..255] of LongWord;
  end;
  TRoundKeys = array[0..59] of LongWord; { AES-256: 15 round keys of 4 columns }

