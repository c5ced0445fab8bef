#!/usr/bin/env bash
# Builds the Debian package vantor_<version>_amd64.deb from a release build and checks it:
#
#   scripts/package-deb.sh [BUILD_DIR]     default build/release (configured and built if needed)
#
# The build tree is configured with the prefix /usr (the package's; GNUInstallDirs then puts the
# library in /usr/lib/<multiarch>), brought up to date, and packed by cpack into
# BUILD_DIR/packages. The package is then unpacked into BUILD_DIR/packages/check (dpkg -x, dpkg -e)
# and must hold exactly the files of tests/install's lists plus Debian's own, with stripped
# binaries, computed dependencies and the shlibs file; a C program is built against its header,
# pkg-config file and library and run, the packaged vantor must find the packaged library, and
# lintian must report neither errors nor warnings (the ones kept are overridden in
# cmake/debian/lintian-overrides). Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=${1:-build/release}
start=$SECONDS

fail() {
  echo "package-deb: FAIL: $*" >&2
  exit 1
}

bash scripts/setup-debian.sh

cached() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" --preset release -DCMAKE_INSTALL_PREFIX=/usr
elif [ "$(cached CMAKE_INSTALL_PREFIX)" != /usr ]; then
  # A tree configured for /usr/local (the default) is moved to /usr once; this only relinks the
  # programs whose run path names the library folder.
  cmake -DCMAKE_INSTALL_PREFIX=/usr "$build"
fi
cmake --build "$build"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in $build/CPackConfig.cmake"
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
packages=$build/packages
deb=$packages/vantor_${version}_${arch}.deb
rm -f "$deb"
(cd "$build" && cpack -G DEB)
[ -f "$deb" ] || fail "cpack made no $deb"
echo "package-deb: $deb, $(stat -c %s "$deb") bytes"

check=$packages/check
rm -rf "$check"
mkdir -p "$check"
root=$check/root
dpkg -x "$deb" "$root"
dpkg -e "$deb" "$check/DEBIAN"
libdir=$root/usr/lib/$multiarch

# The control fields: the project's version, dependencies found in the binaries (libc6 with a
# version at least), and the shlibs file for packages built against libVANTOR.so.1.
field() {
  sed -n "s/^$1: //p" "$check/DEBIAN/control"
}
[ "$(field Package)" = vantor ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
grep -q 'libc6 (>= ' <<< "$(field Depends)" || fail "Depends not computed by dpkg-shlibdeps: '$(field Depends)'"
grep -qx "libVANTOR ${version%%.*} vantor (>= $version)" "$check/DEBIAN/shlibs" ||
  fail "shlibs: $(cat "$check/DEBIAN/shlibs" 2>/dev/null)"

# Every file and link, and nothing more: what `cmake --install` puts in /usr (the install test's
# lists, with the man pages compressed as Debian keeps them) and the files only the package has
# (copyright, changelog, lintian overrides).
expected_lists=(tests/install/installed_files.txt.in tests/install/package_files.txt.in)
[ "$(cached VANTOR_BUILD_PROGRAMS)" = OFF ] || expected_lists+=(tests/install/installed_programs.txt.in)
build_type=$(cached CMAKE_BUILD_TYPE)
build_type=${build_type:-noconfig}
expected=$(cat "${expected_lists[@]}" | sed \
  -e "s|@CMAKE_INSTALL_BINDIR@|usr/bin|g" \
  -e "s|@CMAKE_INSTALL_INCLUDEDIR@|usr/include|g" \
  -e "s|@CMAKE_INSTALL_LIBDIR@|usr/lib/$multiarch|g" \
  -e "s|@CMAKE_INSTALL_DATADIR@|usr/share|g" \
  -e "s|^@CMAKE_INSTALL_MANDIR@\(/.*\)$|usr/share/man\1.gz|" \
  -e "s|@PROJECT_VERSION@|$version|g" \
  -e "s|@PROJECT_VERSION_MAJOR@|${version%%.*}|g" \
  -e "s|@VANTOR_CONFIG_SUFFIX@|${build_type,,}|g")
if grep -n '@' <<< "$expected"; then
  fail "placeholders left in the expected list: add them to $0"
fi
actual=$(cd "$root" && find . \( -type f -o -type l \) -printf '%P\n' | while read -r file; do
  if [ -L "$file" ]; then echo "$file -> $(readlink "$file")"; else echo "$file"; fi
done)
diff -u <(LC_ALL=C sort <<< "$expected") <(LC_ALL=C sort <<< "$actual") ||
  fail "packaged files differ from tests/install's lists (- expected, + packaged)"

soname=$(readelf -d "$libdir/libVANTOR.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libVANTOR.so.${version%%.*}" ] || fail "SONAME is '$soname'"
for file in "$root"/usr/bin/* "$libdir/libVANTOR.so.$version"; do
  if readelf -S "$file" | grep -qE ' \.(symtab|debug_[a-z]+) '; then
    fail "$file is not stripped"
  fi
done

# The library's version text is the project version with two digits per part: 1.3.1 -> 01.03.01.
IFS=. read -r major minor patch <<< "$version"
version_text=$(printf '%02d.%02d.%02d' "$major" "$minor" "$patch")

# A C program built against the packaged header, pkg-config file and library (the prefix moved
# to the unpacked tree), run on the packaged library and not on one installed elsewhere.
export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --modversion vantor)" = "$version" ] || fail "pkg-config does not find vantor $version"
flags=$(pkg-config --define-variable=prefix="$root/usr" --cflags --libs vantor)
echo "package-deb: consumer built with $flags"
# shellcheck disable=SC2086 # the flags are words
"$(cached CMAKE_C_COMPILER)" -std=c99 -Wall -Wextra -Wpedantic -Werror "$source_dir/tests/install/consumer.c" $flags -o "$check/consumer"
output=$(LD_LIBRARY_PATH=$libdir "$check/consumer") || fail "consumer exited with $?: $output"
echo "$output"
grep -qx "version $version_text" <<< "$output" || fail "consumer does not print version $version_text"
[ "$(realpath "$(sed -n 's/^loaded from //p' <<< "$output")")" = "$(realpath "$libdir/libVANTOR.so.$version")" ] ||
  fail "consumer did not load the packaged library"
vantor_version=$(env -u LD_LIBRARY_PATH "$root/usr/bin/vantor" --version) || fail "packaged vantor does not run"
[ "$vantor_version" = "vantor, library $version_text" ] || fail "packaged vantor --version: $vantor_version"

# Errors and warnings fail; the informational tags are shown.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian (above)"

echo "package-deb: $deb checked in $((SECONDS - start)) s"
