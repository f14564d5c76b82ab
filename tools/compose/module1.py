#!/usr/bin/env python3
"""The first song, A minor at 130 BPM (speed 3: 8 rows a beat, 32 a bar).

Writes the pattern section of src/data/music/module1.xmt; the instrument blocks
above it are left as they are. Run: tools/compose/module1.py [path]
"""
import os
import sys

from tracker import (Chord, Pattern, echo, hits, melody, pitch, splice, KEY_OFF, BAR, KICK4, BACKBEAT,
                     HATS8, HATS16, OPEN, FILL, BASSLINE_OFFBEAT, BASSLINE_ROLL, BASSLINE_OCTAVES)

CHANNELS = ['kick', 'snare', 'closed hat', 'open hat', 'bass', 'bass 2/pluck', 'pad', 'pad 2',
            'bridge/lead 2', 'stab', 'lead', 'echo', 'crash', 'fills/control']
K, S, CH, OH, B, B2, PD, PD2, BR, ST, LD, EC, CR, FX = range(14)

SUB, KICK, SUB2, CHAT, OHAT, SNARE, SNARE2 = 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07
ATM, ATM2, BRG, BRG2, STAB_MAJ, STAB_MIN = 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D
LEAD, LEAD2, PLUCK, PLUCK2, CRASH, CRASH2 = 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13

KEY = {9, 11, 0, 2, 4, 5, 7}   # A minor

# ------------------------------------------------------------------ rhythms
PLUCK8 = 'r...o...f...o...r...o...f...o.o.'


def pad_notes(chord, key=KEY):
    """The pad plays open fifths: the root, and the third when its fifth stays in the key."""
    c = Chord(chord)
    root = c.in_range(pitch('F3'))
    for step in (c.third, 7, 12):
        if (c.root + step) % 12 in key and (c.root + step + 7) % 12 in key | set(c.tones()):
            return root, root + step
    return root, root + 12


def pads(p, bar, chord, vol=0x20, vol2=0x18, row=0):
    a, b = pad_notes(chord)
    p.note(bar * BAR + row, PD, a, ATM, vol)
    p.note(bar * BAR + row, PD2, b, ATM2, vol2)


def bassline(p, bar, chord, style, ins=SUB, vol=0x30, ch=B, start=0, stop=BAR):
    c = Chord(chord)
    root = c.in_range(pitch('G3'))
    for i, s in enumerate(style[start:stop], start):
        n = {'r': root, 'o': root + 12, 'f': root + 7, '=': KEY_OFF}.get(s)
        if n is not None:
            p.note(bar * BAR + i, ch, n, ins, None if n == KEY_OFF else (vol if s == 'r' else vol - 6))


def pluck(p, bar, chord, style=PLUCK8, ins=PLUCK, vol=0x1C, ch=B2):
    c = Chord(chord)
    root = c.in_range(pitch('C4'))
    for i, s in enumerate(style):
        n = {'r': root, 'o': root + 12, 'f': root + 7, 't': root + c.third}.get(s)
        if n is not None:
            p.note(bar * BAR + i, ch, n, ins, vol)


def stab(p, row, chord, vol=0x28):
    c = Chord(chord)
    p.note(row, ST, c.in_range(pitch('G3')), STAB_MIN if c.minor else STAB_MAJ, vol)


def stabs(p, bar, chord, rhythm, vol=0x24):
    for i, s in enumerate(rhythm):
        if s != '.':
            stab(p, bar * BAR + i, chord, vol + (8 if s == 'X' else 0))


def arp16(p, bar, chord, ch=BR, ins=LEAD2, vol=0x14, shape=(0, 1, 2, 3, 2, 1, 2, 3)):
    """A sixteenth-note arpeggio over two octaves."""
    c = Chord(chord)
    root = c.in_range(pitch('A4'))
    tones = [root, root + c.third, root + 7, root + 12]
    for i in range(16):
        p.note(bar * BAR + 2 * i, ch, tones[shape[i % len(shape)]], ins, vol)


def beat(p, bar, kick=KICK4, snare=BACKBEAT, hats=HATS8, open_=OPEN, fill=None):
    r = bar * BAR
    hits(p, r, K, KICK, kick)
    hits(p, r, S, SNARE, snare)
    hits(p, r, CH, CHAT, hats)
    hits(p, r, OH, OHAT, open_)
    if fill:
        hits(p, r + BAR - 8, FX, SNARE2, fill)


def crash(p, row, ins=CRASH, vol=0x30):
    p.note(row, CR, pitch('C4'), ins, vol)


def lead(p, bar, lines, ins=LEAD, vol=0x2C, ch=LD, transpose=0):
    for i, line in enumerate(lines):
        melody(p, (bar + i) * BAR, ch, ins, line, vol, transpose)


def lead_echo(p, vol=0x12, rows=None, delay=6):
    echo(p, LD, EC, delay, vol, rows or (0, p.rows), fx='8C0')


def fade_in(p, ch, first, last, step='+1'):
    for r in range(first, last):
        p.vol(r, ch, step)


# ------------------------------------------------------------------ the tunes
MOTIF = [   # Am F C G: the hook, dotted then straight
    '0:A4 6:C5 12:E5 16:D5 20:C5 24:B4 28:C5',
    '0:A4 12:C5 16:F5 20:E5 24:C5 30:=',
    '0:G4 6:C5 12:E5 16:D5 20:C5 24:B4 28:C5',
    '0:D5 12:B4 16:G4 20:B4 24:D5 30:=',
]
ANSWER = [  # Am F C G: the answer, a fifth higher at first
    '0:E5 6:A5 12:G5 16:E5 20:D5 24:C5 28:D5',
    '0:C5 12:A4 16:C5 20:F5 24:E5 28:C5',
    '0:E5 6:G5 12:E5 16:D5 20:C5 24:D5 28:E5',
    '0:D5 8:B4 16:D5 24:G5 30:=',
]
SPIKE = [   # Dm Bb C Am, and Dm Bb C E the second time
    '0:D5 8:F5 12:A5 16:G5 24:F5 28:E5',
    '0:D5 16:F5 24:D5 28:C5',
    '0:E5 8:G5 12:E5 16:C5 24:D5',
    '0:C5 8:E5 16:A4 28:=',
]
SPIKE_END = ['0:E5 8:D5 12:C5 16:B4 24:G#4 30:=']
CHAIN = [   # Am G F E: the cadence run in sixteenths
    '0:A5 4:E5 8:A5 12:G5 16:E5 20:C5 24:D5 28:E5',
    '0:D5 4:B4 8:D5 12:G5 16:F5 20:D5 24:B4 28:D5',
    '0:C5 4:A4 8:C5 12:F5 16:E5 20:C5 24:A4 28:C5',
    '0:B4 4:G#4 8:B4 12:E5 16:G#5 24:B5 30:=',
]


def song():
    Pattern.gain = 1.7
    pats = []

    def new(number, rows, comment):
        p = Pattern(number, rows, CHANNELS, comment)
        pats.append(p)
        return p

    # order 0 -------------------------------------------------------------
    p = new(0x01, 64, 'order 0: out of silence, the pads swell (Am, F)')
    pads(p, 0, 'Am', vol=0x04, vol2=0x04)
    fade_in(p, PD, 1, 20)
    p.note(12, PD2, pad_notes('Am')[1], ATM2, 0x04)
    fade_in(p, PD2, 13, 28)
    p.note(0, BR, pitch('A2'), BRG, 0x08)
    fade_in(p, BR, 1, 16)
    pads(p, 1, 'F', 0x28, 0x20)
    p.note(32, BR, pitch('F2'), BRG, 0x24)
    melody(p, 40, LD, LEAD2, '0:E5 8:D5 16:C5 22:=', 0x14)
    echo(p, LD, EC, 6, 0x0A, (32, 64), fx='8C0')

    # order 1 -------------------------------------------------------------
    p = new(0x02, 64, 'order 1: the sub bass and a pluck come in (C, G)')
    pads(p, 0, 'C', 0x28, 0x20)
    pads(p, 1, 'G', 0x28, 0x20)
    p.note(0, BR, pitch('C3'), BRG, 0x20)
    p.note(32, BR, pitch('G2'), BRG, 0x20)
    bassline(p, 0, 'C', 'r' + '.' * 31, vol=0x28)
    bassline(p, 1, 'G', 'r' + '.' * 31, vol=0x28)
    pluck(p, 0, 'C', 'r.......r.......r.......r...o...', vol=0x14)
    pluck(p, 1, 'G', PLUCK8, vol=0x18)
    hits(p, 32, CH, CHAT, '..s...s.' * 4)
    melody(p, 8, LD, LEAD2, '0:G5 8:E5 16:D5 22:= 32:D5 40:B4 48:G4 54:=', 0x14)
    echo(p, LD, EC, 6, 0x0A, (0, 64), fx='8C0')

    # order 2 -------------------------------------------------------------
    p = new(0x03, 64, 'order 2: the hook, softly, over kick and hats (Am, G);\n'
                      'a pickup at double speed from row 56')
    pads(p, 0, 'Am', 0x28, 0x20)
    pads(p, 1, 'G', 0x28, 0x20)
    p.note(0, BR, pitch('A2'), BRG, 0x1C)
    hits(p, 0, K, KICK, 's.......' * 4 + 'o.......' * 3)
    hits(p, 0, CH, CHAT, HATS8 * 2)
    bassline(p, 0, 'Am', BASSLINE_OFFBEAT, vol=0x24)
    bassline(p, 1, 'G', BASSLINE_OFFBEAT[:24], vol=0x28)
    pluck(p, 0, 'Am', PLUCK8, vol=0x18)
    pluck(p, 1, 'G', PLUCK8[:24], vol=0x18)
    melody(p, 0, LD, LEAD, MOTIF[0], 0x20)
    melody(p, 32, LD, LEAD, '0:D5 12:B4 16:G4 20:=', 0x20)
    lead_echo(p, rows=(0, 56))
    hits(p, 32, S, SNARE2, 'q...q...s...s...o...o...')
    p.fx(56, FX, 'F02')
    hits(p, 56, K, KICK, 'X')
    hits(p, 56, S, SNARE, 'Xqssoox.')
    hits(p, 56, OH, OHAT, 'x')
    stab(p, 56, 'G', 0x30)
    p.note(56, B, pitch('G3'), SUB, 0x30)
    p.note(60, B, KEY_OFF)
    p.note(60, LD, KEY_OFF)

    # order 3 -------------------------------------------------------------
    chords = ['Am', 'F', 'C', 'G']
    p = new(0x07, 128, 'order 3: the beat starts (Am F C G)')
    p.fx(0, FX, 'F03')
    crash(p, 0)
    for bar, c in enumerate(chords):
        beat(p, bar, open_=OPEN if bar else '.' * 32, fill=FILL if bar == 3 else None)
        bassline(p, bar, c, BASSLINE_OFFBEAT)
        pads(p, bar, c)
        pluck(p, bar, c)
    p.note(0, BR, pitch('A2'), BRG, 0x18)
    melody(p, 64, BR, LEAD2, '0:E5 16:D5 32:B4 48:=', 0x14)

    # order 4 -------------------------------------------------------------
    p = new(0x08, 128, 'order 4: the hook enters; accents on rows 0 and 96')
    crash(p, 0)
    for bar, c in enumerate(chords):
        beat(p, bar, hats=HATS16 if bar in (1, 2) else HATS8, fill=FILL if bar == 3 else None)
        bassline(p, bar, c, BASSLINE_OFFBEAT)
        pads(p, bar, c)
        pluck(p, bar, c)
    # the bar before the accent ends with a gap: the hit on 96 stands out
    for r in range(92, 96):
        for ch in (CH, OH):
            p.cells.pop((r, ch), None)
    crash(p, 96, CRASH2)
    stab(p, 96, 'G', 0x34)
    lead(p, 0, MOTIF)
    lead_echo(p)

    # order 5 -------------------------------------------------------------
    p = new(0x00, 128, 'order 5: the answer, stabs on the off-beats, a rolling bass;\n'
                       'an accent on row 96')
    crash(p, 0, CRASH2, 0x24)
    for bar, c in enumerate(chords):
        beat(p, bar, hats=HATS16, fill=FILL if bar == 3 else None)
        bassline(p, bar, c, BASSLINE_ROLL)
        pads(p, bar, c)
        stabs(p, bar, c, '....o.......o.......o.......o...')
    for r in range(90, 96):
        for ch in (CH, OH, B, ST):
            p.cells.pop((r, ch), None)
    crash(p, 96)
    stab(p, 96, 'G', 0x34)
    lead(p, 0, ANSWER)
    lead_echo(p)

    # order 6 -------------------------------------------------------------
    p = new(0x09, 128, 'order 6: breakdown, no kick: plucks and pads (F G Am Am);\n'
                       'the last bar builds, at double speed from row 112')
    for bar, c in enumerate(['F', 'G', 'Am', 'Am']):
        pads(p, bar, c, 0x24, 0x1C)
        pluck(p, bar, c, 'r..r..o.r..r..f.r..r..o.r..r..t.', ins=PLUCK2, vol=0x1C)
        if bar < 3:
            bassline(p, bar, c, 'r' + '.' * 31, vol=0x28)
            hits(p, bar * BAR, S, SNARE2, '................o...............')
            hits(p, bar * BAR, CH, CHAT, HATS8)
    p.note(0, BR, pitch('F2'), BRG2, 0x20)
    p.note(64, BR, pitch('A2'), BRG2, 0x20)
    melody(p, 0, LD, LEAD2, '0:C5 16:A4 24:C5 32:D5 48:B4 56:D5 64:E5 88:=', 0x24)
    lead_echo(p, rows=(0, 96))
    hits(p, 96, K, KICK, 'o.......x.......x...x...x.x.x.x.')
    hits(p, 96, S, SNARE2, 'q...s...o...o...')
    p.fx(112, FX, 'F02')
    hits(p, 112, S, SNARE, 'ssoooxxxxxxx....')
    bassline(p, 3, 'Am', 'r...............r.r.r.r.r.r.r.=.', vol=0x2C)
    for ch in (PD, PD2, BR, B2):
        p.note(126, ch, KEY_OFF)

    # order 7 -------------------------------------------------------------
    p = new(0x05, 128, 'order 7: the beat returns; a stop, then the hit on row 67')
    p.fx(0, FX, 'F03')
    crash(p, 0)
    for bar, c in enumerate(chords):
        beat(p, bar, hats=HATS8 if bar != 1 else HATS16, fill=FILL if bar == 3 else None)
        bassline(p, bar, c, BASSLINE_OFFBEAT)
        stabs(p, bar, c, '......o.....o.......' + '.' * 12)
        if bar != 2:
            pads(p, bar, c)
    lead(p, 0, MOTIF)
    # rows 60..66 stop dead; everything of the third bar lands on row 67
    for r in range(60, 72):
        for ch in (K, S, CH, OH, B, ST, LD, FX, B2):
            p.cells.pop((r, ch), None)
    for r in range(56, 72):
        p.cells.pop((r, LD), None)
    p.note(60, LD, KEY_OFF)
    p.note(60, B, KEY_OFF)
    pads(p, 2, 'C', row=3)
    hits(p, 67, K, KICK, 'X')
    hits(p, 67, S, SNARE, 'X')
    crash(p, 67, CRASH, 0x38)
    stab(p, 67, 'C', 0x38)
    p.note(67, B, pitch('C4'), SUB, 0x34)
    p.note(67, LD, pitch('E5'), LEAD, 0x2C)
    lead_echo(p)

    # order 8 -------------------------------------------------------------
    p = new(0x0A, 128, 'order 8: the peak: answer and arpeggios; accents on 0 and 64;\n'
                       'from row 96 it winds down, slowing to speed 6')
    crash(p, 0)
    for bar, c in enumerate(chords[:3]):
        beat(p, bar, hats=HATS16)
        bassline(p, bar, c, BASSLINE_ROLL)
        pads(p, bar, c)
        arp16(p, bar, c)
        stabs(p, bar, c, '....o.......o.......o.......o...')
    for r in range(58, 64):
        for ch in (CH, OH, S, B, ST, BR):
            p.cells.pop((r, ch), None)
    for ch in (B, BR, PD, PD2):
        p.note(58, ch, KEY_OFF)
    crash(p, 64, CRASH2)
    stab(p, 64, 'C', 0x34)
    lead(p, 0, ANSWER[:3])
    lead_echo(p, rows=(0, 96))
    # the wind-down: one last kick and a chord left hanging
    hits(p, 96, K, KICK, 'x')
    stab(p, 96, 'G', 0x2C)
    pads(p, 3, 'G', 0x24, 0x1C)
    p.note(96, B, pitch('G3'), SUB, 0x28)
    p.note(96, LD, pitch('D5'), LEAD, 0x24)
    p.note(96, BR, pitch('B4'), LEAD2, 0x14)
    for i, r in enumerate(range(97, 128)):
        if r % 4 == 0:
            p.vol(r, LD, '-1')
            p.vol(r, BR, '-1')
    hits(p, 104, B2, PLUCK2, 'o.......s.......q.......')
    p.fx(96, FX, 'F04')
    p.fx(112, FX, 'F06')
    p.note(120, B, KEY_OFF)

    # order 9 -------------------------------------------------------------
    chords = ['Dm', 'Bb', 'C', 'Am']
    p = new(0x0B, 128, 'order 9: the second theme (Dm Bb C Am): plucks and a bouncing bass')
    p.fx(0, FX, 'F03')
    crash(p, 0)
    p.note(0, LD, KEY_OFF)
    for bar, c in enumerate(chords):
        beat(p, bar, snare='........X.....s.........X.....s.', hats=HATS16,
             fill=FILL if bar == 3 else None)
        bassline(p, bar, c, BASSLINE_OCTAVES, ins=SUB2)
        pads(p, bar, c, 0x1C, 0x14)
        pluck(p, bar, c, 'r.r..r.r.o..r.r.r.r..r.r.f..t.o.', vol=0x18)
    lead(p, 0, SPIKE, ins=LEAD2, ch=BR, vol=0x28)
    echo(p, BR, EC, 6, 0x10, (0, 128), fx='8C0')

    # order 10 ------------------------------------------------------------
    p = new(0x0C, 128, 'order 10: the second theme in full, lead doubled, stabs (Dm Bb C E)')
    crash(p, 0, CRASH2)
    for bar, c in enumerate(['Dm', 'Bb', 'C', 'E']):
        beat(p, bar, snare='........X.....s.........X.....s.', hats=HATS16,
             fill=FILL if bar == 3 else None)
        bassline(p, bar, c, BASSLINE_OCTAVES if bar < 2 else BASSLINE_ROLL, ins=SUB2)
        pads(p, bar, c, 0x1C, 0x14)
        stabs(p, bar, c, 'X.....o.....o...........o.......')
    lead(p, 0, SPIKE[:3] + SPIKE_END, ins=LEAD2, ch=BR, vol=0x24)
    lead(p, 0, SPIKE[:3] + SPIKE_END, ins=LEAD, vol=0x20, transpose=12)
    echo(p, BR, EC, 6, 0x10, (0, 128), fx='8C0')

    # order 11 ------------------------------------------------------------
    p = new(0x0E, 128, 'order 11: a break, the drums stop (F G Am Am); from row 96 the\n'
                       'next section fades in: kick, pluck and a roll at double speed')
    for bar, c in enumerate(['F', 'G', 'Am', 'Am']):
        pads(p, bar, c, 0x24, 0x1C)
    p.note(0, BR, pitch('F2'), BRG, 0x28)
    p.note(32, BR, pitch('G2'), BRG, 0x28)
    p.note(64, BR, pitch('A2'), BRG2, 0x28)
    bassline(p, 0, 'F', 'r' + '.' * 31, vol=0x24)
    bassline(p, 1, 'G', 'r' + '.' * 31, vol=0x24)
    bassline(p, 2, 'Am', 'r' + '.' * 31, vol=0x24)
    melody(p, 0, LD, LEAD, '0:A4 6:C5 12:F5 24:E5 32:D5 38:B4 44:G5 56:D5 '
                           '64:E5 70:C5 76:A4 88:=', 0x20)
    lead_echo(p, vol=0x10, rows=(0, 96))
    hits(p, 96, K, KICK, 's.......o.......o.......x.......')
    pluck(p, 3, 'Am', 'r.r.o.r.r.r.o.r.r.r.o.r.r.r.o.r.', vol=0x14)
    for r in range(97, 112):
        p.vol(r, B2, '+1')
    hits(p, 96, S, SNARE2, 'q.......q.......')
    p.fx(112, FX, 'F02')
    hits(p, 112, S, SNARE, 'qqsssooooxxxx...')
    bassline(p, 3, 'Am', 'r...............r.r.r.r.r.r.r.=.', vol=0x28)
    for ch in (PD, PD2, BR):
        p.fx(126, ch, 'EC0')       # cut, not released: a gap before the downbeat

    # order 12 ------------------------------------------------------------
    chords = ['Am', 'G', 'F', 'E']
    p = new(0x06, 128, 'order 12: the chain theme over the falling cadence (Am G F E);\n'
                       'a dragged break at speed 6 in the last eight rows')
    p.fx(0, FX, 'F03')
    crash(p, 0)
    for bar, c in enumerate(chords):
        beat(p, bar, hats=HATS16 if bar % 2 else HATS8)
        bassline(p, bar, c, BASSLINE_ROLL)
        pads(p, bar, c)
        arp16(p, bar, c, vol=0x10)
        stabs(p, bar, c, 'o...........o...........o.......')
    lead(p, 0, CHAIN)
    lead_echo(p, rows=(0, 120))
    for r in range(120, 128):
        for ch in (K, S, CH, OH, B, BR, ST):
            p.cells.pop((r, ch), None)
    p.fx(120, FX, 'F06')
    hits(p, 120, K, KICK, 'X')
    stab(p, 120, 'E', 0x30)
    crash(p, 120, CRASH2, 0x20)
    p.note(120, B, pitch('E4'), SUB, 0x30)

    # order 13 ------------------------------------------------------------
    p = new(0x11, 128, 'order 13: the chain theme again, stabs on the off-beats; it thins\n'
                       'from row 80, and at row 112 the last section is announced')
    p.fx(0, FX, 'F03')
    crash(p, 0, CRASH2)
    for bar, c in enumerate(chords):
        beat(p, bar, hats=HATS16 if bar < 2 else '.' * 16 + HATS8[16:],
             open_=OPEN if bar < 3 else '.' * 32)
        bassline(p, bar, c, BASSLINE_ROLL if bar < 3 else BASSLINE_OFFBEAT)
        pads(p, bar, c)
        stabs(p, bar, c, '....o.......o.......o.......o...')
        pluck(p, bar, c, vol=0x14)
    lead(p, 0, CHAIN[:2])
    lead(p, 2, CHAIN[2:], transpose=12, vol=0x24)
    lead_echo(p, rows=(0, 112))
    for r in range(106, 112):
        for ch in (K, S, CH, OH, ST):
            p.cells.pop((r, ch), None)
    crash(p, 112)
    hits(p, 112, K, KICK, 'X')
    stab(p, 112, 'E', 0x34)
    melody(p, 112, BR, LEAD2, '0:E5 4:G#5 8:B5 12:E6', 0x20)

    # order 14 ------------------------------------------------------------
    chords = ['Am', 'F', 'C', 'G']
    p = new(0x0F, 128, 'order 14: the last full pass: the hook with arpeggios and stabs')
    crash(p, 0)
    for bar, c in enumerate(chords):
        beat(p, bar, hats=HATS16, fill=FILL if bar == 3 else None)
        bassline(p, bar, c, BASSLINE_ROLL)
        pads(p, bar, c)
        arp16(p, bar, c)
        stabs(p, bar, c, '....o.......o.......o.......o...')
    crash(p, 64, CRASH2, 0x28)
    lead(p, 0, MOTIF)
    lead_echo(p)

    # order 15 ------------------------------------------------------------
    p = new(0x10, 128, 'order 15: thinning out: the answer over Am F Dm E, the drums leave')
    for bar, c in enumerate(['Am', 'F', 'Dm', 'E']):
        if bar < 2:
            beat(p, bar, hats=HATS8)
            bassline(p, bar, c, BASSLINE_OFFBEAT)
        elif bar == 2:
            hits(p, bar * BAR, K, KICK, KICK4)
            bassline(p, bar, c, BASSLINE_OFFBEAT, vol=0x28)
        pads(p, bar, c)
        pluck(p, bar, c, vol=0x18 - 4 * bar)
    bassline(p, 3, 'E', 'r' + '.' * 31, vol=0x24)
    lead(p, 0, ANSWER[:2])
    melody(p, 64, LD, LEAD, '0:D5 6:F5 12:A5 16:G5 20:F5 24:E5 28:D5 32:B4 48:G#4 60:=', 0x28)
    lead_echo(p)

    # order 16 ------------------------------------------------------------
    p = new(0x12, 64, 'order 16: the end: F, G, and a last A minor on row 40, slowing\n'
                      'to speed 12; it has died away when the part ends on row 58')
    pads(p, 0, 'F', 0x20, 0x18)
    p.note(0, BR, pitch('F2'), BRG, 0x20)
    p.note(0, B, pitch('F4'), SUB, 0x24)
    melody(p, 0, LD, LEAD, '0:A4 6:C5 12:E5 16:D5 20:C5', 0x24)
    p.fx(16, FX, 'F04')
    pads(p, 0, 'G', 0x20, 0x18, row=24)
    p.note(24, B, pitch('G3'), SUB, 0x24)
    melody(p, 24, LD, LEAD, '0:B4 8:D5 14:=', 0x24)
    for ch in (PD, PD2, BR, B):
        p.note(38, ch, KEY_OFF)
    lead_echo(p, rows=(0, 40))
    p.fx(32, FX, 'F06')
    p.fx(40, FX, 'F08')
    p.fx(48, FX, 'F0C')
    hits(p, 40, K, KICK, 'X')
    crash(p, 40, vol=0x40)
    p.note(40, FX, pitch('C4'), CRASH2, 0x30)
    stab(p, 40, 'Am', 0x38)
    pads(p, 1, 'Am', 0x24, 0x1C, row=8)
    p.note(40, BR, pitch('A2'), BRG, 0x24)
    p.note(40, B, pitch('A3'), SUB, 0x28)
    p.note(40, LD, pitch('A4'), LEAD, 0x24)
    for ch in (PD, PD2, BR, B, LD, EC):
        p.note(43, ch, KEY_OFF)
    return pats


PREFACE = """; in the order they play; a cell is note, instrument, volume column, effect.
; Written by tools/compose/module1.py: change the music there and run it again.
;
; The form: a two-order swell out of silence and a pickup (orders 0-2); the
; hook over Am F C G (3-8); a second theme over Dm Bb C Am (9-10); a break
; (11); the chain theme over the falling cadence Am G F E (12-13); the hook
; once more (14), thinning (15) and a last A minor (16)."""


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '../../src/data/music/module1.xmt')
    splice(path, song(), PREFACE)
