#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# corvane-cli behind the generator interface of fpc_sealed_round_trip.sh:
#   corvane_cli_sealer.sh CORVANE_CLI [EMULATOR...] -- seal --key-file KEY
#       --message-file MESSAGE --kind T|B [--iterations C]
#       --fill TEMPLATE NAME --output FILE.pas
# so that the templates are run on what corvane-cli itself writes.
set -euo pipefail
cli=()
while [[ $1 != -- ]]; do cli+=("$1"); shift; done
shift
[[ $1 == seal ]] || { echo "corvane_cli_sealer.sh: only seal is supported" >&2; exit 2; }
shift
options=()
while [[ $# -gt 0 ]]; do
    case $1 in
    --key-file) options+=(-k "$2"); shift 2 ;;
    --message-file) options+=(-f "$2"); shift 2 ;;
    --kind) [[ $2 == B ]] && options+=(--binary); shift 2 ;;
    --iterations) options+=(--iterations "$2"); shift 2 ;;
    --fill) template=$2 name=$3; shift 3 ;;
    --output) output=$2; shift 2 ;;
    *) echo "corvane_cli_sealer.sh: unexpected $1" >&2; exit 2 ;;
    esac
done
# The base name of -o is the program's name; the file is then moved where
# the caller wants it.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"${cli[@]}" -t "$template" -o "$folder/$name" "${options[@]}" 2> >(grep -v 'iterations make a guessed key cheap' >&2)
mv "$folder/$name.pas" "$output"
