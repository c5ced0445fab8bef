#!/usr/bin/env bash
# The Windows release: build/windows/release/vantor-VERSION-windows-x64.zip, one folder holding
# vantor.exe and VANTOR.dll (stripped), the headers, the import library and module-definition
# file, the manual as text, the README for Windows, the troubleshooting and library guides, the
# news, the licence and the sample image. Text meant for Notepad gets CR LF line ends.
# Then checks the zip: its file list, that the programs need no DLL beyond Windows' own and
# VANTOR.dll, and (when Wine is there) that the unpacked vantor.exe runs.
#
#   bash scripts/windows-release.sh [BUILD_DIR]
#
# Without BUILD_DIR, installs what it needs and cross-builds build/windows first; with one
# (scripts/windows.sh passes its own), packs what that build made.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-}
if [[ -z $build ]]; then
  bash scripts/windows-setup.sh
  build=build/windows
  nice -n 19 cmake --preset windows >/dev/null
  nice -n 19 cmake --build "$build" --target VANTOR vantor -j2
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }
name=vantor-$version-windows-x64
release=$build/release
stage=$release/$name
rm -rf "$stage" "$release/$name.zip"
mkdir -p "$stage/include" "$stage/lib" "$stage/examples"

strip=x86_64-w64-mingw32-strip
objdump=x86_64-w64-mingw32-objdump
"$strip" -o "$stage/vantor.exe" "$build/tools/vantor/vantor.exe"
"$strip" -o "$stage/VANTOR.dll" "$build/library/VANTOR.dll"
cp library/include/vantor.h library/include/vantor_additions.h library/include/vantor_wiring.h \
  library/include/vantor_loader.h "$stage/include/"
cp "$build/library/libVANTOR.dll.a" "$build/library/VANTOR.def" "$stage/lib/"
cp examples/blink-f149.txt "$stage/examples/"

crlf() { sed 's/\r*$/\r/'; }
sed "s/@VERSION@/$version/" docs/windows/README.txt | crlf >"$stage/README.txt"
# The manual as plain text: no bold or underline by overstriking, which Notepad shows as noise.
groff -t -man -Tascii -P-cbou "$build/docs/vantor.1" | crlf >"$stage/vantor.txt"
crlf <docs/troubleshooting.md >"$stage/troubleshooting.md"
crlf <docs/library.md >"$stage/library.md"
crlf <NEWS.md >"$stage/NEWS.txt"
crlf <LICENSE >"$stage/LICENSE.txt"

# Zip by CMake itself, so that no zip program is needed; entries sorted for a stable listing.
(cd "$release" && find "$name" -type f | LC_ALL=C sort >files.txt &&
  cmake -E tar cf "$name.zip" --format=zip --files-from=files.txt && rm files.txt)
zip=$release/$name.zip

# --- Checks ---------------------------------------------------------------------------------
fail() { echo "windows-release: $*" >&2; exit 1; }

expected="LICENSE.txt NEWS.txt README.txt VANTOR.dll examples/blink-f149.txt include/vantor.h
include/vantor_additions.h include/vantor_loader.h include/vantor_wiring.h lib/VANTOR.def
lib/libVANTOR.dll.a library.md troubleshooting.md vantor.exe vantor.txt"
listed=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
diff <(tr ' ' '\n' <<<"$expected" | sed "/^$/d; s|^|$name/|" | LC_ALL=C sort) <(LC_ALL=C sort <<<"$listed") ||
  fail "the zip's files differ from the list (< expected, > in the zip)"

# The compiler's runtime is linked in: only Windows' own DLLs (and VANTOR.dll for the program).
for binary in "$stage/VANTOR.dll" "$stage/vantor.exe"; do
  while read -r dll; do
    case ${dll,,} in
      kernel32.dll | msvcrt.dll | ws2_32.dll | shell32.dll | advapi32.dll | user32.dll) ;;
      vantor.dll) [[ $binary == *.exe ]] || fail "VANTOR.dll imports itself" ;;
      *) fail "$(basename "$binary") needs $dll, which Windows does not have" ;;
    esac
  done < <("$objdump" -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
grep -q $'\b' "$stage/vantor.txt" && fail "vantor.txt has overstrikes"
grep -q 'EXIT STATUS' "$stage/vantor.txt" || fail "vantor.txt lacks the manual's sections"
grep -q "VANTOR $version for Windows" "$stage/README.txt" || fail "README.txt lacks the version"
grep -q '^MIT License' "$stage/LICENSE.txt" || fail "LICENSE.txt lacks the licence"
[[ $(head -c 200 "$stage/README.txt" | grep -c $'\r$') -gt 0 ]] || fail "README.txt has no CR LF line ends"

if command -v wine >/dev/null; then
  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked"' EXIT
  python3 -m zipfile -e "$zip" "$unpacked"
  # Its own prefix unless the caller keeps one running (scripts/windows.sh).
  export WINEPREFIX=${WINEPREFIX:-$unpacked/prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Output to a file: Wine's helper processes would keep a pipe open.
  wine "$unpacked/$name/vantor.exe" --version >"$unpacked/version.txt" 2>&1 </dev/null ||
    fail "the unpacked vantor.exe does not run: $(cat "$unpacked/version.txt")"
  # The library gives its version as two digits a part (1.3.1 is 01.03.01).
  IFS=. read -r major minor patch <<<"$version"
  grep -qF "library $(printf '%02d.%02d.%02d' "$major" "$minor" "$patch")" "$unpacked/version.txt" || fail "unexpected version: $(cat "$unpacked/version.txt")"
  [[ $WINEPREFIX != "$unpacked/prefix" ]] || wineserver -k >/dev/null 2>&1 || true
fi
echo "$zip: $(stat -c %s "$zip") bytes, $(wc -l <<<"$listed") files"
