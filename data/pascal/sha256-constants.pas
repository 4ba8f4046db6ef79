// The constants of the block-wise SHA-256 (sha256): SHA256K and the
// initial state SHA256H0. Stands within a const section; needs TWords8
// (sealed-types).

  { FIPS 180-4, 4.2.2 }
{@piece sha256-k}
  { FIPS 180-4, 5.3.3 }
  SHA256H0: TWords8 = (
    $6a09e667, $bb67ae85, $3c6ef372, $a54ff53a, $510e527f, $9b05688c, $1f83d9ab, $5be0cd19);
