#!/usr/bin/env bash
# Keeps the house style and catches faults a compiler lets through: clang-format on the changed C
# and C++ files, clang-tidy (.clang-tidy) on the changed product sources. Fails on any finding.
#
#   scripts/check-source.sh            files changed in the working tree against HEAD
#   scripts/check-source.sh REV        files changed since REV
#   scripts/check-source.sh --all      every file (CI)
#
# clang-tidy reads the compile commands of a configured build: VANTOR_CHECK_BUILD (default
# build/ci-debug, else build/debug).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-HEAD}
sources='\.(c|cpp|h)$'
if [ "$mode" = "--all" ]; then
  mapfile -t files < <(git ls-files | grep -E "$sources" || true)
else
  mapfile -t files < <({ git diff --name-only --diff-filter=d "$mode"; git ls-files --others --exclude-standard; } |
                       grep -E "$sources" | sort -u || true)
fi
# A file deleted in the working tree but not yet in the index has nothing to check.
mapfile -t files < <(for file in "${files[@]}"; do [ -f "$file" ] && echo "$file"; done)
if ((${#files[@]} == 0)); then
  echo "check-source: no C or C++ files to check"
  exit 0
fi

status=0
echo "check-source: clang-format on ${#files[@]} files"
clang-format --dry-run -Werror "${files[@]}" || status=1

build=${VANTOR_CHECK_BUILD:-}
if [ -z "$build" ]; then
  for candidate in build/ci-debug build/debug; do
    [ -f "$candidate/compile_commands.json" ] && build=$candidate && break
  done
fi
# Tests lean on test-framework macros that the checks read as faults; product code is what counts.
mapfile -t product < <(printf '%s\n' "${files[@]}" | grep -E '^(library|sim|tools|programs)/.*\.(c|cpp)$' || true)
if ((${#product[@]})); then
  if [ -z "$build" ] || [ ! -f "$build/compile_commands.json" ]; then
    echo "check-source: no compile_commands.json (configure a build first, or set VANTOR_CHECK_BUILD)" >&2
    exit 1
  fi
  # Only what this build compiles: the Windows-only sources (their own files, for the cross build)
  # have no compile commands here.
  mapfile -t product < <(for file in "${product[@]}"; do
                           grep -qF "\"file\": \"$PWD/$file\"" "$build/compile_commands.json" && echo "$file"
                         done)
  echo "check-source: clang-tidy on ${#product[@]} files ($build)"
  log=$(mktemp)
  if ! printf '%s\n' "${product[@]}" | xargs -r -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet >"$log" 2>&1 ||
     grep -qE '(warning|error):' "$log"; then
    grep -E '(warning|error):' -A3 "$log" >&2 || cat "$log" >&2
    status=1
  fi
  rm -f "$log"
fi

if ((status)); then
  echo "check-source: findings above; clang-format -i fixes the layout" >&2
else
  echo "check-source: clean"
fi
exit $status
