#!/usr/bin/python3
"""Measures the two songs as libopenmpt plays them, to judge a change of the score
without listening: loudness and its range, stereo width, how far every cue's hit
rises above the beats around it, the tuning of every played note, note endings
that click, and the longest note left ringing.

Run from the repository after a build:
    tools/compose/measure.py [--build build] [--out DIR] [--song 1|2]
It exports the modules with `mirelo-tool modules` (samples filled by the
synthesizer), renders them through libopenmpt (ctypes), and uses ffmpeg's ebur128
for loudness. The renders are left in DIR as WAV files for spectrograms.
"""
import argparse
import ctypes
import os
import re
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 44100
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '../..'))

# The timeline's cues. Hard cues carry a hit; soft cues a change the ear follows.
HARD = {
    1: [(2, 56), (3, 0), (4, 0), (4, 96), (5, 96), (7, 67), (8, 0), (8, 64), (9, 0),
        (12, 0), (13, 112), (16, 40)],
    2: [(4, 0), (4, 96), (5, 88), (7, 96), (7, 104), (7, 116), (7, 120), (7, 125),
        (11, 0), (11, 96), (11, 102), (11, 108), (11, 112), (11, 118), (11, 122), (16, 0),
        (17, 120), (19, 97), (19, 101), (19, 105), (19, 107), (19, 111), (19, 115), (19, 119),
        (19, 123), (20, 0), (24, 0)],
}
SOFT = {
    1: [(0, 0), (11, 96), (13, 80), (16, 0)],
    2: [(0, 0), (3, 90), (10, 90), (13, 96), (21, 96), (23, 96), (23, 120)],
}
# Instruments that play pitches (1-based), with what they are.
MELODIC = {
    1: {0x01: 'sub bass', 0x03: 'sub bass 2', 0x08: 'pad', 0x09: 'pad 2', 0x0A: 'bridge',
        0x0B: 'bridge 2', 0x0C: 'stab major', 0x0D: 'stab minor', 0x0E: 'lead', 0x0F: 'lead 2',
        0x10: 'pluck'},
    2: {0x02: 'square strings', 0x04: 'triangle bass', 0x06: 'saw bass', 0x11: 'high strings',
        0x12: 'filtered strings', 0x13: 'high strings 2', 0x19: 'lead', 0x1E: 'pulse bass',
        0x1F: 'saw pad'},
}


# Instruments whose notes begin with a slide: their pitch is measured once it has settled (s).
SETTLE = {2: {0x1E: 0.6}}


class Interactive(ctypes.Structure):
    _fields_ = [(name, ctypes.c_void_p) for name in (
        'set_current_speed', 'set_current_tempo', 'set_tempo_factor', 'get_tempo_factor',
        'set_pitch_factor', 'get_pitch_factor', 'set_global_volume', 'get_global_volume',
        'set_channel_volume', 'get_channel_volume', 'set_channel_mute_status',
        'get_channel_mute_status', 'set_instrument_mute_status', 'get_instrument_mute_status',
        'play_note', 'stop_note')]


lib = ctypes.CDLL('libopenmpt.so.0')
lib.openmpt_module_ext_create_from_memory.restype = ctypes.c_void_p
lib.openmpt_module_ext_create_from_memory.argtypes = [ctypes.c_void_p, ctypes.c_size_t] + [ctypes.c_void_p] * 7
lib.openmpt_module_ext_get_module.restype = ctypes.c_void_p
lib.openmpt_module_ext_get_module.argtypes = [ctypes.c_void_p]
lib.openmpt_module_ext_get_interface.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p, ctypes.c_size_t]
lib.openmpt_module_ext_destroy.argtypes = [ctypes.c_void_p]
lib.openmpt_module_read_float_stereo.restype = ctypes.c_size_t
lib.openmpt_module_read_float_stereo.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_size_t,
                                                 ctypes.c_void_p, ctypes.c_void_p]
for f in ('openmpt_module_get_current_order', 'openmpt_module_get_current_row',
          'openmpt_module_get_num_channels', 'openmpt_module_get_num_instruments'):
    getattr(lib, f).argtypes = [ctypes.c_void_p]
lib.openmpt_module_ctl_set.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
MUTE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int)
PLAY = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32,
                        ctypes.c_double, ctypes.c_double)


class Player:
    def __init__(self, data):
        self.buf = ctypes.create_string_buffer(data, len(data))
        self.ext = lib.openmpt_module_ext_create_from_memory(self.buf, len(data), *([None] * 7))
        self.mod = lib.openmpt_module_ext_get_module(self.ext)
        lib.openmpt_module_ctl_set(self.mod, b'play.at_end', b'stop')
        self.ia = Interactive()
        lib.openmpt_module_ext_get_interface(self.ext, b'interactive', ctypes.byref(self.ia), ctypes.sizeof(self.ia))
        self.channels = lib.openmpt_module_get_num_channels(self.mod)
        self.instruments = lib.openmpt_module_get_num_instruments(self.mod)

    def __del__(self):
        lib.openmpt_module_ext_destroy(self.ext)

    def mute_channel(self, ch, on=True):
        MUTE(self.ia.set_channel_mute_status)(self.ext, ch, 1 if on else 0)

    def mute_instrument(self, ins, on=True):
        MUTE(self.ia.set_instrument_mute_status)(self.ext, ins - 1, 1 if on else 0)

    def play_note(self, ins, note):
        return PLAY(self.ia.play_note)(self.ext, ins - 1, note, 1.0, 0.0)

    def read(self, frames):
        left = np.zeros(frames, np.float32)
        right = np.zeros(frames, np.float32)
        got = lib.openmpt_module_read_float_stereo(self.mod, RATE, frames, left.ctypes.data, right.ctypes.data)
        return left[:got], right[:got]

    def render(self, rows=False):
        """The whole song as (left, right); with rows, also {(order, row): frame}."""
        chunk = 64 if rows else 65536
        lefts, rights, starts, at, last = [], [], {}, 0, None
        while True:
            l, r = self.read(chunk)
            if not len(l):
                break
            if rows:
                now = (lib.openmpt_module_get_current_order(self.mod), lib.openmpt_module_get_current_row(self.mod))
                if now != last:
                    starts.setdefault(now, at)
                last = now
            lefts.append(l)
            rights.append(r)
            at += len(l)
        return np.concatenate(lefts), np.concatenate(rights), starts


def db(x):
    return 10 * np.log10(np.maximum(x, 1e-20))


def write_wav(path, left, right):
    pcm = np.clip(np.stack([left, right], 1) * 32767, -32768, 32767).astype('<i2')
    with wave.open(path, 'wb') as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def ebur128(path):
    out = subprocess.run(['ffmpeg', '-nostats', '-hide_banner', '-i', path, '-af', 'ebur128=peak=true',
                          '-f', 'null', '-'], capture_output=True, text=True).stderr
    summary = out[out.rindex('Summary:'):]
    grab = lambda label: float(re.search(label + r':\s+(-?[\d.]+|-inf)', summary).group(1))
    return grab('I'), grab('LRA'), grab('Peak')


def source_notes(song):
    """(instrument, note number) of every note written in the song's patterns,
    with note number = octave * 12 + pitch class as the source writes it."""
    names = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-']
    found = set()
    with open(os.path.join(ROOT, 'src/data/music/module%d.xmt' % song)) as f:
        for line in f:
            if not re.match(r'^[0-9A-F]{2} \|', line):
                continue
            for cell in line.split('|')[1:]:
                parts = cell.split()
                if len(parts) == 4 and parts[0][:2] in names and parts[1] != '..':
                    found.add((int(parts[1], 16), int(parts[0][2]) * 12 + names.index(parts[0][:2])))
    return found


def pitch_of(x):
    """The fundamental of a steady tone, in Hz: the first strong autocorrelation
    peak, then refined on a lag of many periods."""
    x = x - x.mean()
    n = len(x)
    spectrum = np.fft.rfft(x, 2 * n)
    ac = np.fft.irfft(spectrum * np.conj(spectrum))[:n]
    ac /= ac[0] + 1e-20
    lo, hi = int(RATE / 4200), int(RATE / 25)
    seg = ac[lo:hi]
    peaks = [i for i in range(1, len(seg) - 1) if seg[i] > seg[i - 1] and seg[i] >= seg[i + 1]]
    if not peaks:
        return None
    best = max(seg[i] for i in peaks)
    if best < 0.3:
        return None
    lag = lo + next(i for i in peaks if seg[i] > 0.85 * best)
    k = max(1, int(2000 / lag))
    centre = k * lag
    span = max(2, int(centre * 0.01))
    window = ac[centre - span:centre + span + 1]
    i = int(np.argmax(window))
    if 0 < i < len(window) - 1:
        a, b, c = window[i - 1], window[i], window[i + 1]
        off = 0.5 * (a - c) / (a - 2 * b + c)
    else:
        off = 0
    return RATE * k / (centre - span + i + off)


def without_vibrato(data):
    """The module with every instrument's automatic vibrato depth set to 0, so that
    a note's centre pitch can be measured."""
    data = bytearray(data)
    at = 60 + int.from_bytes(data[60:64], 'little')
    patterns = int.from_bytes(data[70:72], 'little')
    instruments = int.from_bytes(data[72:74], 'little')
    for _ in range(patterns):
        at += int.from_bytes(data[at:at + 4], 'little') + int.from_bytes(data[at + 7:at + 9], 'little')
    for _ in range(instruments):
        size = int.from_bytes(data[at:at + 4], 'little')
        samples = int.from_bytes(data[at + 27:at + 29], 'little')
        if samples:
            data[at + 237] = 0
            sample_header = int.from_bytes(data[at + 29:at + 33], 'little')
            lengths = [int.from_bytes(data[at + size + k * sample_header:at + size + k * sample_header + 4], 'little')
                       for k in range(samples)]
            at += size + samples * sample_header + sum(lengths)
        else:
            at += size
    return bytes(data)


def tuning(data, song):
    """Cents from equal temperament (A = 440) of every written (instrument, note)."""
    data = without_vibrato(data)
    result = {}
    for ins, note in sorted(source_notes(song)):
        if ins not in MELODIC[song]:
            continue
        p = Player(data)
        for ch in range(p.channels):
            p.mute_channel(ch)
        p.play_note(ins, note + 12)
        settle = SETTLE.get(song, {}).get(ins, 0.1)
        left, right = p.read(int(RATE * (settle + 0.4)))
        tone = (left + right)[int(RATE * settle):]
        cents = octave_partials(tone, note % 12)
        if cents is not None:
            result[(ins, note)] = (None, cents)
    return result


def octave_partials(x, pitch_class):
    """The tuning of a tone, in cents from equal temperament: the magnitude-weighted
    mean deviation of its spectral peaks that lie on the written pitch class
    (the fundamental and its octaves). A chorus of detuned voices gives its
    centre; fifths and thirds among the partials, which are not tempered, are
    left out."""
    n = len(x)
    spectrum = np.abs(np.fft.rfft(x * np.hanning(n), 8 * n))
    freqs = np.fft.rfftfreq(8 * n, 1 / RATE)
    band = (freqs > 30) & (freqs < 6000)
    floor = spectrum[band].max() * 0.05
    peaks = np.nonzero(band[1:-1] & (spectrum[1:-1] > floor) & (spectrum[1:-1] >= spectrum[:-2])
                       & (spectrum[1:-1] > spectrum[2:]))[0] + 1
    total = weight = 0.0
    for i in peaks:
        a, b, c = spectrum[i - 1], spectrum[i], spectrum[i + 1]
        f = freqs[i] + 0.5 * (a - c) / (a - 2 * b + c) * (freqs[1] - freqs[0])
        semis = 12 * np.log2(f / 440.0) + 57
        if round(semis) % 12 == pitch_class:
            total += b * 100 * (semis - round(semis))
            weight += b
    return total / weight if weight else None


def level_envelope(x, window):
    """Peak of |x| over trailing and leading windows of `window` frames."""
    a = np.abs(x)
    pad = np.concatenate([np.zeros(window), a, np.zeros(window)])
    from numpy.lib.stride_tricks import sliding_window_view
    peaks = sliding_window_view(pad, window).max(axis=1)
    return peaks


def note_endings(left, right, threshold_db=15, gap_ms=1.0):
    """Times (s) where an instrument's sound falls by more than `threshold_db`
    within `gap_ms`: the peak over the 20 ms before against the 20 ms starting
    gap_ms later, counting only sound above -50 dBFS and within 30 dB of the
    instrument's loudest (the last steps of a release fading to nothing are not
    a click)."""
    x = np.maximum(np.abs(left), np.abs(right))
    w = int(0.020 * RATE)
    gap = int(gap_ms * RATE / 1000)
    hop = 32
    peaks = level_envelope(x, w)          # peaks[i] = max x[i - w .. i - 1]
    n = len(x)
    idx = np.arange(w, n - w - gap, hop)
    before = peaks[idx]                   # the window ending at idx
    after = peaks[idx + gap + w]          # the window starting at idx + gap
    audible = max(10 ** (-50 / 20), x.max() * 10 ** (-30 / 20))
    hit = (before > audible) & (before > after * 10 ** (threshold_db / 20))
    times, last = [], -1
    for i in idx[hit]:
        if i - last > RATE // 20:
            times.append(i / RATE)
        last = i
    return times


def onset_strength(power, at, reach, window=1024, step=64):
    best = -100.0
    for t in range(at - reach, at + reach + 1, step):
        if t - window < 0 or t + window > len(power):
            continue
        best = max(best, db(power[t:t + window].mean()) - db(power[t - window:t].mean()))
    return best


def hit_level(power, at, reach, window=2205):
    """The loudest 50 ms starting within `reach` of a row, in dB."""
    best = -200.0
    for t in range(max(0, at - reach), at + reach + 1, 64):
        best = max(best, db(power[t:t + window].mean()))
    return best


def cue_margins(power, starts, song):
    """For each hard cue: its onset rise, and how far rise and hit level stand above
    the median of the beats (every 8 rows) within two bars either side, leaving
    out the rows of other cues: the groove, not the other hits."""
    row_len = lambda o, r: starts.get((o, r + 1), starts.get((o + 1, 0), starts[(o, r)] + 2000)) - starts[(o, r)]
    positions = sorted(starts)
    out = []
    for cue in HARD[song]:
        if cue not in starts:
            out.append((cue, None, None, None))
            continue
        i = positions.index(cue)
        reach = row_len(*cue) // 2
        rise = onset_strength(power, starts[cue], reach)
        level = hit_level(power, starts[cue], reach)
        beats = [positions[j] for j in range(max(0, i - 64), min(len(positions), i + 65))
                 if positions[j][1] % 8 == 0 and abs(j - i) > 4
                 and not any(abs(j - positions.index(c)) <= 2 for c in HARD[song] if c in starts)]
        rises = [onset_strength(power, starts[b], row_len(*b) // 2) for b in beats]
        levels = [hit_level(power, starts[b], row_len(*b) // 2) for b in beats]
        out.append((cue, rise, rise - float(np.median(rises)), level - float(np.median(levels))))
    return out


def note_lengths(player_factory, starts, song, channels):
    """The longest time any channel keeps sounding (within 40 dB of its loudest)
    without a new note: (seconds, channel, (order, row) where it began)."""
    with open(os.path.join(ROOT, 'src/data/music/module%d.xmt' % song)) as f:
        text = f.read()
    orders = [int(x, 16) for x in re.search(r'^orders\s+(.*?)\s*(;|$)', text, re.M).group(1).split()]
    pats, cur = {}, None
    for line in text.splitlines():
        m = re.match(r'^pattern ([0-9A-F]{2}) rows', line)
        if m:
            cur = pats.setdefault(int(m.group(1), 16), {})
        elif cur is not None and re.match(r'^[0-9A-F]{2} \|', line):
            cur[int(line[:2], 16)] = [c.split() for c in line.split('|')[1:]]
    worst = (0.0, None, None)
    for ch in channels:
        p = player_factory()
        for c in range(p.channels):
            p.mute_channel(c, c != ch)
        left, right, _ = p.render()
        x = np.maximum(np.abs(left), np.abs(right))
        onsets = []
        for o, pat in enumerate(orders):
            for r, cells in sorted(pats.get(pat, {}).items()):
                if ch < len(cells) and len(cells[ch]) == 4 and cells[ch][0] not in ('---',) \
                        and (o, r) in starts:
                    onsets.append((starts[(o, r)], (o, r)))
        onsets.append((len(x), None))
        top = x.max() + 1e-9
        for (a, pos), (b, _) in zip(onsets, onsets[1:]):
            seg = x[a:b]
            loud = np.nonzero(seg > top * 0.01)[0]
            if len(loud):
                length = loud[-1] / RATE
                if length > worst[0]:
                    worst = (length, ch, pos)
    return worst


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--build', default=os.path.join(ROOT, 'build'))
    ap.add_argument('--out', default=None)
    ap.add_argument('--song', type=int, action='append')
    ap.add_argument('--quick', action='store_true', help='skip the per-instrument and per-channel renders')
    args = ap.parse_args()
    out = args.out or tempfile.mkdtemp(prefix='mirelo-measure-')
    os.makedirs(out, exist_ok=True)
    subprocess.run([os.path.join(args.build, 'mirelo-tool'), 'modules', out], check=True, stdout=subprocess.DEVNULL)
    for song in args.song or (1, 2):
        data = open(os.path.join(out, 'module%d.xm' % song), 'rb').read()
        left, right, starts = Player(data).render(rows=True)
        wav = os.path.join(out, 'song%d.wav' % song)
        write_wav(wav, left, right)
        integrated, lra, peak = ebur128(wav)
        corr = float(np.dot(left, right) / np.sqrt(np.dot(left, left) * np.dot(right, right)))
        first = np.nonzero(np.maximum(np.abs(left), np.abs(right)) > 10 ** (-60 / 20))[0]
        print('song %d: %.1f s, integrated %.1f LUFS, LRA %.1f LU, true peak %.1f dBFS, L/R correlation %.3f, '
              'first sound at %.2f s' % (song, len(left) / RATE, integrated, lra, peak, corr,
                                         first[0] / RATE if len(first) else -1))
        if (2, 56) in starts and (3, 0) in starts and song == 1:
            print('  the panel (2:56 to 3:0) lasts %.2f s' % ((starts[(3, 0)] - starts[(2, 56)]) / RATE))
        power = left.astype(np.float64) ** 2 + right.astype(np.float64) ** 2
        margins = cue_margins(power, starts, song)
        print('  hard cues: order:row  rise dB  rise over beats dB  level over beats dB')
        for cue, rise, over, level in margins:
            if rise is None:
                print('    %2d:%-3d never played' % cue)
            else:
                print('    %2d:%-3d %6.1f %6.1f %6.1f%s' % (cue[0], cue[1], rise, over, level,
                                                          '' if over >= 4 else '   < 4'))
        worst = min(over for _, rise, over, _ in margins if rise is not None)
        print('  weakest cue rise over the beats: %.1f dB' % worst)
        print('  soft cues: order:row  level of the 2 s after against the 2 s before, dB')
        for cue in SOFT[song]:
            if cue in starts:
                at, span = starts[cue], 2 * RATE
                after = db(power[at:at + span].mean())
                before = db(power[max(0, at - span):at].mean()) if at > 0 else -120.0
                print('    %2d:%-3d %+6.1f' % (cue[0], cue[1], after - before))
        if args.quick:
            continue
        tun = tuning(data, song)
        bad = sorted(tun.items(), key=lambda kv: -abs(kv[1][1]))
        print('  tuning: %d notes, worst %s' % (len(tun), ', '.join(
            '%s %s %+.1f' % (MELODIC[song][ins], 'C-C#D-D#E-F-F#G-G#A-A#B-'[2 * (n % 12):2 * (n % 12) + 2] + str(n // 12), c)
            for (ins, n), (_, c) in bad[:6])))
        clicks = {}
        for ins, name in MELODIC[song].items():
            p = Player(data)
            for i in range(1, p.instruments + 1):
                p.mute_instrument(i, i != ins)
            l, r, _ = p.render()
            times = note_endings(l, r)
            if times:
                clicks[name] = times
        total = sum(len(t) for t in clicks.values())
        print('  note endings dropping > 15 dB within 1 ms: %d (%s)' % (total, ', '.join(
            '%s %d' % (k, len(v)) for k, v in clicks.items())))
        n_ch = Player(data).channels
        length, ch, pos = note_lengths(lambda: Player(data), starts, song, range(n_ch))
        print('  longest note sounding: %.1f s on channel %d from %s' % (length, ch, pos))
    print('renders in', out)


if __name__ == '__main__':
    main()
