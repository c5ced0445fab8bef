#!/usr/bin/env bash
# The shared library exports exactly the intended C functions and nothing else.
set -euo pipefail
library=$1
expected=$2
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
if ! diff <(sort "$expected") <(echo "$actual"); then
  echo "exported symbols differ from $expected (< expected, > actual)" >&2
  exit 1
fi
echo "$(echo "$actual" | wc -l) exported symbols, as intended"
