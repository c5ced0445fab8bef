#!/usr/bin/env bash
# VANTOR.dll exports exactly the intended C functions, read from its export table.
set -euo pipefail
objdump=$1
library=$2
expected=$3
# The name pointer table lists "[ordinal] name" rows between its heading and a blank line.
actual=$("$objdump" -p "$library" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^[[:space:]]*\[ *[0-9]+\]' | awk '{print $NF}' | sort)
if ! diff <(sort "$expected") <(echo "$actual"); then
  echo "exported symbols of $library differ from $expected (< expected, > actual)" >&2
  exit 1
fi
echo "$(echo "$actual" | wc -l) exported symbols, as intended"
