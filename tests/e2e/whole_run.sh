#!/bin/bash
# The whole demonstration headless, from the count-down to the last fade: it ends
# by itself with status 0, and a second run gives byte-identical frames and audio.
# At 10 frames a second to keep the run short; the timeline follows the music.
# Usage: whole_run.sh MIRELO [MIRELO_TOOL]
set -u
mirelo=$1
fail() { echo "whole_run: FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The two runs side by side: a sanitized build takes minutes for each.
declare -A pids
for run in a b; do
    timeout 900 "$mirelo" --headless --fps 10 --frames "$work/$run/frames" --audio "$work/$run/music.wav" \
        2>"$work/$run.err" &
    pids[$run]=$!
done
for run in a b; do
    wait "${pids[$run]}"
    status=$?
    [ $status -eq 0 ] || fail "run $run: exit status $status: $(tail -5 "$work/$run.err")"
done
cmp -s "$work/a/music.wav" "$work/b/music.wav" || fail "the two WAVs differ"
diff -r -q "$work/a/frames" "$work/b/frames" >/dev/null || fail "the two runs' frames differ"

frames=$(ls "$work/a/frames" | grep -c '\.png$')
seconds=$(( frames / 10 ))
# Both modules play through: well over three minutes of music and pictures.
[ "$seconds" -ge 180 ] || fail "only $seconds s of frames: the timeline did not run through"
last=$(printf '%s/a/frames/%06d.png' "$work" $((frames - 1)))
[ "$(convert "$last" -format '%[max]' info:)" = 0 ] || fail "the last frame is not black: the closing fade did not end it"
echo "whole_run: two identical runs of $frames frames (${seconds} s)"
