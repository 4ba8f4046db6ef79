#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the generated Pascal leaves in memory. Each case's program, from the
# templates in DATA_DIR, runs under gdb, and gcore dumps its memory twice:
# once the function that takes the key (DecryptMessage in the classic
# format, Unseal in the sealed ones) has returned, and at the program's
# exit, where the run-time library's exit routine (fpc_do_exit, which Halt
# goes through too) is entered. That, rather than the exit_group system
# call that follows it, is the last moment the heap is still whole: by then
# Free Pascal has given its heap back to the system, and with it whatever a
# freed block still held. leftover_secrets.py works the secrets out apart
# from the code under test. The first dump must hold none of what the
# function made from the key: the classic format's SHA-256 digest, the AES
# round keys after the first two (the first two are the key), the sealed
# format's HMAC states of the key, PBKDF2 output and HKDF keys. The second
# must hold neither the key text nor any secret decrypted, which the
# program has printed and the unit's user has wiped as the unit's comment
# says; for a unit, the caller's own copies are the caller's to wipe, so
# what is left is the unit's.
#
# Cases: the classic program and unit, the sealed program with the right
# and a wrong key, the sealed unit's text and bytes, a wrong key and a
# matching tag over bad padding (False after decrypting: the plaintext is
# searched at the return too), the set unit with the right and a wrong key
# and with its reads and list parted (the last read gone: False once the
# first field was taken; the last secret gone from the record: False once
# every field was taken). Each case is built three times: from the
# templates as they are, compiled at Free Pascal's default level and at
# -O4, where no secret may be found, and from copies whose wipe routine
# (ZeroBytes) writes nothing, where each secret searched must be found, or
# the search could not fail. So a case
# searches only what a template keeps a copy of: the sealed units never
# copy the key's bytes as they are (HMAC takes them in words, which the
# derivation's next calls overwrite), so they are not searched for it.
#
# Usage: fpc_leftover_scan.sh CORVANE_CLI DATA_DIR
#   CORVANE_CLI writes the classic files; tests/sealed_reference.py the
#   sealed ones. Exit status 77 (skipped) without fpc, gdb, python3 or
#   openssl, or where gdb cannot trace a program and dump it (ptrace
#   refused): then nothing was checked.
set -euo pipefail
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$tests/fpc_case_files.sh"

if [[ $# -ne 2 ]]; then
    echo "usage: $0 CORVANE_CLI DATA_DIR" >&2
    exit 2
fi
for tool in gdb python3 openssl; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found in PATH"; exit 77; }
done
CLI=$(realpath "$1")
DATA=$(realpath "$2")
REFERENCE=(python3 "$tests/sealed_reference.py")
SECRETS=(python3 "$tests/leftover_secrets.py")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The program in FOLDER (Demo, given ARGUMENT) run under gdb with KEY_FILE
# on standard input: dumped to FOLDER/at-return.core once the function
# FUNCTION has returned to its caller, and to FOLDER/at-exit.core as
# fpc_do_exit is entered; then it runs to its end. The programs are not
# stripped (-Xs-): the functions are found by their symbols.
dump() { # FOLDER KEY_FILE FUNCTION [ARGUMENT]
    local entry exit
    entry=$(nm "$1/Demo" | awk -v name="$3" 'index(toupper($3), "_$$_" name "$") { print $1; exit }')
    exit=$(nm "$1/Demo" | awk '$3 == "FPC_DO_EXIT" { print $1; exit }')
    [[ -n $entry && -n $exit ]] || { echo "no function $3 or FPC_DO_EXIT in Demo" >"$1/gdb.log"; return 1; }
    (cd "$1" && gdb -batch -nx -ex "break *0x$entry" -ex "break *0x$exit" \
        -ex "run ${4:-} <'$2' >out.bin 2>err.txt" -ex 'delete 1' -ex finish \
        -ex 'gcore at-return.core' -ex continue -ex 'gcore at-exit.core' -ex delete -ex continue ./Demo) \
        >"$1/gdb.log" 2>&1
    # in this order: the function entered, left for its caller (where
    # finish stops), dumped; the exit routine entered, dumped
    awk 'step == 0 && /^Breakpoint 1, / || step == 1 && /^0x[0-9a-f]+ in / ||
         step == 2 && /^Saved corefile at-return.core/ || step == 3 && /^Breakpoint 2, / ||
         step == 4 && /^Saved corefile at-exit.core/ { step++ } END { exit step != 5 }' "$1/gdb.log"
}

# The exit status gdb saw, from FOLDER/gdb.log.
exit_status() { # FOLDER
    if grep -q '^\[Inferior 1 (process [0-9]*) exited normally\]' "$1/gdb.log"; then
        echo 0
    else
        sed -n 's/^\[Inferior 1 (process [0-9]*) exited with code \([0-9]*\)\]$/\1/p' "$1/gdb.log" |
            awk '{ print $1 + 0 }'
    fi
}

# gdb must be able to run a program and dump it: here, or not at all
# (ptrace refused, as in some containers), which is a skip, not a pass.
mkdir "$work/probe"
cp /bin/true "$work/probe/Demo"
if ! (cd "$work/probe" && gdb -batch -nx -ex 'catch syscall exit exit_group' -ex run -ex 'gcore probe.core' \
          -ex kill ./Demo) >"$work/probe/gdb.log" 2>&1 || [[ ! -s $work/probe/probe.core ]]; then
    echo "SKIP: gdb cannot stop a program at its exit and dump it here:"
    sed 's/^/  | /' "$work/probe/gdb.log"
    exit 77
fi

# The templates without wiping: ZeroBytes, the one routine that every wipe
# goes through, writes nothing. Its line must be found exactly once.
mkdir "$work/templates-without-wiping"
for template in "$DATA"/corvane*.dat; do
    copy=$work/templates-without-wiping/$(basename "$template")
    if [[ $(grep -c '^    FillChar(P^, Size, 0);$' "$template") != 1 ]]; then
        echo "FAIL: $(basename "$template") has no wipe routine to turn off (ZeroBytes's FillChar)"
        exit 1
    fi
    sed 's/^    FillChar(P^, Size, 0);$/    FillChar(P^, 0, 0);/' "$template" >"$copy"
done

# The values: a key and texts of this run, which nothing else in memory
# holds by chance.
random_hex() { od -An -tx1 -N8 /dev/urandom | tr -d ' \n'; }
values=$work/values
mkdir "$values"
printf 'key %s%s\n' "$(random_hex)" "$(random_hex)" >"$values/key.txt"
printf 'Xkey %s%s\n' "$(random_hex)" "$(random_hex)" >"$values/wrong-key.txt"
printf 'message %s%s%s%s' "$(random_hex)" "$(random_hex)" "$(random_hex)" "$(random_hex)" >"$values/message.txt"
printf 'note %s%s%s%s' "$(random_hex)" "$(random_hex)" "$(random_hex)" "$(random_hex)" >"$values/note.txt"
head -c 48 /dev/urandom >"$values/token.bin"
head -c 32 /dev/urandom >"$values/extra.bin"
# Whole blocks sealed without padding: the tag matches, the last byte (0) is
# no padding.
{ head -c 47 "$values/message.txt"; printf '\0'; } >"$values/bad-padding.bin"
salt=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
iv=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')

# The unit's users, as careful callers: the key read with one read(2) into
# a buffer they wipe, what comes back written with write(2) (no buffer of
# the run-time library) and wiped as the unit's comment says, the key too.
# On False they write "False" to standard error. The classic unit's user
# keeps key and message in AnsiStrings, as DecryptMessage takes and gives
# them: a string of another code page would be a converted copy.
write_user() { # FOLDER classic|sealed|set
    local open string=UTF8String
    case $2 in
        classic) string=AnsiString
                 open="Text := DecryptMessage(Key);
  Ok := True;" ;;
        sealed) open="if ParamStr(1) = 'bytes' then
    Ok := TryDecryptBytes(Key, Bytes)
  else
    Ok := TryDecryptMessage(Key, Text);" ;;
        set) open="Ok := TryUnlockSecrets(Key, Secrets);" ;;
    esac
    cat >"$1/Demo.pas" <<PASCAL
program Demo;
{\$mode delphi}
uses BaseUnix, Secret;
var
  Buffer: array[0..1023] of AnsiChar;
  Key, Text: $string;
  Bytes: RawByteString;
  $([[ $2 == set ]] && echo "Secrets: TSecret;")
  Got: TSsize;
  Ok: Boolean;
begin
  Got := fpRead(0, Buffer, SizeOf(Buffer));
  Key := '';
  if Got > 0 then
  begin
    SetLength(Key, Got);
    Move(Buffer, Pointer(Key)^, Got);
  end;
  FillChar(Buffer, SizeOf(Buffer), 0);
  Text := '';
  Bytes := '';
  $open
  FillChar(Pointer(Key)^, Length(Key), 0); Key := '';
  $([[ $2 == set ]] && echo "Text := Secrets.Note; Secrets.Note := '';
  Bytes := Secrets.Token; Secrets.Token := '';")
  if Ok then
  begin
    fpWrite(1, Pointer(Text)^, Length(Text));
    fpWrite(1, Pointer(Bytes)^, Length(Bytes));
  end
  else
    fpWrite(2, 'False', 5);
  FillChar(Pointer(Text)^, Length(Text), 0); Text := '';
  FillChar(Pointer(Bytes)^, Length(Bytes), 0); Bytes := '';
  if not Ok then
    Halt(1);
end.
PASCAL
}

# One case's source files in FOLDER, from TEMPLATES: Demo.pas (the program
# or the unit's user) and src/Secret.pas (a unit), expected.bin (what it
# must print, or "False" on standard error for a refused key) and the
# reference's explanation of the derivation, explain.txt.
write_case() { # FOLDER TEMPLATES ARTIFACT
    local folder=$1 templates=$2
    mkdir -p "$folder/src"
    case $3 in
        classic-program)
            "$CLI" -o "$folder/Demo" -t "$templates/corvane.dat" -f "$values/message.txt" -k "$values/key.txt" ;;
        classic-unit)
            "$CLI" -o "$folder/src/Secret" -t "$templates/corvane-unit.dat" -f "$values/message.txt" \
                -k "$values/key.txt"
            write_user "$folder" classic ;;
        sealed-program)
            "${REFERENCE[@]}" seal --key-file "$values/key.txt" --message-file "$values/message.txt" --kind T \
                --iterations 1000 --salt "$salt" --iv "$iv" --fill "$templates/corvane-sealed.dat" Demo \
                --output "$folder/Demo.pas" ;;
        sealed-unit-text | sealed-unit-bytes)
            local kind=T
            [[ $3 == *bytes ]] && kind=B
            "${REFERENCE[@]}" seal --key-file "$values/key.txt" --message-file "$values/message.txt" \
                --kind $kind --iterations 1000 --salt "$salt" --iv "$iv" \
                --fill "$templates/corvane-sealed-unit.dat" Secret --output "$folder/src/Secret.pas"
            write_user "$folder" sealed ;;
        sealed-unit-bad-padding)
            python3 - "$tests" seal --key-file "$values/key.txt" --message-file "$values/bad-padding.bin" \
                --kind B --iterations 1000 --salt "$salt" --iv "$iv" \
                --fill "$templates/corvane-sealed-unit.dat" Secret --output "$folder/src/Secret.pas" <<'PYTHON'
import sys
sys.path.insert(0, sys.argv.pop(1))
import sealed_reference as reference
reference.pkcs7_pad = lambda data: data
sys.exit(reference.main())
PYTHON
            write_user "$folder" sealed ;;
        set-unit | set-unit-parted | set-unit-longer)
            local extra=()
            [[ $3 == *longer ]] && extra=(--secret-bytes "Extra=$values/extra.bin")
            "${REFERENCE[@]}" seal-set --key-file "$values/key.txt" --secret "Note=$values/note.txt" \
                --secret-bytes "Token=$values/token.bin" "${extra[@]}" --iterations 1000 --salt "$salt" --iv "$iv" \
                --fill "$templates/corvane-secrets-unit.dat" Secret --output "$folder/src/Secret.pas"
            if [[ $3 == *longer ]]; then # the last secret gone from the record: every field taken, then False
                sed -i "/^ *Extra: RawByteString;/d; /TakeBytes(R, 'Extra', Secrets.Extra)/d" "$folder/src/Secret.pas"
                ! grep -q "Extra" "$folder/src/Secret.pas" || return 1
            elif [[ $3 == *parted ]]; then # the last read gone: the list holds more than the record takes
                sed -i "/TakeBytes(R, 'Token', Secrets.Token)/d" "$folder/src/Secret.pas"
                ! grep -q "'Token', Secrets.Token" "$folder/src/Secret.pas" || return 1
            fi
            write_user "$folder" set ;;
    esac
}

# name | artifact | function that takes the key | key | argument | what
# it prints: message, set, refused, parted (the set refused after some
# secrets were taken), longer (refused once every field was taken), or
# bad-padding (refused after decrypting, the plaintext searched at the
# return too) | searched at the exit besides the secrets decrypted
cases=(
    "classic program|classic-program|DECRYPTMESSAGE|key||message|key"
    "classic unit|classic-unit|DECRYPTMESSAGE|key||message|key"
    "sealed program|sealed-program|UNSEAL|key||message|key"
    "sealed program, wrong key|sealed-program|UNSEAL|wrong-key||refused|key"
    "sealed unit, text|sealed-unit-text|UNSEAL|key||message|"
    "sealed unit, bytes|sealed-unit-bytes|UNSEAL|key|bytes|message|"
    "sealed unit, wrong key|sealed-unit-text|UNSEAL|wrong-key||refused|"
    "sealed unit, a matching tag and bad padding|sealed-unit-bad-padding|UNSEAL|key|bytes|bad-padding|"
    "set unit|set-unit|UNSEAL|key||set|"
    "set unit, wrong key|set-unit|UNSEAL|wrong-key||refused|"
    "set unit, reads and list parted|set-unit-parted|UNSEAL|key||parted|"
    "set unit, a secret more in the list than in the record|set-unit-longer|UNSEAL|key||longer|"
)
# build | templates | fpc options: the secrets are absent (wiped) or found
builds=(
    "wiped|$DATA|"
    "wiped, -O4|$DATA|-O4"
    "without wiping|$work/templates-without-wiping|"
)

# FOLDER/Demo.pas compiled, and first src/Secret.pas, if any, with warnings,
# notes and hints as errors, as the round-trip tests compile the templates;
# this script's own users of the units without.
compile() { # FOLDER [FPC_OPTION...]
    (
        cd "$1"
        shift
        if [[ -f src/Secret.pas ]]; then
            fpc -Sewnh -Xs- "$@" -FU. src/Secret.pas && fpc -Xs- "$@" -Fusrc -FU. -oDemo Demo.pas
        else
            fpc -Sewnh -Xs- "$@" -oDemo Demo.pas
        fi
    )
}

index=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name artifact function key argument prints at_exit <<<"$entry"
    index=$((index + 1))
    case_dir=$work/case$index
    mkdir "$case_dir"

    # The secrets, worked out from the values by the reference alone.
    decrypted=()
    case $prints in
        message) decrypted=("$values/message.txt") ;;
        set | parted) decrypted=("$values/note.txt" "$values/token.bin") ;;
        longer) decrypted=("$values/note.txt" "$values/token.bin" "$values/extra.bin") ;;
        bad-padding) decrypted=("$values/bad-padding.bin") ;;
    esac
    if [[ $artifact == classic-* ]]; then
        "${SECRETS[@]}" secrets classic "$values/$key.txt" "${decrypted[@]}" >"$case_dir/secrets.txt"
    else
        if [[ $artifact == set-* ]]; then
            "${REFERENCE[@]}" seal-set --key-file "$values/$key.txt" --secret "Note=$values/note.txt" \
                --secret-bytes "Token=$values/token.bin" --iterations 1000 --salt "$salt" --iv "$iv" \
                --explain --output /dev/null 2>"$case_dir/explain.txt"
        else
            "${REFERENCE[@]}" seal --key-file "$values/$key.txt" --message-file "$values/message.txt" --kind T \
                --iterations 1000 --salt "$salt" --iv "$iv" --explain --output /dev/null 2>"$case_dir/explain.txt"
        fi
        "${SECRETS[@]}" secrets sealed "$case_dir/explain.txt" "${decrypted[@]}" >"$case_dir/secrets.txt"
    fi
    case $prints in
        message) cp "$values/message.txt" "$case_dir/expected.bin"
                 [[ $artifact == *program ]] && printf '\n' >>"$case_dir/expected.bin" ;;
        set) cat "$values/note.txt" "$values/token.bin" >"$case_dir/expected.bin" ;;
        *) : >"$case_dir/expected.bin" ;;
    esac
    # At the return: what the function made from the key. At the exit: the
    # secrets decrypted, and the key where the template copies it.
    grep -v '^key \|^message' "$case_dir/secrets.txt" >"$case_dir/at-return.txt"
    [[ $prints != bad-padding ]] || grep '^message' "$case_dir/secrets.txt" >>"$case_dir/at-return.txt"
    grep '^message' "$case_dir/secrets.txt" >"$case_dir/at-exit.txt" || true
    [[ $at_exit != key ]] || grep '^key ' "$case_dir/secrets.txt" >>"$case_dir/at-exit.txt"
    count=$(cat "$case_dir/at-return.txt" "$case_dir/at-exit.txt" | wc -l)
    status=0
    [[ $prints == message || $prints == set ]] || status=1

    for build in "${builds[@]}"; do
        IFS='|' read -r build_name templates options <<<"$build"
        dir=$case_dir/$build_name
        problem=
        log=
        if ! write_case "$dir" "$templates" "$artifact" >"$dir.log" 2>&1; then
            problem="the files could not be written"
            log=$dir.log
        elif ! compile "$dir" $options >"$dir/fpc.log" 2>&1; then
            problem="fpc failed"
            log=$dir/fpc.log
        elif ! dump "$dir" "$values/$key.txt" "$function" "$argument"; then
            problem="no dumps at $function's return and the program's exit"
            log=$dir/gdb.log
        elif [[ $(exit_status "$dir") != "$status" ]]; then
            problem="exit status $(exit_status "$dir"), not $status"
            log=$dir/err.txt
        elif ! cmp -s "$dir/out.bin" "$case_dir/expected.bin"; then
            problem="it printed something else: $(od -An -c "$dir/out.bin" | head -c 300)"
        elif [[ $status == 1 ]] && ! grep -q "Wrong key\.\|False" "$dir/err.txt"; then
            problem="the key was not refused"
            log=$dir/err.txt
        else
            { "${SECRETS[@]}" scan "$dir/at-return.core" "$case_dir/at-return.txt" | sed 's/$/ at the return/'
              "${SECRETS[@]}" scan "$dir/at-exit.core" "$case_dir/at-exit.txt" | sed 's/$/ at the exit/'
            } >"$dir/scan.txt"
            if [[ $build_name == wiped* ]]; then
                left=$(grep '^found ' "$dir/scan.txt" | cut -d' ' -f2- | paste -sd',' -) || true
                [[ -z $left ]] || problem="left in memory: $left"
            else
                missed=$(grep '^absent ' "$dir/scan.txt" | cut -d' ' -f2- | paste -sd',' -) || true
                [[ -z $missed ]] || problem="without wiping, the search did not find: $missed"
            fi
        fi
        what=
        if [[ -z $problem ]]; then
            what=": none of its $count secrets found"
            [[ $build_name == wiped* ]] || what=": all its $count secrets found"
        fi
        report "$name ($build_name)$what"
    done
done

[[ $failures -eq 0 ]]
