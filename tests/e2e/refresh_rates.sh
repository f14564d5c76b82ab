#!/bin/bash
# The whole show headless at 10, 25, 30, 60 and 144 frames a second: --fps only
# changes how often the screen is sampled, so from the first sound to the end the
# show lasts as long at every rate, within one frame period of the fastest rate
# (the count-down before the music lasts one captured frame a step, so it differs).
# Usage: refresh_rates.sh MIRELO [MIRELO_TOOL]
set -u
mirelo=$1
fail() { echo "refresh_rates: FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rates="10 25 30 60 144"
pids=
for fps in $rates; do
    timeout 900 "$mirelo" --headless --fps "$fps" --audio "$work/$fps.wav" 2>"$work/$fps.err" &
    pids="$pids $!"
done
for pid in $pids; do
    wait "$pid" || fail "a run failed: $(cat "$work"/*.err)"
done

# Audio frames from the first non-silent sample to the end of each WAV.
python3 - "$work" $rates <<'EOF' || exit 1
import array, sys, wave
work, rates = sys.argv[1], [int(r) for r in sys.argv[2:]]
lengths = {}
for fps in rates:
    with wave.open(f"{work}/{fps}.wav") as w:
        samples = array.array("h", w.readframes(w.getnframes()))
    first = next(i for i, v in enumerate(samples) if v) // 2
    lengths[fps] = len(samples) // 2 - first
spread = max(lengths.values()) - min(lengths.values())
limit = 44100 / max(rates)
summary = ", ".join(f"{fps} fps {n / 44100:.4f} s" for fps, n in lengths.items())
if spread >= limit:
    sys.exit(f"refresh_rates: FAIL: the show's length differs by {spread} audio frames "
             f"(more than a frame at {max(rates)} fps): {summary}")
print(f"refresh_rates: {summary}; spread {spread} audio frames ({spread / 44.1:.2f} ms)")
EOF
