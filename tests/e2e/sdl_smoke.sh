#!/bin/bash
# The interactive backend on a virtual X server (1280 x 720, no window manager):
# full screen at 24 bits and a window at 32 bits show the picture where it
# belongs, Escape and Alt+F4 end the program with status 0 at once, and without
# any display, or with one it cannot use, the program says so and exits 1.
# Usage: sdl_smoke.sh MIRELO [MIRELO_TOOL]
set -u
mirelo=$1

fail() { echo "sdl_smoke: FAIL: $*" >&2; exit 1; }

if [ "${2:-}" != --inside ]; then
    for tool in xvfb-run xdotool import convert; do
        command -v $tool >/dev/null || fail "$tool is missing (make deps installs it)"
    done
    # No display at all: SDL would draw off screen; the program refuses instead.
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$mirelo" 2>&1)
    status=$?
    [ $status -eq 1 ] || fail "without a display: exit status $status, expected 1"
    grep -q "DirectDraw Init FAILED" <<<"$out" || fail "without a display: no failure message: $out"
    grep -q -- "--headless" <<<"$out" || fail "without a display: no hint at --headless: $out"
    echo "sdl_smoke: no display: message and status 1"
    # An 8-bit display opens a window but no renderer: the message box may never be
    # seen, so the program gives up on it after a while, or at once on SIGTERM.
    # -noreset: a start during the reset that follows the last client is refused.
    out=$(timeout 60 xvfb-run -a -s "-screen 0 1024x768x8 -noreset" bash -c '
        "$1" 2>&1 & p=$!
        sleep 3; kill -TERM $p
        for i in $(seq 30); do kill -0 $p 2>/dev/null || break; sleep 0.1; done
        kill -0 $p 2>/dev/null && { echo "STILL RUNNING after SIGTERM"; kill -9 $p; }
        wait $p; echo "status=$?"' bash "$mirelo" 2>&1)
    grep -q "STILL RUNNING" <<<"$out" && fail "8-bit display: SIGTERM did not end the waiting program: $out"
    grep -q "status=1" <<<"$out" || fail "8-bit display: not exit status 1 after SIGTERM: $out"
    grep -q "DirectDraw Init FAILED" <<<"$out" || fail "8-bit display: no failure message: $out"
    start=$(date +%s)
    out=$(timeout 60 xvfb-run -a -s "-screen 0 1024x768x8 -noreset" "$mirelo" 2>&1)
    status=$?
    [ $status -eq 1 ] || fail "8-bit display: exit status $status, expected 1: $out"
    [ $(( $(date +%s) - start )) -le 30 ] || fail "8-bit display: the program waited more than 30 s"
    echo "sdl_smoke: 8-bit display: message, status 1, after SIGTERM at once and unattended within 30 s"
    exec timeout 300 xvfb-run -a -s "-screen 0 1280x720x24 -noreset" bash "$0" "$mirelo" --inside
fi

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$work"' EXIT

# max VALUE of a WxH+X+Y area of a screenshot (0 = all black)
area_max() { convert "$1" -crop "$2" +repage -format "%[max]" info:; }
# the same over every other row of the area, starting with its second row
odd_rows_max() { convert "$1" -crop "$2" +repage -fx "j%2==1?u:0" -format "%[max]" info:; }
even_rows_max() { convert "$1" -crop "$2" +repage -fx "j%2==0?u:0" -format "%[max]" info:; }

# Everything outside the picture must be black: the strips above, below, left and
# right of the picture rectangle PW x PH at (PX, PY).
check_outside_black() {   # shot px py pw ph
    local shot=$1 px=$2 py=$3 pw=$4 ph=$5
    local strips=("1280x${py}+0+0" "1280x$((720 - py - ph))+0+$((py + ph))"
                  "${px}x720+0+0" "$((1280 - px - pw))x720+$((px + pw))+0")
    for s in "${strips[@]}"; do
        [ "$(area_max "$shot" "$s")" = 0 ] || fail "$label: not black outside the picture ($s)"
    done
}

# Waits for the program to end within the given seconds; fails otherwise.
expect_exit_within() {
    local seconds=$1
    for _ in $(seq $((seconds * 10))); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    kill -0 $pid 2>/dev/null && fail "$label: still running $seconds s after the key"
    wait $pid
    local status=$?
    pid=
    [ $status -eq 0 ] || fail "$label: exit status $status, expected 0: $(grep -v '^ALSA' "$errors")"
}

# ---- 1. full screen at 24 bits: the 640 x 400 picture at factor 1 (2 would not
# fit 720 lines), centred at (320, 160).
label="full screen"
errors="$work/full.err"
"$mirelo" 2>"$errors" &
pid=$!
seen=0
for i in $(seq 60); do
    sleep 0.5
    kill -0 $pid 2>/dev/null || fail "$label: the program ended by itself: $(grep -v '^ALSA' "$errors")"
    shot="$work/full$i.png"
    import -window root "$shot"
    check_outside_black "$shot" 320 160 640 400
    if [ "$(area_max "$shot" 640x400+320+160)" != 0 ]; then seen=1; break; fi
done
[ $seen = 1 ] || fail "$label: nothing ever appeared in the picture area"
xdotool key Escape
expect_exit_within 3
echo "sdl_smoke: $label: picture in place, Escape ends with status 0"

# ---- 2. a window at 32 bits: the picture area at factor 1 (the largest that
# leaves a tenth of the desktop free), centred at (320, 160); its skipped lines stay black. Wait for the
# timeline: content on the drawn lines, nothing on the skipped ones (the
# count-down draws across both).
label="window, 32 bits"
errors="$work/window.err"
"$mirelo" --window --depth 32 2>"$errors" &
pid=$!
seen=0
for i in $(seq 60); do
    sleep 0.5
    kill -0 $pid 2>/dev/null || fail "$label: the program ended by itself: $(grep -v '^ALSA' "$errors")"
    shot="$work/window$i.png"
    import -window root "$shot"
    check_outside_black "$shot" 320 160 640 400
    if [ "$(odd_rows_max "$shot" 640x400+320+160)" = 0 ] && [ "$(even_rows_max "$shot" 640x400+320+160)" != 0 ]; then
        seen=1
        break
    fi
done
[ $seen = 1 ] || fail "$label: the line-structured picture never appeared"
# Without a window manager Alt+F4 reaches the program as a key: it closes like Escape.
xdotool key alt+F4
expect_exit_within 3
echo "sdl_smoke: $label: line structure 1:1 in place, Alt+F4 ends with status 0"
