#!/usr/bin/env bash
# The installed tree, used as programs outside this repository use it. One step per CTest test:
#   tree        cmake --install into a fresh prefix; exactly the expected files, working links,
#               SONAME, no path into the build tree, the installed vantor runs
#   pkgconfig   a C program built with $(pkg-config --cflags --libs vantor)
#   cmake       the same program built by its own CMake project with find_package(VANTOR)
#   example     the example of docs/library.md, built and run against the installed vantor-sim,
#               then checked with the installed vantor
# The settings come from tests/install/CMakeLists.txt through the environment (VANTOR_*).
set -euo pipefail

step=$1
prefix=$VANTOR_INSTALL_PREFIX
work=$VANTOR_WORK_DIR/$step
libdir=$prefix/$VANTOR_LIBDIR
read -r -a sanitize <<< "${VANTOR_CONSUMER_FLAGS:-}"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The library's version text is the project version with two digits per part: 1.3.1 -> 01.03.01.
expected_version() {
    local major minor patch
    IFS=. read -r major minor patch <<< "$VANTOR_PROJECT_VERSION"
    printf '%02d.%02d.%02d' "$major" "$minor" "$patch"
}

# Runs a consumer binary and checks that it found the installed library, not another copy.
check_consumer() {
    local output
    output=$("$@") || fail "$1 exited with $?: $output"
    echo "$output"
    grep -qx "version $(expected_version)" <<< "$output" || fail "$1 does not print version $(expected_version)"
    local loaded
    loaded=$(sed -n 's/^loaded from //p' <<< "$output")
    [ "$(realpath "$loaded")" = "$(realpath "$libdir/libVANTOR.so.$VANTOR_PROJECT_VERSION")" ] ||
        fail "$1 loaded $loaded, not the installed library in $libdir"
    grep -q "^refused open: Couldn't open " <<< "$output" || fail "$1 shows no reason for the refused open"
}

step_tree() {
    rm -rf "$prefix"
    "$VANTOR_CMAKE" --install "$VANTOR_BUILD_DIR" --prefix "$prefix"

    # Every file and link, and nothing more: no static or object libraries, no internal headers,
    # no test programs.
    local actual
    actual=$(cd "$prefix" && find . \( -type f -o -type l \) -printf '%P\n' | while read -r file; do
        if [ -L "$file" ]; then echo "$file -> $(readlink "$file")"; else echo "$file"; fi
    done | LC_ALL=C sort)
    diff -u <(LC_ALL=C sort "$VANTOR_EXPECTED_FILES") <(echo "$actual") ||
        fail "installed files differ from $VANTOR_EXPECTED_FILES (- expected, + installed)"

    local soname
    soname=$(readelf -d "$libdir/libVANTOR.so.$VANTOR_PROJECT_VERSION" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [ "$soname" = "libVANTOR.so.${VANTOR_PROJECT_VERSION%%.*}" ] || fail "SONAME is '$soname'"

    # Installed programs must not look for libraries in the build tree, and the package files
    # must not point into the build or source tree.
    local file
    for file in "$prefix"/bin/* "$libdir"/libVANTOR.so.*.*; do
        if readelf -d "$file" | grep -E '\((RPATH|RUNPATH)\)' | grep -qF -e "$VANTOR_BUILD_DIR" -e "$VANTOR_SOURCE_DIR"; then
            fail "$file searches the build tree: $(readelf -d "$file" | grep -E 'RPATH|RUNPATH')"
        fi
    done
    # (The prefix of this test lies in the build tree: its own mentions are taken out first.)
    for file in "$libdir"/pkgconfig/* "$libdir"/cmake/VANTOR/*; do
        if sed "s|$prefix|PREFIX|g" "$file" | grep -qF -e "$VANTOR_BUILD_DIR" -e "$VANTOR_SOURCE_DIR"; then
            fail "$file names the build or source tree"
        fi
    done

    # The installed vantor finds the installed library by itself.
    local version
    version=$(env -u LD_LIBRARY_PATH "$prefix/bin/vantor" --version) || fail "installed vantor does not run"
    [ "$version" = "vantor, library $(expected_version)" ] || fail "installed vantor --version: $version"
    echo "installed tree as expected in $prefix"
}

step_pkgconfig() {
    rm -rf "$work" && mkdir -p "$work"
    export PKG_CONFIG_PATH=$libdir/pkgconfig
    local version flags
    version=$(pkg-config --modversion vantor) || fail "pkg-config does not find vantor in $PKG_CONFIG_PATH"
    [ "$version" = "$VANTOR_PROJECT_VERSION" ] || fail "pkg-config version $version, expected $VANTOR_PROJECT_VERSION"
    flags=$(pkg-config --cflags --libs vantor)
    echo "pkg-config --cflags --libs vantor: $flags"
    # shellcheck disable=SC2086 # the flags are words
    "$VANTOR_CC" -std=c99 -Wall -Wextra -Wpedantic -Werror "${sanitize[@]}" \
        "$VANTOR_SOURCE_DIR/tests/install/consumer.c" $flags -o "$work/consumer"
    check_consumer env LD_LIBRARY_PATH="$libdir" "$work/consumer"
}

step_cmake() {
    rm -rf "$work" && mkdir -p "$work"
    local configure_log
    configure_log=$("$VANTOR_CMAKE" -S "$VANTOR_SOURCE_DIR/tests/install/consumer" -B "$work" \
        -G "$VANTOR_GENERATOR" -DCMAKE_MAKE_PROGRAM="$VANTOR_MAKE_PROGRAM" -DCMAKE_C_COMPILER="$VANTOR_CC" \
        -DCMAKE_C_FLAGS="${sanitize[*]}" -DCMAKE_PREFIX_PATH="$prefix" \
        -DVANTOR_REQUIRED_VERSION="$VANTOR_PROJECT_VERSION") || fail "configuring the consumer project failed"
    echo "$configure_log"
    grep -qF "VANTOR $VANTOR_PROJECT_VERSION from $libdir/cmake/VANTOR" <<< "$configure_log" ||
        fail "find_package(VANTOR) did not take the installed package in $libdir/cmake/VANTOR"
    "$VANTOR_CMAKE" --build "$work"
    # No LD_LIBRARY_PATH: CMake gives the program a run path to the imported library.
    check_consumer env -u LD_LIBRARY_PATH "$work/vantor-consumer"
}

step_example() {
    rm -rf "$work" && mkdir -p "$work"
    # The complete program of docs/library.md, exactly as printed there.
    sed -n '/^<!-- example: program_board.c -->$/,/^```$/p' "$VANTOR_SOURCE_DIR/docs/library.md" |
        sed '1,2d;$d' > "$work/program_board.c"
    grep -q 'int main' "$work/program_board.c" || fail "no example program found in docs/library.md"
    export PKG_CONFIG_PATH=$libdir/pkgconfig
    # shellcheck disable=SC2046 # the flags are words
    "$VANTOR_CC" -std=c99 -Wall -Wextra -Wpedantic -Werror "${sanitize[@]}" \
        "$work/program_board.c" $(pkg-config --cflags --libs vantor) -o "$work/program_board"

    "$prefix/bin/vantor-sim" --link "$work/port" > "$work/sim.out" 2> "$work/sim.err" &
    sim_pid=$!
    trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null || true' EXIT
    local tries=0
    until [ -e "$work/port" ]; do
        kill -0 $sim_pid 2>/dev/null || fail "vantor-sim ended: $(cat "$work/sim.err")"
        ((++tries < 200)) || fail "vantor-sim made no port"
        sleep 0.05
    done

    local firmware=$VANTOR_SOURCE_DIR/examples/blink-f149.txt
    LD_LIBRARY_PATH=$libdir "$work/program_board" "$work/port" "$firmware" ||
        fail "the example program failed"
    "$prefix/bin/vantor" --port "$work/port" verify "$firmware" || fail "the board does not hold the firmware"
}

"step_$step"
