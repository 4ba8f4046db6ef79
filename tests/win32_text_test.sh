#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# corvane-cli.exe under Wine as a user runs it, with texts and names outside
# the ANSI code page (run by ctest under code pages 1252 and 932): what the
# code page cannot hold is refused with exit status 1 and nothing written,
# never replaced by a neighbour; files are found by their own names, in a
# folder outside the code page and beyond 260 characters; a message file may
# be the output itself; a hard kill and Ctrl-C while writing leave no
# temporary file, and Ctrl-C ends with STATUS_CONTROL_C_EXIT; an error on
# the console shows its characters.
#
# Usage: win32_text_test.sh RUNTIME_DIR CODE_PAGE [EMULATOR...]
set -euo pipefail

if [[ $# -lt 2 ]]; then
    echo "usage: $0 RUNTIME_DIR CODE_PAGE [EMULATOR...]" >&2
    exit 2
fi
RUNTIME=$(realpath "$1")
CODE_PAGE=$2
EMULATOR=("${@:3}")
work=$(mktemp -d)
io=$(mktemp -d) # the captured output, outside the folder the cases look at
case_number=0
tmux_() { tmux -S "$work/tmux$case_number.sock" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work" "$io"' EXIT
cd "$work"

failures=0
skipped=0
ok() { echo "ok   $1"; }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
skip() { echo "skip $1"; skipped=$((skipped + 1)); }

# corvane-cli with the key (or none) and arguments; sets status, out, err.
cli() {
    local key=$1
    shift
    set +e
    if [[ $key == - ]]; then
        env -u CORVANE_KEY "${EMULATOR[@]}" "$RUNTIME/corvane-cli.exe" "$@" </dev/null >"$io/out" 2>"$io/err"
    else
        CORVANE_KEY=$key "${EMULATOR[@]}" "$RUNTIME/corvane-cli.exe" "$@" </dev/null >"$io/out" 2>"$io/err"
    fi
    status=$?
    set -e
    out=$(tr -d '\r' <"$io/out")
    err=$(tr -d '\r' <"$io/err")
}

# Refused: exit status 1, the message given, nothing written in the folder.
expect_refused() {
    local label=$1 message=$2
    shift 2
    local before
    before=$(ls -A | sort)
    cli "$@"
    if [[ $status != 1 ]]; then
        fail "$label: exit status $status, not 1"
    elif [[ $err != corvane-cli:\ $message ]]; then
        fail "$label: said \"$err\", not \"corvane-cli: $message\""
    elif [[ $(ls -A | sort) != "$before" ]]; then
        fail "$label: wrote $(comm -13 <(echo "$before") <(ls -A | sort) | tr '\n' ' ')"
    else
        ok "$label"
    fi
}

declaration() { cli "$@" && echo "$out"; }

mkdir empty-before
printf 'program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\n' >tpl.dat

# ---- Texts the code page cannot hold ----
# 日本 is in code page 932 but not 1252; ł and Ω in neither.
expect_refused "message outside the code page" \
    "The message holds characters that code page $CODE_PAGE cannot hold." k -o msg -t tpl.dat -m 'Ωmega ł 日本'
expect_refused "key outside the code page (CORVANE_KEY)" \
    "The key holds characters that code page $CODE_PAGE cannot hold." 'Zażółć' -o key -t tpl.dat -m x
# Written to a pipe, the name's characters outside the code page show as "?".
expect_refused "output name outside the code page" \
    "Cannot create file \"?*d?.pas\". The file name holds characters that code page $CODE_PAGE cannot hold." \
    k -o Łódź -t tpl.dat -m x
if [[ $CODE_PAGE == 1252 ]]; then
    # Cyrillic keys used to collapse into "??????".
    expect_refused "Cyrillic key under 1252" \
        "The key holds characters that code page 1252 cannot hold." 'пароль' --declaration -m x
else
    a=$(declaration 'пароль' --declaration -m x)
    b=$(declaration 'секрет' --declaration -m x)
    c=$(declaration '??????' --declaration -m x)
    if [[ $a == "$b" || $a == "$c" || -z $a ]]; then
        fail "Cyrillic keys under $CODE_PAGE give one declaration"
    else
        ok "Cyrillic keys under $CODE_PAGE stay apart"
    fi
fi
# What the code page holds is encrypted as its bytes: é under 1252 is 0xE9.
if [[ $CODE_PAGE == 1252 ]]; then
    typed=$(declaration k --declaration -m 'é')
    printf '\xe9' >e.txt
    from_file=$(declaration k --declaration -f e.txt)
    rm e.txt
    [[ $typed == "$from_file" ]] && ok "a held character is encrypted as its code page byte" ||
        fail "-m é differs from the byte 0xE9"
fi

# ---- Files named outside the code page ----
printf 'the real message' >Ωmega.txt
printf 'the neighbour' >Omega.txt
printf 'real key' >ключ.txt
printf 'program $NOMBREPROGRAMA$; { ok }\n$MENSAJECIFRADO$\n' >шаблон.dat
expected=$(declaration 'real key' --declaration -m 'the real message')
if [[ $(declaration - --declaration -f Ωmega.txt -k ключ.txt) == "$expected" ]]; then
    ok "message and key files read by their own names"
else
    fail "-f Ωmega.txt -k ключ.txt: $err"
fi
cli k -o named -t шаблон.dat -m x
if [[ $status == 0 ]] && grep -q '{ ok }' named.pas; then ok "template read by its own name"; else fail "-t шаблон.dat: $err"; fi
rm -f named.pas Omega.txt

# ---- The programs in a folder outside the code page ----
app="Użytkownik ø/app"
mkdir -p "$app"
cp "$RUNTIME/corvane-cli.exe" "$RUNTIME/corvane.dat" "$app/"
printf '{ beside it }\n$MENSAJECIFRADO$\n' >"$app/corvane.dat"
set +e
CORVANE_KEY=k "${EMULATOR[@]}" "$app/corvane-cli.exe" -o beside -m x </dev/null 2>"$io/err"
status=$?
set -e
if [[ $status == 0 ]] && grep -q 'beside it' beside.pas; then
    ok "programs in a folder outside the code page use the template beside them"
else
    fail "programs in \"$app\": status $status, $(cat "$io/err")"
fi
rm -rf "Użytkownik ø" beside.pas

# ---- Paths beyond 260 characters ----
deep=$work
for part in 1 2 3 4 5 6; do deep+=/$(printf "folder-$part-%.0s" {1..5}); done
mkdir -p "$deep"
printf 'deep message' >"$deep/message.txt"
windows_deep="Z:${deep//\//\\}"
cli k -o "$windows_deep\\Deep" -t tpl.dat -f "$windows_deep\\message.txt"
if [[ $status == 0 && -s $deep/Deep.pas ]]; then
    ok "paths of ${#windows_deep} characters"
else
    fail "paths of ${#windows_deep} characters: status $status, $err"
fi

# ---- The message file is the output ----
printf 'first message' >Same.pas
cli k -o Same -t tpl.dat -f Same.pas
if [[ $status == 0 ]] && grep -q 'program Same;' Same.pas; then
    ok "-f Same.pas -o Same"
else
    fail "-f Same.pas -o Same: status $status, $err"
fi
rm -f Same.pas

# ---- The system's reason without a doubled full stop ----
cli k --declaration -f missing.txt
# Under code page 932 the system's reason ends in "。", 0x81 0x42 there.
# The pattern is an extended one, its CR optional: in $'...' a "\?" would
# be a bare "?", which a basic pattern takes as itself. Seen to fail with a
# corvane-cli.exe whose SystemErrorText keeps the ideographic full stop.
if LC_ALL=C grep -Eq $'\x81\x42[.]\r?$' "$io/err" || [[ $err == *".." ]]; then
    fail "the reason ends in two full stops: $err"
elif [[ $err != 'corvane-cli: Cannot open file "missing.txt". '*. ]]; then
    fail "missing file: $err"
else
    ok "a missing file's reason ends in one full stop"
fi

# ---- A hard kill and Ctrl-C while writing ----
# A message of 64 MiB takes corvane-cli about a second to write.
printf a >big.txt
truncate -s 64M big.txt
printf a >>big.txt
wait_for_temporary() {
    local tries
    for ((tries = 0; tries < 500; ++tries)); do
        compgen -G '.corvane-*' >/dev/null && return 0
        sleep 0.02
    done
    return 1
}
CORVANE_KEY=k "${EMULATOR[@]}" "$RUNTIME/corvane-cli.exe" -o killed -t tpl.dat -f big.txt </dev/null &
pid=$!
if ! wait_for_temporary; then
    fail "hard kill: no temporary file seen"
else
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    # The file goes when its last handle closes: under Wine, when the server
    # has seen the process die and closes its handles, on its own time and
    # under load seconds later.
    for ((tries = 0; tries < 300; ++tries)); do
        compgen -G '.corvane-*' >/dev/null || break
        sleep 0.1
    done
    if compgen -G '.corvane-*' >/dev/null || [[ -e killed.pas ]]; then
        fail "hard kill: left $(ls -A | grep -E 'corvane-|killed' | tr '\n' ' ')"
    else
        ok "a hard kill while writing leaves no temporary file"
    fi
fi
rm -f .corvane-* killed.pas

if command -v tmux >/dev/null; then
    case_number=1
    command=$(printf '%q ' env CORVANE_KEY=k "${EMULATOR[@]}" "$RUNTIME/corvane-cli.exe" -o stopped -t tpl.dat -f big.txt)
    tmux_ new-session -d -x 100 -y 20 "trap : INT; cd $(printf '%q' "$work") && $command; echo \$? >status.txt; sleep 60"
    if ! wait_for_temporary; then
        fail "Ctrl-C: no temporary file seen"
    else
        tmux_ send-keys C-c
        for ((tries = 0; tries < 300; ++tries)); do [[ -s status.txt ]] && break; sleep 0.1; done
        # 0xC000013A, of which a POSIX shell sees the low byte.
        if [[ ! -s status.txt ]]; then
            fail "Ctrl-C: corvane-cli did not end"
        elif [[ $(cat status.txt) != $((0x3A)) ]]; then
            fail "Ctrl-C: exit status $(cat status.txt), not 58 (0xC000013A)"
        elif compgen -G '.corvane-*' >/dev/null || [[ -e stopped.pas ]]; then
            fail "Ctrl-C: left $(ls -A | grep -E 'corvane-|stopped' | tr '\n' ' ')"
        else
            ok "Ctrl-C while writing: status 0xC000013A, no temporary file"
        fi
    fi
    tmux_ kill-server 2>/dev/null || true

    # An error on the console shows its characters, whatever the console's
    # code page: café and Ωmega as they are named.
    case_number=2
    command=$(printf '%q ' env CORVANE_KEY=k "${EMULATOR[@]}" "$RUNTIME/corvane-cli.exe" --declaration -f café-Ωmega.txt)
    tmux_ new-session -d -x 150 -y 20 "cd $(printf '%q' "$work") && $command; echo \$? >console-status.txt; sleep 60"
    for ((tries = 0; tries < 300; ++tries)); do [[ -s console-status.txt ]] && break; sleep 0.1; done
    if tmux_ capture-pane -p | grep -qF 'Cannot open file "café-Ωmega.txt".'; then
        ok "an error on the console shows its characters"
    else
        fail "console shows: $(tmux_ capture-pane -p | grep -F corvane-cli)"
    fi
    tmux_ kill-server 2>/dev/null || true
else
    skip "Ctrl-C while writing and an error on the console: tmux not found"
fi

# Skipped cases make the whole test show as skipped (77), failures first.
[[ $failures -eq 0 ]] || exit 1
[[ $skipped -eq 0 ]] || exit 77
