#!/bin/bash
# Captures of a stretch of the show (--from/--to): the frames and the sound cover
# the same time; a scene that presents every frame is dumped at 60 fps without a
# repeated frame; the held title picture between the parts lasts 2.5 s at every
# --fps, after the fade-in's steps one refresh each; a folder that already holds
# frames is refused unless --overwrite.
# Usage: capture_stretch.sh MIRELO [MIRELO_TOOL]
set -u
mirelo=$1
fail() { echo "capture_stretch: FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Counts of identical consecutive frames, in order, on one line.
runs() { md5sum "$1"/*.png | awk '{print $1}' | uniq -c | awk '{printf "%s ", $1}'; }
count() { ls "$1" | grep -c '\.png$'; }
audio_frames() { echo $(( ($(stat -c %s "$1") - 44) / 4 )); }

# The runs side by side (a sanitized build takes minutes for each); each is checked
# once it has ended.
declare -A pids
start() {   # name, then mirelo's arguments
    local name=$1
    shift
    "$mirelo" --quiet "$@" 2>"$work/$name.err" &
    pids[$name]=$!
}
finish() {   # name
    wait "${pids[$1]}" || fail "$1: exit status $?: $(cat "$work/$1.err")"
}
start s8 --from scene:8 --to scene:9 --frames "$work/s8" --audio "$work/s8.wav"
for fps in 60 10 25 30 144; do
    start "hold$fps" --fps "$fps" --from 1:14:0 --to scene:7 --frames "$work/hold$fps"
done

# ---- scene 8 at 60 fps: every frame differs from the one before it (but for the
# black ones it opens with), and the sound is as long as the frames.
finish s8
frames=$(count "$work/s8")
[ "$frames" -gt 1000 ] || fail "scene 8: only $frames frames"
[ "$(audio_frames "$work/s8.wav")" -eq $((frames * 735)) ] ||
    fail "scene 8: $(audio_frames "$work/s8.wav") audio frames for $frames frames"
repeats=0
previous=
for f in "$work"/s8/*.png; do
    sum=$(md5sum <"$f")
    if [ "$sum" = "$previous" ] && [ "$(convert "$f" -format '%[max]' info:)" != 0 ]; then
        repeats=$((repeats + 1))
    fi
    previous=$sum
done
[ $repeats -eq 0 ] || fail "scene 8: $repeats frames repeat the one before"
echo "capture_stretch: scene 8, $frames frames at 60 fps, none repeated, sound as long"

# ---- the end of the first part: the fade-in, then the hold up to the second module.
for fps in 60 10 25 30 144; do
    out="$work/hold$fps"
    finish "hold$fps"
    read -r -a r <<<"$(runs "$out")"
    last=${r[${#r[@]} - 1]}
    # 150 refreshes of 1/60 s sampled at fps: 150 * fps / 60 frames, give or take the one
    # the grids' phase adds or takes.
    expected=$((150 * fps / 60))
    [ "$last" -ge $((expected - 1)) ] && [ "$last" -le $((expected + 1)) ] ||
        fail "hold at $fps fps: the title picture stays $last frames, not $expected"
    if [ "$fps" = 60 ]; then
        # Before the hold: the fade-in's steps, each shown for exactly one frame
        # (its first steps are too dark to tell from black).
        singles=0
        for ((i = ${#r[@]} - 2; i >= 0 && r[i] == 1; --i)); do singles=$((singles + 1)); done
        [ "$singles" -ge 60 ] && [ "$singles" -le 63 ] ||
            fail "fade-in at 60 fps: $singles steps of one frame before the hold, not 60 to 63"
    fi
    echo "capture_stretch: held $last frames at $fps fps"
done

# ---- a folder with frames in it
"$mirelo" --quiet --from scene:8 --to 2:4:8 --frames "$work/s8" 2>"$work/err"
[ $? -eq 1 ] || fail "frames into a full folder without --overwrite: not status 1"
grep -q -- "--overwrite" "$work/err" || fail "no hint at --overwrite: $(cat "$work/err")"
[ "$(count "$work/s8")" -eq "$frames" ] || fail "the refused run changed the folder"
touch "$work/s8/notes.txt"
"$mirelo" --quiet --overwrite --from scene:8 --to 2:4:8 --frames "$work/s8" 2>"$work/err" ||
    fail "--overwrite: exit status $?: $(cat "$work/err")"
small=$(count "$work/s8")
[ "$small" -gt 10 ] && [ "$small" -lt 40 ] || fail "--overwrite left $small frames (old ones not removed?)"
[ -e "$work/s8/notes.txt" ] || fail "--overwrite removed a file that is not a frame"
echo "capture_stretch: a folder with frames is refused, and replaced with --overwrite"
