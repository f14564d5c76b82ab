#!/bin/bash
# The headless backend end to end: two runs cut short by a scripted Escape give
# the same frames and the same WAV byte for byte, the frames cover exactly the
# audio's length, the count-down shows in the first frames, the music is heard,
# and outputs that cannot be written stop the program with status 1 before it runs.
# Usage: headless_run.sh MIRELO [MIRELO_TOOL]
set -u
mirelo=$1
fail() { echo "headless_run: FAIL: $*" >&2; exit 1; }
for tool in convert sox cmp; do
    command -v $tool >/dev/null || fail "$tool is missing (make deps installs it)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for run in a b; do
    mkdir -p "$work/$run"
    timeout 600 "$mirelo" --headless --frames "$work/$run/frames" --audio "$work/$run/music.wav" --press escape@12 \
        2>"$work/$run.err"
    status=$?
    [ $status -eq 0 ] || fail "run $run: exit status $status: $(cat "$work/$run.err")"
done

cmp -s "$work/a/music.wav" "$work/b/music.wav" || fail "the two WAVs differ"
diff -r -q "$work/a/frames" "$work/b/frames" >/dev/null || fail "the two runs' frames differ"

frames=$(ls "$work/a/frames" | grep -c '\.png$')
wav_bytes=$(stat -c %s "$work/a/music.wav")
audio_frames=$(( (wav_bytes - 44) / 4 ))
# Frame n shows the screen at n/60 s: as many frames as started within the audio.
expected=$(( (audio_frames + 734) / 735 ))
[ "$frames" -eq "$expected" ] || fail "$frames frames for $audio_frames audio frames (expected $expected)"
# The Escape at 12 s ends the run right after it.
[ "$frames" -ge 720 ] && [ "$frames" -le 760 ] || fail "$frames frames: the run did not end at the scripted Escape"

# The first count-down step, "<100>": grey text inside its cell at (81, 174), 637 x 251, black around it.
first="$work/a/frames/000000.png"
[ "$(convert "$first" -crop 637x251+81+174 +repage -format "%[max]" info:)" != 0 ] || fail "no count-down in frame 0"
[ "$(convert "$first" -crop 800x174+0+0 +repage -format "%[max]" info:)" = 0 ] || fail "frame 0 is not black above the count-down"
[ "$(convert "$first" -crop 800x175+0+425 +repage -format "%[max]" info:)" = 0 ] || fail "frame 0 is not black below the count-down"

rms=$(sox "$work/a/music.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
awk -v r="$rms" 'BEGIN { exit !(r > 0.001) }' || fail "the WAV is silent (RMS $rms)"
echo "headless_run: two runs identical: $frames frames, $audio_frames audio frames, RMS $rms"

# Outputs that cannot be written: status 1 and a reason, before anything runs.
touch "$work/plain"
out=$("$mirelo" --headless --frames "$work/plain/frames" 2>&1)
[ $? -eq 1 ] || fail "--frames under a file: expected status 1"
grep -q "plain/frames" <<<"$out" || fail "--frames under a file: the reason does not name the folder: $out"
out=$("$mirelo" --headless --audio "$work/missing/folder/music.wav" 2>&1)
[ $? -eq 1 ] || fail "--audio in a missing folder: expected status 1"
grep -q "missing/folder/music.wav" <<<"$out" || fail "--audio in a missing folder: the reason does not name it: $out"
echo "headless_run: unwritable outputs stop with status 1"
