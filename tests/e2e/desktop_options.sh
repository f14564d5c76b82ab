#!/bin/bash
# The player's command line beyond the window itself: --from runs the show unseen
# up to the mark and then on live, its first picture the one a headless run makes
# there; --to ends it with status 0; --loop starts its second round as the first,
# without the count-down; --scale, --screen, --stats, --audio-device, --list;
# marks past the end and impossible factors are refused with exit 2.
# Usage: desktop_options.sh MIRELO [MIRELO_TOOL]
set -u
mirelo=$(realpath "$1")
script=$(realpath "$0")
fail() { echo "desktop_options: FAIL: $*" >&2; exit 1; }
if [ "${2:-}" = --inside ]; then work=$3; else work=$(mktemp -d); fi
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
area_max() { convert "$1" -crop "$2" +repage -format "%[max]" info:; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

if [ "${2:-}" != --inside ]; then
    for tool in xvfb-run xdotool import convert compare md5sum; do
        command -v $tool >/dev/null || fail "$tool is missing (make deps installs it)"
    done
    # ---- refused before anything starts
    for args in "--from 2:40:0" "--from 1:30:0" "--to 400" "--from 300" "--from scene:0" "--from 1:2:x" \
                "--scale 0" "--scale -1" "--scale x" "--scale"; do
        # shellcheck disable=SC2086
        "$mirelo" $args >"$work/out" 2>"$work/err"
        status=$?
        [ $status = 2 ] || fail "'$args' exited $status, not 2"
        grep -q "usage: mirelo" "$work/err" || fail "'$args' printed no usage"
    done
    grep -q "past the end" <(env -u DISPLAY "$mirelo" --from 2:40:0 2>&1) || fail "--from past the end does not say so"
    # ---- --list: every scene with its mark and time, the marks --from takes
    "$mirelo" --list >"$work/list" || fail "--list exited $?"
    [ "$(grep -c '^scene:' "$work/list")" = 14 ] || fail "--list does not list 14 scenes: $(cat "$work/list")"
    grep -q '^scene:10 *2:11:000 *198\.[0-9] s  three glowing balls' "$work/list" || fail "--list: scene 10: $(cat "$work/list")"
    "$mirelo" --list-audio-devices >"$work/out" 2>"$work/err" || fail "--list-audio-devices exited $?"
    grep -q "output device" "$work/err" || fail "--list-audio-devices says nothing about the driver"

    # ---- --loop: the second round begins as the first, with no count-down between
    # (round one ends at 291.1 s; frames are sampled from the simulated clock)
    "$mirelo" --quiet --from 0 --to 3 --frames first || fail "a headless start"
    "$mirelo" --quiet --loop --from 289 --to 294 --frames second || fail "a headless --loop"
    (cd first && md5sum -- *.png) | sort -k2 >first.md5
    (cd second && md5sum -- *.png) | sort -k2 >second.md5
    # The count-down's frames (0 to 67) never come back.
    while read -r sum name; do
        grep -q "^$sum " second.md5 && fail "--loop shows the count-down again ($name)"
    done < <(sed -n '2,60p' first.md5)
    # The first scene's first 30 frames return, one after the other (still frames,
    # the same picture sampled again, count once).
    expect= previous= i=68
    for _ in $(seq 30); do
        sum=$previous
        while [ "$sum" = "$previous" ]; do i=$((i + 1)); sum=$(sed -n "$((i + 1))p" first.md5 | cut -d' ' -f1); done
        previous=$sum
        at=$(grep -n "^$sum " second.md5 | tail -1 | cut -d: -f1)
        [ -n "$at" ] || fail "--loop: the first round's frame $i is not in the second round"
        [ -z "$expect" ] || [ "$at" -gt "$expect" ] || fail "--loop: frame $i out of order in the second round"
        expect=$at
    done
    echo "desktop_options: --loop: the second round starts as the first, without the count-down"

    # ---- --from headless, the reference for the window below
    "$mirelo" --quiet --from 1:5:0 --to 1:5:4 --frames lit || fail "headless --from 1:5:0"
    "$mirelo" --quiet --from scene:10 --to 2:11:4 --frames balls || fail "headless --from scene:10"
    # -noreset: a start during the reset that follows the last client is refused.
    exec timeout 1500 xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash "$script" "$mirelo" --inside "$work"
fi

cd "$work" || exit 1
W=1920 H=1080
start() { "$mirelo" "$@" >"$work/out" 2>"$work/err" & pid=$!; }
window_geometry() { xdotool search --name '^Mirelo$' getwindowgeometry --shell | grep -E '^(WIDTH|HEIGHT)='; }
wait_for_window() {
    for _ in $(seq 80); do xdotool search --name '^Mirelo$' >/dev/null 2>&1 && { sleep 0.3; return 0; }; sleep 0.1; done
    fail "$1: no window appeared: $(cat "$work/err")"
}
stop() {
    xdotool key Escape
    for _ in $(seq 30); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null && fail "$1: still running 3 s after Escape"
    wait $pid
    local status=$?
    pid=
    [ $status = 0 ] || fail "$1: exit status $status: $(cat "$work/err")"
}
expect_exit_within() {   # seconds label
    for _ in $(seq $(($1 * 10))); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null && fail "$2: still running after $1 s"
    wait $pid
    local status=$?
    pid=
    [ $status = 0 ] || fail "$2: exit status $status: $(cat "$work/err")"
}

# ---- --from in the window: Space before the mark pauses on the first picture
# after it, which is the headless run's frame 1 at that mark (frame 0 is the
# picture before it); the credits tunnel's is lit, the balls' is still black
for case in "1:5:0 lit" "scene:10 balls"; do
    mark=${case% *} reference=${case#* }/000001.png
    rm -f mirelo-*.png
    start --window --from "$mark"
    wait_for_window "--from $mark"
    xdotool key space
    for _ in $(seq 400); do   # the sanitized build takes minutes to reach scene 10
        sleep 0.5
        kill -0 $pid 2>/dev/null || fail "--from $mark: the program ended: $(cat "$work/err")"
        import -window root "$work/a.png" 2>/dev/null
        sleep 0.5
        import -window root "$work/b.png" 2>/dev/null
        # Paused on the picture: two screenshots alike once the show is live (frame 1
        # at scene:10 is black, like the wait before it).
        grep -q "^mirelo: live from" "$work/err" && same "$work/a.png" "$work/b.png" && break
    done
    xdotool key F12
    sleep 1
    shot=$(sed -n 's/^mirelo: screenshot //p' "$work/out")
    [ -f "$shot" ] || fail "--from $mark: no screenshot: $(cat "$work/out" "$work/err")"
    same "$shot" "$reference" || fail "--from $mark: the first picture is not the headless run's ($(compare -metric AE "$shot" "$reference" null: 2>&1) pixels differ)"
    stop "--from $mark"
    echo "desktop_options: --from $mark in the window: the first picture equals the headless run's"
done

# ---- --to ends the window show with status 0, --stats reports at exit, and a
# device that cannot be opened is named in one line while the show plays on
start --window --from 1:3:0 --to 15 --stats --audio-device "no such device"
expect_exit_within 120 "--to"
grep -qE '^mirelo: [0-9]+ presents, [0-9]+ intervals over 20 ms, worst [0-9.]+ ms$' "$work/err" ||
    fail "--stats printed no line: $(cat "$work/err")"
[ "$(grep -c "cannot open the audio device 'no such device'" "$work/err")" = 1 ] ||
    fail "--audio-device: no one-line message: $(cat "$work/err")"
echo "desktop_options: --to ends with 0; $(grep presents "$work/err")"

# ---- --scale N opens the window at that factor; one too large is refused
start --scale 2
wait_for_window "--scale 2"
eval "$(window_geometry)"
[ "$WIDTH x $HEIGHT" = "1280 x 800" ] || fail "--scale 2 opened $WIDTH x $HEIGHT"
stop "--scale 2"
"$mirelo" --scale 3 >"$work/out" 2>"$work/err"
[ $? = 2 ] || fail "--scale 3 on 1920 x 1080 was not refused"
grep -q "larger than the desktop" "$work/err" || fail "--scale 3: no message: $(cat "$work/err")"
echo "desktop_options: --scale 2 opens 1280 x 800; 3 is refused"

# ---- --screen: the whole 800 x 600 screen fitted, 1440 x 1080 at (240, 0); the
# picture inside it at (384, 180), 1152 x 720
start --screen
seen=0
for _ in $(seq 60); do
    sleep 0.5
    import -window root "$work/screen.png" 2>/dev/null || continue
    for s in "${W}x179+0+0" "${W}x179+0+901" "383x${H}+0+0" "383x${H}+1537+0"; do
        [ "$(area_max "$work/screen.png" "$s")" = 0 ] || fail "--screen: lit outside the fitted picture ($s)"
    done
    [ "$(area_max "$work/screen.png" 1152x720+384+180)" != 0 ] && { seen=1; break; }
done
[ $seen = 1 ] || fail "--screen: no picture appeared"
stop "--screen"
echo "desktop_options: --screen: the whole screen fitted"
