#!/bin/bash
# No output that lies: a write that fails stops the run with the file, the
# system's reason and status 1; what was written before is whole (every PNG
# decodes, no temporary file is left, the WAV header matches its data); an
# interrupted capture ends cleanly with status 128 + the signal; a pipe gets a
# streaming WAV header, and a pipe closed early is a failed write.
# Usage: honest_outputs.sh MIRELO [MIRELO_TOOL]
set -u
mirelo=$1
fail() { echo "honest_outputs: FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
mounted=
cleanup() {
    [ -n "$mounted" ] && umount "$mounted"
    rm -rf "$work"
}
trap cleanup EXIT

# No temporary picture is left, and the PNGs written last (those the cut met) decode.
check_frames_whole() {   # folder label
    local bad
    bad=$(find "$1" -name '.*' -type f | head -3)
    [ -n "$bad" ] && fail "$2: temporary files left: $bad"
    for f in $(ls "$1" | grep '\.png$' | tail -40); do
        convert "$1/$f" -format '%w' info: >/dev/null 2>&1 || fail "$2: $f does not decode"
    done
}

# The WAV's header describes exactly the data that follows it; prints its frames.
check_wav_whole() {   # file label
    python3 - "$1" <<'EOF' || fail "$2: the WAV is not whole"
import struct, sys, os
path = sys.argv[1]
size = os.path.getsize(path)
with open(path, "rb") as f:
    h = f.read(44)
riff, riff_size, wave, fmt, data, data_size = h[0:4], struct.unpack("<I", h[4:8])[0], h[8:12], h[12:16], h[36:40], struct.unpack("<I", h[40:44])[0]
if riff != b"RIFF" or wave != b"WAVE" or fmt != b"fmt " or data != b"data":
    sys.exit(f"{path}: no WAV header")
if riff_size != size - 8 or data_size != size - 44:
    sys.exit(f"{path}: header says {data_size} data bytes, the file holds {size - 44}")
print(data_size // 4)
EOF
}

# ---- 1. SIGINT at a moment of its own choosing during a capture of frames and sound
"$mirelo" --quiet --from 1 --frames "$work/int" --audio "$work/int.wav" 2>"$work/err" &
pid=$!
# Once frames are being written (the precalculation takes a while in a sanitized
# build), then at a random moment within the next three seconds.
for _ in $(seq 1200); do
    [ -e "$work/int/000000.png" ] && break
    sleep 0.1
done
sleep "$(awk -v s="$RANDOM" 'BEGIN { printf "%.2f", (s % 300) / 100 }')"
kill -INT $pid
wait $pid
status=$?
[ $status -eq 130 ] || fail "SIGINT: status $status, not 130: $(cat "$work/err")"
grep -q "interrupted by INT" "$work/err" || fail "SIGINT: no line saying so: $(cat "$work/err")"
check_frames_whole "$work/int" "SIGINT"
audio=$(check_wav_whole "$work/int.wav" "SIGINT") || exit 1
frames=$(ls "$work/int" | grep -c '\.png$')
[ "$frames" -gt 0 ] || fail "SIGINT: no frames written"
[ "$audio" -eq $((frames * 735)) ] || fail "SIGINT: $audio audio frames for $frames frames"
echo "honest_outputs: SIGINT: status 130, $frames whole frames and a WAV as long"

# ---- 2. a full filesystem: a small tmpfs where we may mount one, /dev/full otherwise
full="$work/full"
mkdir -p "$full"
if mount -t tmpfs -o size=1m tmpfs "$full" 2>/dev/null; then
    mounted=$full
    "$mirelo" --quiet --from 1 --frames "$full/frames" 2>"$work/err"
    status=$?
    [ $status -eq 1 ] || fail "frames on a full disk: status $status, not 1"
    grep -q "$full/frames/[0-9]*\.png: No space left on device" "$work/err" ||
        fail "frames on a full disk: the message does not name the file and the reason: $(cat "$work/err")"
    [ "$(grep -c . "$work/err")" -eq 1 ] || fail "frames on a full disk: more than one line: $(cat "$work/err")"
    check_frames_whole "$full/frames" "frames on a full disk"
    rm -rf "$full/frames"
    "$mirelo" --quiet --audio "$full/music.wav" 2>"$work/err"
    status=$?
    [ $status -eq 1 ] || fail "WAV on a full disk: status $status, not 1"
    grep -q "$full/music.wav: No space left on device" "$work/err" ||
        fail "WAV on a full disk: $(cat "$work/err")"
    audio=$(check_wav_whole "$full/music.wav" "WAV on a full disk") || exit 1
    [ "$audio" -gt 44100 ] || fail "WAV on a full disk: only $audio frames kept"
    echo "honest_outputs: a full 1 MiB tmpfs: status 1, the file and the reason named, what was written is whole"
else
    echo "honest_outputs: no tmpfs can be mounted here; the full disk is /dev/full alone"
fi
"$mirelo" --quiet --audio /dev/full 2>"$work/err"
status=$?
[ $status -eq 1 ] || fail "/dev/full: status $status, not 1"
grep -q "/dev/full: No space left on device" "$work/err" || fail "/dev/full: $(cat "$work/err")"

# ---- 3. the folder taken away while frames are written
"$mirelo" --quiet --from 1 --frames "$work/gone" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do
    [ -e "$work/gone/000010.png" ] && break
    sleep 0.1
done
# Moved away at once: a removal file by file can lose the race with the encoders,
# which keep creating files in the folder it is emptying.
mv "$work/gone" "$work/taken"
rm -rf "$work/taken"
wait $pid
status=$?
[ $status -eq 1 ] || fail "removed folder: status $status, not 1"
grep -q "gone/[0-9]*\.png: No such file or directory" "$work/err" || fail "removed folder: $(cat "$work/err")"
echo "honest_outputs: /dev/full and a removed folder: status 1 with the reason"

# ---- 4. pipes: a streaming header; a reader that goes away is a failed write
"$mirelo" --quiet --to 2 --audio /dev/stdout 2>"$work/err" | cat >"$work/piped.wav"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "WAV into a pipe: status ${PIPESTATUS[0]}: $(cat "$work/err")"
[ "$(head -c 8 "$work/piped.wav" | od -An -tx1 | tr -d ' ')" = 52494646ffffffff ] ||
    fail "WAV into a pipe: not a streaming header"
"$mirelo" --quiet --audio /dev/stdout 2>"$work/err" | head -c 1000 >/dev/null
status=${PIPESTATUS[0]}
[ "$status" -eq 1 ] || fail "WAV into a pipe closed early: status $status, not 1"
grep -q "/dev/stdout: Broken pipe" "$work/err" || fail "WAV into a closed pipe: $(cat "$work/err")"
echo "honest_outputs: a pipe gets a streaming header; a closed pipe stops the run with status 1"
