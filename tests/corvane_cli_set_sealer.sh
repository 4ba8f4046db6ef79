#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# corvane-cli behind the generator interface of fpc_secrets_round_trip.sh:
#   corvane_cli_set_sealer.sh CORVANE_CLI [EMULATOR...] -- seal-set
#       --key-file KEY (--secret NAME=FILE | --secret-bytes NAME=FILE)...
#       [--iterations C] --fill TEMPLATE UNITNAME --output FILE.pas
# so that the set template is run on what corvane-cli itself writes.
set -euo pipefail
cli=()
while [[ $1 != -- ]]; do cli+=("$1"); shift; done
shift
[[ $1 == seal-set ]] || { echo "corvane_cli_set_sealer.sh: only seal-set is supported" >&2; exit 2; }
shift
options=()
while [[ $# -gt 0 ]]; do
    case $1 in
    --key-file) options+=(-k "$2"); shift 2 ;;
    --secret | --secret-bytes | --iterations) options+=("$1" "$2"); shift 2 ;;
    --fill) template=$2 name=$3; shift 3 ;;
    --output) output=$2; shift 2 ;;
    *) echo "corvane_cli_set_sealer.sh: unexpected $1" >&2; exit 2 ;;
    esac
done
# The base name of -o is the unit's name; the file is then moved where the
# caller wants it.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"${cli[@]}" --unit -o "$folder/$name" -t "$template" "${options[@]}" 2> >(grep -v 'iterations make a guessed key cheap' >&2)
mv "$folder/$name.pas" "$output"
