#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the files under tests/golden/ that the tests compare the product's
output with, byte for byte. Nothing here comes from the product: the key's
digest is sha256sum's, the ciphertext openssl's (AES-256-CBC, a zero
initial vector, the message zero-filled to whole blocks), and the trimming,
the declaration's lines and the template filling are written out below as
the classic format has them.

Run it from anywhere, with sha256sum and openssl on PATH, only to add a case
or when the format itself changes; check the diff of what it rewrites.

  .decl  the declaration as corvane-cli --declaration prints it on Linux:
         LF after every line, the last one included.
  .pas   a whole source file from the window test's template: CR LF after
         every line.
  .sealed a sealed declaration from the independent reference,
         sealed_reference.py, under a fixed salt and IV: lists of secrets
         behind a matching tag that a reader must refuse.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sealed_reference  # noqa: E402

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")

# The template tests/ui/test_frmMain.cpp writes beside the window.
WINDOW_TEMPLATE = b"program $NOMBREPROGRAMA$;\nconst\n  $mensajeCifrado$\nbegin\nend.\n"


def trim(text: bytes) -> bytes:
    """Drops bytes 0x00..0x20 at both ends."""
    start, end = 0, len(text)
    while start < end and text[start] <= 0x20:
        start += 1
    while end > start and text[end - 1] <= 0x20:
        end -= 1
    return text[start:end]


def sha256_hex(data: bytes) -> str:
    out = subprocess.run(["sha256sum"], input=data, capture_output=True, check=True).stdout
    return out.split()[0].decode("ascii")


def encrypt(message: bytes, key: bytes) -> bytes:
    filled = message + bytes(-len(message) % 16)
    return subprocess.run(["openssl", "enc", "-aes-256-cbc", "-K", sha256_hex(key), "-iv", "0" * 32, "-nopad"],
                          input=filled, capture_output=True, check=True).stdout


def declaration_lines(message: bytes, key: bytes) -> list[str]:
    """The declaration of the trimmed texts: a header line, then one line per
    block of four groups of four byte values, the last closing the list."""
    ciphertext = encrypt(trim(message), trim(key))
    blocks = [ciphertext[i:i + 16] for i in range(0, len(ciphertext), 16)]
    lines = [f"T: array[0..{len(blocks) - 1}] of TAESState = ("]
    for n, block in enumerate(blocks):
        groups = ",".join("(" + ",".join(str(b) for b in block[g:g + 4]) + ")" for g in range(0, 16, 4))
        lines.append("(" + groups + ")" + ("," if n + 1 < len(blocks) else ");"))
    return lines


def declaration_file(message: bytes, key: bytes) -> bytes:
    return "".join(line + "\n" for line in declaration_lines(message, key)).encode("ascii")


def source_file(template: bytes, name: str, message: bytes, key: bytes) -> bytes:
    """The template (lines ended by LF) filled, CR LF after every line."""
    declaration = "\n".join(declaration_lines(message, key)).encode("ascii")
    text = re.sub(rb"(?i)\$NOMBREPROGRAMA\$", name.encode("ascii"), template)
    text = re.sub(rb"(?i)\$MENSAJECIFRADO\$", lambda _: declaration, text)
    return b"".join(line + b"\r\n" for line in text.split(b"\n")[:-1])


def letters(length: int) -> bytes:
    """"ABC...XYZABC..." as tests/test_cli_output.cpp makes it."""
    return bytes(ord("A") + i % 26 for i in range(length))


def long_texts() -> tuple[bytes, bytes]:
    """The message and key tests/ui/test_frmMain.cpp pastes, longer than a
    Qt line edit takes by default."""
    message, key, i = "", "", 0
    while len(message) < 40000:
        message += f"line {i} of a long message; "
        i += 1
    i = 0
    while len(key) < 33000:
        key += f"k{i}-"
        i += 1
    return message.encode("utf-8"), key.encode("utf-8")


def sealed_list(list_bytes: bytes, key: bytes) -> bytes:
    """A set's list sealed as it is, unchecked, under 1000 iterations."""
    return sealed_reference.seal(key, list_bytes, "S", 1000, bytes(range(16)), bytes(range(16, 32)),
                                 lambda line: None).encode("ascii")


def cases():
    # corvane-cli
    yield "hello-from-corvane.decl", declaration_file(b" \t\0Hello from Corvane, 20\r\n", b"\x01 secret \x20\n")
    # Every value of three digits: the longest line there is. Found among the
    # messages "Wide block #0000" to "Wide block #9999" under "secret" (with
    # a zero initial vector the first CBC block is the ECB block):
    #   for i in $(seq -w 0 9999); do printf 'Wide block #%s' $i; done |
    #     openssl enc -aes-256-ecb -nopad -K $(printf secret | sha256sum | cut -c1-64) | od -An -tu1 -v -w16
    yield "wide-block.decl", declaration_file(b"Wide block #8774", b"secret")
    yield "eleven-blocks.decl", declaration_file(letters(16 * 10 + 3), b"k")
    yield "standard-input-bytes.decl", declaration_file(b"line\r\nwith\x1aCtrl-Z\rand CR\xff", b"k\x1ak\r\n")
    yield "linux.decl", declaration_file(b"Linux\n", b"secret")
    # The Qt window, whose texts reach the file in UTF-8.
    yield "Demo.pas", source_file(WINDOW_TEMPLATE, "Demo", "  Nos vemos al amanecer, señor  ".encode("utf-8"),
                                  "contraseña".encode("utf-8"))
    yield "Long.pas", source_file(WINDOW_TEMPLATE, "Long", *long_texts())
    # corvane-cli --open: a text tagged as such whose bytes are no UTF-8 (a
    # cut sequence), after a text and bytes that are right.
    yield "set-text-not-utf8.sealed", sealed_list(
        sealed_reference.list_of((b"Note", 0x54, b"fine"), (b"Blob", 0x42, b"\x01\xff"), (b"Pin", 0x54, b"12\xc3")),
        b"clave")


def main() -> int:
    os.makedirs(GOLDEN, exist_ok=True)
    for name, content in cases():
        with open(os.path.join(GOLDEN, name), "wb") as file:
            file.write(content)
        print(f"{name}: {len(content)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
