#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks a Debian package of Corvane as a user would get it: lintian finds no
# errors, the files are where the desktop, man and AppStream look for them
# with sane permissions, and the corvane-cli inside, unpacked into a scratch
# folder, writes a program and a unit that Free Pascal compiles with warnings
# as errors and that give the message back.
#
# Usage: package_check.sh PACKAGE.deb
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 PACKAGE.deb" >&2
    exit 2
fi
deb=$(realpath "$1")
for tool in lintian dpkg-deb appstreamcli man fpc; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool not found in PATH" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
pass() {
    echo "ok   $*"
}

# -- lintian: errors fail, warnings and notes are shown.
if lintian --fail-on error --display-level '>=info' "$deb" >"$work/lintian.log" 2>&1; then
    pass "lintian reports no errors"
else
    fail "lintian reports errors"
fi
grep -v '^running with root privileges' "$work/lintian.log" | sed 's/^/  | /' || true

# -- Contents and permissions.
root=$work/root
dpkg-deb -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)

# path | mode (octal) | symbolic link target, for links
expected=(
    "usr/lib/corvane/corvane|755|"
    "usr/lib/corvane/corvane-cli|755|"
    "usr/lib/corvane/corvane.dat|644|"
    "usr/lib/corvane/corvane-unit.dat|644|"
    "usr/bin/corvane||../lib/corvane/corvane"
    "usr/bin/corvane-cli||../lib/corvane/corvane-cli"
    "usr/share/applications/corvane.desktop|644|"
    "usr/share/icons/hicolor/scalable/apps/corvane.svg|644|"
    "usr/share/metainfo/org.example.corvane.metainfo.xml|644|"
    "usr/share/man/man1/corvane.1.gz|644|"
    "usr/share/man/man1/corvane-cli.1.gz|644|"
    "usr/share/doc/corvane/copyright|644|"
    "usr/share/doc/corvane/changelog.gz|644|"
)
for entry in "${expected[@]}"; do
    IFS='|' read -r path mode target <<<"$entry"
    if [[ -n $target ]]; then
        if [[ -L $root/$path && $(readlink "$root/$path") == "$target" && -f $root/$path ]]; then
            pass "$path -> $target"
        else
            fail "$path is not a link to $target"
        fi
    elif [[ ! -f $root/$path || -L $root/$path ]]; then
        fail "$path is missing"
    elif [[ $(stat -c %a "$root/$path") != "$mode" ]]; then
        fail "$path has mode $(stat -c %a "$root/$path"), not $mode"
    else
        pass "$path ($mode)"
    fi
done
odd=$(cd "$root" && find . \( -type d ! -perm 755 \) -o \( -type f ! -perm 644 ! -perm 755 \))
if [[ -z $odd ]]; then
    pass "every folder is 0755, every file 0644 or 0755"
else
    fail "unusual permissions:"
    (cd "$root" && ls -ld $odd) | sed 's/^/  | /'
fi
if grep -q '^Copyright: 2026 The Corvane developers$' "$root/usr/share/doc/corvane/copyright" &&
   grep -q '^License: Expat$' "$root/usr/share/doc/corvane/copyright"; then
    pass "the copyright file names the holders and the licence"
else
    fail "the copyright file lacks the holders or the licence"
fi

# -- AppStream metadata together with the desktop entry and icon it refers to.
if appstreamcli validate-tree --no-net --strict "$root" >"$work/appstream.log" 2>&1; then
    pass "appstreamcli validate-tree"
else
    fail "appstreamcli validate-tree"
    sed 's/^/  | /' "$work/appstream.log"
fi

# -- Manual pages: groff warnings, as lintian would see them.
for page in corvane corvane-cli; do
    if LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
           man --warnings -E UTF-8 -l -Tutf8 -Z "$root/usr/share/man/man1/$page.1.gz" 2>"$work/man.log" >/dev/null &&
       [[ ! -s $work/man.log ]]; then
        pass "man page $page(1) formats without warnings"
    else
        fail "man page $page(1)"
        sed 's/^/  | /' "$work/man.log"
    fi
done

# -- The packaged corvane-cli, through its link in bin/.
cli=$root/usr/bin/corvane-cli
if [[ $("$cli" --version) == "corvane-cli $version" ]]; then
    pass "corvane-cli --version prints $version"
else
    fail "corvane-cli --version printed \"$("$cli" --version)\", not \"corvane-cli $version\""
fi

run=$work/run
mkdir -p "$run/src"
printf 'The treasure is under the oak' >"$run/msg.txt"
printf 'correct horse battery staple\n' >"$run/key.txt"
printf 'wrong horse battery staple\n' >"$run/wrong-key.txt"
printf 'The treasure is under the oak\n' >"$run/expected.txt"
cat >"$run/UseSecret.pas" <<'PASCAL'
program UseSecret;
{$mode objfpc}{$H+}
uses Secret;
var
  Key: AnsiString;
begin
  ReadLn(Key);
  WriteLn(DecryptMessage(Key));
end.
PASCAL

# name | corvane-cli arguments | the program to compile
programs=(
    "program from corvane.dat|-o Demo.txt|Demo.pas"
    "unit from corvane-unit.dat|-o src/Secret --unit|UseSecret.pas"
)
for entry in "${programs[@]}"; do
    IFS='|' read -r name arguments source <<<"$entry"
    binary=${source%.pas}
    # shellcheck disable=SC2086 # the arguments are split on purpose
    if ! (cd "$run" && "$cli" $arguments -f msg.txt -k key.txt) >"$work/cli.log" 2>&1; then
        fail "$name: corvane-cli failed"
        sed 's/^/  | /' "$work/cli.log"
    elif ! (cd "$run" && fpc -Sew -Fusrc "$source") >"$work/fpc.log" 2>&1; then
        fail "$name: fpc -Sew failed"
        sed 's/^/  | /' "$work/fpc.log"
    elif ! (cd "$run" && "./$binary" <key.txt 2>/dev/null | cmp -s - expected.txt); then
        fail "$name: the program does not print the message"
    elif (cd "$run" && "./$binary" <wrong-key.txt 2>/dev/null | cmp -s - expected.txt); then
        fail "$name: a wrong key prints the message too"
    else
        pass "$name: compiled with fpc -Sew, prints the message for the key only"
    fi
done

[[ $failures -eq 0 ]] || { echo "$failures package check(s) failed" >&2; exit 1; }
echo "Package $(basename "$deb") passed"
