#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh
cmake --preset debug
cmake --build --preset debug
ctest --preset debug --parallel 2
if [ -f scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh
fi
