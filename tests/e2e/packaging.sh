#!/bin/bash
# Building and installing as a packager does: a fresh folder with the tests and
# benchmarks off looks for no test package and builds; AUTO without GoogleTest and
# Google Benchmark configures with them off, ON without them refuses; a staged
# install holds exactly the programs, menu entry, icon, manual pages and licences,
# and desktop-file-validate and man accept what it installed.
# Usage: packaging.sh MIRELO MIRELO_TOOL (the built programs; only their folder's
# compiler settings are not reused: this script configures its own folders)
set -u
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "packaging: FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate man identify; do
    command -v $tool >/dev/null || fail "$tool is missing (make deps installs it)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
configure() { cmake -S "$source_dir" -B "$@" -G Ninja -DCMAKE_BUILD_TYPE=Release; }

# ---- the program alone
build=$work/build
configure "$build" -DMIRELO_TESTS=OFF -DMIRELO_BENCHMARKS=OFF >"$work/configure.log" 2>&1 ||
    fail "configure with tests and benchmarks off: $(tail -5 "$work/configure.log")"
# find_package leaves a <Name>_DIR entry for every package it looked for.
asked=$(grep -E '^(GTest|benchmark)_DIR' "$build/CMakeCache.txt")
[ -z "$asked" ] || fail "tests and benchmarks off, yet the configuration looked for: $asked"
cmake --build "$build" -j 4 >"$work/build.log" 2>&1 || fail "build: $(tail -20 "$work/build.log")"
ls "$build" | grep -E '^(test|bench)_' && fail "tests or benchmarks were built"
(cd "$build" && ctest -N) | grep -q "Total Tests: 0" || fail "tests registered with the tests off"
echo "packaging: tests and benchmarks off: no test package asked for, the programs build"

# ---- AUTO finds nothing: off; ON finds nothing: a clear refusal
no_test_packages="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"
# shellcheck disable=SC2086
configure "$work/auto" $no_test_packages >"$work/auto.log" 2>&1 ||
    fail "AUTO without the test packages did not configure: $(tail -5 "$work/auto.log")"
grep -q "GTest not found: MIRELO_BUILD_TESTS off" "$work/auto.log" || fail "AUTO does not say the tests are off"
grep -q "benchmark not found: MIRELO_BUILD_BENCHMARKS off" "$work/auto.log" || fail "AUTO does not say the benchmarks are off"
# shellcheck disable=SC2086
configure "$work/on" $no_test_packages -DMIRELO_TESTS=ON >"$work/on.log" 2>&1 &&
    fail "MIRELO_TESTS=ON configured without GoogleTest"
grep -q "GTest" "$work/on.log" || fail "the refusal does not name GoogleTest: $(tail -5 "$work/on.log")"
echo "packaging: AUTO turns the tests off when GoogleTest is missing, ON refuses"

# ---- a staged install, as a package build makes it
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 || fail "install: $(cat "$work/install.log")"
expected="usr/bin/mirelo
usr/bin/mirelo-tool
usr/share/applications/mirelo.desktop
usr/share/doc/mirelo/LICENSE
usr/share/doc/mirelo/LiberationSans-LICENSE
usr/share/icons/hicolor/256x256/apps/mirelo.png
usr/share/man/man1/mirelo-tool.1
usr/share/man/man6/mirelo.6"
installed=$(cd "$stage" && find . -type f | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] || fail "installed files differ: $(diff <(echo "$expected") <(echo "$installed"))"

entry=$stage/usr/share/applications/mirelo.desktop
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate complains: $out"
# The entry starts the installed program and names the installed icon.
for exec in $(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry"); do
    [ -x "$stage/usr/bin/$exec" ] || fail "Exec=$exec is not an installed program"
done
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$stage/usr/share/icons/hicolor/256x256/apps/$icon.png" ] || fail "Icon=$icon is not installed"
size=$(identify -format '%w x %h' "$stage/usr/share/icons/hicolor/256x256/apps/$icon.png") || fail "the icon is no picture"
[ "$size" = "256 x 256" ] || fail "the icon is $size, not 256 x 256"
[ "$(convert "$stage/usr/share/icons/hicolor/256x256/apps/$icon.png" -format '%[max]' info:)" != 0 ] ||
    fail "the icon is black"
echo "packaging: installed files as listed; desktop-file-validate accepts the entry; the icon is 256 x 256"

mirelo=$stage/usr/bin/mirelo
tool=$stage/usr/bin/mirelo-tool
version=$("$mirelo" --version | sed -n 's/^mirelo //p')
[ -n "$version" ] || fail "the installed mirelo prints no version"
for page in man6/mirelo.6 man1/mirelo-tool.1; do
    file=$stage/usr/share/man/$page
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $page: $warnings"
    grep -q "^\.TH .*\"mirelo $version\"" "$file" || fail "$page does not carry version $version"
done
# Every option the program lists is explained in its manual page.
text=$(MANWIDTH=200 man -l "$stage/usr/share/man/man6/mirelo.6" 2>/dev/null)
for option in $("$mirelo" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
    grep -qE -- "^ +$option( |,|\$)" <<<"$text" || fail "mirelo --help lists $option, the manual page does not"
done
for command in $("$tool" --help | sed -n 's/^  \([a-z]*\) .*/\1/p'); do
    grep -q "^\.BI* \"\?$command" "$stage/usr/share/man/man1/mirelo-tool.1" || fail "mirelo-tool's manual page lacks $command"
done
echo "packaging: man accepts both pages; they carry version $version and every option and command"

grep -q "MIT License" "$stage/usr/share/doc/mirelo/LICENSE" || fail "LICENSE"
for line in "SIL Open Font License" "Reserved Font Name Liberation" "Version 1.1 - 26 February 2007"; do
    grep -q "$line" "$stage/usr/share/doc/mirelo/LiberationSans-LICENSE" || fail "the font's notice lacks '$line'"
done

# ---- mirelo-tool's own command line
"$tool" --help >"$work/out" 2>"$work/err" || fail "mirelo-tool --help exited $?"
grep -q "usage: mirelo-tool" "$work/out" || fail "mirelo-tool --help prints no usage on stdout"
[ "$("$tool" --version)" = "mirelo-tool $version" ] || fail "mirelo-tool --version: $("$tool" --version)"
for args in "" "bogus" "--bogus"; do
    # shellcheck disable=SC2086
    "$tool" $args >/dev/null 2>"$work/err"
    status=$?
    [ $status = 2 ] || fail "mirelo-tool '$args' exited $status, not 2"
    grep -q "usage: mirelo-tool" "$work/err" || fail "mirelo-tool '$args' printed no usage"
done
echo "packaging: all passed"
