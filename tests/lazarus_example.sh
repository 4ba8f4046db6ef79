#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Lazarus example (examples/lazarus) built as its users build it, with
# lazbuild, which runs corvane-cli from PATH before every compile; it seals
# a set of two secrets, the text Message (message.txt) and the bytes Token
# (token.bin), into the unit gen/Secret.pas:
#   - the program prints both, with the key from key.txt and from
#     CORVANE_KEY;
#   - a build with nothing changed leaves gen/Secret.pas alone (inode,
#     modification and change times), so fpc does not compile the unit
#     again (its .ppu and .o keep their times); only the main program is;
#   - a changed message and token are what the next build prints;
#   - the build modes Dev and Prod take the unit from secrets/dev and
#     secrets/prod, each written and then updated from standard input with
#     no plaintext file in the project, under the key of its environment
#     (Prod's like Dev's): each program prints its own environment's
#     secrets, and Prod's unit does not open with Dev's key.
#
# Usage: lazarus_example.sh CORVANE_CLI EXAMPLE_DIR
#   corvane-secrets-unit.dat, the set unit template the example writes with,
#   lies beside CORVANE_CLI (the build folder).
set -euo pipefail

if [[ $# -ne 2 ]]; then
    echo "usage: $0 CORVANE_CLI EXAMPLE_DIR" >&2
    exit 2
fi
CLI=$(realpath "$1")
EXAMPLE=$(realpath "$2")
if ! command -v lazbuild >/dev/null; then
    echo "SKIP: lazbuild not found (Debian packages lcl-utils-2.2 and lazarus-src-2.2)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
proj=$work/proj
cp -r "$EXAMPLE" "$proj"
# What a build in the source tree may have left: a clean checkout has none of it.
rm -rf "${proj:?}/lib" "$proj/gen/Secret.pas" "$proj/key.txt" "$proj/SecretDemo" "$proj"/*.lps \
    "$proj"/secrets/*/Secret.pas "$proj"/SecretDemo-dev "$proj"/SecretDemo-prod
cd "$proj"

# The project's command is a bare "corvane-cli": the one under test must be
# the one found.
PATH=$(dirname "$CLI"):$PATH
if [[ $(command -v corvane-cli) != "$CLI" ]]; then
    echo "FAIL: corvane-cli on PATH is $(command -v corvane-cli), not $CLI"
    exit 1
fi
printf 'correct horse battery staple\n' >key.txt

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

builds=0
# Builds the project; a failed build ends the test. lazbuild keeps its
# settings and a cache folder in the work folder, not in the user's home.
build() {
    builds=$((builds + 1))
    log=$work/build$builds.log
    if ! HOME=$work/home XDG_CACHE_HOME=$work/home/.cache lazbuild --pcp="$work/config" SecretDemo.lpi \
            >"$log" 2>&1; then
        echo "FAIL: lazbuild (build $builds) failed"
        sed 's/^/  | /' "$log"
        exit 1
    fi
}

# The program's output, given the key by KEY_SOURCE: the key file beside it
# or, with the file moved away, CORVANE_KEY. It must be the message (as
# corvane-cli trims it) and the token's bytes in hex.
expect_secrets() { # WHEN KEY_SOURCE
    local printed expected
    expected="Message: $(cat message.txt)
Token: $(od -An -v -tx1 token.bin | xargs)"
    if [[ $2 == file ]]; then
        printed=$(./SecretDemo 2>&1) || true
    else
        mv key.txt "$work/key.txt"
        printed=$(CORVANE_KEY=$(cat "$work/key.txt") ./SecretDemo 2>&1) || true
        mv "$work/key.txt" key.txt
    fi
    if [[ $printed == "$expected" ]]; then
        echo "ok   $1: the message and the token (key from $2)"
    else
        fail "$1, key from $2: the program printed something else than the message and the token"
        echo "  expected:$(printf '%s' "$expected" | od -An -tx1 | tr -s ' \n' ' ')"
        echo "  printed: $(printf '%s' "$printed" | od -An -tx1 | tr -s ' \n' ' ')"
    fi
}

# Inode, modification and change times (to the nanosecond) of each file.
stamps() {
    stat -c '%n: inode %i, modified %y, changed %z' "$@"
}

build
expect_secrets "first build" file
expect_secrets "first build" CORVANE_KEY
unit_files=(gen/Secret.pas lib/*/Secret.ppu lib/*/Secret.o) # lib/CPU-OS/

# fpc recompiles a unit when its source's time in whole seconds differs
# from the one recorded in the .ppu; a rewrite within the second of the
# last compile would go unseen. So the unit is moved two minutes into the
# past and compiled from there once: from then on, a rewritten
# gen/Secret.pas has a time that fpc cannot mistake for the recorded one.
touch -d '2 minutes ago' gen/Secret.pas
build
# The compiled unit too, so that compiling it again changes its times even
# on a file system that keeps them in whole seconds.
touch -d '2 minutes ago' lib/*/Secret.ppu lib/*/Secret.o
before=$(stamps "${unit_files[@]}")
build
after=$(stamps "${unit_files[@]}")
if [[ $before == "$after" ]]; then
    echo "ok   build with nothing changed: the unit is neither rewritten nor compiled again"
else
    fail "build with nothing changed: the unit was rewritten or compiled again"
    diff <(echo "$before") <(echo "$after") | sed 's/^/  | /' || true
    grep -h 'Compiling' "$log" | sed 's/^/  | fpc: /' || true
fi
expect_secrets "build with nothing changed" file

printf 'Größe €5, and a new hiding place\n' >message.txt
printf '\xff\x00\x01\x0a\x20' >token.bin
build
expect_secrets "build after the message and the token changed" file

# Dev and Prod: units committed, written and changed with nothing on disk.
rm -f key.txt
mkdir -p secrets/dev secrets/prod
printf 'dev key\n' >"$work/dev-key"
printf 'prod key\n' >"$work/prod-key"
# The message typed (here piped) first, then the token added; prod's
# result is held to dev's names, kinds and order.
seal() { # ENVIRONMENT MESSAGE TOKEN [--like OTHER]
    local env=$1 message=$2 token=$3
    shift 3
    printf '%s' "$message" | corvane-cli --unit -o "secrets/$env/Secret" -k "$work/$env-key" --secret Message=-
    printf "$token" | corvane-cli --update "secrets/$env/Secret.pas" -k "$work/$env-key" "$@" --secret-bytes Token=-
}
build_mode() { # MODE
    builds=$((builds + 1))
    log=$work/build$builds.log
    if ! HOME=$work/home XDG_CACHE_HOME=$work/home/.cache lazbuild --pcp="$work/config" --bm="$1" SecretDemo.lpi \
            >"$log" 2>&1; then
        echo "FAIL: lazbuild --bm=$1 failed"
        sed 's/^/  | /' "$log"
        exit 1
    fi
}
expect_environment() { # WHEN ENVIRONMENT MESSAGE TOKEN_HEX
    local printed expected="Message: $3
Token: $4"
    printed=$(CORVANE_KEY=$(cat "$work/$2-key") "./SecretDemo-$2" 2>&1) || true
    if [[ $printed == "$expected" ]]; then
        echo "ok   $1: SecretDemo-$2 prints the $2 secrets"
    else
        fail "$1: SecretDemo-$2 printed \"$printed\", not \"$expected\""
    fi
}
seal dev 'the dev message' '\x01\x02'
seal prod 'the prod message' '\xfe\xff' --like secrets/dev/Secret.pas
build_mode Dev
build_mode Prod
expect_environment "Dev and Prod" dev 'the dev message' '01 02'
expect_environment "Dev and Prod" prod 'the prod message' 'fe ff'
if printed=$(CORVANE_KEY=$(cat "$work/dev-key") ./SecretDemo-prod 2>&1); then
    fail "SecretDemo-prod ran with the dev key: $printed"
elif [[ $printed != "SecretDemo: wrong key" ]]; then
    fail "SecretDemo-prod with the dev key said \"$printed\""
else
    echo "ok   Prod's unit does not open with Dev's key"
fi
# A secret changed in place, from standard input: the next Prod build prints it.
printf 'rotated prod message' | corvane-cli --update secrets/prod/Secret.pas -k "$work/prod-key" --secret Message=-
build_mode Prod
expect_environment "Prod after --update" prod 'rotated prod message' 'fe ff'

[[ $failures -eq 0 ]]
