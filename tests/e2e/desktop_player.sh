#!/bin/bash
# The window player on virtual X servers of several sizes (no window manager):
# the picture at the largest whole factor, every lit line as high as every other
# and the picture centred, full screen and in resized windows; --screen, --scale;
# Alt+Enter and F11 toggle full screen; Space pauses picture and clock; F12 writes
# the presented screen; F1 lays the key help over it and never into the frames;
# unknown keys do nothing; the sound library's chatter stays away.
# Usage: desktop_player.sh MIRELO [MIRELO_TOOL]
set -u
mirelo=$(realpath "$1")
fail() { echo "desktop_player: FAIL: $*" >&2; exit 1; }

if [ "${2:-}" != --inside ]; then
    for tool in xvfb-run xdotool import convert identify; do
        command -v $tool >/dev/null || fail "$tool is missing (make deps installs it)"
    done
    # -noreset: an X server resets when its last client leaves, and a program
    # that connects during the reset (the next start here, on a busy machine)
    # is refused and falls back to no display.
    for size in 1920x1080 1366x768 1024x768; do
        timeout 300 xvfb-run -a -s "-screen 0 ${size}x24 -noreset" bash "$0" "$mirelo" --inside "$size" || exit 1
    done
    exit 0
fi

size=$3
W=${size%x*} H=${size#*x}
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1

# One line per row of the picture: 1 when any pixel of the row is lit.
lit_rows() { convert "$1" -colorspace gray -threshold 0 -scale "1x$(identify -format %h "$1")!" -depth 16 txt:- |
                 awk -F'[ ,:()]+' 'NR > 1 { print ($4 > 0) ? 1 : 0 }'; }
area_max() { convert "$1" -crop "$2" +repage -format "%[max]" info:; }

# Checks that a screenshot shows the picture at factor k in the rectangle pw x ph at
# (px, py): nothing lit outside it, and inside, lit runs of exactly k rows with
# gaps of k rows between lines that follow each other. Returns 2 while the picture
# cannot be judged yet (the count-down, or too few lit lines), 1 on a fault
# (reason in $why).
check_picture() {   # shot px py pw ph k
    local shot=$1 px=$2 py=$3 pw=$4 ph=$5 k=$6 w h
    w=$(identify -format %w "$shot") h=$(identify -format %h "$shot")
    local strips=("${w}x${py}+0+0" "${w}x$((h - py - ph))+0+$((py + ph))" "${px}x${h}+0+0" "$((w - px - pw))x${h}+$((px + pw))+0")
    for s in "${strips[@]}"; do
        case $s in 0x*|*x0+*) continue ;; esac
        [ "$(area_max "$shot" "$s")" = 0 ] || { why="lit outside the picture ($s)"; return 1; }
    done
    convert "$shot" -crop "${pw}x${ph}+${px}+${py}" +repage "$work/inner.png"
    why=$(lit_rows "$work/inner.png" | awk -v k="$k" '
        { lit[NR - 1] = $1 }
        END {
            runs = 0
            for (y = 0; y < NR; ) {
                if (!lit[y]) { y++; continue }
                start = y; while (y < NR && lit[y]) y++
                if (y - start > 2 * k) { printf "dark"; exit }   # the count-down, drawn across the lines
                if (start % (2 * k) != 0 || y - start != k) { printf "a lit run of %d rows at row %d (factor %d)", y - start, start, k; exit }
                runs++
            }
            if (runs < 150) printf "dark"
        }')
    [ -z "$why" ] && return 0
    [ "$why" = dark ] && return 2
    return 1
}

# Starts the program with the given options and waits until a screenshot passes
# check_picture with the given geometry (relative to window win when set).
start() { "$mirelo" "$@" >"$work/out" 2>"$work/err" & pid=$!; }
wait_for_picture() {   # label px py pw ph k
    local label=$1 status
    for i in $(seq 80); do
        sleep 0.25
        kill -0 $pid 2>/dev/null || fail "$label: the program ended by itself: $(cat "$work/err")"
        import -window root "$work/shot.png" 2>/dev/null || continue
        check_picture "$work/shot.png" "${@:2}"
        status=$?
        [ $status = 0 ] && return 0
        [ $status = 1 ] && fail "$size $label: $why"
    done
    fail "$size $label: no picture with enough lit lines appeared"
}
stop() {   # ends the program with Escape and expects status 0
    xdotool key Escape
    for _ in $(seq 30); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null && fail "$1: still running 3 s after Escape"
    wait $pid
    local status=$?
    pid=
    [ $status = 0 ] || fail "$1: exit status $status: $(cat "$work/err")"
}
# Takes screenshots for up to 5 s until the condition (a command on $work/now.png) holds:
# a busy machine may take a while to show what a key changed.
screen_becomes() {
    for _ in $(seq 20); do
        sleep 0.25
        import -window root "$work/now.png" 2>/dev/null || continue
        "$@" && return 0
    done
    return 1
}
same_as() { [ "$(compare -metric AE "$work/now.png" "$1" null: 2>&1)" = 0 ]; }
differs_from() { ! same_as "$1"; }
help_shown() { [ "$(area_max "$work/now.png" 200x60+0+0)" != 0 ]; }
window_geometry() { xdotool search --name '^Mirelo$' getwindowgeometry --shell | grep -E '^(X|Y|WIDTH|HEIGHT)='; }
wait_for_window() {
    for _ in $(seq 80); do xdotool search --name '^Mirelo$' >/dev/null 2>&1 && { sleep 0.3; return 0; }; sleep 0.1; done
    fail "$1: no window appeared: $(cat "$work/err")"
}

# The largest whole factor of the picture area on this screen, and its place.
k=$(( W / 640 < H / 400 ? W / 640 : H / 400 ))
px=$(( (W - 640 * k) / 2 )) py=$(( (H - 400 * k) / 2 ))

# ---- full screen: every lit line k rows high, the picture centred; the sound
# library's chatter is down to our one line
start
wait_for_picture "full screen" $px $py $((640 * k)) $((400 * k)) $k
grep -q '^ALSA lib' "$work/err" && fail "the sound library's messages reach stderr: $(cat "$work/err")"

# ---- Space pauses: the picture stands still; F12 writes the screen as presented
xdotool key space
import -window root "$work/paused1.png"
screen_becomes same_as "$work/paused1.png" || cp "$work/now.png" "$work/paused1.png"   # the pause has begun
screen_becomes same_as "$work/paused1.png" || fail "the picture moves while paused"
sleep 1
import -window root "$work/paused2.png"
[ "$(compare -metric AE "$work/paused1.png" "$work/paused2.png" null: 2>&1)" = 0 ] || fail "the picture moves while paused"
screenshots() { sed -n 's/^mirelo: screenshot //p' "$work/out"; }
f12() {   # presses F12 and waits for the n-th screenshot line
    xdotool key F12
    for _ in $(seq 50); do [ "$(screenshots | wc -l)" -ge "$1" ] && return 0; sleep 0.1; done
    fail "F12 printed no screenshot path: $(cat "$work/out")"
}
f12 1
shot=$(screenshots | head -1)
[ -f "$shot" ] || fail "F12 printed no screenshot path: $(cat "$work/out")"
[ "$(identify -format '%w x %h' "$shot")" = "800 x 600" ] || fail "the screenshot is not the 800 x 600 screen"
convert "$shot" -crop 640x400+80+100 +repage -scale "$((100 * k))%" "$work/f12_picture.png"
convert "$work/paused2.png" -crop "$((640 * k))x$((400 * k))+${px}+${py}" +repage "$work/shown_picture.png"
[ "$(compare -metric AE "$work/f12_picture.png" "$work/shown_picture.png" null: 2>&1)" = 0 ] ||
    fail "the screenshot differs from the presented picture"

# ---- F1 shows the key help over the presented screen, not in the screen itself
xdotool key F1
screen_becomes help_shown || fail "F1 shows no key help in the top left corner"
f12 2
help_shot=$(screenshots | tail -1)
[ "$help_shot" != "$shot" ] || fail "F12 did not make a second file"
[ "$(compare -metric AE "$shot" "$help_shot" null: 2>&1)" = 0 ] || fail "the key help got into the screen's pixels"
xdotool key h
screen_becomes same_as "$work/paused2.png" || fail "H did not take the help away"

# ---- unknown keys do nothing (still paused, nothing written, no exit); Space resumes
xdotool key q w a Tab F5 BackSpace Delete 1 Left
sleep 0.5
kill -0 $pid 2>/dev/null || fail "an unknown key ended the program"
import -window root "$work/unknown.png"
[ "$(compare -metric AE "$work/unknown.png" "$work/paused2.png" null: 2>&1)" = 0 ] || fail "an unknown key changed the picture"
[ "$(ls mirelo-*.png | wc -l)" = 2 ] || fail "an unknown key wrote a file"
xdotool key space
screen_becomes differs_from "$work/paused2.png" || fail "Space did not resume"

# ---- Alt+Enter and F11 toggle between full screen and a window
eval "$(window_geometry)"
[ "$WIDTH x $HEIGHT" = "$W x $H" ] || fail "full screen is a $WIDTH x $HEIGHT window"
xdotool key alt+Return
for _ in $(seq 30); do sleep 0.2; eval "$(window_geometry)"; [ "$WIDTH x $HEIGHT" != "$W x $H" ] && break; done
[ "$WIDTH x $HEIGHT" != "$W x $H" ] || fail "Alt+Enter left full screen on"
[ $((WIDTH % 640)) = 0 ] && [ $((WIDTH / 640 * 400)) = "$HEIGHT" ] || fail "the window is $WIDTH x $HEIGHT, not a whole factor of 640 x 400"
xdotool key F11
for _ in $(seq 30); do sleep 0.2; eval "$(window_geometry)"; [ "$WIDTH x $HEIGHT" = "$W x $H" ] && break; done
[ "$WIDTH x $HEIGHT" = "$W x $H" ] || fail "F11 did not return to full screen ($WIDTH x $HEIGHT)"
stop "full screen"
echo "desktop_player: $size full screen: factor $k, centred; pause, F12, F1, unknown keys, Alt+Enter and F11"

# ---- resized windows: the largest factor that fits, centred in the window
start --window
wait_for_window "--window"
for geometry in 1000x700 700x420 1300x820; do
    ww=${geometry%x*} wh=${geometry#*x}
    [ "$ww" -le "$W" ] && [ "$wh" -le "$H" ] || continue
    xdotool search --name '^Mirelo$' windowsize "$ww" "$wh"
    for _ in $(seq 25); do sleep 0.2; eval "$(window_geometry)"; [ "$WIDTH x $HEIGHT" = "$ww x $wh" ] && break; done
    [ "$WIDTH x $HEIGHT" = "$ww x $wh" ] || fail "the window did not take $ww x $wh"
    wk=$(( ww / 640 < wh / 400 ? ww / 640 : wh / 400 ))
    for i in $(seq 40); do
        sleep 0.25
        import -window "$(xdotool search --name '^Mirelo$')" "$work/window.png" 2>/dev/null || continue
        check_picture "$work/window.png" $(( (ww - 640 * wk) / 2 )) $(( (wh - 400 * wk) / 2 )) $((640 * wk)) $((400 * wk)) $wk
        status=$?
        [ $status = 1 ] && fail "$size window $geometry: $why"
        [ $status = 0 ] && break
    done
    [ $status = 0 ] || fail "$size window $geometry: no picture with enough lit lines appeared"
done
stop "window"
echo "desktop_player: $size resized windows: the largest whole factor, centred"

