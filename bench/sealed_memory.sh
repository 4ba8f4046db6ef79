#!/bin/sh
# SPDX-License-Identifier: MIT
# Peak memory (GNU time's maximum resident set size) of corvane-cli writing
# and opening sealed messages and sets, at each message size, beside the
# classic format's peak for the same message measured in the same run: the
# ratio is to that baseline. Sealed: a file written the first time, written
# again unchanged, and opened to /dev/null; a set of one big secret, and of
# that secret with three small ones, the same three ways.
#   bench/sealed_memory.sh [CORVANE_CLI [MESSAGE_MIB...]]
set -eu
cli=${1:-build/corvane-cli}
[ $# -gt 0 ] && shift
sizes=${*:-"10 100"}
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 1; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'correct horse battery staple' >key
printf 'a small secret' >small

peak() { # peak ARGS...: corvane-cli's maximum resident set, in MiB
    /usr/bin/time -f %M -o rss "$cli" -k key "$@" >/dev/null 2>err || { cat err >&2; exit 1; }
    awk '{ printf "%.1f", $1 / 1024 }' rss
}

show() { # show WHAT MIB
    printf '%-44s %8s MiB  %6s\n' "$1" "$2" "$(awk -v a="$2" -v b="$base" 'BEGIN { printf "%.2f", a / b }')"
}

for mib in $sizes; do
    # Printable text, the same bytes every run.
    python3 -c "import sys; sys.stdout.buffer.write(bytes(33 + (i * 31) % 90 for i in range(1 << 20)) * $mib)" >msg
    base=$(peak -o Classic -f msg)
    echo "$mib MiB message (baseline: classic -o, $base MiB)"
    printf '%-44s %12s  %6s\n' "" "peak" "ratio"
    show "classic -o" "$base"
    show "sealed -o, first time" "$(peak -o Sealed --sealed --iterations=1000 -f msg)"
    show "sealed -o, unchanged" "$(peak -o Sealed --sealed --iterations=1000 -f msg)"
    show "sealed --open" "$(peak --open Sealed.pas)"
    show "set of one -o, first time" "$(peak -o One --iterations=1000 --secret-bytes Big=msg)"
    show "set of one -o, unchanged" "$(peak -o One --iterations=1000 --secret-bytes Big=msg)"
    show "set of one --open --name Big" "$(peak --open One.pas --name Big)"
    set -- -o Four --iterations=1000 --secret A=small --secret-bytes Big=msg --secret B=small --secret C=small
    show "set of four -o, first time" "$(peak "$@")"
    show "set of four -o, unchanged" "$(peak "$@")"
    show "set of four --open (names and lengths)" "$(peak --open Four.pas)"
    rm -f ./*.pas
done
