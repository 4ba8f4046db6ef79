// Unseal and all it takes, in the order the sealed templates hold them:
// the block-wise SHA-256, HMAC, PBKDF2 and HKDF, the tag's check, the AES
// inverse cipher and CBC, then OpenSeal and Unseal. Needs what those
// pieces need: sealed-types, sha256-constants, wipe, SealInfo and the
// constants $MENSAJESELLADO$ writes. Settings: those of open-seal.

{@piece sha256}

{@piece hmac}

{@piece kdf}

{@piece tag}

{@piece aes-decrypt}

{@piece cbc-decrypt}

{@piece open-seal}
