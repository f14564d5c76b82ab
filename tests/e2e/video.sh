#!/bin/bash
# --video: MP4 and Matroska files that ffprobe reads with the size, rate and
# length asked for (the length of the stretch, within a frame, for both
# streams); the sound in sync with the pictures (the title picture's hold between
# the parts ends on the frame where the second module's first note sounds, in
# halftone dots there: Z pressed during the hold); an
# interrupted capture still plays; no ffmpeg is a clear error before any work.
# Usage: video.sh MIRELO [MIRELO_TOOL]
set -u
mirelo=$1
fail() { echo "video: FAIL: $*" >&2; exit 1; }
for tool in ffmpeg ffprobe; do
    command -v $tool >/dev/null || fail "$tool is missing (make deps installs it)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

probe() {   # file stream entry
    ffprobe -v error -select_streams "$2" -count_frames -show_entries "stream=$3" -of csv=p=0 "$1"
}
# |a - b| <= limit, for decimals
within() { awk -v a="$1" -v b="$2" -v l="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= l) }'; }

# ---- 1. no ffmpeg: a clear error at once, nothing written
start=$(date +%s)
mkdir "$work/none"
PATH=/nonexistent "$mirelo" --video "$work/none/none.mp4" 2>"$work/err"
status=$?
[ $status -eq 1 ] || fail "without ffmpeg: status $status, not 1"
grep -q "needs the ffmpeg program" "$work/err" || fail "without ffmpeg: $(cat "$work/err")"
[ $(($(date +%s) - start)) -le 5 ] || fail "without ffmpeg: the error came only after the work"
[ -z "$(ls -A "$work/none")" ] || fail "without ffmpeg: files were left: $(ls -A "$work/none")"
"$mirelo" --video "$work/missing/folder/v.mkv" 2>"$work/err"
[ $? -eq 1 ] || fail "into a missing folder: not status 1"
grep -q "missing/folder/v.mkv: No such file or directory" "$work/err" || fail "into a missing folder: $(cat "$work/err")"
echo "video: no ffmpeg, or a folder that is not there: status 1 at once"

# The three captures side by side (a sanitized build takes minutes for each); each is
# checked once it has ended.
declare -A pids
start() {   # name, then mirelo's arguments
    local name=$1
    shift
    "$mirelo" --quiet "$@" 2>"$work/$name.err" &
    pids[$name]=$!
}
finish() {   # name
    wait "${pids[$1]}" || fail "$1: status $?: $(cat "$work/$1.err")"
}
start mp4 --from scene:8 --to 2:4:32 --video "$work/s.mp4" --audio "$work/s.wav"
start mkv --from scene:8 --to 2:4:16 --video-size screen --video "$work/s.mkv"
start sync --from 1:14:0 --to 2:1:0 --video-scale 1 --press z@116.5 --video "$work/sync.mkv"

# ---- 2. MP4 at the default size: 1920 x 1200 at 60 fps, as long as the stretch
finish mp4
seconds=$(awk -v b="$(stat -c %s "$work/s.wav")" 'BEGIN { printf "%.6f", (b - 44) / 4 / 44100 }')
[ "$(probe "$work/s.mp4" v:0 codec_name,width,height,r_frame_rate,pix_fmt)" = "h264,1920,1200,yuv420p,60/1" ] ||
    fail "mp4: video stream $(probe "$work/s.mp4" v:0 codec_name,width,height,r_frame_rate,pix_fmt)"
[ "$(probe "$work/s.mp4" a:0 codec_name,sample_rate,channels)" = "aac,44100,2" ] ||
    fail "mp4: sound stream $(probe "$work/s.mp4" a:0 codec_name,sample_rate,channels)"
frames=$(probe "$work/s.mp4" v:0 nb_read_frames)
within "$(awk -v f="$frames" 'BEGIN { print f / 60 }')" "$seconds" 0.0167 ||
    fail "mp4: $frames frames for a stretch of $seconds s"
for s in v:0 a:0; do
    within "$(probe "$work/s.mp4" $s duration)" "$seconds" 0.0167 ||
        fail "mp4: stream $s lasts $(probe "$work/s.mp4" $s duration) s, the stretch $seconds s"
done
echo "video: mp4 1920 x 1200, $frames frames, both streams ${seconds} s"

# ---- 3. Matroska of the screen: 800 x 600
finish mkv
[ "$(probe "$work/s.mkv" v:0 codec_name,width,height)" = "h264,800,600" ] || fail "mkv: $(probe "$work/s.mkv" v:0 codec_name,width,height)"
echo "video: mkv of the 800 x 600 screen"

# ---- 4. sync: the held title picture (a run of still frames) ends where the
# sound starts again. The second part's first frame differs from the title by a
# step in brightness smaller than the encoder's own drift on a still picture
# before a cut (up to 0.015 of the mean), so Z, pressed during the hold (which
# ends at 117.9 s, the second part's start in --list), makes it halftone dots: a
# step of about 2.5. The first note may swell in from far below -70 dB, so the
# sound starts where it leaves digital silence.
finish sync
picture=$(ffprobe -v error -f lavfi -i "movie=$work/sync.mkv,signalstats" \
          -show_entries frame=pts_time:frame_tags=lavfi.signalstats.YAVG -of csv=p=0 |
          awk -F, 'NR > 1 { d = $2 - prev; if (d < 0) d = -d; if (d > 0.5) { if (run > 100) t = $1; run = 0 } }
                   { run++; prev = $2 } END { print t }')
sound=$(ffmpeg -hide_banner -nostdin -nostats -i "$work/sync.mkv" -af silencedetect=n=-100dB:d=0.5 -f null - 2>&1 |
        grep -o 'silence_end: [0-9.]*' | tail -1 | awk '{ print $2 }')
[ -n "$picture" ] && [ -n "$sound" ] || fail "sync: no cue found (picture '$picture', sound '$sound')"
within "$picture" "$sound" 0.0167 || fail "sync: the picture changes at $picture s, the sound starts at $sound s"
echo "video: in sync: the picture changes at $picture s, the sound starts at $sound s"

# ---- 5. interrupted: a shorter video that plays, status 130
"$mirelo" --quiet --from 1 --video-scale 1 --video "$work/int.mp4" 2>"$work/err" &
pid=$!
# Once the pictures are being encoded (the precalculation takes a while in a
# sanitized build), then two seconds on.
for _ in $(seq 1200); do
    [ -s "$work/.int.mp4.video.mp4" ] && break
    sleep 0.1
done
sleep 2
kill -INT $pid
wait $pid
status=$?
[ $status -eq 130 ] || fail "interrupted: status $status, not 130: $(cat "$work/err")"
ffmpeg -v error -nostdin -i "$work/int.mp4" -f null - 2>"$work/decode" || fail "interrupted: the video does not decode"
[ ! -s "$work/decode" ] || fail "interrupted: decoding complains: $(head -3 "$work/decode")"
left=$(ls -A "$work" | grep '^\.' || true)
[ -z "$left" ] || fail "interrupted: temporary files left: $left"
echo "video: interrupted: status 130, $(probe "$work/int.mp4" v:0 duration) s that play"
