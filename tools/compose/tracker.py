"""Pattern building blocks for the song scripts: a grid of cells written out in the
notation of src/data/music/README.md, chord names, and small rhythm strings.

Rhythm strings have one character per row; '.' is a rest, other characters pick
a volume (see VOLUMES) or, for bass lines, a chord degree.
"""

NAMES = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-']
PITCH = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}
KEY_OFF = -1

# rhythm-string volumes: loud to soft
# Drum and bass-line rhythms both songs use, one character per row of a bar
# ('.' rest, '=' key off, other letters the volumes below or the chord tone).
BAR = 32
KICK4 = 'X.......' * 4
BACKBEAT = '........X.......' * 2
HATS8 = '..o...o.' * 4
HATS16 = '..o.s.o.' * 4
OPEN = '....o...' * 4
FILL = 's.o.x.X.'                      # short snare, the last 8 rows of a bar less one
BASSLINE_OFFBEAT = '....r..=' * 4
BASSLINE_ROLL = '..r.r.o=' * 4
BASSLINE_OCTAVES = 'r..=o..=' * 4

VOLUMES = {'X': 0x40, 'x': 0x34, 'o': 0x28, 's': 0x1C, 'q': 0x12, 'z': 0x0A}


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


class Chord:
    """'Am', 'F', 'G#m', 'Bb': a root and a minor or major third."""

    def __init__(self, text):
        self.minor = text.endswith('m')
        name = text[:-1] if self.minor else text
        self.root = pitch(name + '0')   # pitch class 0..11 (may be -1 for Cb; not used)
        self.third = 3 if self.minor else 4

    def tones(self):
        return [self.root, (self.root + self.third) % 12, (self.root + 7) % 12]

    def in_range(self, low):
        """The root in the octave starting at note number `low`."""
        n = low - low % 12 + self.root
        return n if n >= low else n + 12


class Pattern:
    gain = 1.0   # the songs set it: every volume written is scaled by it

    def __init__(self, number, rows, channels, comment):
        self.number, self.rows, self.channels, self.comment = number, rows, channels, comment
        self.cells = {}

    def level(self, v):
        if isinstance(v, int):
            return '%02X' % min(0x40, round(v * self.gain))
        return v

    def cell(self, row, ch):
        assert 0 <= row < self.rows and 0 <= ch < len(self.channels), (self.number, row, ch)
        return self.cells.setdefault((row, ch), [None, None, None, None])

    def note(self, row, ch, n, ins=None, vol=None, fx=None):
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

    def vol(self, row, ch, v):
        self.cell(row, ch)[2] = self.level(v)

    def fx(self, row, ch, fx):
        self.cell(row, ch)[3] = fx

    def empty(self, row, ch):
        return (row, ch) not in self.cells or self.cells[(row, ch)][0] is None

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


def hits(p, row0, ch, ins, rhythm, n=None, volumes=VOLUMES):
    """A drum line from a rhythm string, starting at row0."""
    n = pitch('C4') if n is None else n
    for i, c in enumerate(rhythm):
        if c in volumes and row0 + i < p.rows:
            p.note(row0 + i, ch, n, ins, volumes[c])


def melody(p, row0, ch, ins, text, vol=None, transpose=0, fx=None):
    """'0:A4 6:C5 12:= ...': notes at row offsets; '=' is a key-off; 'v' after the
    row gives a volume, as '12v20:E5' (hex)."""
    for token in text.split():
        where, what = token.split(':')
        v = vol
        if 'v' in where:
            where, vh = where.split('v')
            v = int(vh, 16)
        n = pitch(what)
        if n != KEY_OFF:
            n += transpose
        row = row0 + int(where)
        if row < p.rows:
            p.note(row, ch, n, ins, v if n != KEY_OFF else None, fx)


def echo(p, src_ch, dst_ch, delay, vol, row_range, fx=None):
    """Copies the notes of one channel to another, later and softer: a tracker echo."""
    for row in range(*row_range):
        if (row, src_ch) in p.cells and p.cells[(row, src_ch)][0] is not None:
            n, ins, _, _ = p.cells[(row, src_ch)]
            if row + delay < p.rows and p.empty(row + delay, dst_ch):
                p.note(row + delay, dst_ch, n, ins, None if n == KEY_OFF else vol, fx)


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
