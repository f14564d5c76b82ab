#!/bin/bash
# The command line: usage errors exit 2 with the usage, unwritable outputs exit 1
# at once, before any precalculation.
set -u
mirelo=$1
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for args in "--bogus" "-x" "--fps" "--fps -1" "--fps abc" "--fps=abc" "--depth 16" "--press q@1" "--press escape" \
            "--press escape@x" "--headless --fps 0" "--frames" "--from" "--from 3:0:0" "--from 1:2" \
            "--from scene:15" "--to -4" "--from 20 --to 10" "--from 2:0:0 --to 1:5:0" "stray"; do
    # shellcheck disable=SC2086
    "$mirelo" $args >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" = 2 ] || fail "'$args' exited $status, not 2"
    grep -q "usage: mirelo" "$tmp/err" || fail "'$args' printed no usage"
done

for help in --help -h; do
    "$mirelo" $help >"$tmp/out" 2>&1 || fail "$help failed"
    grep -q -- "--headless" "$tmp/out" || fail "$help lists no options"
done
# Both spellings of a value, and the marks of every kind: a short stretch runs.
"$mirelo" --quiet --fps=30 --from=1:0:4 --to 1:0:12 --audio "$tmp/a.wav" 2>"$tmp/err" || fail "--opt=value: $(cat "$tmp/err")"
"$mirelo" --quiet --from scene:2 --to 0.5 --audio "$tmp/b.wav" 2>"$tmp/err"
[ $? = 0 ] || fail "a --to before --from's scene should just write nothing: $(cat "$tmp/err")"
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
