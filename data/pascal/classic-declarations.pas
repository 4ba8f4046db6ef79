// The types, constants and tables of the classic templates: TDigest,
// TTable, TRoundKeys, SHA256K, and the global AES tables SBox, InvSBox,
// Td0..Td3.

type
  TDigest = array[0..31] of Byte;
  TTable = array[0..255] of LongWord;
  TRoundKeys = array[0..59] of LongWord; { AES-256: 15 round keys of 4 columns }

const
{@piece sha256-k}

var
  SBox, InvSBox: array[0..255] of Byte;
  { InvMixColumns of InvSubBytes of a byte in each of the four rows: a
    decryption round is 16 look-ups and XORs (FIPS 197, 5.3.5) }
  Td0, Td1, Td2, Td3: TTable;
