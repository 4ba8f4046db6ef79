# SPDX-License-Identifier: MIT
# Sourced by the fpc round-trip scripts: the files of one case, from a table
# row's fields, which go through printf %b, so \t, \r, \n and \xHH work.

# write_case_files DIR MESSAGE KEY [EXPECTED]: msg.txt, key.txt, a wrong key
# (the key with an "X" before it) and expected.txt, the line the generated
# program must print: EXPECTED when given, otherwise the message as is.
write_case_files() {
    local dir=$1 message=$2 key=$3 expected=${4:-}
    printf '%b' "$message" >"$dir/msg.txt"
    printf '%b' "$key" >"$dir/key.txt"
    printf 'X%b' "$key" >"$dir/wrong-key.txt"
    printf '%b\n' "${expected:-$message}" >"$dir/expected.txt"
}
