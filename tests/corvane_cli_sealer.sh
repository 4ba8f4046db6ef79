#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# corvane-cli behind the generator interface of fpc_sealed_round_trip.sh and
# fpc_secrets_round_trip.sh:
#   corvane_cli_sealer.sh CORVANE_CLI [EMULATOR...] -- seal --key-file KEY
#       --message-file MESSAGE --kind T|B [--iterations C]
#       --fill TEMPLATE NAME --output FILE.pas
#   corvane_cli_sealer.sh CORVANE_CLI [EMULATOR...] -- seal-set
#       --key-file KEY (--secret NAME=FILE | --secret-bytes NAME=FILE)...
#       [--iterations C] --fill TEMPLATE UNITNAME --output FILE.pas
# so that the templates are run on what corvane-cli itself writes.
set -euo pipefail
cli=()
while [[ $1 != -- ]]; do cli+=("$1"); shift; done
shift
case $1 in
seal) options=() ;;
seal-set) options=(--unit) ;;
*) echo "corvane_cli_sealer.sh: only seal and seal-set are supported" >&2; exit 2 ;;
esac
verb=$1
shift
while [[ $# -gt 0 ]]; do
    case $verb:$1 in
    *:--key-file) options+=(-k "$2"); shift 2 ;;
    seal:--message-file) options+=(-f "$2"); shift 2 ;;
    seal:--kind) [[ $2 == B ]] && options+=(--binary); shift 2 ;;
    seal-set:--secret | seal-set:--secret-bytes | *:--iterations) options+=("$1" "$2"); shift 2 ;;
    *:--fill) template=$2 name=$3; shift 3 ;;
    *:--output) output=$2; shift 2 ;;
    *) echo "corvane_cli_sealer.sh: unexpected $1 for $verb" >&2; exit 2 ;;
    esac
done
# The base name of -o is the program's or unit's name; the file is then
# moved where the caller wants it.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# Its standard error is filtered only once it has ended: a filter in a
# process substitution would still be writing when this script exits, and
# a caller reading what was said would find it missing under load.
status=0
"${cli[@]}" -t "$template" -o "$folder/$name" "${options[@]}" 2>"$folder/said" || status=$?
grep -v 'iterations make a guessed key cheap' "$folder/said" >&2 || true
[[ $status -eq 0 ]] || exit "$status"
mv "$folder/$name.pas" "$output"
