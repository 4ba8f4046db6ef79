// SPDX-License-Identifier: MIT
{ A seed for the reader's fuzzer: T: and SealHeader: in a remark }
program Seed;
const
  T: array[0..2] of TAESState = (
((233,157,9,240),(22,119,37,99),(205,207,47,125),(194,17,179,212)),
((134,81,121,178),(22,221,101,105),(148,185,4,58),(24,142,166,124)),
((209,117,185,234),(167,29,126,173),(126,14,63,14),(137,56,89,147)));
begin
  Write(T[0][0][0]);
end.
