#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Our PBKDF2-HMAC-SHA256 (600,000 iterations, each SHA-256 engine this
# processor runs) against OpenSSL's, measured in the same run: once as
# OpenSSL runs by default, once with OpenSSL's use of the SHA instructions
# masked off (OPENSSL_ia32cap), the fair match for our Portable engine. It
# prints figures and judges none of them: it fails only when a key differs.
#
# Usage: bench/pbkdf2_compare.sh [BUILD_DIR [ITERATIONS [RUNS]]]
#   BUILD_DIR   default build (configured with CORVANE_DEVELOPER_MODE=ON);
#               pbkdf2_bench is built there if it is missing or stale
#   ITERATIONS  default 600000;  RUNS  default 5 (best of)
set -euo pipefail
export LC_ALL=C

build=${1:-build}
iterations=${2:-600000}
runs=${3:-5}

cmake --build "$build" --target pbkdf2_bench >/dev/null
bench=$build/bench/pbkdf2_bench

grep -q -m1 -w sha_ni /proc/cpuinfo 2>/dev/null && echo "This processor has the SHA instructions (sha_ni)." ||
    echo "This processor has no SHA instructions (sha_ni): only the Portable engine runs."

echo
echo "== OpenSSL as it runs by default"
"$bench" "$iterations" "$runs"
echo
# CPUID leaf 7 EBX bit 29 is the SHA extensions; ~ masks it for OpenSSL only.
echo "== OpenSSL without the SHA instructions"
OPENSSL_ia32cap=":~0x20000000" "$bench" "$iterations" "$runs"
