#!/bin/bash
# mirelo-tool frame and storyboard end to end: a frame of scene 1 is the 800 x 600
# screen with the picture in its centred 640 x 400 and black around it; wrong
# arguments give status 2, a path that cannot be written status 1 before any work;
# the storyboard is one sheet with a row for every scene drawn so far.
# Usage: frame_and_storyboard.sh MIRELO MIRELO_TOOL
set -u
tool=$2
fail() { echo "frame_and_storyboard: FAIL: $*" >&2; exit 1; }
command -v convert >/dev/null || fail "convert is missing (make deps installs it)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

timeout 600 "$tool" frame --module 1 --at 1:32 "$work/frame.png" 2>"$work/err" || fail "frame: $(cat "$work/err")"
[ "$(convert "$work/frame.png" -format "%wx%h" info:)" = 800x600 ] || fail "the frame is not 800 x 600"
[ "$(convert "$work/frame.png" -crop 640x400+80+100 +repage -format "%[max]" info:)" != 0 ] || fail "scene 1 shows nothing at 1:32"
[ "$(convert "$work/frame.png" -crop 800x100+0+0 +repage -format "%[max]" info:)" = 0 ] || fail "not black above the picture"
[ "$(convert "$work/frame.png" -crop 80x600+0+0 +repage -format "%[max]" info:)" = 0 ] || fail "not black left of the picture"

for args in "frame --module 3 --at 1:0 x.png" "frame --module 1 --at 1 x.png" "frame --at 1:0 x.png" "storyboard" \
            "storyboard a.png b.png"; do
    "$tool" $args >/dev/null 2>&1
    [ $? -eq 2 ] || fail "'$args' is not a usage error"
done
"$tool" frame --module 1 --at 1:0 /nonexistent-folder/x.png >/dev/null 2>&1
[ $? -eq 1 ] || fail "an unwritable frame path does not fail with status 1"
"$tool" storyboard /nonexistent-folder/x.png >/dev/null 2>&1
[ $? -eq 1 ] || fail "an unwritable storyboard path does not fail with status 1"

timeout 900 "$tool" storyboard "$work/story.png" >"$work/out" 2>"$work/err" || fail "storyboard: $(cat "$work/err")"
scenes=$(sed -n 's/^\([0-9]*\) scenes in .*/\1/p' "$work/out")
[ -n "$scenes" ] && [ "$scenes" -ge 3 ] || fail "the storyboard has too few scenes: $(cat "$work/out")"
size=$(convert "$work/story.png" -format "%wx%h" info:)
[ "$size" = "996x$((20 + 245 * scenes))" ] || fail "the storyboard is $size for $scenes scenes"
# With every scene drawn, row 7 is the end of the first part: its last shot shows the
# title over the end picture, so the picture shows beside the title too.
if [ "$scenes" -eq 15 ]; then
    [ "$(convert "$work/story.png" -crop 50x150+666+1530 +repage -format "%[max]" info:)" != 0 ] ||
        fail "the end of the first part shows the title on black, not over the end picture"
fi
echo "frame_and_storyboard: ok ($scenes scenes)"
