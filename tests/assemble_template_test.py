#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""cmake/assemble_template.py on small skeletons and pieces: what a template
receives (headers dropped, pieces nested, settings put in, line ends kept),
and the mistakes it refuses rather than write a template that lacks code.

Usage: assemble_template_test.py ASSEMBLE_TEMPLATE_PY
"""

import os
import subprocess
import sys
import tempfile

PIECES = {
    "outer.pas": b"// outer: takes inner\n\nbegin\r\n{@piece inner}\r\nend.\r\n",
    "inner.pas": b"// inner\n// two lines of header\n\n  S: {@Type};\r\n{@Lines}\r\n",
    "plain.pas": b"  X := 1;\n",
    "uses-unset.pas": b"  {@Missing}\n",
    "rounds.pas": b"// rounds: on registers R and S\n\n  add {@R}, [{@S} + 4]\r\n",
}

GOOD = (b"// the skeleton's header\n\n{@set Type = AnsiString}\n{@set Lines}\n  A;\r\n  B;\r\n{@end}\n"
        b"program $NOMBREPROGRAMA$;\r\n{@piece outer}\r\n"
        b"{@piece rounds R=rax S=rcx}\r\n{@piece rounds R=eax S=ecx}\r\n")
EXPECTED = (b"program $NOMBREPROGRAMA$;\r\nbegin\r\n  S: AnsiString;\r\n  A;\r\n  B;\r\nend.\r\n"
            b"  add rax, [rcx + 4]\r\n  add eax, [ecx + 4]\r\n")

# A skeleton, and what the error must say.
REFUSED = [
    (b"{@piece absent}\n", "absent.pas"),
    (b"{@piece plain}\n{@piece plain}\n", "the piece plain is already in this template"),
    (b"{@piece uses-unset}\n", "Missing is not set"),
    (b"{@set Unused = x}\n{@piece plain}\n", "set and never used: Unused"),
    (b"{@set Type}\nx\n{@end}\n{@set Lines}\n{@end}\n{@piece outer}\n", "Type is set to lines, used within a line"),
    (b"{@set Lines}\nx\n{@piece plain}\n", "without {@end}"),
    (b"{@piece plain}\n{@Stray}\n", "Stray is not set"),
    (b"{@piece plain}\n{@misspelt-piece x}\n", "keeps a directive"),
    (b"{@piece rounds R=eax S=ecx}\n{@piece rounds R=eax S=ecx}\n", "rounds R=eax S=ecx is already in"),
    (b"{@piece rounds R=eax}\n", "S is not set"),
    (b"{@piece rounds R=eax S=ecx T=edx}\n", "T given to rounds and never used"),
    (b"{@set R = eax}\n{@piece rounds R=eax S=ecx}\n", "R given to rounds and set by the skeleton"),
]


def run(script, folder, skeleton):
    path = os.path.join(folder, "skeleton.dat.in")
    with open(path, "wb") as file:
        file.write(skeleton)
    output = os.path.join(folder, "out.dat")
    if os.path.exists(output):
        os.remove(output)
    done = subprocess.run([sys.executable, script, path, folder, output], capture_output=True, text=True)
    text = None
    if os.path.exists(output):
        with open(output, "rb") as file:
            text = file.read()
    return done.returncode, done.stderr, text


def main():
    script = os.path.abspath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, text in PIECES.items():
            with open(os.path.join(folder, name), "wb") as file:
                file.write(text)

        status, errors, text = run(script, folder, GOOD)
        if status != 0 or text != EXPECTED:
            failures += 1
            print(f"FAIL: assembled (status {status}, {errors.strip()!r})\n  expected {EXPECTED!r}\n  actual   {text!r}")
        else:
            print("ok: headers dropped, pieces nested, settings and a piece's values put in, CR LF kept")

        for skeleton, said in REFUSED:
            status, errors, text = run(script, folder, skeleton)
            if status != 1 or said not in errors or text is not None:
                failures += 1
                print(f"FAIL: {skeleton!r}: expected status 1, no output and an error with {said!r};\n"
                      f"  actual status {status}, output {'written' if text is not None else 'none'}, "
                      f"error {errors.strip()!r}")
            else:
                print(f"ok: refused: {said}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
