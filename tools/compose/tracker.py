"""Pattern building blocks for the song scripts: a grid of cells written out in the
notation of src/data/music/README.md, chord names, rhythm strings, drum programming
with velocities and rolls, echoes that move across the stereo field, and the
instrument numbers read from the song source itself.

Rhythm strings have one character per row; '.' is a rest, other characters pick
a volume (see VOLUMES) or, for bass lines, a chord degree.
"""
import re

NAMES = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-']
PITCH = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}
KEY_OFF = -1
BAR = 32          # rows: 8 a beat, 4 beats a bar

# rhythm-string volumes, loud to soft: accent, strong, normal, soft, ghost, whisper
VOLUMES = {'X': 0x40, 'x': 0x34, 'o': 0x28, 's': 0x1C, 'g': 0x10, 'q': 0x12, 'z': 0x0A}

# The highest note the melodic samples are rendered for: above it a sample plays
# faster than it was rendered and the Amiga periods grow coarse (out of tune).
HIGHEST = 72      # C-6


def pitch(text):
    """'A4', 'C#5', 'Bb3' -> note number (octave * 12 + pitch class); '=' is a key-off."""
    if text == '=':
        return KEY_OFF
    pc = PITCH[text[0].upper()]
    rest = text[1:]
    while rest and rest[0] in '#b':
        pc += 1 if rest[0] == '#' else -1
        rest = rest[1:]
    return int(rest) * 12 + pc


def note_name(n):
    if n == KEY_OFF:
        return '==='
    return NAMES[n % 12] + str(n // 12)


def instruments(path):
    """The song's instrument numbers by sample name, as its source declares them:
    the scripts name instruments by their samples, so each number is written once."""
    found = {}
    with open(path) as f:
        for line in f:
            m = re.match(r'^instrument ([0-9A-Fa-f]{2}) "([^"]*)"', line)
            if m:
                found[m.group(2)] = int(m.group(1), 16)
    return found


class Chord:
    """'Am', 'F', 'G#m', 'Bb': a root and a minor or major third."""

    def __init__(self, text):
        self.minor = text.endswith('m')
        name = text[:-1] if self.minor else text
        self.root = pitch(name + '0') % 12
        self.third = 3 if self.minor else 4

    def tones(self):
        return [self.root, (self.root + self.third) % 12, (self.root + 7) % 12]

    def in_range(self, low):
        """The root in the octave starting at note number `low`."""
        n = low - low % 12 + self.root
        return n if n >= low else n + 12


class Pattern:
    def __init__(self, number, rows, channels, comment, gain=1.0):
        self.number, self.rows, self.channels, self.comment = number, rows, channels, comment
        self.gain = gain      # every volume written is scaled by it: the section's level
        self.cells = {}
        self.carried = {}     # channel -> a note held over from the pattern before (Song sets it)

    def level(self, v):
        if isinstance(v, int):
            v = round(v * self.gain)
            assert 0 <= v <= 0x40, (self.number, v)
            return '%02X' % v
        return v

    def cell(self, row, ch):
        assert 0 <= row < self.rows and 0 <= ch < len(self.channels), (self.number, row, ch)
        return self.cells.setdefault((row, ch), [None, None, None, None])

    def note(self, row, ch, n, ins=None, vol=None, fx=None):
        assert n == KEY_OFF or n <= HIGHEST or ins is None or self.unpitched(ins), \
            (self.number, row, ch, note_name(n))
        c = self.cell(row, ch)
        c[0] = n
        c[1] = ins if n != KEY_OFF else None
        if n == KEY_OFF:
            c[2] = None
        if vol is not None:
            c[2] = self.level(vol)
        if fx is not None:
            c[3] = fx
        return c

    unpitched_instruments = set()   # the songs name their drums: any note may play them

    def unpitched(self, ins):
        return ins in self.unpitched_instruments

    def vol(self, row, ch, v):
        self.cell(row, ch)[2] = self.level(v)

    def fx(self, row, ch, fx):
        self.cell(row, ch)[3] = fx

    def empty(self, row, ch):
        return (row, ch) not in self.cells or self.cells[(row, ch)][0] is None

    def clear(self, first, last, channels):
        for r in range(first, last):
            for ch in channels:
                self.cells.pop((r, ch), None)

    def sounding(self, row, ch, carried=None):
        """Whether a note is still held on the channel just before `row`: its last
        event above the row is a note, or there is none and `carried` (by default
        what the song says the previous pattern left) says one is held."""
        if carried is None:
            carried = self.carried.get(ch, False)
        for r in range(row - 1, -1, -1):
            c = self.cells.get((r, ch))
            if c and c[0] is not None:
                return c[0] != KEY_OFF
            if c and c[3] and c[3].upper().startswith('EC'):
                return False
        return carried

    def held_at_end(self, ch):
        return self.sounding(self.rows, ch)

    def glide(self, row, ch, n, vol=None):
        """Moves the held note to `n` at once (tone portamento at full speed):
        a legato change, the sample plays on without a new attack."""
        c = self.cell(row, ch)
        c[0], c[1], c[3] = n, None, '3FF'
        if vol is not None:
            c[2] = self.level(vol)

    def key_off(self, row, channels):
        for ch in channels:
            if row < self.rows:
                self.note(row, ch, KEY_OFF)

    def text(self):
        lines = ['; ' + line if line else ';' for line in self.comment.split('\n')]
        lines.append('pattern %02X rows %d' % (self.number, self.rows))
        lines.append(';  |' + '|'.join(' %-14s' % name for name in self.channels) + '|')
        for row in range(self.rows):
            out = []
            for ch in range(len(self.channels)):
                n, ins, vol, fx = self.cells.get((row, ch), [None] * 4)
                out.append(' %s %s %s %s ' % ('---' if n is None else note_name(n),
                                              '..' if ins is None else '%02X' % ins,
                                              vol or '..', fx or '...'))
            lines.append('%02X |' % row + '|'.join(out) + '|')
        return '\n'.join(lines)


class Song:
    """The patterns of a song in the order they play, and which of its held voices
    (pads, strings) each pattern leaves sounding into the next."""

    def __init__(self, channels, held_voices, ducked=None):
        self.channels, self.held_voices = channels, held_voices
        self.ducked = held_voices if ducked is None else ducked   # the voices a hit's hush dips
        self.patterns, self.carried = [], {}

    def new(self, number, rows, comment, gain=1.0):
        if self.patterns:
            last = self.patterns[-1]
            self.carried = {ch: last.sounding(last.rows, ch, self.carried.get(ch, False))
                            for ch in self.held_voices}
        p = Pattern(number, rows, self.channels, comment, gain)
        p.carried = dict(self.carried)
        self.patterns.append(p)
        return p

    def held(self, p, row, ch):
        return p.sounding(row, ch, self.carried.get(ch, False))

    def chord_note(self, p, row, ch, n, ins, vol):
        """A held voice moves to its next chord note legato, with no new attack (a
        new note would cut the old one while its slow attack starts from
        nothing); a silent one strikes it."""
        if self.held(p, row, ch) and p.cells.get((row, ch), [None])[0] is None:
            p.glide(row, ch, n, vol)
        else:
            p.note(row, ch, n, ins, vol)

    def duck(self, p, first, last, step='-3', depth=0x28, ticks=3):
        """The held voices slide down over the rows before a hit, so that it rises
        out of a hush; restore() brings them back with it. The slide stops after
        `depth` volume steps: a voice taken all the way to nothing would end in a
        click."""
        per_row = int(step[1:], 16) * (ticks - 1)
        for ch in self.ducked:
            floor = max(0x08, self.level_before(p, first, ch) - depth)
            for r in range(first, last):
                # every slide above the row counts, also those another hush wrote
                if p.cells.get((r, ch), [None] * 4)[2] is None and self.level_before(p, r, ch) - per_row >= floor:
                    p.vol(r, ch, step)

    @staticmethod
    def level_before(p, row, ch, slid=True):
        """The volume a channel last set above `row`, counting the slides since
        (0x30 when the pattern has not set one)."""
        level, slides = 0x30, 0
        for r in range(row - 1, -1, -1):
            v = p.cells.get((r, ch), [None] * 4)[2]
            if v is None:
                continue
            if v[0] in '+-':
                slides += (1 if v[0] == '+' else -1) * int(v[1:], 16) * 2
            elif v[0] in '0123456789ABCDEF' and v[1] in '0123456789ABCDEF':
                level = int(v, 16)
                break
        return max(0, min(0x40, level + (slides if slid else 0)))

    def restore(self, p, row, levels):
        for ch, v in zip(self.ducked, levels):
            if self.held(p, row, ch) and p.cells.get((row, ch), [None] * 4)[2] in (None, '-3', '-4', '-8'):
                p.vol(row, ch, v)


def hits(p, row0, ch, ins, rhythm, n=None, volumes=VOLUMES):
    """A drum line from a rhythm string, starting at row0."""
    n = pitch('C4') if n is None else n
    for i, c in enumerate(rhythm):
        if c in volumes and row0 + i < p.rows:
            p.note(row0 + i, ch, n, ins, volumes[c])


def bass_line(p, bar, ch, ins, chord, style, vol, low):
    """A bass line from a style string: 'R' an accented root, 'r' the root, 'o'
    its octave, 'f' its fifth, '=' key off; the root is the chord's lowest at or
    above `low`, unaccented notes a step softer."""
    root = Chord(chord).in_range(low)
    for i, s in enumerate(style):
        n = {'R': root, 'r': root, 'o': root + 12, 'f': root + 7, '=': KEY_OFF}.get(s)
        if n is not None and bar * BAR + i < p.rows:
            p.note(bar * BAR + i, ch, n, ins, None if n == KEY_OFF else vol if s == 'R' else vol - 8)


def roll(p, row0, ch, ins, rows, start=0x14, end=0x40, n=None, ticks=(3, 2, 1)):
    """A snare roll: one hit a row whose retrigger (E9x) gets faster through
    `ticks` while the volume climbs from start to end."""
    n = pitch('C4') if n is None else n
    for i in range(rows):
        v = round(start + (end - start) * i / max(1, rows - 1))
        rate = ticks[min(len(ticks) - 1, i * len(ticks) // rows)]
        p.note(row0 + i, ch, n, ins, v, 'E9%X' % rate)


def flam(p, row, ch, ins, vol, delay=1, n=None):
    """A hit a tick late (note delay EDx): a flam against the hit on the beat."""
    p.note(row, ch, pitch('C4') if n is None else n, ins, vol, 'ED%X' % delay)


def stutter(p, row, ch, ins, vol, offsets, n=None):
    """A drum hit restarted part-way into its sample (9xx) on successive rows: the
    sample's later, softer part repeats, a stutter."""
    for i, off in enumerate(offsets):
        p.note(row + i, ch, pitch('C4') if n is None else n, ins, vol, '9%02X' % off)


def melody(p, row0, ch, ins, text, vol=None, transpose=0, fx=None, legato=False):
    """'0:A4 6:C5 12:= ...': notes at row offsets; '=' is a key-off. After the row,
    'v' gives a volume in hex ('12v20:E5'); after the note, '~' glides into it
    with a tone portamento (3xx) instead of striking it, '/' bends up to it from a
    tone below (struck low, it glides up on the next row), and '*' adds vibrato (4xy)
    on the rows that follow until the next note. Legato: a note that follows a
    held one moves the held note to it (3FF) instead of striking it anew, as
    strings with a slow attack must."""
    tokens = text.split()
    for k, token in enumerate(tokens):
        where, what = token.split(':')
        v = vol
        if 'v' in where:
            where, vh = where.split('v')
            v = int(vh, 16)
        glide = what.endswith('~')
        bend = what.endswith('/')
        shake = what.endswith('*')
        what = what.rstrip('~/*')
        n = pitch(what)
        if n != KEY_OFF:
            n += transpose
        row = row0 + int(where)
        if row >= p.rows:
            continue
        if (glide or (legato and p.sounding(row, ch))) and n != KEY_OFF:
            c = p.cell(row, ch)
            c[0], c[1], c[3] = n, None, '310' if glide else '3FF'
            if v is not None:
                c[2] = p.level(v)
        elif bend and n != KEY_OFF:
            p.note(row, ch, n - 2, ins, v)
            if row + 1 < p.rows:
                c = p.cell(row + 1, ch)
                c[0], c[1], c[3] = n, None, '320'
        else:
            p.note(row, ch, n, ins, v if n != KEY_OFF else None, fx)
        if shake:
            nxt = int(tokens[k + 1].split(':')[0].split('v')[0]) if k + 1 < len(tokens) else p.rows - row0
            for r in range(row + 2, min(row0 + nxt, p.rows)):
                if p.cell(r, ch)[3] is None:
                    p.fx(r, ch, '434')


def echo(p, src_ch, dst_ch, delay, vol, row_range=None, pans=(0x18, 0xE8)):
    """Copies the notes of one channel to another, later and softer: a tracker echo.
    Each echoed note is thrown to the other side of the field from the last
    (8xx), and key-offs are copied too, so the echo ends when its source does.
    Row_range limits the notes copied; a note copied past the range is still
    closed by the source's next key-off or note."""
    first, last = row_range or (0, p.rows)
    side = 0
    copied = False
    for row in range(p.rows):
        if (row, src_ch) not in p.cells or p.cells[(row, src_ch)][0] is None:
            continue
        n, ins, _, fx = p.cells[(row, src_ch)]
        to = row + delay
        if to >= p.rows and copied and n == KEY_OFF:
            # the echo's last note would ring into the next pattern's first echo
            # and be cut there: it is released on the last row instead
            for end in range(p.rows - 1, row, -1):
                if p.empty(end, dst_ch):
                    p.note(end, dst_ch, KEY_OFF)
                    break
            copied = False
            continue
        if to >= p.rows or not p.empty(to, dst_ch):
            continue
        if first <= row < last and n != KEY_OFF:
            if ins is None:   # a glide: the echo glides too
                c = p.cell(to, dst_ch)
                c[0], c[2], c[3] = n, p.level(vol), fx
            else:
                p.note(to, dst_ch, n, ins, vol, '8%02X' % pans[side])
                side ^= 1
            copied = True
        elif copied:
            p.note(to, dst_ch, KEY_OFF)
            copied = n != KEY_OFF and first <= row < last


def splice(path, patterns, preface):
    """Replaces the pattern section of a song source, keeping everything above it."""
    marker = '; ---------------------------------------------------------------- patterns'
    with open(path) as f:
        source = f.read()
    head = source[:source.index(marker)]
    body = [marker, preface.rstrip('\n')]
    for p in patterns:
        body.append(';')
        body.append(p.text())
    with open(path, 'w') as f:
        f.write(head + '\n'.join(body) + '\n')
