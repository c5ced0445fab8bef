#!/usr/bin/env bash
# Installs the Debian 12 packages the Windows build and its checks need: the mingw-w64 cross
# compilers, Wine to run the results, the native tools the checks use (the simulator's build,
# groff for the manual as text). Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev wine wine64 googletest libcli11-dev cmake ninja-build g++ groff-base python3)
exec bash "$(dirname "$0")/setup-debian.sh" "${packages[@]}"
