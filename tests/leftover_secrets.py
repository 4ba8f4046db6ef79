#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The secrets that a generated Pascal program must not leave in its memory,
and the search for them in a core file (tests/fpc_leftover_scan.sh).

Every value is worked out here from the key and the message, apart from
what the code under test computes: the SHA-256 digest with hashlib, the
AES-256 key expansion (FIPS 197, 5.2) and SHA-256's compression for the
HMAC states (RFC 2104) written out below and checked against FIPS 197's
and hashlib's results; the sealed format's PBKDF2 output and HKDF keys
from sealed_reference.py seal --explain.

  secrets classic KEY_FILE MESSAGE_FILE
  secrets sealed EXPLAIN_FILE [MESSAGE_FILE...]
      Writes one line per secret: its name, then the byte strings, in hex,
      that are its forms in memory (any of them found is the secret found).
      KEY_FILE holds the key as typed; the templates drop blanks and control
      characters at both ends. A 32-byte value is searched as it is and as
      eight 32-bit words stored little-endian, as the templates keep it.
      Each MESSAGE_FILE is a message (or a set's value) that was decrypted.
      The key and the messages are searched by every 16 bytes of them: a
      freed block whose first bytes the heap has taken for its own use
      still holds the rest.
  scan CORE SECRETS_FILE
      Prints "found NAME" or "absent NAME" for every secret.
  selftest
      Checks the key expansion and the compression against known results.
"""

import hashlib
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sealed_reference  # noqa: E402


def as_words(value: bytes) -> bytes:
    """Big-endian 32-bit words as a little-endian machine stores them."""
    return b"".join(value[i:i + 4][::-1] for i in range(0, len(value), 4))


# ---- AES-256 key expansion (FIPS 197, 5.2) ----

def _sbox() -> list[int]:
    box = [0] * 256
    p = q = 1
    while True:
        p ^= (p << 1) ^ (0x1B if p & 0x80 else 0)  # p * 3
        p &= 0xFF
        for shift in (1, 2, 4):                     # q / 3
            q ^= q << shift
        q &= 0xFF
        if q & 0x80:
            q ^= 0x09
        rot = lambda x, n: ((x << n) | (x >> (8 - n))) & 0xFF
        box[p] = q ^ rot(q, 1) ^ rot(q, 2) ^ rot(q, 3) ^ rot(q, 4) ^ 0x63
        if p == 1:
            break
    box[0] = 0x63
    return box


SBOX = _sbox()


def aes256_round_keys(key: bytes) -> list[bytes]:
    """The 15 round keys, 16 bytes each, of a 32-byte key."""
    words = [key[4 * i:4 * i + 4] for i in range(8)]
    rcon = 1
    for i in range(8, 60):
        temp = list(words[i - 1])
        if i % 8 == 0:
            temp = [SBOX[b] for b in temp[1:] + temp[:1]]
            temp[0] ^= rcon
            rcon = ((rcon << 1) ^ (0x1B if rcon & 0x80 else 0)) & 0xFF
        elif i % 8 == 4:
            temp = [SBOX[b] for b in temp]
        words.append(bytes(a ^ b for a, b in zip(words[i - 8], temp)))
    return [b"".join(words[4 * r:4 * r + 4]) for r in range(15)]


# ---- SHA-256's compression (FIPS 180-4, 6.2.2), for the HMAC states ----

_K = [int(x, 16) for x in """
428a2f98 71374491 b5c0fbcf e9b5dba5 3956c25b 59f111f1 923f82a4 ab1c5ed5 d807aa98 12835b01 243185be 550c7dc3
72be5d74 80deb1fe 9bdc06a7 c19bf174 e49b69c1 efbe4786 0fc19dc6 240ca1cc 2de92c6f 4a7484aa 5cb0a9dc 76f988da
983e5152 a831c66d b00327c8 bf597fc7 c6e00bf3 d5a79147 06ca6351 14292967 27b70a85 2e1b2138 4d2c6dfc 53380d13
650a7354 766a0abb 81c2c92e 92722c85 a2bfe8a1 a81a664b c24b8b70 c76c51a3 d192e819 d6990624 f40e3585 106aa070
19a4c116 1e376c08 2748774c 34b0bcb5 391c0cb3 4ed8aa4a 5b9cca4f 682e6ff3 748f82ee 78a5636f 84c87814 8cc70208
90befffa a4506ceb bef9a3f7 c67178f2""".split()]
H0 = bytes.fromhex("6a09e667bb67ae853c6ef372a54ff53a510e527f9b05688c1f83d9ab5be0cd19")


def compress(state: bytes, block: bytes) -> bytes:
    rotr = lambda x, n: ((x >> n) | (x << (32 - n))) & 0xFFFFFFFF
    w = [int.from_bytes(block[4 * i:4 * i + 4], "big") for i in range(16)]
    for i in range(16, 64):
        s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3)
        s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10)
        w.append((w[i - 16] + s0 + w[i - 7] + s1) & 0xFFFFFFFF)
    h = [int.from_bytes(state[4 * i:4 * i + 4], "big") for i in range(8)]
    a, b, c, d, e, f, g, hh = h
    for i in range(64):
        t1 = (hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + _K[i] + w[i]) & 0xFFFFFFFF
        t2 = ((rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c))) & 0xFFFFFFFF
        a, b, c, d, e, f, g, hh = (t1 + t2) & 0xFFFFFFFF, a, b, c, (d + t1) & 0xFFFFFFFF, e, f, g
    return b"".join(((x + y) & 0xFFFFFFFF).to_bytes(4, "big") for x, y in zip(h, [a, b, c, d, e, f, g, hh]))


def hmac_states(key: bytes) -> tuple[bytes, bytes]:
    """The states after the inner and the outer padded key block."""
    if len(key) > 64:
        key = hashlib.sha256(key).digest()
    key = key.ljust(64, b"\0")
    return (compress(H0, bytes(b ^ 0x36 for b in key)), compress(H0, bytes(b ^ 0x5C for b in key)))


def selftest() -> list[str]:
    problems = []
    # FIPS 197, A.3: the last word of the expansion of its 256-bit key
    vectors = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "AESVectors.h"), encoding="utf-8").read()
    keys = aes256_round_keys(bytes.fromhex(re.search(r'Fips197A3Key = "([0-9a-f]{64})"', vectors).group(1)))
    if keys[14][12:].hex() != "706c631e":
        problems.append("AES-256 key expansion: w[59] is not FIPS 197's 706c631e")
    block = bytes(range(64))
    padding = b"\x80" + bytes(55) + (512).to_bytes(8, "big")
    if compress(compress(H0, block), padding) != hashlib.sha256(block).digest():
        problems.append("SHA-256 compression differs from hashlib")
    return problems


# ---- The secrets ----

def forms32(value: bytes) -> list[bytes]:
    return [value, as_words(value)]


def pieces(value: bytes) -> list[bytes]:
    """Every 16 consecutive bytes of value."""
    return [value[i:i + 16] for i in range(max(len(value) - 15, 1))]


def key_secrets(key: bytes) -> list[tuple[str, list[bytes]]]:
    return [("key", pieces(key))]


def message_secrets(messages: list[bytes]) -> list[tuple[str, list[bytes]]]:
    return [(f"message{i + 1}", pieces(m)) for i, m in enumerate(messages)]


def classic_secrets(key: bytes, messages: list[bytes]) -> list[tuple[str, list[bytes]]]:
    key = sealed_reference.trim_blanks(key)
    digest = hashlib.sha256(key).digest()
    return key_secrets(key) + [("digest", forms32(digest)), round_keys(digest)] + message_secrets(messages)


def round_keys(aes_key: bytes) -> tuple[str, list[bytes]]:
    """Round keys 2 to 14; the first two are the key itself."""
    return ("round-keys", [form for rk in aes256_round_keys(aes_key)[2:] for form in (rk, as_words(rk))])


def sealed_secrets(explain: str, messages: list[bytes]) -> list[tuple[str, list[bytes]]]:
    values = dict(re.findall(r"^([a-z ]+): ([0-9a-f]*)$", explain, re.M))
    key = bytes.fromhex(values["key"])
    inner, outer = hmac_states(key)
    secrets = key_secrets(key) + [("hmac-inner-state", forms32(inner)), ("hmac-outer-state", forms32(outer)),
               ("pbkdf2-output", forms32(bytes.fromhex(values["prk"]))),
               ("hkdf-aes-key", forms32(bytes.fromhex(values["aes key"]))),
               ("hkdf-hmac-key", forms32(bytes.fromhex(values["hmac key"])))]
    if messages:  # decrypted: the round keys were made
        secrets.append(round_keys(bytes.fromhex(values["aes key"])))
    return secrets + message_secrets(messages)


def main(argv: list[str]) -> int:
    problems = selftest()
    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 1
    if argv[:1] == ["selftest"]:
        return 0
    if argv[:2] == ["secrets", "classic"] and len(argv) >= 4:
        secrets = classic_secrets(open(argv[2], "rb").read(), [open(f, "rb").read() for f in argv[3:]])
    elif argv[:2] == ["secrets", "sealed"] and len(argv) >= 3:
        secrets = sealed_secrets(open(argv[2], encoding="ascii").read(), [open(f, "rb").read() for f in argv[3:]])
    elif argv[:1] == ["scan"] and len(argv) == 3:
        core = open(argv[1], "rb").read()
        for line in open(argv[2], encoding="ascii"):
            name, *forms = line.split()
            found = any(core.find(bytes.fromhex(form)) >= 0 for form in forms)
            print(("found " if found else "absent ") + name)
        return 0
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for name, forms in secrets:
        if any(len(form) < 16 for form in forms):
            print(f"{name}: {min(map(len, forms))} bytes are too few to be found by no chance", file=sys.stderr)
            return 1
        print(name, " ".join(form.hex() for form in forms))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
