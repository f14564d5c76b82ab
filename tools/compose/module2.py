#!/usr/bin/env python3
"""The second song, D minor, ending in E minor: a slow intro at 110 BPM, then 146
(speed 3 throughout: 8 rows a beat, 32 a bar, 128 an order).

Writes the pattern section of src/data/music/module2.xmt; the instrument blocks
above it are left as they are. Run: tools/compose/module2.py [path]
"""
import os
import sys

from tracker import (Chord, Pattern, echo, hits, melody, pitch, splice, KEY_OFF, BAR, KICK4, BACKBEAT,
                     HATS8, HATS16, OPEN, FILL, BASSLINE_OFFBEAT, BASSLINE_ROLL, BASSLINE_OCTAVES)

CHANNELS = ['kick', 'snare', 'closed hat', 'open hat', 'bass', 'pad', 'strings', 'high strings',
            'filter str', 'lead', 'sweeps', 'echo/control']
K, S, CH, OH, B, PD, ST, HI, FS, LD, SW, FX = range(12)

SWEEP, SQSTR, NSWEEP, TRIBASS, SAWBASS, KICK = 0x01, 0x02, 0x03, 0x04, 0x06, 0x09
CHAT, OHAT, HISTR, FILTSTR, HISTR2, SNARE = 0x0B, 0x10, 0x11, 0x12, 0x13, 0x14
SNARE2, LEAD, PLSBASS, SAWPAD = 0x17, 0x19, 0x1E, 0x1F

BASSLINE_GALLOP = 'r.r.o.r.r.r.o.r.r.r.o.r.r.r.o.r.'


def chord_hit(p, row, chord, vol=0x1C, hi=True, voices=(PD, ST, HI)):
    """The chord on three channels: saw pad on the root, square strings on the third,
    the high strings on the fifth (they sound an octave up)."""
    c = Chord(chord)
    root = c.in_range(pitch('F3'))
    third = Chord(chord).in_range(pitch('A3') - c.third) + c.third
    fifth = c.in_range(pitch('F3') - 7) + 7
    notes = [(PD, SAWPAD, root), (ST, SQSTR, third), (HI, HISTR, fifth)]
    for ch, ins, n in notes:
        if ch in voices and (hi or ch != HI):
            p.note(row, ch, n, ins, vol if ch != HI else vol - 8)


def arp(p, bar, chord, vol=0x18, rows=BAR, start=0):
    """The filtered strings on the root with the arpeggio effect: the chord, shimmering."""
    c = Chord(chord)
    fx = '0%X7' % c.third
    r0 = bar * BAR
    p.note(r0 + start, FS, c.in_range(pitch('D4')), FILTSTR, vol, fx)
    for r in range(r0 + start + 1, min(r0 + rows, p.rows)):
        p.fx(r, FS, fx)


def bassline(p, bar, chord, style, ins=SAWBASS, vol=0x30, start=0, stop=BAR):
    c = Chord(chord)
    root = c.in_range(pitch('G3'))
    for i, s in enumerate(style[start:stop], start):
        n = {'r': root, 'o': root + 12, 'f': root + 7, '=': KEY_OFF}.get(s)
        if n is not None:
            p.note(bar * BAR + i, B, n, ins, None if n == KEY_OFF else (vol if s == 'r' else vol - 6))


def beat(p, bar, kick=KICK4, snare=BACKBEAT, hats=HATS8, open_=OPEN, fill=None):
    r = bar * BAR
    hits(p, r, K, KICK, kick)
    hits(p, r, S, SNARE, snare)
    hits(p, r, CH, CHAT, hats)
    hits(p, r, OH, OHAT, open_)
    if fill:
        hits(p, r + BAR - 8, FX, SNARE2, fill)


def lead(p, bar, lines, vol=0x2C, transpose=0, ch=LD, ins=LEAD):
    for i, line in enumerate(lines):
        melody(p, (bar + i) * BAR, ch, ins, line, vol, transpose)


def lead_echo(p, vol=0x12, rows=None, delay=6):
    echo(p, LD, FX, delay, vol, rows or (0, p.rows), fx='8C0')


def clear(p, first, last, channels):
    for r in range(first, last):
        for ch in channels:
            p.cells.pop((r, ch), None)


def slide(p, ch, first, last, step, every=1):
    for r in range(first, last, every):
        p.vol(r, ch, step)


def riff(p, bar, chord, vol=0x20, ch=LD, ins=LEAD):
    """The gear room's machine riff in sixteenths, built on the chord's tones."""
    c = Chord(chord)
    root = c.in_range(pitch('G4'))
    steps = [0, 0, 7, 0, c.third, 0, 7, 12, 0, 0, 7, 0, 12, 7, c.third, 7]
    for i, s in enumerate(steps):
        p.note(bar * BAR + 2 * i, ch, root + s, ins, vol if i % 4 == 0 else vol - 8)


# ------------------------------------------------------------------ the tunes
MOTIF = [    # Dm Bb F C
    '0:A4 8:D5 12:E5 16:F5 24:E5 28:D5',
    '0:D5 8:F5 12:D5 16:Bb4 24:C5 28:D5',
    '0:C5 8:F5 12:A5 16:G5 24:F5 28:E5',
    '0:E5 12:C5 16:G4 24:C5 28:E5',
]
ANSWER = [   # Dm Bb F C
    '0:F5 8:A5 12:G5 16:F5 24:E5 28:D5',
    '0:D5 12:F5 16:Bb5 24:A5 28:F5',
    '0:A5 8:G5 12:F5 16:C5 24:F5 28:G5',
    '0:E5 8:G5 16:C6 28:=',
]
BOUNCE = [   # F C Dm Bb
    '0:A4 6:C5 12:F5 16:E5 20:F5 24:G5 28:A5',
    '0:G5 6:E5 12:C5 16:D5 20:E5 24:G5',
    '0:F5 6:D5 12:A4 16:C5 20:D5 24:F5 28:E5',
    '0:D5 8:F5 16:Bb4 24:C5 30:=',
]
CHAIN = [    # Dm C Bb A: the falling cadence
    '0:D5 4:A4 8:D5 12:C5 16:A4 20:F4 24:G4 28:A4',
    '0:G4 4:E4 8:G4 12:C5 16:Bb4 20:G4 24:E4 28:G4',
    '0:F4 4:D4 8:F4 12:Bb4 16:A4 20:F4 24:D4 28:F4',
    '0:E4 4:C#4 8:E4 12:A4 16:C#5 24:E5 30:=',
]
FLOAT = [    # Bb F Gm Dm: long notes over the blob sea
    '0:D5 16:C5 24:Bb4',
    '0:A4 24:C5',
    '0:Bb4 8:D5 16:G5 24:F5',
    '0:A4 24:=',
]
COUNTER = [  # the figure's line, high above the finale (Em C G D)
    '0:B5 16:G5', '0:E6 16:C6', '0:D6 16:B5', '0:A5 16:F#5',
]


def song():
    Pattern.gain = 1.35
    pats = []

    def new(number, comment):
        p = Pattern(number, 128, CHANNELS, comment)
        pats.append(p)
        return p

    main = ['Dm', 'Bb', 'F', 'C']

    # order 0 ------------------------------------------------------------- intro
    p = new(0x00, 'order 0: 110 BPM; the pad swells out of silence (Dm Bb F C)')
    p.fx(0, FX, 'F6E')
    for bar, c in enumerate(main):
        chord_hit(p, bar * BAR, c, 0x1C if bar else 0x04, hi=bar >= 2)
    slide(p, PD, 1, 24, '+1')
    slide(p, ST, 1, 24, '+1')
    p.note(0, SW, pitch('C4'), SWEEP, 0x14)
    p.note(64, SW, pitch('C4'), SWEEP, 0x10)

    # order 1 -------------------------------------------------------------
    p = new(0x01, 'order 1: the triangle bass and the shimmering strings')
    for bar, c in enumerate(main):
        chord_hit(p, bar * BAR, c, 0x1C)
        bassline(p, bar, c, 'r...............o.......r.......', ins=TRIBASS, vol=0x28)
        arp(p, bar, c, vol=0x0C + 3 * bar)
    p.note(96, SW, pitch('C4'), NSWEEP, 0x10)

    # order 2 -------------------------------------------------------------
    p = new(0x02, 'order 2: the theme, slowly, over hats')
    for bar, c in enumerate(main):
        chord_hit(p, bar * BAR, c, 0x1C)
        bassline(p, bar, c, 'r.......o.......r.......o.......', ins=TRIBASS, vol=0x28)
        arp(p, bar, c, vol=0x18)
        hits(p, bar * BAR, CH, CHAT, HATS8 if bar else '.' * 16 + HATS8[16:])
        hits(p, bar * BAR, S, SNARE2, '................s...............')
    lead(p, 0, MOTIF, vol=0x24)
    lead_echo(p)

    # order 3 -------------------------------------------------------------
    p = new(0x03, 'order 3: the answer; from row 96 at 146 BPM, a roll into the beat')
    for bar, c in enumerate(main):
        chord_hit(p, bar * BAR, c, 0x1C)
        bassline(p, bar, c, 'r.......o.......r.......o.......', ins=TRIBASS, vol=0x28)
        arp(p, bar, c, vol=0x18)
        if bar < 3:
            hits(p, bar * BAR, CH, CHAT, HATS8)
            hits(p, bar * BAR, K, KICK, 's.......' * 4 if bar else '.' * 32)
            hits(p, bar * BAR, S, SNARE2, '................s...............')
    lead(p, 0, ANSWER[:3], vol=0x24)
    p.note(96, LD, pitch('E5'), LEAD, 0x20)
    slide(p, LD, 100, 128, '-1', 4)
    lead_echo(p, rows=(0, 96))
    p.fx(96, FX, 'F92')
    hits(p, 96, S, SNARE2, 'q...q...s...s...o.o.o.o.x.x.x...')
    hits(p, 96, K, KICK, 'o.......o.......x.......x.......')
    for ch in (PD, ST, HI, FS, B):
        p.note(124, ch, KEY_OFF)
    p.note(96, SW, pitch('C4'), SWEEP, 0x28)

    # order 4 ------------------------------------------------------------- fan tunnel
    p = new(0x04, 'order 4: the full beat (Dm Bb F C); the lead enters on row 96')
    for bar, c in enumerate(main):
        beat(p, bar, fill=FILL if bar == 3 else None, open_=OPEN if bar else '.' * 32)
        bassline(p, bar, c, BASSLINE_OFFBEAT)
        chord_hit(p, bar * BAR, c, 0x12)
        arp(p, bar, c, vol=0x0E)
    hits(p, 0, OH, OHAT, 'X')
    p.note(0, SW, pitch('C4'), NSWEEP, 0x30)
    clear(p, 88, 96, (S, CH, OH, B, FX))
    for ch in (B, PD, ST, HI, FS):
        p.note(90, ch, KEY_OFF)
    p.note(96, SW, pitch('C4'), NSWEEP, 0x30)
    hits(p, 96, S, SNARE, 'X')
    hits(p, 96, OH, OHAT, 'X')
    melody(p, 96, LD, LEAD, '0:E5 8:G5 16:C6 24:G5', 0x2C)
    lead_echo(p)

    # order 5 -------------------------------------------------------------
    p = new(0x05, 'order 5: the theme over the beat; a stop, and the floor lands on row 88')
    for bar, c in enumerate(main):
        beat(p, bar, hats=HATS16 if bar % 2 else HATS8)
        bassline(p, bar, c, BASSLINE_ROLL)
        chord_hit(p, bar * BAR, c, 0x12)
        arp(p, bar, c, vol=0x0E)
    lead(p, 0, MOTIF)
    clear(p, 80, 88, (K, S, CH, OH, B, LD))
    p.note(80, B, KEY_OFF)
    p.note(80, LD, KEY_OFF)
    hits(p, 88, K, KICK, 'X')
    hits(p, 88, S, SNARE, 'X')
    hits(p, 88, OH, OHAT, 'X')
    p.note(88, SW, pitch('C4'), NSWEEP, 0x34)
    p.note(88, B, pitch('C4'), SAWBASS, 0x30)
    melody(p, 88, LD, LEAD, '0:E5 4:C5 8:G4', 0x2C)
    lead_echo(p)

    # order 6 -------------------------------------------------------------
    p = new(0x06, 'order 6: the answer, the pulse bass doubling')
    for bar, c in enumerate(main):
        beat(p, bar, hats=HATS16, fill=FILL if bar == 3 else None)
        bassline(p, bar, c, BASSLINE_GALLOP, ins=PLSBASS, vol=0x2C)
        chord_hit(p, bar * BAR, c, 0x12)
        arp(p, bar, c, vol=0x0E)
    lead(p, 0, ANSWER)
    lead_echo(p)

    # order 7 -------------------------------------------------------------
    p = new(0x07, 'order 7: the theme; the drums stop, four hits on 96, 104, 116, 120;\n'
                  'the gear room starts on row 126')
    for bar, c in enumerate(main[:3]):
        beat(p, bar, hats=HATS16)
        bassline(p, bar, c, BASSLINE_ROLL)
        chord_hit(p, bar * BAR, c, 0x12)
        arp(p, bar, c, vol=0x0E)
    lead(p, 0, MOTIF[:3])
    lead_echo(p, rows=(0, 88))
    clear(p, 88, 96, (K, S, CH, OH, B, LD, FX))
    for ch in (B, LD, FS):
        p.note(88, ch, KEY_OFF)
    p.note(88, SW, pitch('C4'), SWEEP, 0x18)
    for row in (96, 104, 116, 120):
        hits(p, row, K, KICK, 'X')
        hits(p, row, S, SNARE, 'X')
        hits(p, row, OH, OHAT, 'x')
        chord_hit(p, row, 'C', 0x2C)
        p.note(row, B, pitch('C4'), SAWBASS, 0x34)
        p.note(row + 2, B, KEY_OFF)
        p.note(row, LD, pitch('G5'), LEAD, 0x30)
        p.note(row + 3, LD, KEY_OFF)
        for ch in (PD, ST, HI):
            p.note(row + 3, ch, KEY_OFF)
    hits(p, 124, FX, SNARE2, 'o.x.')

    # order 8 ------------------------------------------------------------- gear room
    gear = ['Gm', 'Dm', 'Bb', 'A']
    p = new(0x08, 'order 8: the gear room: a machine riff and the pulse bass (Gm Dm Bb A)')
    for bar, c in enumerate(gear):
        beat(p, bar, snare='........X.....s.........X.s...s.', hats=HATS16,
             open_='.' * 32 if bar == 0 else OPEN)
        bassline(p, bar, c, BASSLINE_OCTAVES, ins=PLSBASS)
        chord_hit(p, bar * BAR, c, 0x14, hi=False)
        riff(p, bar, c, vol=0x1C)
    hits(p, 0, OH, OHAT, 'X')
    hits(p, 0, S, SNARE, 'X')
    p.note(0, SW, pitch('C4'), NSWEEP, 0x30)

    # order 9 -------------------------------------------------------------
    p = new(0x09, 'order 9: the gear room, the theme on the high strings above the riff')
    for bar, c in enumerate(gear):
        beat(p, bar, snare='........X.....s.........X.s...s.', hats=HATS16,
             fill=FILL if bar == 3 else None)
        bassline(p, bar, c, BASSLINE_OCTAVES, ins=PLSBASS)
        chord_hit(p, bar * BAR, c, 0x14, hi=False)
        riff(p, bar, c, vol=0x18)
    lead(p, 0, ['0:D5 8:Bb4 16:G4 24:Bb4', '0:A4 8:F4 16:D5 24:F5',
                '0:F5 8:D5 16:Bb4 24:D5', '0:C#5 8:E5 16:A5 30:='], ch=HI, ins=HISTR2, vol=0x24)

    # order 10 ------------------------------------------------------------
    p = new(0x0A, 'order 10: the riff alone with the beat; it fades out from row 90')
    for bar, c in enumerate(gear):
        beat(p, bar, hats=HATS16 if bar < 3 else HATS8, fill=None)
        bassline(p, bar, c, BASSLINE_OCTAVES if bar < 2 else BASSLINE_OFFBEAT, ins=PLSBASS)
        chord_hit(p, bar * BAR, c, 0x12)
        riff(p, bar, c, vol=0x1C - 2 * bar)
    clear(p, 90, 128, (S, OH))
    p.note(96, SW, pitch('C4'), SWEEP, 0x24)
    slide(p, LD, 96, 128, '-1', 2)

    # order 11 ------------------------------------------------------------ balls
    balls = ['F', 'C', 'Dm', 'Bb']
    p = new(0x0B, 'order 11: bouncing (F C Dm Bb); six hits on 96 102 108 112 118 122')
    for bar, c in enumerate(balls[:3]):
        beat(p, bar, kick='X.......X..x....X.......X..x....', hats=HATS8)
        bassline(p, bar, c, BASSLINE_OCTAVES)
        chord_hit(p, bar * BAR, c, 0x12)
        arp(p, bar, c, vol=0x0E)
    lead(p, 0, BOUNCE[:3])
    lead_echo(p, rows=(0, 90))
    clear(p, 90, 96, (K, S, CH, OH, LD, B))
    p.note(90, LD, KEY_OFF)
    p.note(90, B, KEY_OFF)
    chord_hit(p, 96, 'Bb', 0x14)
    for i, row in enumerate((96, 102, 108, 112, 118, 122)):
        hits(p, row, K, KICK, 'X')
        hits(p, row, S, SNARE, 'X' if i % 2 else 'x')
        hits(p, row, OH, OHAT, 'x')
        p.note(row, B, pitch('A#3') + (12 if i % 2 else 0), SAWBASS, 0x34)
        p.note(row + 2, B, KEY_OFF)
        p.note(row, LD, pitch(['D5', 'F5', 'Bb5', 'A5', 'F5', 'C6'][i]), LEAD, 0x30)
        p.note(row + 3, LD, KEY_OFF)

    # order 12 ------------------------------------------------------------
    p = new(0x0C, 'order 12: the camera circles: the bouncing theme in full')
    for bar, c in enumerate(balls):
        beat(p, bar, kick='X.......X..x....X.......X..x....', hats=HATS16,
             fill=FILL if bar == 3 else None)
        bassline(p, bar, c, BASSLINE_OCTAVES)
        chord_hit(p, bar * BAR, c, 0x12)
        arp(p, bar, c, vol=0x0E)
    hits(p, 0, OH, OHAT, 'X')
    lead(p, 0, BOUNCE)
    lead_echo(p)

    # order 13 ------------------------------------------------------------
    p = new(0x0D, 'order 13: bouncing on; from row 96 the blob sea: the drums go,\n'
                  'the second high strings enter')
    for bar, c in enumerate(balls):
        if bar < 3:
            beat(p, bar, kick='X.......X..x....X.......X..x....', hats=HATS16)
            bassline(p, bar, c, BASSLINE_OCTAVES)
        chord_hit(p, bar * BAR, c, 0x12)
        arp(p, bar, c, vol=0x0E)
    lead(p, 0, BOUNCE[:3], transpose=12, vol=0x24)
    lead_echo(p, rows=(0, 96))
    p.note(96, LD, KEY_OFF)
    p.note(96, SW, pitch('C4'), SWEEP, 0x20)
    p.note(96, B, pitch('A#3'), TRIBASS, 0x28)
    melody(p, 96, HI, HISTR2, '0:F5 16:D5', 0x10)
    slide(p, HI, 97, 128, '+1', 2)

    # orders 14, 15 ------------------------------------------------------- blob sea
    for number, comment in ((0x0E, 'order 14: the blob sea: floating, no kick (Bb F Gm Dm)'),
                            (0x0F, 'order 15: the blob sea; from row 96 a sweep rises into the tube')):
        p = new(number, comment)
        for bar, c in enumerate(['Bb', 'F', 'Gm', 'Dm']):
            chord_hit(p, bar * BAR, c, 0x1C, hi=False)
            arp(p, bar, c, vol=0x18)
            bassline(p, bar, c, 'r.......................o.......', ins=TRIBASS, vol=0x28)
            hits(p, bar * BAR, CH, CHAT, '..s...s.' * 4)
            hits(p, bar * BAR, S, SNARE2, '................o.......s.......')
        lead(p, 0, FLOAT, ins=HISTR2, ch=HI, vol=0x28)
        if number == 0x0E:
            lead(p, 0, ['0:F5 12:D5 16:F5 24:A5', '0:C6 24:A5', '0:Bb5 16:G5', '0:F5 16:E5 24:D5'], vol=0x1C)
        else:
            lead(p, 0, ['0:D6 16:C6', '0:A5 16:C6', '0:Bb5 16:D6', '0:D6 24:='], vol=0x1C)
            p.note(96, SW, pitch('C4'), SWEEP, 0x30)
            hits(p, 96, K, KICK, 's.......o.......o.......x...x.x.')
            hits(p, 112, S, SNARE2, 's.s.o.o.x.x.xxX.')
        lead_echo(p, delay=8)

    # orders 16, 17 ------------------------------------------------------- tube
    tube = ['Dm', 'C', 'Bb', 'A']
    p = new(0x10, 'order 16: the knobbed tube: the falling cadence (Dm C Bb A)')
    for bar, c in enumerate(tube):
        beat(p, bar, hats=HATS16, fill=FILL if bar == 3 else None)
        bassline(p, bar, c, BASSLINE_ROLL)
        chord_hit(p, bar * BAR, c, 0x12)
    hits(p, 0, OH, OHAT, 'X')
    p.note(0, SW, pitch('C4'), NSWEEP, 0x30)
    lead(p, 0, CHAIN, vol=0x28)
    lead_echo(p)
    p = new(0x11, 'order 17: the cadence an octave up; it fades from row 96,\n'
                  'the plasma starts on row 120')
    for bar, c in enumerate(tube):
        if bar < 3:
            beat(p, bar, hats=HATS16)
            bassline(p, bar, c, BASSLINE_ROLL, ins=PLSBASS)
        chord_hit(p, bar * BAR, c, 0x12)
        arp(p, bar, c, vol=0x0E)
    lead(p, 0, CHAIN[:3], transpose=12, vol=0x24)
    lead_echo(p, rows=(0, 96))
    p.note(96, LD, pitch('E5'), LEAD, 0x1C)
    slide(p, LD, 97, 120, '-1', 2)
    hits(p, 96, CH, CHAT, HATS8[:24])
    p.note(120, LD, KEY_OFF)
    hits(p, 120, K, KICK, 'X')
    hits(p, 120, OH, OHAT, 'X')
    p.note(120, SW, pitch('C4'), NSWEEP, 0x30)
    p.note(120, B, pitch('A3'), SAWBASS, 0x30)
    hits(p, 124, FX, SNARE2, 'o.x.')

    # orders 18, 19 ------------------------------------------------------- plasma
    p = new(0x12, 'order 18: the plasma: the theme with arpeggios (Dm Bb F C)')
    for bar, c in enumerate(main):
        beat(p, bar, hats=HATS16, fill=FILL if bar == 3 else None)
        bassline(p, bar, c, BASSLINE_GALLOP, vol=0x2C)
        chord_hit(p, bar * BAR, c, 0x12)
        arp(p, bar, c, vol=0x0E)
    lead(p, 0, MOTIF)
    lead_echo(p)
    p = new(0x13, 'order 19: the answer; from row 96 everything holds its breath under an\n'
                  'accelerating roll: hits on 97 101 105 107 111 115 119 123 125 126 127')
    for bar, c in enumerate(main[:3]):
        beat(p, bar, hats=HATS16)
        bassline(p, bar, c, BASSLINE_GALLOP, vol=0x2C)
        chord_hit(p, bar * BAR, c, 0x12)
        arp(p, bar, c, vol=0x0E)
    lead(p, 0, ANSWER[:3])
    lead_echo(p, rows=(0, 92))
    clear(p, 92, 128, (B, LD, FS, PD, ST, HI, FX, CH, OH))
    for ch in (B, LD, FS, PD, ST, HI, FX):
        p.note(92, ch, KEY_OFF)
    p.note(96, PD, pitch('C4'), SAWPAD, 0x08)
    slide(p, PD, 97, 127, '+1', 3)
    roll = (97, 101, 105, 107, 111, 115, 119, 123, 125, 126, 127)
    for i, row in enumerate(roll):
        v = 0x1C + 2 * i
        fast = i in (3, 7, 8, 9, 10)   # two rows or less after the last hit
        p.note(row, S, pitch('C4'), SNARE, v + (8 if fast else 0))
        if not fast:                   # the kick leaves the fast hits to the snare
            p.note(row, K, pitch('C4'), KICK, 0x1C if i == 2 else v + 8)
        if fast:
            p.note(row, OH, pitch('C4'), OHAT, v + 8)

    # orders 20 to 23 ----------------------------------------------------- finale
    fin = ['Em', 'C', 'G', 'D']
    for number, comment in ((0x14, 'order 20: the finale, a tone higher (Em C G D)'),
                            (0x15, 'order 21: the finale; the figure fades in on row 96: the counter-line'),
                            (0x16, 'order 22: the finale: the answer above the counter-line'),
                            (0x17, 'order 23: the funnels stretch on row 96, the figure rises on row 120')):
        p = new(number, comment)
        last = number == 0x17
        for bar, c in enumerate(fin):
            beat(p, bar, hats=HATS16, fill=FILL if bar == 3 and not last else None)
            bassline(p, bar, c, BASSLINE_GALLOP if bar < 3 or not last else BASSLINE_OFFBEAT, vol=0x2C)
            chord_hit(p, bar * BAR, c, 0x12)
            arp(p, bar, c, vol=0x0E)
        if number == 0x14:
            hits(p, 0, OH, OHAT, 'X')
            p.note(0, SW, pitch('C4'), NSWEEP, 0x34)
        lead(p, 0, MOTIF if number in (0x14, 0x15) else ANSWER, transpose=2)
        lead_echo(p)
        if number == 0x15:
            p.note(96, SW, pitch('C4'), NSWEEP, 0x2C)
            melody(p, 96, HI, HISTR2, COUNTER[3], 0x28)
        if number in (0x16, 0x17):
            lead(p, 0, COUNTER, ch=HI, ins=HISTR2, vol=0x24)
        if last:
            p.note(96, SW, pitch('C4'), SWEEP, 0x30)
            clear(p, 120, 128, (K, S, CH, OH, LD, FX))
            for ch in (B, PD, ST, HI, FS, FX):
                p.note(124, ch, KEY_OFF)
            hits(p, 120, K, KICK, 'X')
            hits(p, 120, S, SNARE, 'X...x...')
            melody(p, 120, LD, LEAD, '0:D5 4:F#5 7:=', 0x2C)

    # order 24 ------------------------------------------------------------ the end
    p = new(0x18, 'order 24: the last big hit on E minor, ringing out; the part ends on row 126')
    hits(p, 0, K, KICK, 'X')
    hits(p, 0, S, SNARE, 'X')
    hits(p, 0, OH, OHAT, 'X')
    p.note(0, SW, pitch('C4'), NSWEEP, 0x38)
    p.note(64, SW, pitch('C4'), SWEEP, 0x14)
    chord_hit(p, 0, 'Em', 0x2C)
    p.note(0, B, pitch('E4'), SAWBASS, 0x34)
    p.note(0, LD, pitch('E5'), LEAD, 0x2C)
    p.note(0, FS, pitch('E4'), FILTSTR, 0x24, '037')
    for r in range(1, 126):
        p.fx(r, FS, '037')
    for ch, step in ((PD, '-1'), (ST, '-1'), (HI, '-1'), (LD, '-1'), (FS, '-1'), (B, '-2')):
        slide(p, ch, 8, 120, step, 4)
    p.note(1, FX, pitch('E6'), HISTR2, 0x18)
    slide(p, FX, 8, 120, '-1', 6)
    for ch in (B, PD, ST, HI, FS, LD, FX):
        p.note(121, ch, KEY_OFF)
    return pats


PREFACE = """; in the order they play; a cell is note, instrument, volume column, effect.
; Written by tools/compose/module2.py: change the music there and run it again.
;
; The form: a slow intro at 110 BPM on Dm Bb F C (orders 0-3); the theme over
; the beat (4-7); the gear room's riff on Gm Dm Bb A (8-10); the bouncing theme
; on F C Dm Bb (11-13); the blob sea, floating (14-15); the falling cadence Dm C
; Bb A (16-17); the theme again (18-19) and its roll; the finale a tone higher
; on Em C G D (20-23); and the last hit (24)."""


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '../../src/data/music/module2.xmt')
    splice(path, song(), PREFACE)
