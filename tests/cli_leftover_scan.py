#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What corvane-cli leaves in its memory: each run below goes to its exit
under gdb, its memory is dumped there (gcore), and the dump is searched for
the key, its digest, the AES round keys after the first two, the HMAC
states, PBKDF2's output, the AES and HMAC keys from HKDF, and the message
where the message is not the output. None may be found. The same runs with
the wiping turned off (NO_WIPE_SHIM preloaded: explicit_bzero writing
nothing, pages kept mapped once given back) must find every one of them,
or the search could not fail.

Expected values come from leftover_secrets.py and sealed_reference.py
(hashlib, and a key expansion written from FIPS 197), never from
corvane-cli.

Usage: cli_leftover_scan.py CORVANE_CLI NO_WIPE_SHIM
Exit status 77 (skipped) without gdb, or when not root: the program makes
itself undumpable, and only root may then read its memory.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import leftover_secrets  # noqa: E402
import sealed_reference  # noqa: E402

KEY = b"Leftover-key 5b1e9f27c4a8"
WRONG_KEY = b"Wrong-key-for-leftovers 3d7a"
MESSAGE = b"Leftover message 8c2f6a1d9e4b7035 that must not stay"
NEW_KEY = b"Leftover-new-key 9a04c7e2d15b"
NEW_MESSAGE = b"Leftover new message 41d7b09e3c6a2f58 that must not stay"
ITERATIONS = 1000


def run_to_exit(cli, args, core, shim=None, environment=()):
    """Runs corvane-cli under gdb, dumps its memory at exit_group."""
    commands = ["set confirm off", "set pagination off", "catch syscall exit_group"]
    if shim:
        commands.append(f"set environment LD_PRELOAD={shim}")
    commands += [f"set environment {name}={value}" for name, value in environment]
    commands += ["run", f"gcore {core}", "kill"]
    gdb = ["gdb", "-nx", "-batch", "-q"] + [part for c in commands for part in ("-ex", c)] + ["--args", cli] + args
    done = subprocess.run(gdb, stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                          env={k: v for k, v in os.environ.items() if k != "CORVANE_KEY"})
    if not os.path.exists(core):
        raise RuntimeError("gdb wrote no core file:\n" + done.stdout.decode(errors="replace") +
                           done.stderr.decode(errors="replace"))
    return done.stdout


def seal_header(text: bytes) -> bytes:
    match = re.search(rb"SealHeader: array\[0\.\.24\] of Byte = \(([0-9,]+)\);", text)
    if not match:
        raise RuntimeError("no SealHeader in corvane-cli's output")
    return bytes(int(n) for n in match.group(1).split(b","))


def sealed_secrets(key: bytes, header: bytes, messages):
    salt, iterations = header[9:25], int.from_bytes(header[5:9], "big")
    prk, _, aes_key, hmac_key = sealed_reference.derive(key, salt, iterations)
    explain = f"key: {key.hex()}\nprk: {prk.hex()}\naes key: {aes_key.hex()}\nhmac key: {hmac_key.hex()}\n"
    secrets = leftover_secrets.sealed_secrets(explain, messages)
    if not any(name == "round-keys" for name, _ in secrets):
        # The round keys are made before the tag is checked.
        secrets.append(leftover_secrets.round_keys(aes_key))
    return secrets


def main(cli, shim) -> int:
    if shutil.which("gdb") is None:
        print("gdb is not installed: skipped")
        return 77
    if os.geteuid() != 0:
        print("not root: corvane-cli makes itself undumpable, and only root can dump it: skipped")
        return 77
    work = tempfile.mkdtemp(prefix="corvane-leftovers-")
    try:
        files = {"key": KEY, "wrong": WRONG_KEY, "message": MESSAGE, "newkey": NEW_KEY, "newmessage": NEW_MESSAGE}
        for name, value in files.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(value + b"\n")
        path = lambda name: os.path.join(work, name)  # noqa: E731
        write = ["-f", path("message"), "-k", path("key")]
        sealed = ["--sealed", "--iterations", str(ITERATIONS)]
        # name, arguments, the key used, whether the message may be in memory
        # as the output, the format; the environment
        cases = [
            ("classic -o", ["-o", path("Classic.pas")] + write, KEY, False, "classic"),
            ("classic --declaration", ["--declaration"] + write, KEY, False, "classic"),
            ("sealed -o", ["-o", path("Sealed.pas")] + sealed + write, KEY, False, "sealed"),
            ("sealed --declaration", ["--declaration"] + sealed + write, KEY, False, "sealed"),
            ("classic --open, right key", ["--open", path("Classic.pas"), "-k", path("key")], KEY, True, "classic"),
            ("classic --open, wrong key", ["--open", path("Classic.pas"), "-k", path("wrong")], WRONG_KEY, True,
             "classic"),
            ("sealed --open, right key", ["--open", path("Sealed.pas"), "-k", path("key")], KEY, True, "sealed"),
            ("sealed --open, wrong key", ["--open", path("Sealed.pas"), "-k", path("wrong")], WRONG_KEY, True,
             "sealed"),
            ("sealed --open, key in CORVANE_KEY", ["--open", path("Sealed.pas")], KEY, True, "sealed",
             [("CORVANE_KEY", KEY.decode())]),
            # Opened under the old key, sealed and read back under the new:
            # both derivations, both messages. Each run starts from the
            # same file.
            ("sealed --update, a new message and key",
             ["--update", path("Sealed.pas"), "-k", path("key"), "-f", path("newmessage"), "--rekey", "--new-key",
              path("newkey")], KEY, False, "update"),
        ]
        failures = []
        for number, (name, args, key, message_is_output, form, *environment) in enumerate(cases):
            results = {}
            for wiped in (True, False):
                core = path(f"core{number}{'' if wiped else '-unwiped'}")
                original = open(path("Sealed.pas"), "rb").read() if form == "update" else b""
                output = run_to_exit(cli, args, core, None if wiped else shim, environment[0] if environment else ())
                # A message opened with a wrong key is never decrypted: it
                # cannot be there, wiped or not. Where it is the output, it
                # is meant to be printed.
                messages = [] if message_is_output else [MESSAGE]
                if form == "update":
                    updated = open(path("Sealed.pas"), "rb").read()
                    with open(path("Sealed.pas"), "wb") as f:
                        f.write(original)
                    secrets = [("old " + n, f) for n, f in sealed_secrets(KEY, seal_header(original), [MESSAGE])] + \
                        [("new " + n, f) for n, f in sealed_secrets(NEW_KEY, seal_header(updated), [NEW_MESSAGE])]
                elif form == "classic":
                    secrets = leftover_secrets.classic_secrets(key, messages)
                else:
                    source = output if "--declaration" in args else open(path("Sealed.pas"), "rb").read()
                    secrets = sealed_secrets(key, seal_header(source), messages)
                with open(core, "rb") as f:
                    memory = f.read()
                os.remove(core)
                results[wiped] = {s: any(memory.find(form) >= 0 for form in forms) for s, forms in secrets}
            for secret, found in results[True].items():
                if found:
                    failures.append(f"{name}: the {secret} is left in memory")
                if not results[False][secret]:
                    failures.append(f"{name}: the {secret} is not found even with the wiping off: the scan cannot fail")
            print(f"{name}: searched for {', '.join(results[True])}; "
                  f"{sum(results[True].values())} left, {sum(results[False].values())} found unwiped")
        for failure in failures:
            print("FAIL: " + failure)
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], os.path.abspath(sys.argv[2])))
