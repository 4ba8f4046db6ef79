// SPDX-License-Identifier: MIT
{ A seed for the reader's fuzzer: T: and SealHeader: in a remark }
program Seed;
const
  SealHeader: array[0..24] of Byte = (67,86,83,49,66,0,0,0,3,90,97,104,111,118,125,132,139,146,153,160,167,174,181,188,195);
SealIV: array[0..15] of Byte = (90,97,104,111,118,125,132,139,146,153,160,167,174,181,188,195);
SealTag: array[0..31] of Byte = (203,196,192,100,150,205,239,130,182,25,25,29,254,230,238,39,27,45,72,61,136,244,234,188,38,172,158,229,125,54,204,199);
T: array[0..0] of TAESState = (
((242,148,35,45),(156,147,46,45),(103,203,222,212),(238,50,171,156)));
begin
  Write(T[0][0][0]);
end.
