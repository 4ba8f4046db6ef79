#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The set template (a unit of named secrets) through a real Pascal compiler.
# A generator writes units of 1, 2, 3, 7 and 200 secrets: names in every
# letter case, one of 63 characters; texts in Cyrillic, CJK and emoji, one
# longer than a ShortString, one with blanks around it to be dropped, one of
# the characters at the edges of each UTF-8 length; bytes that end in zeros
# and blanks, and none at all. The reference reader
# (sealed_reference.py) must find in each the secrets of the table. One
# program uses every unit and prints, for each, what TryUnlockSecrets
# returns and every field as NAME=HEX (and a text's code page unless it is
# UTF-8's, 65001); every field is set to something before the call. With
# the key, with the key after a UTF-8 byte-order mark, and with blanks and
# control characters around it, every field must be the secret of its name;
# with a wrong key every unit gives False and every field empty. So must
# copies of the 7-secret unit with one bit flipped in the header (kind,
# iteration count, salt), the IV, the tag or T, a header of kind T or B with
# 2^32-1 iterations (hours, were it derived before the kind is refused), and the
# record and its reads edited by hand: a field renamed in both, two reads
# swapped, the last read gone, the last secret gone from both with the
# count fitted, one added, a text read as bytes. Copies of the 2-secret
# unit with a list made by hand, sealed under the same key, check the
# reads' bounds: as sealed the list opens; with a byte after the last
# secret, a name in another letter case, another kind, a value longer than
# the list, the list cut short or another count, False. So must copies of
# the 3-secret unit whose last text, read after the others, is no UTF-8:
# cut short, overlong, a surrogate, above U+10FFFF, a continuation byte
# missing or astray. The
# program is compiled with warnings, notes and hints as errors in every
# mode a unit supports. CORVANE_FPC_FLAGS and CORVANE_PROGRAM_EMULATOR
# build and run it for another target (see fpc_case_files.sh).
# CORVANE_SHA256_STEP builds them with one SHA-256 block step and checks
# that it ran (fpc_case_files.sh); the SHA instructions' half exits 77 where
# the programs find none.
#
# Usage: fpc_secrets_round_trip.sh UNIT_TEMPLATE [GENERATOR...]
#   GENERATOR (python3 tests/sealed_reference.py by default) is run as
#     GENERATOR seal-set --key-file KEY (--secret NAME=FILE |
#                        --secret-bytes NAME=FILE)... [--iterations C]
#                        --fill TEMPLATE UNITNAME --output FILE.pas
#   (generate below); corvane-cli takes these options through
#   corvane_cli_sealer.sh. Exit status 77 (skipped) without fpc,
#   python3 or openssl.
set -euo pipefail
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$tests/fpc_case_files.sh"

if [[ $# -lt 1 ]]; then
    echo "usage: $0 UNIT_TEMPLATE [GENERATOR...]" >&2
    exit 2
fi
for tool in python3 openssl; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found in PATH"; exit 77; }
done
TEMPLATE=$(realpath "$1")
GENERATOR=("${@:2}")
[[ ${#GENERATOR[@]} -gt 0 ]] || GENERATOR=(python3 "$tests/sealed_reference.py")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
units=$work/units
mkdir -p "$units"
printf '%s\n' 'ключ-Key 7' >"$work/key.txt"
printf '%s\n' 'Xключ-Key 7' >"$work/wrong-key.txt"
printf '\xef\xbb\xbf%s\n' 'ключ-Key 7' >"$work/marked-key.txt"
printf '%b\n' ' \t ключ-Key 7 \r' >"$work/padded-key.txt"

problem=
log=
report_case() { # NAME
    report "$1"
    problem=
    log=
}

# How a unit is made: the one place that calls the generator.
generate() { # OUT.pas UNITNAME SECRET_OPTION...
    "${GENERATOR[@]}" seal-set --key-file "$work/key.txt" "${@:3}" --iterations 1000 \
        --fill "$TEMPLATE" "$2" --output "$1"
}

# The sets, each a unit of its name: kind | name | value | the value given
# back, when not the value itself. Values go through printf %b, so \t, \r,
# \n and \xHH work.
long_text="$(printf 'Длинный текст, longer than 255 bytes. %.0s' {1..8})end"
set_One=("T|Secret|Один секрет, one secret|")
set_Two=("T|DatabasePassword|pa55 wörd|" "B|apiToken|\x01\x02\x03\x00|")
# U+0080, U+07FF, U+0800, U+D7FF, U+E000, U+FFFF, U+10000, U+10FFFF.
edges='\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf'
set_Three=("T|Note|fine|" "B|Blob|\x01\xff|" "T|Edges|$edges|")
set_Mixed=(
    "T|lower|Привет, мир! Съешь же ещё этих мягких французских булок.|"
    "B|UPPER|\x00\x01\xff payload\r\n\x00\x00  |"
    "T|MixedCase|秘密の合言葉は「山」と「川」|"
    "T|_under_9|🔑 key 🗝️ and 👩‍💻|"
    "B|x||"
    "T|A123456789_123456789_123456789_123456789_123456789_123456789_12|$long_text|"
    "T|Trimmed|\n\t Trimmed text \r\n\x01|Trimmed text"
)
set_Many=()
for i in $(seq 1 200); do
    if ((i % 2)); then
        set_Many+=("T|Secret$i|значение $i, value $i|")
    else
        printf -v byte '\\x%02x' "$i"
        set_Many+=("B|Bytes_$i|\x00$byte\x20\x00|")
    fi
done
sets=(One Two Three Mixed Many)

# Each set's files: values/SET/NAME (what is sealed), NAME.given (what
# comes back) and NAME.kind, and SET.names in order.
for set in "${sets[@]}"; do
    declare -n secrets=set_$set
    folder=$work/values/$set
    mkdir -p "$folder"
    options=()
    for entry in "${secrets[@]}"; do
        IFS='|' read -r kind name value given <<<"$entry"
        printf '%b' "$value" >"$folder/$name"
        printf '%b' "${given:-$value}" >"$folder/$name.given"
        printf '%s' "$kind" >"$folder/$name.kind"
        echo "$name" >>"$work/values/$set.names"
        option=--secret
        [[ $kind == B ]] && option=--secret-bytes
        options+=("$option" "$name=$folder/$name")
    done
    unset -n secrets
    if ! generate "$units/$set.pas" "$set" "${options[@]}" >"$work/$set.log" 2>&1; then
        problem="the generator failed"
        log=$work/$set.log
        report_case "$set: written"
    fi
done
[[ $failures -eq 0 ]] || exit 1

# Copies of Mixed changed by hand, as EDITN.pas: EDIT is "flip CONSTANT
# INDEX" (the lowest bit of one of its numbers; -1 is the last), "set
# CONSTANT INDEX VALUE..." (numbers from INDEX on), "rename OLD NEW" (a
# field, in the record and its read), "swap I J" (the I-th and J-th reads,
# from 1), "drop-read" (the last), "drop-secret" (the last field and read,
# the count fitted), "add-secret" (a bytes field and read at the end, the
# count as it was) or "as-bytes NAME" (a text field and its read made
# bytes).
# name | edit
edits=(
    "a bit flipped in the kind|flip SealHeader 4"
    "kind T, 2^32-1 iterations: refused before any derivation|set SealHeader 4 84 255 255 255 255"
    "kind B, 2^32-1 iterations: refused before any derivation|set SealHeader 4 66 255 255 255 255"
    "a bit flipped in the iteration count|flip SealHeader 8"
    "a bit flipped in the salt|flip SealHeader 24"
    "a bit flipped in the IV|flip SealIV 7"
    "a bit flipped in the tag|flip SealTag 31"
    "a bit flipped in T's first block|flip T 0"
    "a bit flipped in T's last block|flip T -1"
    "a field renamed in the record and its read|rename MixedCase MixedCasf"
    "the second and third reads swapped|swap 2 3"
    "the last read gone: bytes after the last secret|drop-read"
    "the last secret gone from record and reads, count fitted|drop-secret"
    "a secret added to record and reads, count as it was: the list ends first|add-secret"
    "a text read as bytes, its field made bytes|as-bytes MixedCase"
)
# Copies of Two (text DatabasePassword, bytes apiToken) or Three (texts
# Note and Edges around bytes Blob) with a list made by hand, sealed under
# the same key, as LISTN.pas. The first is Two's list as generated; the
# others are refused. Lists go through printf %b.
# name | unit | list
first='\x10DatabasePassword\x54\x00\x00\x00\x0apa55 w\xc3\xb6rd'
head="\x00\x02$first\x08apiToken"
three='\x00\x03\x04Note\x54\x00\x00\x00\x04fine\x04Blob\x42\x00\x00\x00\x02\x01\xff\x05Edges\x54'
lists=(
    "the list as sealed, opened|Two|$head\x42\x00\x00\x00\x04\x01\x02\x03\x00"
    "a byte after the last secret|Two|$head\x42\x00\x00\x00\x04\x01\x02\x03\x00\x00"
    "a name in another letter case|Two|\x00\x02$first\x08ApiToken\x42\x00\x00\x00\x04\x01\x02\x03\x00"
    "a kind neither T nor B|Two|$head\x58\x00\x00\x00\x04\x01\x02\x03\x00"
    "a value 2^32-1 bytes long|Two|$head\x42\xff\xff\xff\xff\x01\x02\x03\x00"
    "a value 2^31-1 bytes long|Two|$head\x42\x7f\xff\xff\xff\x01\x02\x03\x00"
    "a value one byte longer than the list|Two|$head\x42\x00\x00\x00\x05\x01\x02\x03\x00"
    "the list cut inside a name|Two|\x00\x02$first\x08apiTo"
    "the list cut inside a value's length|Two|$head\x42\x00\x00"
    "a count of 3|Two|\x00\x03$first\x08apiToken\x42\x00\x00\x00\x04\x01\x02\x03\x00"
    "the last text a UTF-8 sequence cut short|Three|$three\x00\x00\x00\x03ab\xe2\x82"
    "the last text an overlong form|Three|$three\x00\x00\x00\x02\xc0\xaf"
    "the last text an overlong three-byte form|Three|$three\x00\x00\x00\x03\xe0\x9f\xbf"
    "the last text a surrogate|Three|$three\x00\x00\x00\x03\xed\xa0\x80"
    "the last text an overlong four-byte form|Three|$three\x00\x00\x00\x04\xf0\x8f\xbf\xbf"
    "the last text above U+10FFFF|Three|$three\x00\x00\x00\x04\xf4\x90\x80\x80"
    "the last text a third byte that continues nothing|Three|$three\x00\x00\x00\x03\xe2\x82\x28"
    "the last text a stray continuation byte|Three|$three\x00\x00\x00\x03a\x80b"
)
: >"$work/edits.txt"
index=0
for entry in "${edits[@]}"; do
    index=$((index + 1))
    printf 'Edit%s\t%s\n' "$index" "${entry#*|}" >>"$work/edits.txt"
done
index=0
for entry in "${lists[@]}"; do
    index=$((index + 1))
    IFS='|' read -r _ base list <<<"$entry"
    printf '%s' "$base" >"$work/list$index.unit"
    printf '%b' "$list" >"$work/list$index.bin"
done

# In one run of Python, for speed:
#   - SET.expected, the program's lines for a set with the key, and
#     SET.read, what the reference reader finds in the unit against what
#     the table holds ("same" when they agree);
#   - the copies EDITN.pas and LISTN.pas;
#   - Demo.pas, which calls every unit's TryUnlockSecrets with the record's
#     every field set to "set before" and prints per unit "UNIT True|False",
#     then "  NAME=HEX" for each field of the record as the file declares
#     it, " code page N" after a text not tagged as UTF-8;
#   - UNIT.refused, the lines of a refusal.
# A copy that the edit leaves as it was, or cannot make, ends the test.
python3 - "$tests" "$work" "${sets[@]}" >"$work/Demo.pas" 2>"$work/prepare.log" <<'PYTHON' ||
import os, re, sys
tests, work, sets = sys.argv[1], sys.argv[2], sys.argv[3:]
sys.path.insert(0, tests)
import sealed_reference as reference
units = f"{work}/units"
key = reference.trim_blanks(reference.key_from_file(open(f"{work}/key.txt", "rb").read()))

def read(path):
    return open(path, "rb").read().decode("utf-8")

def write(path, text):
    open(path, "wb").write(text.encode("utf-8"))

for name in sets:
    folder = f"{work}/values/{name}"
    table = [(secret, open(f"{folder}/{secret}.kind").read(), open(f"{folder}/{secret}.given", "rb").read())
             for secret in open(f"{folder}.names").read().split()]
    write(f"{units}/{name}.expected", f"{name} True\n" + "".join(f"  {s}={v.hex()}\n" for s, _, v in table))
    try:
        opened = reference.open_sealed(open(f"{units}/{name}.pas", "rb").read(), key)
        found = "a wrong key" if opened is None else f"kind {opened[1]}" if opened[1] != "S" \
            else reference.decode_list(opened[0])
        verdict = "same" if found == table else f"the table holds {table}\nthe reader finds {found}"
    except reference.Malformed as error:
        verdict = f"the reader refuses it: {error}"
    write(f"{units}/{name}.read", verdict + "\n")

def copy(source, target, change):
    old, new = os.path.basename(source)[:-4], os.path.basename(target)[:-4]
    original = read(source)
    text = change(re.sub(rf"\b(T?){old}\b", lambda m: m.group(1) + new, original))
    if re.sub(rf"\b(T?){new}\b", lambda m: m.group(1) + old, text) == original:
        raise SystemExit(f"{target}: the change left the unit as it was")
    write(target, text)

def numbers(text, constant):
    match = re.search(r"\b" + constant + r": array\[0\.\.\d+\] of \w+ = \((.*?)\);", text, re.S)
    return [(match.start(1) + n.start(), match.start(1) + n.end(), int(n.group()))
            for n in re.finditer(r"\d+", match.group(1))]

def edit(text, how, *args):
    reads = list(re.finditer(r"^if not Take(Text|Bytes)\(R, .*\r\n", text, re.M))
    record = re.search(r" = record\r\n.*?^  end;", text, re.S | re.M)
    fields = list(re.finditer(r"^ *\w+: (UTF8String|RawByteString);\r\n", text[:record.end()], re.M))
    if how in ("flip", "set"):
        found = numbers(text, args[0])[int(args[1]):]
        values = [str(found[0][2] ^ 1)] if how == "flip" else args[2:]
        for (start, end, _), value in reversed(list(zip(found, values))):
            text = text[:start] + value + text[end:]
    elif how == "rename":
        text = re.sub(rf"\b{args[0]}\b", args[1], text)
    elif how == "swap":
        a, b = reads[int(args[0]) - 1], reads[int(args[1]) - 1]
        text = text[:a.start()] + b.group() + text[a.end():b.start()] + a.group() + text[b.end():]
    elif how == "drop-read":
        text = text[:reads[-1].start()] + text[reads[-1].end():]
    elif how == "drop-secret":
        text = text[:fields[-1].start()] + text[fields[-1].end():reads[-1].start()] + text[reads[-1].end():]
        text = re.sub(r"TakeCount\(R, (\d+)\)", lambda m: f"TakeCount(R, {int(m.group(1)) - 1})", text)
    elif how == "add-secret":
        text = (text[:fields[-1].end()] + "Extra: RawByteString;\r\n" + text[fields[-1].end():reads[-1].end()] +
                "if not TakeBytes(R, 'Extra', Secrets.Extra) then Exit;\r\n" + text[reads[-1].end():])
    elif how == "as-bytes":
        text = re.sub(rf"^(\s*{args[0]}): UTF8String;", r"\1: RawByteString;", text, flags=re.M)
        text = text.replace(f"TakeText(R, '{args[0]}'", f"TakeBytes(R, '{args[0]}'")
    return text

def with_list(text, payload):
    declaration = reference.seal(key, payload, "S", 1000, os.urandom(16), os.urandom(16), lambda line: None)
    match = re.search(r"SealHeader: .*?\bT: array.*?\)\);", text, re.S)
    return text[:match.start()] + declaration + text[match.end():]

copies = []
for line in open(f"{work}/edits.txt").read().splitlines():
    name, how = line.split("\t")
    copy(f"{units}/Mixed.pas", f"{units}/{name}.pas", lambda text: edit(text, *how.split()))
    copies.append(name)
index = 1
while os.path.exists(f"{work}/list{index}.bin"):
    payload = open(f"{work}/list{index}.bin", "rb").read()
    base = open(f"{work}/list{index}.unit").read()
    copy(f"{units}/{base}.pas", f"{units}/List{index}.pas", lambda text: with_list(text, payload))
    copies.append(f"List{index}")
    index += 1

names = sets + copies
print("program Demo;\n{$mode MODE}\nuses " + ", ".join(names) + ";\n")
print("""procedure Show(const Name: AnsiString; const Value: RawByteString; IsText: Boolean);
const
  Digits: array[0..15] of AnsiChar = '0123456789abcdef';
var
  I: Integer;
begin
  Write('  ', Name, '=');
  for I := 1 to Length(Value) do
    Write(Digits[Ord(Value[I]) div 16], Digits[Ord(Value[I]) mod 16]);
  if IsText and (Length(Value) > 0) and (StringCodePage(Value) <> 65001) then
    Write(' code page ', StringCodePage(Value));
  WriteLn;
end;

procedure Verdict(const Name: AnsiString; Ok: Boolean);
begin
  if Ok then
    WriteLn(Name, ' True')
  else
    WriteLn(Name, ' False');
end;
""")
for name in names:
    record = re.search(r"\bT" + name + r" = record\r\n(.*?)^\s*end;", read(f"{units}/{name}.pas"), re.S | re.M)
    fields = re.findall(r"(\w+): (UTF8String|RawByteString);", record.group(1))
    print(f"procedure Unlock{name}(const Key: UTF8String);\nvar\n  S: T{name};\nbegin")
    print("".join(f"  S.{field} := 'set before';\n" for field, _ in fields), end="")
    print(f"  Verdict('{name}', {name}.TryUnlockSecrets(Key, S));")
    print("".join(f"  Show('{field}', S.{field}, {kind == 'UTF8String'});\n" for field, kind in fields), end="")
    print("end;\n")
    write(f"{units}/{name}.refused", f"{name} False\n" + "".join(f"  {field}=\n" for field, _ in fields))
# The key's bytes as they come: in mode delphiunicode, Line + Ch would go
# through the ANSI code page, which on Windows has no Cyrillic letters.
print("""var
  Key: UTF8String;
  Ch: AnsiChar;
begin
  Key := '';
  while not Eof(Input) do
  begin
    Read(Input, Ch);
    if Ch = #10 then
      Break;
    SetLength(Key, Length(Key) + 1);
    Key[Length(Key)] := Ch;
  end;""")
print("".join(f"  Unlock{name}(Key);\n" for name in names) + "end.")
PYTHON
    { echo "FAIL: the units could not be prepared"; sed 's/^/  | /' "$work/prepare.log"; exit 1; }

for set in "${sets[@]}"; do
    if [[ $(cat "$units/$set.read") != same ]]; then
        problem="the reference reader disagrees"
        log=$units/$set.read
    fi
    report_case "$set: $(wc -l <"$work/values/$set.names") secret(s), as the reference reader finds them"
done

# What the program must print per unit: with the key, the sets' secrets,
# the first list's too (it is Two's own), and refusals for the rest.
labels=()
copies=()
index=0
for entry in "${edits[@]}"; do
    index=$((index + 1))
    copies+=("Edit$index")
    labels+=("Mixed, ${entry%%|*}")
done
index=0
for entry in "${lists[@]}"; do
    index=$((index + 1))
    copies+=("List$index")
    IFS='|' read -r label base _ <<<"$entry"
    labels+=("$base, $label")
done
for unit in "${copies[@]}"; do cp "$units/$unit.refused" "$units/$unit.expected"; done
sed '1s/^Two /List1 /' "$units/Two.expected" >"$units/List1.expected"
all_units=("${sets[@]}" "${copies[@]}")

# Runs FOLDER/Demo with the key file; its output in FOLDER/OUT, line ends
# made LF. A unit that derived before refusing a header of kind T or B
# would run for hours: the run is stopped after a minute.
run() { # FOLDER KEY_FILE OUT
    local status=0
    (cd "$1" && timeout 60 "${PROGRAM_EMULATOR[@]}" ./Demo$EXE <"$2" >"$3.raw" 2>"$3.err") || status=$?
    tr -d '\r' <"$1/$3.raw" >"$1/$3"
    [[ $status -eq 0 ]] || { problem="exit status $status"; log=$1/$3.err; }
}

# Sets problem unless UNIT's lines in the output FILE are UNIT.EXPECTED's
# (.expected or .refused).
check_unit() { # FILE UNIT EXPECTED
    awk -v unit="$2" '$1 == unit && NF == 2 { on = 1; print; next } /^  / && on { print; next } { on = 0 }' "$1" \
        >"$1.$2"
    if ! cmp -s "$1.$2" "$units/$2.$3"; then
        problem="other lines than expected"
        log=$1.$2.diff
        diff "$units/$2.$3" "$1.$2" >"$log" || true
    fi
}

# Sets problem naming the units whose lines in FILE are not as expected.
check_units() { # FILE EXPECTED UNIT...
    local unit bad=()
    for unit in "${@:3}"; do
        check_unit "$1" "$unit" "$2"
        [[ -z $problem ]] || bad+=("$unit")
        problem=
    done
    log=
    [[ ${#bad[@]} -eq 0 ]] || problem="other lines than expected for ${bad[*]}"
}

# Every mode: the unit's own mode switch must take over. Delphi mode first,
# reported unit by unit with the key; the other modes as a whole.
modes=(delphi)
for mode in "${FPC_UNIT_MODES[@]}"; do [[ $mode == delphi ]] || modes+=("$mode"); done
for mode in "${modes[@]}"; do
    dir=$work/$mode
    mkdir -p "$dir"
    sed "s/{\$mode MODE}/{\$mode $mode}/" "$work/Demo.pas" >"$dir/Demo.pas"
    if ! (cd "$dir" && fpc -B -Sewnh "${FPC_TARGET_FLAGS[@]}" -M"$mode" -Fu"$units" -FU. -oDemo$EXE Demo.pas) \
            >"$dir/fpc.log" 2>&1; then
        problem="fpc failed"
        log=$dir/fpc.log
        report_case "mode $mode: compiled"
        continue
    fi
    run "$dir" "$work/key.txt" key.out
    [[ -n $problem ]] || sha256_step_check "$dir/key.out.err"
    if [[ -n $problem ]]; then
        report_case "mode $mode, with the key: the program ran"
    elif [[ $mode == delphi ]]; then
        for unit in "${sets[@]}"; do
            check_unit "$dir/key.out" "$unit" expected
            report_case "$unit: with the key, every field the secret of its name"
        done
        for i in "${!copies[@]}"; do
            check_unit "$dir/key.out" "${copies[i]}" expected
            report_case "${labels[i]}"
        done
    else
        check_units "$dir/key.out" expected "${all_units[@]}"
        report_case "mode $mode, with the key: every unit as in delphi mode"
    fi
    # As a key file saved with a byte-order mark gives it: the same secrets.
    run "$dir" "$work/marked-key.txt" marked.out
    [[ -n $problem ]] || check_units "$dir/marked.out" expected "${sets[@]}"
    report_case "mode $mode, the key after a byte-order mark: every set's secrets"
    # Blanks and control characters around the key are no part of it.
    run "$dir" "$work/padded-key.txt" padded.out
    if [[ -z $problem ]] && ! cmp -s "$dir/key.out" "$dir/padded.out"; then
        problem="with blanks around the key, other lines than with the key"
        log=$dir/padded.diff
        { diff "$dir/key.out" "$dir/padded.out" || true; } | head -n 8 >"$log"
    fi
    report_case "mode $mode, blanks around the key: every unit as with the key"
    run "$dir" "$work/wrong-key.txt" wrong.out
    [[ -n $problem ]] || check_units "$dir/wrong.out" refused "${all_units[@]}"
    report_case "mode $mode, a wrong key: every unit False, every field empty"
done

[[ $failures -eq 0 ]] || exit 1
sha256_step_status
