#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The two costs of the sealed format's key derivation, in one run, each
# against OpenSSL's PBKDF2-HMAC-SHA256 measured in the same run:
# corvane-cli's (the library call, each SHA-256 engine this processor runs;
# bench/pbkdf2_compare.sh) and the generated program's under fpc -O2
# (bench/sealed_template_derivation.sh, both SHA-256 steps, x86-64 and
# i386). Aims: within 1.2, and with the SHA instructions within 0.6.
#
# Usage: bench/sealed_derivation.sh [BUILD_DIR [ITERATIONS]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
iterations=${2:-600000}
echo "=== corvane-cli's derivation (aim: within 1.2 of OpenSSL)"
bench/pbkdf2_compare.sh "$build" "$iterations"
echo
echo "=== the generated program's derivation (aim with the SHA instructions: within 0.6 of OpenSSL)"
bench/sealed_template_derivation.sh "$iterations"
