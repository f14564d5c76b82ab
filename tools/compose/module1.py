#!/usr/bin/env python3
"""The first song, A minor at 130 BPM (speed 3: 8 rows a beat, 32 a bar).

Writes the pattern section of src/data/music/module1.xmt; the instrument blocks
above it are left as they are. Run: tools/compose/module1.py [path]

The hook is a call on the lead (Am G) answered by the second lead (Dm E); the
second theme climbs over F G Em Am; the chain theme runs in sixteenths over
Dm Am Bb E. Drums play velocity levels with ghost notes, and every bar's fill
differs from the last: snare flams, rolls that retrigger faster, stutters that
restart the snare part-way into its sample, tom runs.
"""
import os
import sys

from tracker import (BAR, KEY_OFF, Chord, Pattern, Song, bass_line, echo, flam, hits, instruments, melody, pitch,
                     roll, splice, stutter)

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, '../../src/data/music/module1.xmt')

CHANNELS = ['kick', 'snare', 'closed hat', 'open hat', 'bass', 'pluck', 'pad', 'pad 2',
            'bridge/lead 2', 'stab', 'lead', 'echo', 'crash/speed', 'fills']
K, S, CH, OH, B, PL, PD, PD2, BR, ST, LD, EC, CR, FX = range(14)

INS = instruments(SOURCE)
SUB, KICK, SUB2 = INS['basssub1.wav'], INS['bdsine1_6.wav'], INS['basssub2.wav']
CHAT, OHAT, SNARE, SNARE2 = INS['chat1_1.wav'], INS['ophat1.wav'], INS['snare11.wav'], INS['snare11_1.wav']
ATM, ATM2, BRG, BRG2 = INS['atm2_2.wav'], INS['atm1.wav'], INS['brg1_4.wav'], INS['brg2_1.wav']
STAB_MAJ, STAB_MIN = INS['acc2.wav'], INS['acc3_5.wav']
LEAD, LEAD2, PLUCK, TOM = INS['aln262hz3_0.wav'], INS['aln4_6.wav'], INS['rtm1_2.wav'], INS['rtm2_1.wav']
CRASH, CRASH2 = INS['crs1.wav'], INS['crs2_6.wav']
Pattern.unpitched_instruments = {KICK, CHAT, OHAT, SNARE, SNARE2, TOM, CRASH, CRASH2}

KEY = {9, 11, 0, 2, 4, 5, 7}   # A minor

HOOK = ['Am', 'G', 'Dm', 'E']          # the hook's chords: i VII iv V
SECOND = ['F', 'G', 'Em', 'Am']        # the second theme climbs: VI VII v i
CHAIN = ['Dm', 'Am', 'Bb', 'E']        # the chain: iv i, the flat second, V
BREAK = ['F', 'Dm', 'Am', 'E']

# ------------------------------------------------------------------ rhythms
KICK_FOUR = 'X.......x.......X.......x.......'
KICK_GHOST = 'X.......x.....g.X.......x...g...'
KICK_BROKEN = 'X.........x.....X.....x...x.....'
SNARE_GHOST = '....g...X.....g.....g...X...g.g.'
SNARE_PLAIN = '........X...............X.......'
SNARE_SKIP = '........X.....g.........X..g....'
HAT16 = 'x.s.o.s.' * 4
HAT8 = '..x...x.' * 4
HAT_SOFT = '..s...s.' * 4
OPEN_OFF = '....o...' * 4
BASSLINE_PUMP = 'R..=r.o=' * 4
BASSLINE_ROLL = 'R.r.o.r=R.r.f.o=' * 2
BASSLINE_OCT = 'R..=o..=r..=o.f=' * 2
BASSLINE_HOLD = 'R' + '.' * 30 + '='
PLUCK8 = 'r...o...f...o...r...o...f...t.o.'
PLUCK_SYNC = 'r..r..o.r..r..f.r..r..o.r..t.o..'


def pad_notes(chord, key=KEY):
    """The pad plays open fifths: the root, and the third when its fifth stays in the key."""
    c = Chord(chord)
    root = c.in_range(pitch('D3'))
    for step in (c.third, 7, 12):
        if (c.root + step) % 12 in key and (c.root + step + 7) % 12 in key | set(c.tones()):
            break
    else:
        step = 12
    # the second pad stays below A4: above its sample's own pitch it would go out of tune
    return root, root + step if root + step <= pitch('A4') else root + step - 12


SONG = Song(CHANNELS, (PD, PD2, BR))


def pads(p, bar, chord, vol=0x40, vol2=0x38, row=0):
    """The pad chord, moved to legato when the pads are already held."""
    a, b = pad_notes(chord)
    SONG.chord_note(p, bar * BAR + row, PD, a, ATM, vol)
    SONG.chord_note(p, bar * BAR + row, PD2, b, ATM2, vol2)


def bridge(p, row, note, ins=BRG, vol=0x24):
    SONG.chord_note(p, row, BR, pitch(note), ins, vol)


def bassline(p, bar, chord, style, ins=SUB, vol=0x38):
    bass_line(p, bar, B, ins, chord, style, vol, pitch('G3'))


def pluck(p, bar, chord, style=PLUCK8, vol=0x34, ch=PL):
    c = Chord(chord)
    root = c.in_range(pitch('A3'))
    for i, s in enumerate(style):
        n = {'r': root, 'o': root + 12, 'f': root + 7, 't': root + c.third}.get(s)
        if n is not None and bar * BAR + i < p.rows:
            p.note(bar * BAR + i, ch, n, PLUCK, vol if s == 'r' else vol - 6)


def stab(p, row, chord, vol=0x28):
    c = Chord(chord)
    # the stab samples hold a whole chord on G: play it from the chord's root
    p.note(row, ST, c.in_range(pitch('G3')), STAB_MIN if c.minor else STAB_MAJ, vol)


def stabs(p, bar, chord, rhythm, vol=0x34):
    for i, s in enumerate(rhythm):
        if s != '.':
            stab(p, bar * BAR + i, chord, vol + (10 if s == 'X' else 0))


def arp16(p, bar, chord, ch=BR, ins=LEAD2, vol=0x12, shape=(0, 1, 2, 3, 2, 1, 2, 1)):
    """A sixteenth-note arpeggio on the chord's tones, closed at the bar's end."""
    c = Chord(chord)
    root = c.in_range(pitch('C4'))
    tones = [root, root + c.third, root + 7, root + 12]
    for i in range(16):
        p.note(bar * BAR + 2 * i, ch, tones[shape[i % len(shape)]], ins, vol if i % 4 else vol + 6)
    if (bar + 1) * BAR - 1 < p.rows:
        p.note((bar + 1) * BAR - 1, ch, KEY_OFF)


# The kick's peaks would set the song's peak level: it plays a step under the other drums.
KICK_VOLUMES = {'X': 0x40, 'x': 0x38, 'o': 0x2C, 's': 0x20, 'g': 0x14}


def beat(p, bar, kick=KICK_FOUR, snare=SNARE_GHOST, hats=HAT16, open_=OPEN_OFF):
    r = bar * BAR
    hits(p, r, K, KICK, kick, volumes=KICK_VOLUMES)
    hits(p, r, S, SNARE, snare)
    hits(p, r, CH, CHAT, hats)
    hits(p, r, OH, OHAT, open_)


def fill(p, bar, kind):
    """The last eight rows of a bar: each kind a different figure."""
    r = bar * BAR + BAR - 8
    p.clear(r, r + 8, (S, CH))
    if kind == 'flam':
        hits(p, r, FX, SNARE2, 'g.s.o.x.')
        flam(p, r + 6, S, SNARE, 0x30)
    elif kind == 'roll':
        roll(p, r, FX, SNARE2, 8, 0x14, 0x38)
    elif kind == 'stutter':
        stutter(p, r + 4, FX, SNARE, 0x30, (0x00, 0x08, 0x10, 0x18))
        hits(p, r, FX, SNARE2, 's.o.')
    elif kind == 'toms':
        for i, n in enumerate(('G4', 'E4', 'C4', 'A3')):
            p.note(r + 2 * i, FX, pitch(n), TOM, 0x30 - 4 * i)
        flam(p, r + 6, S, SNARE, 0x2C, 2)
    elif kind == 'kicks':
        hits(p, r, K, KICK, 's.o.x.X.')
        hits(p, r + 4, FX, SNARE2, 'o.x.')


FILLS = ['flam', 'roll', 'stutter', 'toms', 'kicks']


def crash(p, row, ins=CRASH, vol=0x38):
    p.note(row, CR, pitch('C4'), ins, vol)


def accent(p, row, chord, gap=4, crash_ins=CRASH, bass=True, lead=None):
    """A hard cue: the groove and the bass stop for `gap` rows, then kick, snare,
    both crashes, the open hat, the stab and the bass land together on the row."""
    p.clear(max(0, row - gap), row, (K, S, CH, OH, ST, FX, PL, B))
    if gap and bass and row - gap >= 0:
        p.note(row - gap, B, KEY_OFF)
    SONG.duck(p, max(0, row - gap), row)
    p.note(row, K, pitch('C4'), KICK, 0x40)
    hits(p, row, S, SNARE, 'o')
    hits(p, row, OH, OHAT, 'x')
    crash(p, row, crash_ins)
    p.note(row, FX, pitch('C4'), CRASH2 if crash_ins == CRASH else CRASH, 0x2C)
    SONG.restore(p, row, (0x40, 0x38, 0x24))
    stab(p, row, chord, 0x38)
    if bass:
        p.note(row, B, Chord(chord).in_range(pitch('G3')), SUB, 0x34)
    if lead:
        p.note(row, LD, pitch(lead), LEAD, 0x38)


def breath(p, rows=4):
    """The groove stops for the last rows of a pattern and the pads dip: the next
    one opens on a hit."""
    p.clear(p.rows - rows, p.rows, (K, S, CH, OH, ST, FX, PL))
    p.key_off(p.rows - rows, (B,))
    SONG.duck(p, p.rows - rows, p.rows, depth=0x34)


def lead(p, bar, lines, ins=LEAD, vol=0x30, ch=LD, transpose=0):
    for i, line in enumerate(lines):
        melody(p, (bar + i) * BAR, ch, ins, line, vol, transpose)


def lead_echo(p, src=LD, vol=0x1C, rows=None, delay=6):
    echo(p, src, EC, delay, vol, rows)


def fade_in(p, ch, first, last, step='+1'):
    for r in range(first, last):
        p.vol(r, ch, step)


def speed(p, row, ticks):
    p.fx(row, CR, 'F%02X' % ticks)


# ------------------------------------------------------------------ the tunes
CALL = [     # Am G: the lead asks
    '0:E5 6:A5 12:G5 16:E5 22:D5 24:E5 28:C5',
    '0:D5* 12:B4 16:G4 20:A4 24:B4 28:D5 31:=',
]
RESPONSE = [  # Dm E: the second lead answers
    '0:F5 4:E5 8:D5 12:A4 16:C5/ 24:D5',
    '0:B4* 8:G#4 12:A4 16:B4 20:D5 24:E5~ 30:=',
]
CALL2 = [    # the call again, reaching higher
    '0:E5 6:A5 12:B5 16:C6 22:B5 24:A5 28:G5',
    '0:A5* 12:G5 16:D5 24:E5 28:G5 31:=',
]
RESPONSE2 = [
    '0:F5 8:A5 12:G5 16:F5 20:E5 24:D5',
    '0:E5* 16:G#5 24:B5~ 30:=',
]
SECOND_THEME = [   # F G Em Am
    '0:A4 4:C5 8:F5 14:E5 16:F5 20:A5 24:G5',
    '0:D5* 12:B4 16:D5 20:G5 24:F5 28:D5',
    '0:E5 4:G5 8:B5 14:A5 16:G5 24:E5 28:D5',
    '0:C5* 16:E5 24:A4 30:=',
]
SECOND_END = ['0:C5 8:E5 16:A5* 20:=']   # released in time for the break's pad
CHAIN_RUN = [      # Dm Am Bb E
    '0:D5 4:F5 8:A5 12:F5 16:D5 20:E5 24:F5 28:A5',
    '0:E5 4:C5 8:A4 12:C5 16:E5 20:A5 24:G5 28:E5',
    '0:F5 4:D5 8:Bb4 12:D5 16:F5 20:Bb5 24:A5 28:F5',
    '0:G#5 4:E5 8:B4 12:E5 16:G#5 24:B5* 30:=',
]
BREAK_LINE = ['0:C5* 24:A4', '0:D5* 24:F5', '0:E5* 16:C5', '0:B4* 24:=']


def song():
    new = SONG.new

    # order 0 -------------------------------------------------------------
    p = new(0x01, 64, 'order 0: out of silence, the pads swell (Am, F)', 0.6)
    pads(p, 0, 'Am', vol=0x04, vol2=0x04)
    fade_in(p, PD, 1, 28)
    fade_in(p, PD2, 1, 24)
    bridge(p, 0, 'A2', BRG, 0x06)
    fade_in(p, BR, 1, 20)
    pads(p, 1, 'F', 0x20, 0x1C)
    bridge(p, 32, 'F2', BRG, 0x20)
    melody(p, 40, LD, LEAD2, '0:E5* 8:D5 16:C5 22:=', 0x16)
    lead_echo(p, vol=0x0C)

    # order 1 -------------------------------------------------------------
    p = new(0x02, 64, 'order 1: the sub bass and the pluck come in (Dm, E)', 0.65)
    pads(p, 0, 'Dm', 0x22, 0x1C)
    pads(p, 1, 'E', 0x22, 0x1C)
    bridge(p, 0, 'D3', BRG, 0x1C)
    bridge(p, 32, 'E2', BRG, 0x1C)
    bassline(p, 0, 'Dm', BASSLINE_HOLD, vol=0x28)
    bassline(p, 1, 'E', BASSLINE_HOLD, vol=0x28)
    pluck(p, 0, 'Dm', 'r.......r.......r.......r...o...', vol=0x14)
    pluck(p, 1, 'E', PLUCK8, vol=0x18)
    hits(p, 32, CH, CHAT, HAT_SOFT)
    melody(p, 8, LD, LEAD2, '0:A4 6:D5 12:F5* 22:= 32:G#4 40:B4 48:E5* 54:=', 0x16)
    lead_echo(p, vol=0x0C)

    # order 2 -------------------------------------------------------------
    p = new(0x03, 64, 'order 2: the call, softly, over kick and hats (Am, G); on row 56\n'
                      'the receding panel: a held hit at speed 12 and a roll that speeds up', 0.85)
    pads(p, 0, 'Am', 0x24, 0x1C)
    pads(p, 1, 'G', 0x24, 0x1C)
    bridge(p, 0, 'A2', BRG, 0x1C)
    hits(p, 0, K, KICK, 's.......s.......s.......s.......o.......o.......o.......')
    hits(p, 0, CH, CHAT, HAT8 * 2)
    hits(p, 32, S, SNARE2, 'g.......s.......g.......')
    bassline(p, 0, 'Am', BASSLINE_PUMP, vol=0x24)
    bassline(p, 1, 'G', BASSLINE_PUMP[:24], vol=0x26)
    pluck(p, 0, 'Am', PLUCK8, vol=0x16)
    pluck(p, 1, 'G', PLUCK8[:22], vol=0x16)
    melody(p, 0, LD, LEAD, CALL[0], 0x20)
    melody(p, 32, LD, LEAD, '0:D5* 12:B4 16:G4 22:=', 0x20)
    lead_echo(p, rows=(0, 52))
    p.key_off(52, (BR, PL, LD))
    speed(p, 56, 12)
    accent(p, 56, 'E', gap=4)
    pads(p, 1, 'E', 0x20, 0x1C, row=24)
    roll(p, 57, FX, SNARE2, 7, 0x10, 0x30, ticks=(6, 4, 3, 2, 1))
    p.note(60, B, KEY_OFF)

    # order 3 -------------------------------------------------------------
    p = new(0x07, 128, 'order 3: the tunnel: the beat starts on the hook chords (Am G Dm E);\n'
                       'it breaks off a beat before the first word', 1.0)
    speed(p, 0, 3)
    accent(p, 0, 'Am', gap=0)
    for bar, c in enumerate(HOOK):
        beat(p, bar, kick=KICK_GHOST if bar % 2 else KICK_FOUR, open_=OPEN_OFF if bar else '.' * 32)
        bassline(p, bar, c, BASSLINE_PUMP)
        pads(p, bar, c)
        pluck(p, bar, c, PLUCK_SYNC if bar % 2 else PLUCK8)
        stabs(p, bar, c, '......o.....o...' + '.' * 16)
    fill(p, 1, 'flam')
    fill(p, 3, 'roll')
    breath(p, 8)
    bridge(p, 0, 'A2', BRG, 0x16)
    p.key_off(44, (BR,))                 # the pad's release ends before the lead takes the channel
    melody(p, 64, BR, LEAD2, '0:A4* 16:G#4 24:B4 30:=', 0x14)

    # order 4 -------------------------------------------------------------
    p = new(0x08, 128, 'order 4: the first word: the call and its response; the next word\n'
                       'on row 96', 1.0)
    accent(p, 0, 'Am', gap=2, lead='E5')
    for bar, c in enumerate(HOOK):
        beat(p, bar, hats=HAT16 if bar in (1, 2) else HAT8, kick=KICK_GHOST if bar == 2 else KICK_FOUR)
        bassline(p, bar, c, BASSLINE_PUMP)
        pads(p, bar, c)
        pluck(p, bar, c, vol=0x16)
    fill(p, 1, 'stutter')
    lead(p, 0, CALL)
    lead(p, 2, RESPONSE, ins=LEAD2, ch=BR, vol=0x34)
    lead_echo(p, rows=(0, 64))
    echo(p, BR, LD, 6, 0x18, (64, 120))   # the lead's channel rests while it answers
    accent(p, 96, 'E', crash_ins=CRASH2)

    # order 5 -------------------------------------------------------------
    p = new(0x00, 128, 'order 5: the call reaches higher, stabs on the off-beats, a rolling\n'
                       'bass; the third word on row 96', 1.0)
    crash(p, 0, CRASH2, 0x30)
    for bar, c in enumerate(HOOK):
        beat(p, bar, hats=HAT16, kick=KICK_GHOST if bar % 2 else KICK_FOUR)
        bassline(p, bar, c, BASSLINE_ROLL)
        pads(p, bar, c)
        stabs(p, bar, c, '....o.......o.......o.......o...')
    fill(p, 1, 'toms')
    lead(p, 0, CALL2)
    lead(p, 2, RESPONSE2, ins=LEAD2, ch=BR, vol=0x34)
    lead_echo(p, rows=(0, 64))
    echo(p, BR, LD, 6, 0x18, (64, 120))   # the lead's channel rests while it answers
    accent(p, 96, 'E', gap=6)
    fill(p, 3, 'kicks')

    # order 6 -------------------------------------------------------------
    p = new(0x09, 128, 'order 6: the breakdown: no kick, plucks and pads (F Dm Am E);\n'
                       'the last bar builds, at double speed from row 112', 0.65)
    for bar, c in enumerate(BREAK):
        pads(p, bar, c, 0x26, 0x20)
        pluck(p, bar, c, PLUCK_SYNC, vol=0x18)
        if bar < 3:
            bassline(p, bar, c, BASSLINE_HOLD, vol=0x28)
            hits(p, bar * BAR, S, SNARE2, '................s...............')
            hits(p, bar * BAR, CH, CHAT, HAT_SOFT)
    bridge(p, 0, 'F2', BRG2, 0x20)
    bridge(p, 64, 'A2', BRG2, 0x20)
    lead(p, 0, BREAK_LINE[:3], ins=LEAD2, vol=0x24)
    p.note(96, LD, KEY_OFF)
    lead_echo(p, rows=(0, 96), delay=8)
    hits(p, 96, K, KICK, 's.......o.......o...o...x.x.x.x.')
    p.gain = 0.8
    speed(p, 112, 2)
    roll(p, 112, FX, SNARE, 14, 0x10, 0x38, ticks=(2, 2, 1))
    bassline(p, 3, 'E', 'R...............r.r.r.r.r.r.r.=.', vol=0x2C)
    p.gain = 0.65
    p.key_off(124, (PD, PD2, BR, PL))

    # order 7 -------------------------------------------------------------
    p = new(0x05, 128, 'order 7: the beat returns; a stop, then the fourth word lands on row 67', 1.0)
    speed(p, 0, 3)
    crash(p, 0)
    for bar, c in enumerate(HOOK):
        beat(p, bar, hats=HAT8 if bar != 1 else HAT16)
        bassline(p, bar, c, BASSLINE_PUMP)
        stabs(p, bar, c, '......o.....o.......' + '.' * 12)
        if bar != 2:
            pads(p, bar, c)
    fill(p, 1, 'roll')
    lead(p, 0, CALL)
    # rows 58..66 stop dead; everything of the third bar lands on row 67
    p.clear(56, 72, (K, S, CH, OH, B, ST, LD, FX, PL))
    p.key_off(58, (B, LD))
    pads(p, 2, 'Dm', row=3)
    accent(p, 67, 'Dm', gap=0, lead='F5')
    melody(p, 67, LD, LEAD, '8:E5 12:D5 16:A4* 28:=', 0x2C)
    lead(p, 3, RESPONSE[1:], ins=LEAD2, ch=BR, vol=0x34)
    lead_echo(p)
    fill(p, 3, 'flam')
    breath(p)

    # order 8 -------------------------------------------------------------
    p = new(0x0A, 128, 'order 8: the peak: the fifth word on row 0, the last on 64; from\n'
                           'row 96 the tunnel fades and the song winds down to speed 6', 1.0)
    accent(p, 0, 'Am', gap=0, lead='E5')
    for bar, c in enumerate(HOOK[:3]):
        beat(p, bar, hats=HAT16, kick=KICK_GHOST)
        bassline(p, bar, c, BASSLINE_ROLL)
        pads(p, bar, c)
        arp16(p, bar, c)
        stabs(p, bar, c, '....o.......o.......o.......o...')
    lead(p, 0, CALL2)
    melody(p, 64, LD, LEAD, '0:F5 8:A5 12:G5 16:F5 20:E5 24:D5 30:=', 0x2C)
    lead_echo(p, rows=(0, 96))
    accent(p, 64, 'Dm', gap=6, crash_ins=CRASH2)
    # the wind-down: one last kick and a chord left to fade
    p.key_off(94, (BR, LD))
    hits(p, 96, K, KICK, 'x')
    stab(p, 96, 'E', 0x2C)
    pads(p, 3, 'E', 0x22, 0x1C)
    p.note(96, B, pitch('E4'), SUB, 0x28)
    p.note(96, LD, pitch('B4'), LEAD, 0x24, '434')
    for r in range(97, 124, 3):
        p.vol(r, LD, '-1')
        p.vol(r, PD, '-1')
        p.vol(r, PD2, '-1')
    hits(p, 104, PL, PLUCK, 's.......g.......g.......', n=pitch('E4'))
    speed(p, 96, 4)
    speed(p, 112, 6)
    p.key_off(120, (B, LD, PD, PD2))

    # order 9 -------------------------------------------------------------
    p = new(0x0B, 128, 'order 9: the spike star: the second theme climbs (F G Em Am) over a\n'
                       'broken beat', 1.0)
    speed(p, 0, 3)
    accent(p, 0, 'F', gap=0)
    for bar, c in enumerate(SECOND):
        beat(p, bar, kick=KICK_BROKEN, snare=SNARE_SKIP, hats=HAT16)
        bassline(p, bar, c, BASSLINE_OCT, ins=SUB2)
        pads(p, bar, c, 0x20, 0x18)
        pluck(p, bar, c, 'r.r..r.r.o..r.r.r.r..r.r.f..t.o.', vol=0x16)
    fill(p, 1, 'toms')
    fill(p, 3, 'stutter')
    lead(p, 0, SECOND_THEME, ins=LEAD2, ch=BR, vol=0x34)
    echo(p, BR, EC, 6, 0x12)

    # order 10 ------------------------------------------------------------
    p = new(0x0C, 128, 'order 10: the second theme in full, the lead above it, stabs', 1.0)
    crash(p, 0, CRASH2)
    for bar, c in enumerate(SECOND):
        beat(p, bar, kick=KICK_BROKEN if bar % 2 else KICK_FOUR, snare=SNARE_SKIP, hats=HAT16)
        bassline(p, bar, c, BASSLINE_OCT if bar < 2 else BASSLINE_ROLL, ins=SUB2)
        pads(p, bar, c, 0x20, 0x18)
        stabs(p, bar, c, 'X.....o.....o...........o.......')
    fill(p, 1, 'flam')
    fill(p, 3, 'roll')
    lead(p, 0, SECOND_THEME[:3] + SECOND_END, ins=LEAD2, ch=BR, vol=0x24)
    lead(p, 0, ['0:C5* 16:A4 24:C5', '0:B4* 16:D5 24:G5', '0:G5* 16:E5 24:B4', '0:A4* 16:C5 24:E5 30:='],
         vol=0x22)
    lead_echo(p)
    p.clear(120, 128, (B,))
    p.key_off(120, (B,))               # the second sub bass is released before the break's

    # order 11 ------------------------------------------------------------
    p = new(0x0E, 128, 'order 11: the sparks stop and the drums with them (F G Am Am); from\n'
                       'row 96 the chain fades in: kick, pluck and a roll at double speed', 0.65)
    for bar, c in enumerate(['F', 'G', 'Am', 'Am']):
        pads(p, bar, c, 0x26, 0x20)
    bridge(p, 0, 'F2', BRG, 0x28)
    bridge(p, 32, 'G2', BRG, 0x28)
    bridge(p, 64, 'A2', BRG2, 0x28)
    for bar, c in enumerate(['F', 'G', 'Am']):
        bassline(p, bar, c, BASSLINE_HOLD, vol=0x24)
    melody(p, 0, LD, LEAD, '0:A4 6:C5 12:F5* 24:E5 32:D5 38:B4 44:G5* 56:D5 '
                           '64:E5 70:C5 76:A4* 92:=', 0x22)
    lead_echo(p, rows=(0, 96), delay=8)
    hits(p, 96, K, KICK, 's.......o.......o.......x.......')
    pluck(p, 3, 'Am', 'r.r.o.r.r.r.o.r.r.r.o.r.r.r.o.r.', vol=0x12)
    fade_in(p, PL, 97, 112)
    hits(p, 96, S, SNARE2, 'g.......g.......')
    p.gain = 0.65
    speed(p, 112, 2)
    roll(p, 112, FX, SNARE, 13, 0x10, 0x3C, ticks=(2, 1))
    bassline(p, 3, 'Am', 'R...............r.r.r.r.r.r.r.=.', vol=0x28)
    p.gain = 0.65
    for ch in (PD, PD2, BR):       # a quick fade in unit steps: a gap before the downbeat
        for r in range(108, 127):
            p.vol(r, ch, '-1')
    p.key_off(127, (PD, PD2, BR))

    # order 12 ------------------------------------------------------------
    p = new(0x06, 128, 'order 12: the chain theme runs over Dm Am Bb E;\n'
                       'a dragged break at speed 6 in the last eight rows', 1.0)
    speed(p, 0, 3)
    accent(p, 0, 'Dm', gap=0, lead='D5')
    for bar, c in enumerate(CHAIN):
        beat(p, bar, hats=HAT16 if bar % 2 else HAT8, kick=KICK_GHOST if bar % 2 else KICK_FOUR)
        bassline(p, bar, c, BASSLINE_ROLL)
        pads(p, bar, c)
        stabs(p, bar, c, 'o...........o...........o.......')
    fill(p, 1, 'kicks')
    lead(p, 0, CHAIN_RUN)
    lead_echo(p, rows=(0, 118))
    p.clear(120, 128, (K, S, CH, OH, B, BR, ST, FX, PL))
    speed(p, 120, 6)
    accent(p, 120, 'E', gap=0, crash_ins=CRASH2)

    # order 13 ------------------------------------------------------------
    p = new(0x11, 128, 'order 13: the chain theme an octave down, stabs on the off-beats;\n'
                       'it thins as the picture dissolves from row 80, and at row 112\n'
                       'the column is announced', 1.0)
    speed(p, 0, 3)
    crash(p, 0, CRASH2)
    for bar, c in enumerate(CHAIN):
        beat(p, bar, hats=HAT16 if bar < 2 else '.' * 16 + HAT8[16:],
             open_=OPEN_OFF if bar < 3 else '.' * 32, kick=KICK_GHOST)
        bassline(p, bar, c, BASSLINE_ROLL if bar < 3 else BASSLINE_PUMP)
        pads(p, bar, c)
        stabs(p, bar, c, '....o.......o.......o.......o...')
        pluck(p, bar, c, vol=0x12)
    fill(p, 1, 'roll')
    lead(p, 0, CHAIN_RUN[:2])
    lead(p, 2, CHAIN_RUN[2:], transpose=-12, vol=0x28)
    lead_echo(p, rows=(0, 104))
    p.clear(80, 112, (OH, ST, PL))   # the picture dissolves: the groove thins to kick, snare and hats
    for r in range(80, 104, 4):
        p.vol(r, PD, '-2')
    p.key_off(104, (LD, BR))
    accent(p, 112, 'E', gap=6)
    melody(p, 112, BR, LEAD2, '0:E5 4:G#5 8:B5 12:E5*', 0x22)

    # order 14 ------------------------------------------------------------
    p = new(0x0F, 128, 'order 14: the last full pass: the call, the response, arpeggios', 1.0)
    speed(p, 0, 3)
    crash(p, 0)
    for bar, c in enumerate(HOOK):
        beat(p, bar, hats=HAT16, kick=KICK_GHOST if bar % 2 else KICK_FOUR)
        bassline(p, bar, c, BASSLINE_ROLL)
        pads(p, bar, c)
        stabs(p, bar, c, '....o.......o.......o.......o...')
        if bar < 2:
            arp16(p, bar, c)
    fill(p, 1, 'stutter')
    fill(p, 3, 'toms')
    crash(p, 64, CRASH2, 0x30)
    lead(p, 0, CALL2)
    lead(p, 2, RESPONSE, ins=LEAD2, ch=BR, vol=0x34)
    lead_echo(p, rows=(0, 64))
    echo(p, BR, LD, 6, 0x18, (64, 120))   # the lead's channel rests while it answers

    # order 15 ------------------------------------------------------------
    p = new(0x10, 128, 'order 15: thinning out: the call over Am F Dm E, the drums leave', 0.9)
    for bar, c in enumerate(['Am', 'F', 'Dm', 'E']):
        if bar < 2:
            beat(p, bar, hats=HAT8, snare=SNARE_PLAIN)
            bassline(p, bar, c, BASSLINE_PUMP)
        elif bar == 2:
            hits(p, bar * BAR, K, KICK, KICK_FOUR)
            bassline(p, bar, c, BASSLINE_PUMP, vol=0x28)
        pads(p, bar, c)
        pluck(p, bar, c, vol=0x18 - 4 * bar)
    bassline(p, 3, 'E', BASSLINE_HOLD, vol=0x24)
    lead(p, 0, CALL)
    melody(p, 64, LD, LEAD, '0:F5 6:E5 12:D5 16:A4 20:C5 24:B4* 48:G#4* 60:=', 0x28)
    lead_echo(p)
    p.key_off(124, (PL,))

    # order 16 ------------------------------------------------------------
    p = new(0x12, 64, 'order 16: the end: F, G, and the last A minor on row 40 while the\n'
                      'column fades; it has died away when the part ends on row 58', 0.9)
    pads(p, 0, 'F', 0x20, 0x18)
    bridge(p, 0, 'F2', BRG, 0x20)
    p.note(0, B, pitch('F4'), SUB, 0x24)
    melody(p, 0, LD, LEAD, '0:A4 6:C5 12:E5 16:D5 20:C5', 0x24)
    pads(p, 0, 'G', 0x20, 0x18, row=24)
    p.note(24, B, pitch('G3'), SUB, 0x24)
    melody(p, 24, LD, LEAD, '0:B4 8:D5* 14:=', 0x24)
    p.key_off(38, (B,))
    lead_echo(p, rows=(0, 38))
    roll(p, 32, FX, SNARE2, 8, 0x10, 0x30)
    accent(p, 40, 'Am', gap=0, lead='A4')
    pads(p, 1, 'Am', 0x24, 0x1C, row=8)
    bridge(p, 40, 'A2', BRG, 0x24)
    speed(p, 40, 4)
    p.key_off(43, (PD, PD2, BR, B, LD, EC))
    return SONG.patterns


PREFACE = """; in the order they play; a cell is note, instrument, volume column, effect.
; Written by tools/compose/module1.py: change the music there and run it again.
;
; The form: a two-order swell out of silence and the panel's held hit (orders
; 0-2); the hook, a call on the lead and a response on the second lead over
; Am G Dm E (3-8), the credit words each on a hit; a breakdown (6); the second
; theme over F G Em Am (9-10); a break (11); the chain theme over Dm Am Bb E
; (12-13); the hook once more (14), thinning (15) and a last A minor (16)."""


if __name__ == '__main__':
    path = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    splice(path, song(), PREFACE)
