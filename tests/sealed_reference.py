#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""An independent writer and reader of sealed declarations (format version 1,
docs/sealed-format.md), for the tests of the Pascal templates and of the
generator. Written from the format document alone, with Python's standard
library for SHA-256, HMAC and PBKDF2 and the openssl command for AES, so that
a fault shared with the C++ code or the templates cannot hide itself.

  seal (--key TEXT | --key-file FILE) --message-file FILE [--kind T|B|S]
       [--iterations C] [--salt HEX] [--iv HEX] [--fill TEMPLATE NAME]
       [--output FILE] [--explain]
      Writes the declaration as it replaces $MENSAJESELLADO$ (CR LF between
      its lines, none after the last), or with --fill the template filled as
      the generator fills it. --explain prints every intermediate value to
      standard error, one "name: hex" line each. Kind S seals the file's
      bytes as a set's list, exactly and unchecked (for lists a reader must
      refuse); seal-set builds a well-formed one.
  seal-set (--key TEXT | --key-file FILE)
       (--secret NAME=FILE | --secret-bytes NAME=FILE)... [--iterations C]
       [--salt HEX] [--iv HEX] [--fill TEMPLATE UNITNAME] [--output FILE]
       [--explain]
      The same for a set of named secrets, in the order given: --secret a
      text (a UTF-8 byte-order mark dropped, trimmed), --secret-bytes the
      file's bytes exactly. --fill also fills $CAMPOSSECRETOS$ and
      $LECTURASSECRETOS$. Exit status 2 and one line on standard error for
      a name, a text or a number of secrets the format does not take.
  selftest
      Checks the building blocks against published vectors and the worked
      examples, and the list's encoding.
  open FILE.pas KEYFILE [--name NAME]
      Reads the four constants back from a generated file and prints the
      payload's bytes; for a set, one "NAME KIND LENGTH" line per secret
      (KIND text or bytes, LENGTH in bytes), or with --name that secret's
      bytes alone (its name matched ignoring letter case; exit status 1 and
      the names held when there is none). "Wrong key." and exit status 1 when
      the tag does not match, exit status 2 when the file holds no
      well-formed declaration, or a padding or list that is not well formed
      behind a matching tag.
"""

import argparse
import hashlib
import hmac
import os
import re
import subprocess
import sys

MAGIC = b"CVS1"
KINDS = {"T": 0x54, "B": 0x42, "S": 0x53}
INFO = b"Corvane sealed v1"
DEFAULT_ITERATIONS = 600_000
HEADER_SIZE = 25
CRLF = "\r\n"


class Malformed(Exception):
    pass


def trim_blanks(data: bytes) -> bytes:
    """Drops bytes 0x00..0x20 at both ends; bytes.strip() would keep 0x00..0x08 etc."""
    start, end = 0, len(data)
    while start < end and data[start] <= 0x20:
        start += 1
    while end > start and data[end - 1] <= 0x20:
        end -= 1
    return data[start:end]


def key_text(data: bytes) -> bytes:
    """A key given as text: a leading UTF-8 byte-order mark is no part of it."""
    return data[3:] if data.startswith(b"\xef\xbb\xbf") else data


def key_from_file(data: bytes) -> bytes:
    """A key file's text in UTF-8: a UTF-8 byte-order mark dropped, UTF-16 with one decoded."""
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:]
    if data.startswith((b"\xff\xfe", b"\xfe\xff")):
        return data.decode("utf-16").encode("utf-8")
    return data


# ---- RFC 5869 (HKDF), expand step; RFC 2898 / 8018 (PBKDF2) comes from hashlib ----

def hkdf_expand_sha256(prk: bytes, info: bytes, length: int) -> bytes:
    okm, block, counter = b"", b"", 1
    while len(okm) < length:
        block = hmac.new(prk, block + info + bytes([counter]), hashlib.sha256).digest()
        okm += block
        counter += 1
    return okm[:length]


def derive(key: bytes, salt: bytes, iterations: int):
    prk = hashlib.pbkdf2_hmac("sha256", key, salt, iterations, 32)
    okm = hkdf_expand_sha256(prk, INFO, 64)
    return prk, okm, okm[:32], okm[32:]


# ---- PKCS #7 padding (RFC 5652, 6.3) and AES-256-CBC through openssl ----

def pkcs7_pad(data: bytes) -> bytes:
    n = 16 - len(data) % 16
    return data + bytes([n]) * n


def pkcs7_unpad(data: bytes) -> bytes:
    n = data[-1] if data else 0
    if not 1 <= n <= 16 or len(data) < n or data[-n:] != bytes([n]) * n:
        raise Malformed("bad padding behind a matching tag")
    return data[:-n]


def openssl_aes_cbc(decrypt: bool, key: bytes, iv: bytes, data: bytes) -> bytes:
    # -nopad: the padding is done above, where it can be seen and checked.
    command = ["openssl", "enc", "-aes-256-cbc", "-nopad", "-K", key.hex(), "-iv", iv.hex()]
    if decrypt:
        command.insert(2, "-d")
    return subprocess.run(command, input=data, stdout=subprocess.PIPE, check=True).stdout


# ---- The declaration ----

def byte_array(name: str, data: bytes) -> str:
    return f"{name}: array[0..{len(data) - 1}] of Byte = ({','.join(str(b) for b in data)});"


def declaration(header: bytes, iv: bytes, tag: bytes, ciphertext: bytes) -> str:
    blocks = []
    for at in range(0, len(ciphertext), 16):
        columns = [ciphertext[at + 4 * c:at + 4 * c + 4] for c in range(4)]
        blocks.append("(" + ",".join("(" + ",".join(str(b) for b in col) + ")" for col in columns) + ")")
    t = f"T: array[0..{len(blocks) - 1}] of TAESState = (" + CRLF + ("," + CRLF).join(blocks) + ");"
    return CRLF.join([byte_array("SealHeader", header), byte_array("SealIV", iv), byte_array("SealTag", tag), t])


def seal(key: bytes, payload: bytes, kind: str, iterations: int, salt: bytes, iv: bytes, explain):
    header = MAGIC + bytes([KINDS[kind]]) + iterations.to_bytes(4, "big") + salt
    prk, okm, aes_key, hmac_key = derive(key, salt, iterations)
    padded = pkcs7_pad(payload)
    ciphertext = openssl_aes_cbc(False, aes_key, iv, padded)
    tag = hmac.new(hmac_key, header + iv + ciphertext, hashlib.sha256).digest()
    for name, value in [("key", key), ("salt", salt), ("iv", iv), ("prk", prk), ("okm", okm),
                        ("aes key", aes_key), ("hmac key", hmac_key), ("payload", payload),
                        ("padded payload", padded), ("ciphertext", ciphertext), ("header", header),
                        ("tag", tag)]:
        explain(f"{name}: {value.hex()}")
    return declaration(header, iv, tag, ciphertext)


# ---- Sets of named secrets: the list ----

# The reserved words of docs/sealed-format.md ("Sets of named secrets"); no
# secret may take one as its name.
RESERVED_WORDS = frozenset("""
    absolute and array as asm at automated begin bitpacked case class const constructor cppclass destructor
    dispinterface div do downto else end except exports file finalization finally for function goto helper if
    implementation in inherited initialization inline interface is label library mod nil not object of on
    operator or otherwise out packed private procedure program property protected public published raise record
    reintroduce repeat resourcestring return self set shl shr specialize strict string then threadvar to try type
    unit univ until uses var while with xor""".split())
NAME_SHAPE = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
MAX_NAME = 63
MAX_SECRETS = 1000
MAX_VALUE = 0xFFFFFFFF
SET_KINDS = {"T": "text", "B": "bytes"}


def name_fault(name: str, seen: set):
    """What is wrong with a secret's name after the names in seen (lower case), or None."""
    if not 1 <= len(name) <= MAX_NAME:
        return f"the name {name!r} is not 1 to {MAX_NAME} characters long"
    if not NAME_SHAPE.fullmatch(name):
        return f"the name {name!r} is not an ASCII letter or _ followed by letters, digits or _"
    if name.lower() in RESERVED_WORDS:
        return f"the name {name!r} is a reserved word"
    if name.lower() in seen:
        return f"the name {name!r} is there twice (ignoring letter case)"
    return None


def text_fault(value: bytes):
    try:
        value.decode("utf-8")
    except UnicodeDecodeError:
        return "is not valid UTF-8"
    if trim_blanks(value) != value:
        return "is not trimmed"
    return None


def encode_list(secrets) -> bytes:
    """secrets: (name, kind "T" or "B", value) in order. ValueError when the format does not take them."""
    if not 1 <= len(secrets) <= MAX_SECRETS:
        raise ValueError(f"a set holds 1 to {MAX_SECRETS} secrets, not {len(secrets)}")
    out, seen = bytearray(len(secrets).to_bytes(2, "big")), set()
    for name, kind, value in secrets:
        fault = name_fault(name, seen)
        if fault:
            raise ValueError(fault)
        seen.add(name.lower())
        if len(value) > MAX_VALUE:
            raise ValueError(f"the secret {name} is longer than {MAX_VALUE} bytes")
        if kind == "T" and text_fault(value):
            raise ValueError(f"the text {name} {text_fault(value)}")
        out += bytes([len(name)]) + name.encode("ascii") + bytes([KINDS[kind]]) + len(value).to_bytes(4, "big") + value
    return bytes(out)


def decode_list(data: bytes):
    """The (name, kind, value) of a decrypted list, read strictly; Malformed at the first fault."""
    at = 0

    def take(size: int, what: str) -> bytes:
        nonlocal at
        if len(data) - at < size:
            raise Malformed(f"the list ends inside {what} at byte {at}")
        at += size
        return data[at - size:at]

    count = int.from_bytes(take(2, "the count"), "big")
    if not 1 <= count <= MAX_SECRETS:
        raise Malformed(f"the list's count is {count}, not 1 to {MAX_SECRETS}")
    secrets, seen = [], set()
    for index in range(1, count + 1):
        name = take(take(1, f"secret {index}'s name length")[0], f"secret {index}'s name").decode("latin-1")
        fault = name_fault(name, seen)
        if fault:
            raise Malformed(f"secret {index}: {fault}")
        seen.add(name.lower())
        kind = chr(take(1, f"{name}'s kind")[0])
        if kind not in SET_KINDS:
            raise Malformed(f"{name}'s kind is {ord(kind):#04x}, neither T nor B")
        value = take(int.from_bytes(take(4, f"{name}'s value length"), "big"), f"{name}'s value")
        if kind == "T" and text_fault(value):
            raise Malformed(f"the text {name} {text_fault(value)}")
        secrets.append((name, kind, value))
    if at != len(data):
        raise Malformed(f"{len(data) - at} bytes follow the last secret")
    return secrets


def explain_list(secrets, explain):
    explain(f"count: {len(secrets).to_bytes(2, 'big').hex()}")
    for index, (name, kind, value) in enumerate(secrets, 1):
        explain(f"secret {index} name length: {len(name):02x}")
        explain(f"secret {index} name: {name.encode('ascii').hex()}")
        explain(f"secret {index} kind: {KINDS[kind]:02x}")
        explain(f"secret {index} value length: {len(value).to_bytes(4, 'big').hex()}")
        explain(f"secret {index} value: {value.hex()}")


def set_fields(secrets) -> str:
    types = {"T": "UTF8String", "B": "RawByteString"}
    return CRLF.join(f"{name}: {types[kind]};" for name, kind, _ in secrets)


def set_readings(secrets) -> str:
    takes = {"T": "TakeText", "B": "TakeBytes"}
    return CRLF.join([f"if not TakeCount(R, {len(secrets)}) then Exit;"] +
                     [f"if not {takes[kind]}(R, '{name}', Secrets.{name}) then Exit;" for name, kind, _ in secrets])


# ---- Filling a template as the generator does ----

def normalize_line_ends(text: str) -> str:
    """Up to the first NUL; a line ends at CR, LF or CR LF; every line gets CR LF."""
    text = text.split("\0", 1)[0]
    if not text:
        return ""
    lines = re.split(r"\r\n|\r|\n", text)
    if lines[-1] == "":
        lines.pop()
    return "".join(line + CRLF for line in lines)


def fill(template: bytes, name: str, declaration_text: str, set_lines=()) -> bytes:
    """set_lines: the (placeholder, text) pairs of a set, after the declaration, before the name."""
    # latin-1 maps bytes one to one; only ASCII letters are folded (ascii_split).
    text = normalize_line_ends(template.decode("latin-1"))
    return replace_in_order(text, [("$MENSAJESELLADO$", declaration_text), *set_lines,
                                   ("$NOMBREPROGRAMA$", name)]).encode("latin-1")


def replace_in_order(text: str, replacements) -> str:
    """Each placeholder is cut out of what the ones before it left: a later one that overlaps an
    earlier one is no longer there, and nothing put in is searched again."""
    if not replacements:
        return text
    (placeholder, value), rest = replacements[0], replacements[1:]
    return value.join(replace_in_order(stretch, rest) for stretch in ascii_split(text, placeholder))


def ascii_split(text: str, pattern: str):
    """Cuts before every non-overlapping match, left to right, ASCII letters without case."""
    lowered = text.translate(ASCII_LOWER)
    pieces, start = [], 0
    while True:
        at = lowered.find(pattern.lower(), start)
        if at < 0:
            return pieces + [text[start:]]
        pieces.append(text[start:at])
        start = at + len(pattern)


ASCII_LOWER = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")


# ---- Reading a generated file back ----

def parse_constants(source: bytes):
    text = source.decode("latin-1")

    def byte_constant(name: str, size: int) -> bytes:
        match = re.search(rf"\b{name}: array\[0\.\.{size - 1}\] of Byte = \(([0-9,]*)\);", text)
        if not match:
            raise Malformed(f"no {name} of {size} bytes")
        return to_bytes(match.group(1), name)

    header = byte_constant("SealHeader", HEADER_SIZE)
    iv = byte_constant("SealIV", 16)
    tag = byte_constant("SealTag", 32)
    match = re.search(r"\bT: array\[0\.\.(\d+)\] of TAESState = \(\r\n(.*?)\);", text, re.S)
    if not match:
        raise Malformed("no T")
    ciphertext = to_bytes(re.sub(r"[()\r\n]", "", match.group(2)), "T")
    if len(ciphertext) != 16 * (int(match.group(1)) + 1):
        raise Malformed(f"T holds {len(ciphertext)} bytes, not {int(match.group(1)) + 1} blocks")
    return header, iv, tag, ciphertext


def to_bytes(numbers: str, name: str) -> bytes:
    values = [int(n) for n in numbers.split(",")] if numbers else []
    if any(v > 255 for v in values):
        raise Malformed(f"{name} holds a number above 255")
    return bytes(values)


def open_sealed(source: bytes, key: bytes):
    """The payload and its kind, or None when the tag does not match."""
    header, iv, tag, ciphertext = parse_constants(source)
    if header[:4] != MAGIC or header[4] not in KINDS.values():
        return None  # not version 1: the caller learns no more than from a wrong key
    iterations = int.from_bytes(header[5:9], "big")
    if iterations == 0:
        return None
    _, _, aes_key, hmac_key = derive(key, header[9:], iterations)
    expected = hmac.new(hmac_key, header + iv + ciphertext, hashlib.sha256).digest()
    if not hmac.compare_digest(expected, tag):
        return None
    return pkcs7_unpad(openssl_aes_cbc(True, aes_key, iv, ciphertext)), chr(header[4])


# (what, computed, expected, source)
def self_test_cases():
    yield ("HKDF-Expand-SHA256",
           hkdf_expand_sha256(bytes.fromhex("077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5"),
                              bytes.fromhex("f0f1f2f3f4f5f6f7f8f9"), 42),
           "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865",
           "RFC 5869, A.1")
    yield ("PBKDF2-HMAC-SHA256", derive(b"passwd", b"salt", 1)[0],
           "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc", "RFC 7914, 11 (first 32 bytes)")
    # One CBC block with a zero IV is one AES-256 block.
    yield ("AES-256 through openssl",
           openssl_aes_cbc(False, bytes(range(32)), bytes(16), bytes.fromhex("00112233445566778899aabbccddeeff")),
           "8ea2b7ca516745bfeafc49904b496089", "FIPS 197, C.3")
    yield ("PKCS #7 padding of 16 bytes", pkcs7_pad(bytes(16)), "00" * 16 + "10" * 16, "RFC 5652, 6.3")
    # Its PRK and OKM agree with openssl kdf PBKDF2 and HKDF (mode EXPAND_ONLY).
    example = seal(b"correct horse battery staple", b"Meet me at the old mill at 6.", "T", 1000,
                   bytes.fromhex("8e1f5c2a9b7d04e6f3a1c8d2b5e70f49"), bytes.fromhex("3c9a6e1d7f2b8a05c4e9d1f6a2b7083e"),
                   lambda line: None)
    yield ("the worked example's declaration", example.encode("ascii"), (
        "SealHeader: array[0..24] of Byte = (67,86,83,49,84,0,0,3,232,142,31,92,42,155,125,4,230,243,161,200,210,181,"
        "231,15,73);\r\nSealIV: array[0..15] of Byte = (60,154,110,29,127,43,138,5,196,233,209,246,162,183,8,62);\r\n"
        "SealTag: array[0..31] of Byte = (7,204,55,99,77,150,217,132,34,197,112,19,230,217,51,62,25,227,240,103,218,"
        "118,148,67,186,54,42,144,7,45,129,219);\r\nT: array[0..1] of TAESState = (\r\n"
        "((141,225,119,29),(72,37,23,86),(205,155,166,97),(161,187,219,156)),\r\n"
        "((31,41,35,65),(195,233,254,41),(200,95,250,139),(151,122,118,50)));").encode("ascii").hex(),
        "docs/sealed-format.md, worked example")
    yield from set_self_test_cases()


EXAMPLE_SET = [("DatabasePassword", "T", b"s3cret pw"), ("ClientCert", "B", bytes.fromhex("0001feff"))]
EXAMPLE_LIST = bytes.fromhex("000210446174616261736550617373776f726454000000097333637265742070770a436c69656e744365727442"
                             "000000040001feff")


def list_of(*secrets) -> bytes:
    """A list written out by hand, unchecked: (name bytes, kind byte, value) each, the count first."""
    return len(secrets).to_bytes(2, "big") + b"".join(
        bytes([len(name)]) + name + bytes([kind]) + len(value).to_bytes(4, "big") + value
        for name, kind, value in secrets)


# Lists a reader must refuse behind a matching tag (what is wrong, the list).
MALFORMED_LISTS = [
    ("nothing", b""),
    ("count 0", b"\0\0"),
    ("count 1001", list_of(*[(b"s%d" % i, 0x42, b"") for i in range(1001)])),
    ("a count above the secrets held", b"\0\3" + EXAMPLE_LIST[2:]),
    ("a count below the secrets held", b"\0\1" + EXAMPLE_LIST[2:]),
    ("a byte after the last secret", EXAMPLE_LIST + b"\0"),
    ("a value cut short", EXAMPLE_LIST[:-1]),
    ("a name of 0 bytes", list_of((b"", 0x42, b"x"))),
    ("a name of 64 bytes", list_of((b"a" * 64, 0x42, b"x"))),
    ("a name starting with a digit", list_of((b"1a", 0x42, b"x"))),
    ("a name with a non-ASCII letter", list_of(("\u00c4".encode(), 0x42, b"x"))),
    ("a reserved word in capitals", list_of((b"BEGIN", 0x42, b"x"))),
    ("a name twice in other cases", list_of((b"Pin", 0x42, b"1"), (b"pIN", 0x54, b"2"))),
    ("a kind S inside", list_of((b"a", 0x53, b"x"))),
    ("a text not UTF-8", list_of((b"a", 0x54, b"\xc3"))),
    ("a text not trimmed", list_of((b"a", 0x54, b"x\x01"))),
]
# Lists at the edges of what the format takes, and what they hold.
WELL_FORMED_LISTS = [
    ("1000 secrets", [(f"s{i}", "B", b"") for i in range(1000)]),
    ("names of 1 and 63 characters, every case", [("_", "T", b"a"), ("aZ09_" + "q" * 58, "B", b"\0 ")]),
    ("an empty text and empty bytes", [("Text", "T", b""), ("Bytes", "B", b"")]),
    ("blanks and NULs at the ends of bytes", [("b", "B", b"\0 \t\r\n x \0\0")]),
]


def set_self_test_cases():
    yield "the set example's list", encode_list(EXAMPLE_SET), EXAMPLE_LIST.hex(), "docs/sealed-format.md, set example"
    for what, secrets in WELL_FORMED_LISTS:
        yield f"a list with {what} read back", repr(decode_list(encode_list(secrets))).encode(), \
            repr(secrets).encode().hex(), "docs/sealed-format.md, The list"
    for what, data in MALFORMED_LISTS:
        try:
            decode_list(data)
            outcome = b"read"
        except Malformed:
            outcome = b"refused"
        yield f"a list with {what}", outcome, b"refused".hex(), "docs/sealed-format.md, The list"
    values = {}
    seal(b"correct horse battery staple", EXAMPLE_LIST, "S", 1000, bytes.fromhex("8e1f5c2a9b7d04e6f3a1c8d2b5e70f49"),
         bytes.fromhex("3c9a6e1d7f2b8a05c4e9d1f6a2b7083e"), lambda line: values.setdefault(*line.split(": ")))
    yield "the set example's tag", bytes.fromhex(values["tag"]), \
        "de0d5565af6f4ce97c1611037bb4de6b1e5043d6cc5df32bd509c3c2b2eebd71", "docs/sealed-format.md, set example"


def self_test() -> int:
    failed = 0
    for what, computed, expected, source in self_test_cases():
        if computed.hex() != expected:
            print(f"FAIL {what} ({source}): expected {expected}, got {computed.hex()}", file=sys.stderr)
            failed += 1
    return 1 if failed else 0


def read_bytes(path: str) -> bytes:
    with open(path, "rb") as file:
        return file.read()


def hex_bytes(size: int):
    def parse(text: str) -> bytes:
        value = bytes.fromhex(text)
        if len(value) != size:
            raise argparse.ArgumentTypeError(f"{size} bytes in hex expected")
        return value
    return parse


def iteration_count(text: str) -> int:
    value = int(text)
    if not 1 <= value <= 0xFFFFFFFF:
        raise argparse.ArgumentTypeError("1..4294967295 expected")
    return value


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    s = commands.add_parser("seal")
    keys = s.add_mutually_exclusive_group(required=True)
    keys.add_argument("--key")
    keys.add_argument("--key-file")
    s.add_argument("--message-file", required=True)
    s.add_argument("--kind", choices=KINDS, default="T")
    s.add_argument("--iterations", type=iteration_count, default=DEFAULT_ITERATIONS)
    s.add_argument("--salt", type=hex_bytes(16))
    s.add_argument("--iv", type=hex_bytes(16))
    s.add_argument("--fill", nargs=2, metavar=("TEMPLATE", "NAME"))
    s.add_argument("-o", "--output")
    s.add_argument("--explain", action="store_true")
    e = commands.add_parser("seal-set")
    keys = e.add_mutually_exclusive_group(required=True)
    keys.add_argument("--key")
    keys.add_argument("--key-file")
    # One list for both options, so that the secrets keep the command line's order.
    e.add_argument("--secret", dest="secrets", action="append", type=lambda v: ("T", v), metavar="NAME=FILE")
    e.add_argument("--secret-bytes", dest="secrets", action="append", type=lambda v: ("B", v), metavar="NAME=FILE")
    e.add_argument("--iterations", type=iteration_count, default=DEFAULT_ITERATIONS)
    e.add_argument("--salt", type=hex_bytes(16))
    e.add_argument("--iv", type=hex_bytes(16))
    e.add_argument("--fill", nargs=2, metavar=("TEMPLATE", "UNITNAME"))
    e.add_argument("-o", "--output")
    e.add_argument("--explain", action="store_true")
    commands.add_parser("selftest")
    o = commands.add_parser("open")
    o.add_argument("file")
    o.add_argument("key_file")
    o.add_argument("--name")
    args = parser.parse_args()

    if args.command == "selftest":
        return self_test()
    if args.command == "open":
        return open_command(args)

    key = trim_blanks(key_text(os.fsencode(args.key)) if args.key is not None
                      else key_from_file(read_bytes(args.key_file)))
    explain = (lambda line: print(line, file=sys.stderr)) if args.explain else (lambda line: None)
    if args.command == "seal-set":
        try:
            secrets = read_secrets(args.secrets or [])
            payload = encode_list(secrets)
        except ValueError as error:
            print(f"seal-set: {error}.", file=sys.stderr)
            return 2
        explain_list(secrets, explain)
        text = seal(key, payload, "S", args.iterations, args.salt or os.urandom(16), args.iv or os.urandom(16),
                    explain)
        set_lines = [("$CAMPOSSECRETOS$", set_fields(secrets)), ("$LECTURASSECRETOS$", set_readings(secrets))]
        return write_result(args, text, set_lines)
    payload = read_bytes(args.message_file)
    if args.kind == "T":
        payload = trim_blanks(payload)
        try:
            payload.decode("utf-8")
        except UnicodeDecodeError:
            print("A text message must be UTF-8.", file=sys.stderr)
            return 2
    text = seal(key, payload, args.kind, args.iterations, args.salt or os.urandom(16), args.iv or os.urandom(16),
                explain)
    return write_result(args, text, ())


def write_result(args, text: str, set_lines) -> int:
    if args.fill:
        result = fill(read_bytes(args.fill[0]), os.fsencode(args.fill[1]).decode("latin-1"), text, set_lines)
    else:
        result = text.encode("ascii")
    if args.output:
        with open(args.output, "wb") as file:
            file.write(result)
    else:
        sys.stdout.buffer.write(result)
    return 0


def read_secrets(options):
    """(kind, "NAME=FILE") options as (name, kind, value); ValueError for what a set cannot take."""
    secrets = []
    for kind, option in options:
        name, equals, path = option.partition("=")
        if not equals or not path:
            raise ValueError(f"{option!r} is not NAME=FILE")
        try:
            value = read_bytes(path)
        except OSError as error:
            raise ValueError(f"cannot read {path}: {error.strerror}") from None
        if kind == "T":
            value = trim_blanks(value[3:] if value.startswith(b"\xef\xbb\xbf") else value)
            if text_fault(value):
                raise ValueError(f"the text {name} ({path}) {text_fault(value)}")
            if not value:
                raise ValueError(f"the text {name} ({path}) is empty once trimmed")
        secrets.append((name, kind, value))
    return secrets


def open_command(args) -> int:
    try:
        opened = open_sealed(read_bytes(args.file), trim_blanks(key_from_file(read_bytes(args.key_file))))
        if opened is None:
            print("Wrong key.", file=sys.stderr)
            return 1
        payload, kind = opened
        if kind != "S":
            if args.name is not None:
                print(f"{args.file}: --name needs a set; this is a message of kind {kind}", file=sys.stderr)
                return 2
            sys.stdout.buffer.write(payload)
            return 0
        secrets = decode_list(payload)
    except Malformed as error:
        print(f"{args.file}: {error}", file=sys.stderr)
        return 2
    if args.name is None:
        sys.stdout.buffer.write("".join(f"{name} {SET_KINDS[kind]} {len(value)}\n"
                                        for name, kind, value in secrets).encode("ascii"))
        return 0
    for name, _, value in secrets:
        if name.translate(ASCII_LOWER) == args.name.translate(ASCII_LOWER):
            sys.stdout.buffer.write(value)
            return 0
    print(f"No secret named {args.name}; the set holds {', '.join(name for name, _, _ in secrets)}.", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
