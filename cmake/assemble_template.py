#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Assembles one Pascal template from its skeleton and the pieces it names.

  assemble_template.py SKELETON PIECES_FOLDER OUTPUT

A skeleton (data/templates/*.dat.in) and a piece (data/pascal/*.pas) are
Pascal text with a few directives, each on a line of its own:

  {@piece NAME}        the piece NAME.pas, itself assembled, in place of
                       the line; pieces may name pieces. A piece goes into
                       a template once at most.
  {@piece NAME A=x B=y}
                       the same, {@A} and {@B} standing for x and y within
                       it (words without blanks): code written once for
                       several register sets goes in once for each; each
                       list of values once at most, and every name given
                       used.
  {@set NAME = TEXT}   (skeleton only) NAME stands for TEXT, on one line;
  {@set NAME}          or for the lines up to the next {@end}, which may
  ...                  be none.
  {@end}

Within a piece, {@NAME} stands for what the skeleton set: a line that holds
nothing else is replaced by the lines set, and within a line by the one-line
text set. Every name a piece uses must be set, and every name set used, so
that neither a typo nor a piece dropped from a skeleton goes unnoticed.

The leading lines of a file that start with // are its header (what it
provides, what it needs), and they go nowhere, with the blank line after
them: a template that users receive holds no directive and no header, and
nothing in it refers to a piece. The bytes are otherwise copied as they
are, line ends included, so that the assembled template is one
self-contained file.
"""

import os
import re
import sys

PIECE = re.compile(r"\{@piece ([A-Za-z0-9_-]+)((?: [A-Za-z][A-Za-z0-9]*=[^\s{}=]+)*)\}")
SET_LINE = re.compile(r"\{@set ([A-Za-z][A-Za-z0-9]*) = (.*)\}")
SET_BLOCK = re.compile(r"\{@set ([A-Za-z][A-Za-z0-9]*)\}")
END = "{@end}"
USE = re.compile(r"\{@([A-Za-z][A-Za-z0-9]*)\}")


class AssemblyError(Exception):
    pass


def read_lines(path):
    try:
        with open(path, "r", encoding="utf-8", newline="") as file:
            lines = file.read().splitlines(keepends=True)
    except OSError as error:
        raise AssemblyError(f"{path}: {error.strerror}") from None
    except UnicodeDecodeError as error:
        raise AssemblyError(f"{path}: not UTF-8 ({error.reason} at byte {error.start})") from None
    at = 0
    while at < len(lines) and lines[at].startswith("//"):
        at += 1
    if at > 0 and at < len(lines) and lines[at].strip() == "":
        at += 1
    return lines[at:]


def body(line):
    """The line without its line end."""
    return line.rstrip("\r\n")


def take_settings(lines, where):
    """The skeleton's lines without its {@set} directives, and what they set."""
    kept, settings = [], {}
    i = 0
    while i < len(lines):
        text = body(lines[i])
        one = SET_LINE.fullmatch(text)
        block = SET_BLOCK.fullmatch(text)
        if one or block:
            name = (one or block).group(1)
            if name in settings:
                raise AssemblyError(f"{where}:{i + 1}: {name} set twice")
            if one:
                settings[name] = one.group(2)
                i += 1
                continue
            start = i + 1
            i = start
            while i < len(lines) and body(lines[i]) != END:
                i += 1
            if i == len(lines):
                raise AssemblyError(f"{where}:{start}: {{@set {name}}} without {{@end}}")
            settings[name] = lines[start:i]
            i += 1
            continue
        kept.append(lines[i])
        i += 1
    return kept, settings


def expand(lines, where, folder, settings, used, pieces):
    out = []
    for number, line in enumerate(lines, 1):
        text = body(line)
        piece = PIECE.fullmatch(text)
        if piece:
            name = piece.group(1)
            given = dict(pair.split("=", 1) for pair in piece.group(2).split())
            inclusion = name + piece.group(2)
            if inclusion in pieces:
                raise AssemblyError(f"{where}:{number}: the piece {inclusion} is already in this template")
            pieces.append(inclusion)
            clash = sorted(set(given) & set(settings))
            if clash:
                raise AssemblyError(f"{where}:{number}: {', '.join(clash)} given to {name} and set by the skeleton")
            path = os.path.join(folder, name + ".pas")
            inner = set()
            out += expand(read_lines(path), path, folder, {**settings, **given}, inner, pieces)
            used.update(inner - set(given))
            unused = sorted(set(given) - inner)
            if unused:
                raise AssemblyError(f"{where}:{number}: {', '.join(unused)} given to {name} and never used")
            continue
        if text.startswith("{@set") or text == END:
            raise AssemblyError(f"{where}:{number}: {{@set}} belongs in the skeleton")
        whole = USE.fullmatch(text)
        if whole:
            name = whole.group(1)
            if name not in settings:
                raise AssemblyError(f"{where}:{number}: {name} is not set")
            used.add(name)
            value = settings[name]
            out += value if isinstance(value, list) else [value + line[len(text):]]
            continue

        def inline(match):
            name = match.group(1)
            if name not in settings:
                raise AssemblyError(f"{where}:{number}: {name} is not set")
            if isinstance(settings[name], list):
                raise AssemblyError(f"{where}:{number}: {name} is set to lines, used within a line")
            used.add(name)
            return settings[name]

        out.append(USE.sub(inline, line))
    return out


def assemble(skeleton, folder):
    lines, settings = take_settings(read_lines(skeleton), skeleton)
    used = set()
    out = expand(lines, skeleton, folder, settings, used, [])
    unused = sorted(set(settings) - used)
    if unused:
        raise AssemblyError(f"{skeleton}: set and never used: {', '.join(unused)}")
    for number, line in enumerate(out, 1):
        if "{@" in line:
            raise AssemblyError(f"{skeleton}: line {number} of the template keeps a directive: {body(line)}")
    return "".join(out)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    skeleton, folder, output = argv[1:]
    try:
        text = assemble(skeleton, folder)
    except AssemblyError as error:
        sys.stderr.write(f"assemble_template.py: {error}\n")
        return 1
    temporary = output + ".part"
    with open(temporary, "w", encoding="utf-8", newline="") as file:
        file.write(text)
    os.replace(temporary, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
