#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# corvane-cli --update as strace sees it: the only files opened for writing
# are the temporary file beside the unit and the unit itself, and no byte
# written anywhere (the unit, a temporary file, the terminal, standard output
# or error) holds an old or new value or key.
#
# Usage: update_strace.sh CORVANE_CLI
set -euo pipefail
CLI=$(realpath "$1")
command -v strace >/dev/null || { echo "SKIP: strace not found"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'unit $NOMBREPROGRAMA$;\ninterface\ntype\n  T$NOMBREPROGRAMA$ = record\n    $CAMPOSSECRETOS$\n  end;\nimplementation\nconst\n  $MENSAJESELLADO$\nbegin\n  $LECTURASSECRETOS$\nend.\n' >set.dat
mkdir units
secrets=(old-key-K3y9 new-key-Q8w2 old-value-Zx71 new-value-Pq55 kept-value-Mm30)
printf '%s\n' "${secrets[0]}" >old.txt
printf '%s\n' "${secrets[1]}" >new.txt
printf '%s' "${secrets[2]}" >a.txt
printf '%s' "${secrets[4]}" >kept.txt
"$CLI" -o units/AppSecrets -t set.dat -k old.txt --iterations 1000 --secret A=a.txt --secret Kept=kept.txt 2>/dev/null

# The new value from standard input, the new key from a file.
if ! printf '%s' "${secrets[3]}" |
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -y -qq -s 1000000 -o calls.log \
            -e trace=openat,open,creat,write,pwrite64,writev,rename,renameat,renameat2,link,linkat \
            "$CLI" --update units/AppSecrets.pas -t set.dat -k old.txt --secret A=- --rekey --new-key new.txt \
            >cli.out 2>cli.err; then
    if grep -q 'Operation not permitted' cli.err; then
        echo "SKIP: strace cannot trace here"
        exit 77
    fi
    echo "FAIL: corvane-cli under strace failed"; sed 's/^/  | /' cli.err; exit 1
fi
failed=0

# Opened for writing: only the unit's folder (O_TMPFILE) or the unit and its
# hidden temporary name there.
while IFS= read -r line; do
    path=$(sed -nE 's/^[0-9]+ +openat\([^,]*, "([^"]*)".*/\1/p' <<<"$line")
    case "$path" in
        units | "$work/units" | units/AppSecrets.pas | units/.corvane-*) ;;
        *) echo "FAIL: a file other than the unit or its temporary file opened for writing:"
           echo "  | $line"; failed=1 ;;
    esac
done < <(grep -E '^[0-9]+ +openat\(.*(O_WRONLY|O_RDWR|O_CREAT|O_TMPFILE)' calls.log || true)
# Renamed: only the temporary file, over the unit.
while IFS= read -r line; do
    if ! grep -qE 'rename(at2?)?\(.*"units/\.corvane-[^"]*".*"units/AppSecrets\.pas"' <<<"$line"; then
        echo "FAIL: a rename other than the temporary file's over the unit:"; echo "  | $line"; failed=1
    fi
done < <(grep -E '^[0-9]+ +rename' calls.log || true)
grep -qE '^[0-9]+ +rename' calls.log || { echo "FAIL: the unit was never replaced"; failed=1; }

# No secret in any byte written: printable, strace shows them as they are.
for secret in "${secrets[@]}"; do
    if grep -E '^[0-9]+ +(write|pwrite64|writev)\(' calls.log | grep -qF "$secret"; then
        echo "FAIL: \"$secret\" written:"
        grep -E '^[0-9]+ +(write|pwrite64|writev)\(' calls.log | grep -F "$secret" | cut -c1-200 | sed 's/^/  | /'
        failed=1
    fi
done

# What the run wrote opens under the new key to the new value.
value=$("$CLI" --open units/AppSecrets.pas -k new.txt --name A)
[[ $value == "${secrets[3]}" ]] || { echo "FAIL: the unit holds \"$value\", not the new value"; failed=1; }
[[ $failed == 0 ]] && echo "PASS: only the unit and its temporary file written, and no secret in them"
exit "$failed"
