#!/bin/sh
# SPDX-License-Identifier: MIT
# Every sealed and set output of two corvane-cli builds, byte for byte, over a
# sweep of message sizes, with the salt and initial vector fixed by a
# preloaded getrandom (fixed_getrandom.c): a program and a unit, text and
# bytes, --declaration, a set of one secret and of three, and a file written
# twice (the second time left unchanged). Prints one line per output and
# exits 1 at the first difference.
#   bench/same_bytes.sh OLD_CORVANE_CLI NEW_CORVANE_CLI [SIZES...]
# Each corvane-cli takes the templates beside it.
set -eu
old=$1 new=$2
shift 2
sizes=${*:-"1 15 16 17 31 32 4095 65519 65520 65535 65536 65537 1048577 3000000"}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/fixed_getrandom.so" "$here/fixed_getrandom.c"
printf 'correct horse battery staple' >"$work/key"

run() { # run WHICH DIR ARGS... : corvane-cli in DIR
    cli=$1 dir=$2
    shift 2
    mkdir -p "$dir"
    (cd "$dir" && LD_PRELOAD="$work/fixed_getrandom.so" "$cli" -k "$work/key" --iterations=1000 "$@") 2>"$dir/stderr"
}

compare() { # compare NAME FILE
    if cmp -s "$work/old/$2" "$work/new/$2"; then
        echo "same  $1"
    else
        echo "DIFFERENT  $1" >&2
        exit 1
    fi
}

for size in $sizes; do
    # A text: printable bytes, with blanks at both ends to be trimmed.
    python3 -c "import sys; n=$size; sys.stdout.write(' ' + ''.join(chr(33 + (i * 31) % 90) for i in range(n)) + ' \n')" >"$work/text"
    head -c "$size" /dev/urandom >"$work/bytes"
    head -c $((size / 3)) /dev/urandom >"$work/small"
    for side in old new; do
        eval cli=\$$side
        d=$work/$side
        rm -rf "$d"
        run "$cli" "$d" -o Prog --sealed -f "$work/text"
        run "$cli" "$d" -o Unit --unit --sealed -f "$work/text"
        run "$cli" "$d" -o Bin --sealed --binary -f "$work/bytes"
        run "$cli" "$d" --declaration --sealed --binary -f "$work/bytes" >"$d/decl.txt"
        run "$cli" "$d" -o One --secret-bytes Big="$work/bytes"
        run "$cli" "$d" -o Three --secret Name="$work/text" --secret-bytes Big="$work/bytes" \
            --secret-bytes Small="$work/small"
        cp "$d/Prog.pas" "$d/Again.pas"
        touch -d '2000-01-01' "$d/Again.pas"
        run "$cli" "$d" -o Again --sealed -f "$work/text"
        date -r "$d/Again.pas" +%Y >"$d/again-year.txt"
    done
    for file in Prog.pas Unit.pas Bin.pas decl.txt One.pas Three.pas Again.pas again-year.txt; do
        compare "$size bytes: $file" "$file"
    done
done
