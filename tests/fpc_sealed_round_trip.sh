#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sealed templates through a real Pascal compiler. A generator writes
# a program (PROGRAM_TEMPLATE) and a unit (UNIT_TEMPLATE) with the message
# sealed in them; Free Pascal compiles them with warnings, notes and hints
# as errors, and run with the key they must give the payload back byte for
# byte: the program text followed by a line end, or bytes exactly; the unit
# through TryDecryptMessage or TryDecryptBytes; a key line after a UTF-8
# byte-order mark is the key to both. Every file written is also
# opened by the independent reader (sealed_reference.py open). Refused, with
# "Wrong key.", exit status 1 and nothing on standard output (the unit:
# False and nothing given back): a wrong key, one bit flipped in the header,
# the IV, the tag or T, T without its last block (and N made to fit: a T
# cut short without that does not compile, which is checked too), a set's
# constants pasted in (kind S) and, for the unit, the other kind. The
# program is compiled in every mode, the unit in the modes of
# fpc_unit_round_trip.sh. CORVANE_FPC_FLAGS and
# CORVANE_PROGRAM_EMULATOR build and run the programs for another target
# (see fpc_case_files.sh).
# CORVANE_SHA256_STEP builds them with one SHA-256 block step and checks
# that it ran (fpc_case_files.sh); the SHA instructions' half exits 77 where
# the programs find none.
#
# Usage: fpc_sealed_round_trip.sh PROGRAM_TEMPLATE UNIT_TEMPLATE [GENERATOR...]
#   GENERATOR (python3 tests/sealed_reference.py by default) is run as
#     GENERATOR seal --key-file KEY --message-file MESSAGE --kind T|B
#                    [--iterations C] --fill TEMPLATE NAME --output FILE.pas
#   (generate below); another generator takes these options through a
#   wrapper. Exit status 77 (skipped) without fpc, python3 or openssl.
set -euo pipefail
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$tests/fpc_case_files.sh"

if [[ $# -lt 2 ]]; then
    echo "usage: $0 PROGRAM_TEMPLATE UNIT_TEMPLATE [GENERATOR...]" >&2
    exit 2
fi
for tool in fpc python3 openssl; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found in PATH"; exit 77; }
done
PROGRAM_TEMPLATE=$(realpath "$1")
UNIT_TEMPLATE=$(realpath "$2")
GENERATOR=("${@:3}")
[[ ${#GENERATOR[@]} -gt 0 ]] || GENERATOR=(python3 "$tests/sealed_reference.py")
READER=(python3 "$tests/sealed_reference.py")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "${READER[@]}" selftest >"$work/selftest.log" 2>&1; then
    echo "FAIL: the reference's building blocks do not match their published vectors"
    sed 's/^/  | /' "$work/selftest.log"
    exit 1
fi

# How a .pas file is made: the one place that calls the generator.
generate() { # OUT.pas TEMPLATE NAME KIND ITERATIONS KEY_FILE MESSAGE_FILE
    local iterations=()
    [[ $5 == default ]] || iterations=(--iterations "$5")
    "${GENERATOR[@]}" seal --key-file "$6" --message-file "$7" --kind "$4" "${iterations[@]}" \
        --fill "$2" "$3" --output "$1"
}

# A key of exactly N bytes, Cyrillic letters (2 bytes each) and then ASCII.
cyrillic_key() { # N
    local key=""
    while [[ $(printf '%s' "$key" | wc -c) -le $(($1 - 2)) && ${#key} -lt 20 ]]; do key+="к"; done
    while [[ $(printf '%s' "$key" | wc -c) -lt $1 ]]; do key+="7"; done
    printf '%s' "$key"
}

failures=0
problem=
log=
report_case() { # NAME
    if [[ -z $problem ]]; then
        echo "ok   $1"
    else
        echo "FAIL $1: $problem"
        [[ -n $log && -s $log ]] && awk '{ print "  | " $0 }' "$log"
        failures=$((failures + 1))
    fi
    problem=
    log=
}

# The program: FOLDER/Demo.pas compiled there.
build_program() { # FOLDER [FPC_OPTION...]
    local folder=$1
    shift
    (cd "$folder" && fpc -B -Sewnh "${FPC_TARGET_FLAGS[@]}" "$@" -oDemo$EXE Demo.pas) >"$folder/fpc.log" 2>&1
}

# A program that uses the unit FOLDER/src/Secret.pas: it reads the key as
# one line, calls TryDecryptMessage (or TryDecryptBytes with the argument
# "bytes") and writes what it gives back byte for byte; on False it writes
# "False" to standard error and exits with status 1. It checks that the
# text comes tagged as UTF-8 (an empty string, nil, has no tag).
build_unit_user() { # FOLDER MODE
    local folder=$1 mode=$2
    cat >"$folder/Demo.pas" <<PASCAL
program Demo;
{\$mode $mode}
uses Secret;
var
  Line: AnsiString;
  Key, Text: UTF8String;
  Data: RawByteString;
  Ch: AnsiChar;
  I: Integer;
  Ok: Boolean;
begin
  Line := '';
  while not Eof(Input) do
  begin
    Read(Input, Ch);
    if Ch = #10 then
      Break;
    Line := Line + Ch;
  end;
  Key := '';
  SetLength(Key, Length(Line));
  for I := 1 to Length(Line) do
    Key[I] := Line[I];
  if ParamStr(1) = 'bytes' then
  begin
    Ok := TryDecryptBytes(Key, Data);
    Text := '';
    SetLength(Text, Length(Data));
    for I := 1 to Length(Data) do
      Text[I] := Data[I];
  end
  else
  begin
    Ok := TryDecryptMessage(Key, Text);
    if Ok and (Length(Text) > 0) and (StringCodePage(Text) <> 65001) then
    begin
      WriteLn(ErrOutput, 'the text is not tagged as UTF-8');
      Halt(2);
    end;
  end;
  for I := 1 to Length(Text) do
    Write(Text[I]);
  if not Ok then
  begin
    WriteLn(ErrOutput, 'False');
    Halt(1);
  end;
end.
PASCAL
    (cd "$folder" && fpc -B -Sewnh "${FPC_TARGET_FLAGS[@]}" -M"$mode" -Fusrc -FU. -oDemo$EXE Demo.pas) \
        >"$folder/fpc.log" 2>&1
}

run() { # FOLDER KEY_FILE [ARGUMENT]
    local status=0
    (cd "$1" && "${PROGRAM_EMULATOR[@]}" ./Demo$EXE ${3:+"$3"} <"$2" >out.bin 2>err.txt) || status=$?
    echo "$status" >"$1/status.txt"
}

# Sets problem unless the program in FOLDER, given the key, wrote EXPECTED.
expect_payload() { # FOLDER KEY_FILE EXPECTED_FILE [ARGUMENT]
    run "$1" "$2" "${4:-}"
    if [[ $(cat "$1/status.txt") != 0 ]]; then
        problem="exit status $(cat "$1/status.txt") with the right key"
        log=$1/err.txt
    elif ! cmp -s "$1/out.bin" "$3"; then
        problem="another payload than the one sealed"
        log=$1/diff.log
        { echo "expected: $(od -An -tx1 "$3" | tr -s ' \n' ' ')"
          echo "actual:   $(od -An -tx1 "$1/out.bin" | tr -s ' \n' ' ')"; } >"$log"
    fi
    [[ -n $problem ]] || sha256_step_check "$1/err.txt"
}

# Sets problem unless the program in FOLDER refused the key as a wrong one.
expect_refused() { # FOLDER KEY_FILE IS_UNIT [ARGUMENT]
    run "$1" "$2" "${4:-}"
    local said="Wrong key."
    [[ $3 == unit ]] && said=False
    if [[ $(cat "$1/status.txt") != 1 ]]; then
        problem="exit status $(cat "$1/status.txt"), not 1"
        log=$1/err.txt
    elif [[ -s $1/out.bin ]]; then
        problem="something on standard output: $(od -An -tx1 "$1/out.bin" | head -c 200)"
    elif ! grep -qxF "$said" <(tr -d '\r' <"$1/err.txt" | sed 's/^Key: //'); then
        problem="no line \"$said\" on standard error"
        log=$1/err.txt
    fi
}

# One case's folder: Demo.pas for the program or src/Secret.pas for the
# unit, from a message, key and kind; key.txt, wrong-key.txt (an "X"
# before the key), payload.bin (what the unit gives back) and shown.bin
# (what the program prints: text gets a line end).
make_case() { # FOLDER program|unit KIND ITERATIONS MESSAGE KEY [EXPECTED]
    local folder=$1 artifact=$2 kind=$3 iterations=$4
    mkdir -p "$folder/src"
    printf '%b' "$5" >"$folder/msg.bin"
    printf '%b\n' "$6" >"$folder/key.txt"
    printf 'X%b\n' "$6" >"$folder/wrong-key.txt"
    if [[ $artifact == program ]]; then
        generate "$folder/Demo.pas" "$PROGRAM_TEMPLATE" Demo "$kind" "$iterations" "$folder/key.txt" "$folder/msg.bin" ||
            return 1 # set -e does not act inside a function called by "if"
    else
        generate "$folder/src/Secret.pas" "$UNIT_TEMPLATE" Secret "$kind" "$iterations" "$folder/key.txt" "$folder/msg.bin" ||
            return 1
    fi
    printf '%b' "${7:-$5}" >"$folder/payload.bin"
    cp "$folder/payload.bin" "$folder/shown.bin"
    [[ $kind == B ]] || printf '%s' "$FPC_LINE_END" >>"$folder/shown.bin"
}

# The generated file, opened by the reference reader.
reader_opens() { # FOLDER program|unit
    local file=$1/Demo.pas
    [[ $2 == program ]] || file=$1/src/Secret.pas
    if ! "${READER[@]}" open "$file" "$1/key.txt" >"$1/reader.bin" 2>"$1/reader.log"; then
        problem="the reference reader cannot open it"
        log=$1/reader.log
    elif ! cmp -s "$1/reader.bin" "$1/payload.bin"; then
        problem="the reference reader finds another payload in it"
    fi
}

cyrillic="Привет, мир! Съешь же ещё этих мягких французских булок."
# name | kind | message | key | what comes back, when not the message.
# Fields go through printf %b, so \t, \r, \n and \xHH work. Key lengths
# around the SHA-256 padding (55, 56) and block (64) and, for keys that
# HMAC hashes first, its padding again (119, 120).
cases=(
    "ASCII text, 1-byte key|T|Hello, world|k|"
    "Cyrillic text, 55-byte key|T|$cyrillic|$(cyrillic_key 55)|"
    "Cyrillic text, 56-byte key|T|$cyrillic|$(cyrillic_key 56)|"
    "Cyrillic text, 64-byte key|T|$cyrillic|$(cyrillic_key 64)|"
    "Cyrillic text, 119-byte key|T|$cyrillic|$(cyrillic_key 119)|"
    "Cyrillic text, 120-byte key|T|$cyrillic|$(cyrillic_key 120)|"
    "blanks around text and key dropped|T|\n\t Trimmed text \r\n\x01|\t secret \r|Trimmed text"
    "empty text: a whole block of padding|T||k|"
    "bytes ending in zero bytes and blanks|B|\x00\x01\xff payload\r\n\x00\x00  |bytes key|"
    "16 bytes: a whole block of padding|B|0123456789abcdef|k|"
    "key file with a byte-order mark|T|Hello, world|\xef\xbb\xbfsecret\r\n|"
)
for artifact in program unit; do
    index=0
    for entry in "${cases[@]}"; do
        IFS='|' read -r name kind message key expected <<<"$entry"
        index=$((index + 1))
        dir=$work/$artifact$index
        # corvane-cli refuses an empty text ("nothing to encrypt"), as it
        # does in the classic format; the reference seals it.
        if [[ -z $message && -n ${CORVANE_SEALED_EMPTY_REFUSED:-} ]]; then
            if make_case "$dir" "$artifact" "$kind" 1000 "$message" "$key" "$expected" >"$dir.log" 2>&1; then
                problem="the generator sealed an empty text"
            elif ! grep -q "nothing to encrypt" "$dir.log"; then
                problem="the generator failed for another reason"
                log=$dir.log
            fi
            report_case "$artifact: $name (refused)"
            continue
        fi
        if ! make_case "$dir" "$artifact" "$kind" 1000 "$message" "$key" "$expected" >"$dir.log" 2>&1; then
            problem="the generator failed"
            log=$dir.log
            report_case "$artifact: $name"
            continue
        fi
        argument=
        wanted=$dir/shown.bin
        if [[ $artifact == program ]]; then
            build_program "$dir" || { problem="fpc failed"; log=$dir/fpc.log; }
        else
            [[ $kind == B ]] && argument=bytes
            wanted=$dir/payload.bin
            build_unit_user "$dir" delphi || { problem="fpc failed"; log=$dir/fpc.log; }
        fi
        [[ -n $problem ]] || expect_payload "$dir" "$dir/key.txt" "$wanted" "$argument"
        [[ -n $problem ]] || expect_refused "$dir" "$dir/wrong-key.txt" "$artifact" "$argument"
        [[ -n $problem ]] || reader_opens "$dir" "$artifact"
        report_case "$artifact: $name"
    done
done

# Changed constants: every one of them is covered by the tag. A flipped bit
# in the kind or the magic is refused before any derivation, in the
# iteration count or the salt it gives other keys.
# name | constant | index of the byte whose lowest bit is flipped (or
# "cut": T without its last block, N made to fit)
tampered=(
    "a bit flipped in the magic|SealHeader|0"
    "a bit flipped in the kind|SealHeader|4"
    "a bit flipped in the iteration count|SealHeader|8"
    "a bit flipped in the salt|SealHeader|24"
    "a bit flipped in the IV|SealIV|7"
    "a bit flipped in the tag|SealTag|31"
    "a bit flipped in T's first block|T|0"
    "a bit flipped in T's last block|T|-1"
    "T without its last block, N fitted|cut|"
)
flip_bit() { # FILE CONSTANT INDEX
    python3 - "$@" <<'PYTHON'
import re, sys
path, name, index = sys.argv[1], sys.argv[2], int(sys.argv[3])
text = open(path, "rb").read().decode("latin-1")
match = re.search(r"\b" + name + r": array\[0\.\.\d+\] of \w+ = \((.*?)\);", text, re.S)
numbers = list(re.finditer(r"\d+", match.group(1)))
number = numbers[index]
start, end = match.start(1) + number.start(), match.start(1) + number.end()
text = text[:start] + str(int(number.group()) ^ 1) + text[end:]
open(path, "wb").write(text.encode("latin-1"))
PYTHON
}
# T without its last block line: with N made to fit, or as it is.
cut_last_block() { # FILE fit|as-is
    python3 - "$@" <<'PYTHON'
import re, sys
path, how = sys.argv[1], sys.argv[2]
text = open(path, "rb").read().decode("latin-1")
match = re.search(r"\bT: array\[0\.\.(\d+)\] of TAESState = \(\r\n(.*?)\);", text, re.S)
blocks = match.group(2).split(",\r\n")
n = int(match.group(1)) - (1 if how == "fit" else 0)
t = f"T: array[0..{n}] of TAESState = (\r\n" + ",\r\n".join(blocks[:-1]) + ");"
open(path, "wb").write((text[:match.start()] + t + text[match.end():]).encode("latin-1"))
PYTHON
}

for artifact in program unit; do
    source_dir=$work/${artifact}2 # Cyrillic text: T has several blocks
    file=Demo.pas
    [[ $artifact == unit ]] && file=src/Secret.pas
    index=0
    for entry in "${tampered[@]}"; do
        IFS='|' read -r name constant position <<<"$entry"
        index=$((index + 1))
        dir=$work/$artifact-tampered$index
        cp -r "$source_dir" "$dir"
        if [[ $constant == cut ]]; then
            cut_last_block "$dir/$file" fit 2>"$dir/change.log" || problem="no T to cut short"
        else
            flip_bit "$dir/$file" "$constant" "$position" 2>"$dir/change.log" || problem="no $constant to change"
        fi
        if [[ -n $problem ]]; then
            log=$dir/change.log
        elif [[ $artifact == program ]]; then
            build_program "$dir" || { problem="fpc failed"; log=$dir/fpc.log; }
        else
            build_unit_user "$dir" delphi || { problem="fpc failed"; log=$dir/fpc.log; }
        fi
        [[ -n $problem ]] || expect_refused "$dir" "$dir/key.txt" "$artifact"
        report_case "$artifact: $name, refused"
    done
done

dir=$work/cut-as-is
cp -r "$work/program2" "$dir"
if ! cut_last_block "$dir/Demo.pas" as-is 2>"$dir/change.log"; then
    problem="no T to cut short"
    log=$dir/change.log
elif build_program "$dir"; then
    problem="fpc compiled a T with fewer blocks than its N says"
fi
report_case "program: T without its last block, N as it was, does not compile"

# The kind that the unit's functions are not for.
for kind in T B; do
    dir=$work/unit-kind-$kind
    if ! make_case "$dir" unit "$kind" 1000 "Some payload" "k" >"$dir.log" 2>&1; then
        problem="the generator failed"
        log=$dir.log
    elif ! build_unit_user "$dir" delphi; then
        problem="fpc failed"
        log=$dir/fpc.log
    else
        argument=
        [[ $kind == T ]] && argument=bytes
        expect_refused "$dir" "$dir/key.txt" unit "$argument"
    fi
    other=TryDecryptMessage
    [[ $kind == T ]] && other=TryDecryptBytes
    report_case "unit: $other on a sealed '$kind' gives False"
done

# A set's constants (kind S), sealed under the same key, pasted by hand in
# place of the program's and the unit's own: the tag matches, but neither
# is for a list of named secrets, so both refuse it rather than give the
# list back. The set template is the one beside PROGRAM_TEMPLATE.
SET_TEMPLATE=$(dirname "$PROGRAM_TEMPLATE")/corvane-secrets-unit.dat
paste_constants() { # FROM.pas INTO.pas
    python3 - "$@" <<'PYTHON'
import re, sys
block = lambda text: re.search(r"SealHeader: .*?\bT: array.*?\)\);", text, re.S)
source, target = (open(path, "rb").read().decode("latin-1") for path in sys.argv[1:])
found, into = block(source), block(target)
open(sys.argv[2], "wb").write((target[:into.start()] + found.group() + target[into.end():]).encode("latin-1"))
PYTHON
}
for artifact in program unit; do
    dir=$work/$artifact-kind-S
    cp -r "$work/${artifact}2" "$dir"
    file=$dir/Demo.pas
    [[ $artifact == unit ]] && file=$dir/src/Secret.pas
    printf '%s' "Один секрет, one secret" >"$dir/note.txt"
    if ! "${GENERATOR[@]}" seal-set --key-file "$dir/key.txt" --secret "Note=$dir/note.txt" --iterations 1000 \
            --fill "$SET_TEMPLATE" Set --output "$dir/Set.pas" >"$dir/set.log" 2>&1; then
        problem="the generator failed"
        log=$dir/set.log
    elif ! paste_constants "$dir/Set.pas" "$file" 2>"$dir/change.log" || ! grep -q '(67,86,83,49,83,' "$file"; then
        problem="the set's constants could not be pasted in"
        log=$dir/change.log
    elif [[ $artifact == program ]]; then
        build_program "$dir" || { problem="fpc failed"; log=$dir/fpc.log; }
        [[ -n $problem ]] || expect_refused "$dir" "$dir/key.txt" program
    else
        build_unit_user "$dir" delphi || { problem="fpc failed"; log=$dir/fpc.log; }
        [[ -n $problem ]] || expect_refused "$dir" "$dir/key.txt" unit
        [[ -n $problem ]] || expect_refused "$dir" "$dir/key.txt" unit bytes
    fi
    report_case "$artifact: a set's constants pasted in, refused as a wrong key"
done

# The key line is read no further than MaxKeyRead (131,080 bytes): the key,
# blanks up to the limit and then an "X" must open the program sealed under
# the key alone.
dir=$work/program-longest-line
cp -r "$work/program1" "$dir" # sealed under "k"
{ printf 'k%131079s' ""; printf 'X\n'; } >"$dir/longest-line.txt"
if [[ $(wc -c <"$dir/longest-line.txt") != 131082 ]]; then
    problem="the key line is $(wc -c <"$dir/longest-line.txt") bytes, not MaxKeyRead + 1 and a line end"
else
    expect_payload "$dir" "$dir/longest-line.txt" "$dir/shown.bin"
fi
report_case "program: a key line of MaxKeyRead + 1 bytes, the last byte not read"

# Every mode: the templates' own mode switches must take over.
for mode in "${FPC_PROGRAM_MODES[@]}"; do
    dir=$work/program-$mode
    cp -r "$work/program2" "$dir"
    build_program "$dir" -M"$mode" || { problem="fpc failed"; log=$dir/fpc.log; }
    [[ -n $problem ]] || expect_payload "$dir" "$dir/key.txt" "$dir/shown.bin"
    report_case "program: Cyrillic text (mode $mode)"
done
for mode in "${FPC_UNIT_MODES[@]}"; do
    dir=$work/unit-$mode
    cp -r "$work/unit9" "$dir" # bytes: their zeros and blanks must survive every mode
    build_unit_user "$dir" "$mode" || { problem="fpc failed"; log=$dir/fpc.log; }
    [[ -n $problem ]] || expect_payload "$dir" "$dir/key.txt" "$dir/payload.bin" bytes
    report_case "unit: bytes (mode $mode)"
done

# Once at the default iteration count, as users get it.
dir=$work/default-iterations
if ! make_case "$dir" program T default "$cyrillic" "ключ" >"$dir.log" 2>&1; then
    problem="the generator failed"
    log=$dir.log
elif ! grep -q '(67,86,83,49,84,0,9,39,192,' "$dir/Demo.pas"; then
    problem="the header does not hold 600,000 iterations"
elif ! build_program "$dir" -O2; then
    problem="fpc failed"
    log=$dir/fpc.log
else
    expect_payload "$dir" "$dir/key.txt" "$dir/shown.bin"
fi
report_case "program: Cyrillic text at the default 600,000 iterations"

[[ $failures -eq 0 ]] || exit 1
sha256_step_status
