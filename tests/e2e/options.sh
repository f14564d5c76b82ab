#!/bin/bash
# The command line: usage errors exit 2 with the usage, unwritable outputs exit 1
# at once, before any precalculation.
set -u
mirelo=$1
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for args in "--bogus" "--fps" "--fps -1" "--fps abc" "--depth 16" "--press q@1" "--press escape" \
            "--press escape@x" "--headless --fps 0" "--frames"; do
    # shellcheck disable=SC2086
    "$mirelo" $args >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" = 2 ] || fail "'$args' exited $status, not 2"
    grep -q "usage: mirelo" "$tmp/err" || fail "'$args' printed no usage"
done

"$mirelo" --help >"$tmp/out" 2>&1 || fail "--help failed"
grep -q -- "--headless" "$tmp/out" || fail "--help lists no options"
"$mirelo" --version | grep -q "^mirelo [0-9]" || fail "--version"

touch "$tmp/file"
"$mirelo" --headless --frames "$tmp/file/frames" 2>"$tmp/err"
status=$?
[ "$status" = 1 ] || fail "--frames into an impossible folder exited $status, not 1"
grep -q "$tmp/file/frames" "$tmp/err" || fail "the message does not name the folder: $(cat "$tmp/err")"

"$mirelo" --headless --audio "$tmp/missing/out.wav" 2>"$tmp/err"
[ $? = 1 ] || fail "--audio into a missing folder did not exit 1"
grep -q "out.wav" "$tmp/err" || fail "the message does not name the file"
echo "options: all passed"
