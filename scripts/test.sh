#!/usr/bin/env bash
# Builds and tests everything the way CI does: gcc debug with AddressSanitizer and
# UndefinedBehaviorSanitizer, and clang release (the demo's build), both with warnings as errors;
# then the Debian package from the release build, the Windows build with its tests under Wine and
# its release zip, the source checks (format and clang-tidy) and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh
cmake --workflow --preset ci
cmake --workflow --preset ci-release
# The Debian package, packed from the release build just made and checked.
bash scripts/package-deb.sh build/ci-release
# VANTOR.dll and vantor.exe, cross-built, tested under Wine against the native simulator, zipped.
bash scripts/windows.sh
VANTOR_CHECK_BUILD=build/ci-debug bash scripts/check-source.sh --all
if [ -f scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh
fi
