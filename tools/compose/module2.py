#!/usr/bin/env python3
"""The second song, D minor, ending in E minor: a slow intro at 110 BPM, then 146
(speed 3 throughout: 8 rows a beat, 32 a bar, 128 an order).

Writes the pattern section of src/data/music/module2.xmt; the instrument blocks
above it are left as they are. Run: tools/compose/module2.py [path]

Its hook is a syncopated call on the square lead over Dm F, answered by the high
strings over C G (the Dorian sixth gives the G major); the gear room grinds over
Gm Dm Eb A, the balls bounce over F Am Bb C, the blob sea floats over Bb Gm Dm Am,
the tube climbs over Gm Bb F A, and the finale lifts the hook into E minor over
C D Em. Nothing of the first song's chords or tunes comes back.
"""
import os
import sys

from tracker import (BAR, KEY_OFF, Chord, Pattern, Song, bass_line, echo, flam, hits, instruments, melody, pitch,
                     roll, splice, stutter)

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, '../../src/data/music/module2.xmt')

CHANNELS = ['kick', 'snare', 'closed hat', 'open hat', 'bass', 'pad', 'strings', 'high strings',
            'filter str', 'lead', 'sweeps/tempo', 'echo/fills']
K, S, CH, OH, B, PD, ST, HI, FS, LD, SW, EC = range(12)

INS = instruments(SOURCE)
SWEEP, SQSTR, NSWEEP = INS['noisesweep12hz1.wav'], INS['strsqrreslimit1.wav'], INS['noisesqrsweep1.wav']
TRIBASS, SAWBASS, KICK = INS['basstrg1.wav'], INS['basssaw1_1.wav'], INS['bdlow1_2.wav']
CHAT, OHAT, HISTR, FILTSTR = INS['chat1_1.wav'], INS['ophat1.wav'], INS['strhi1.wav'], INS['strfiltc41_2.wav']
HISTR2, SNARE, SNARE2 = INS['strhi2_1.wav'], INS['snare16hz1.wav'], INS['snaresml7hz2.wav']
LEAD, PLSBASS, SAWPAD = INS['resqr262hzpmlimit1_2.w'], INS['bassplsldblow1.wav'], INS['strsawres1.wav']
Pattern.unpitched_instruments = {SWEEP, NSWEEP, KICK, CHAT, OHAT, SNARE, SNARE2}

SONG = Song(CHANNELS, (PD, ST, HI, FS), ducked=(PD, ST, HI))

INTRO = ['Dm', 'Bb', 'Gm', 'A']
MAIN = ['Dm', 'F', 'C', 'G']
GEAR = ['Gm', 'Dm', 'Eb', 'A']
BOUNCE = ['F', 'Am', 'Bb', 'C']
FLOAT = ['Bb', 'Gm', 'Dm', 'Am']
TUBE = ['Gm', 'Bb', 'F', 'A']
FINALE = ['C', 'D', 'Em', 'Em']

# ------------------------------------------------------------------ rhythms
KICK_DRIVE = 'X.......x.......X.....x.x.......'
KICK_BOUNCE = 'X.......X..x....X.......X..x..g.'
KICK_MACHINE = 'X.....x...x.....X.....x.....x...'
SNARE_GHOST = '......g.X.....g.......g.X..g..g.'
SNARE_MACHINE = '........X.....s.........X.s...s.'
HAT16 = 'x.s.o.s.' * 4
HAT8 = '..x...x.' * 4
OPEN_OFF = '....o...' * 4
BASSLINE_GALLOP = 'R.r.o.r.R.r.o.r.R.r.o.r.R.r.o.r='
BASSLINE_OFF = '....R..=....r..=....R..=....r..='
BASSLINE_OCT = 'R..=o..=r..=o..=R..=o..=r..=o.f='
BASSLINE_SLOW = 'R...............o.......r......='

# The basses' lowest root: G-3 would play the samples at their slowest, where the
# saw bass lands 5 cents flat.
BASSLINE_LOW = pitch('G#3')

# The kick's peaks would set the song's peak level: it plays a step under the other drums.
KICK_VOLUMES = {'X': 0x38, 'x': 0x30, 'o': 0x28, 's': 0x1E, 'g': 0x12}


# The patterns whose high-strings channel sings a tune: the chords leave it alone
# there (a chord note cut by the tune's first note would click).
TUNES_ON_HI = {0x01, 0x05, 0x06, 0x09, 0x0D, 0x0E, 0x0F, 0x12, 0x15, 0x16, 0x17}


def chord_hit(p, row, chord, vol=0x30, voices=(PD, ST, HI)):
    """The chord on three channels: the saw pad on the root, the square strings on
    the third, the high strings on the fifth; voices already held move legato."""
    after_tune = len(SONG.patterns) > 1 and SONG.patterns[-2].number in TUNES_ON_HI and row < BAR
    if p.number in TUNES_ON_HI or after_tune:   # (after a tune, its last note is let ring out first)
        voices = tuple(v for v in voices if v != HI)
    c = Chord(chord)
    root = c.in_range(pitch('F3'))
    third = c.in_range(pitch('A3') - c.third) + c.third
    fifth = c.in_range(pitch('C4') - 7) + 7
    for ch, ins, n, v in ((PD, SAWPAD, root, vol), (ST, SQSTR, third, vol - 8), (HI, HISTR, fifth, vol - 12)):
        if ch in voices:
            SONG.chord_note(p, row, ch, n, ins, v)


def shimmer(p, bar, chord, vol=0x20, rows=BAR):
    """The filtered strings on the root with the arpeggio effect: the chord, shimmering."""
    c = Chord(chord)
    fx = '0%X7' % c.third
    r0 = bar * BAR
    n = c.in_range(pitch('D4'))
    if p.sounding(r0, FS, SONG.carried.get(FS, False)) and p.cells.get((r0, FS), [None])[0] is None:
        # held: move it with the volume column's portamento, the arpeggio keeps the effect column
        c0 = p.cell(r0, FS)
        c0[0], c0[1], c0[2], c0[3] = n, None, 'MF', fx
    else:
        p.note(r0, FS, n, FILTSTR, vol, fx)
    for r in range(r0 + 1, min(r0 + rows, p.rows)):
        p.fx(r, FS, fx)


def bassline(p, bar, chord, style, ins=SAWBASS, vol=0x38):
    bass_line(p, bar, B, ins, chord, style, vol, BASSLINE_LOW)


def beat(p, bar, kick=KICK_DRIVE, snare=SNARE_GHOST, hats=HAT16, open_=OPEN_OFF):
    r = bar * BAR
    hits(p, r, K, KICK, kick, volumes=KICK_VOLUMES)
    hits(p, r, S, SNARE, snare)
    hits(p, r, CH, CHAT, hats)
    hits(p, r, OH, OHAT, open_)


def fill_channel(p, row):
    """Fills play on the echo's channel when it is free, else on the sweeps': a
    fill must not cut an echoed note short."""
    return SW if p.sounding(row, EC) else EC


def fill(p, bar, kind):
    """The last eight rows of a bar on the snare and fill channels: each kind a
    different figure."""
    r = bar * BAR + BAR - 8
    FX = fill_channel(p, r)
    p.clear(r, r + 8, (S, CH, FX))
    if kind == 'roll':
        roll(p, r, FX, SNARE2, 8, 0x14, 0x38)
    elif kind == 'flam':
        hits(p, r, S, SNARE, 'g.s.o.')
        flam(p, r + 6, FX, SNARE2, 0x34)
    elif kind == 'stutter':
        stutter(p, r + 2, S, SNARE, 0x30, (0x00, 0x10, 0x20))
        hits(p, r + 6, FX, SNARE2, 'o.')
    elif kind == 'kicks':
        hits(p, r, K, KICK, 's.o.x.X.', volumes=KICK_VOLUMES)
        hits(p, r + 4, FX, SNARE2, 'o.x.')


def sweep(p, row, ins=SWEEP, vol=0x30, fx=None):
    p.note(row, SW, pitch('C4'), ins, vol, fx)


def accent(p, row, chord, gap=4, lead=None, bass=True, dive=True, hush=0, kick=0x38, bass_ins=SAWBASS,
           snare='x'):
    """A hard cue: the groove and the bass stop for `gap` rows while the held
    chords dip, then kick, snare, open hat, the diving noise sweep, the chord and
    the bass land together on the row."""
    p.clear(max(0, row - gap), row, (K, S, CH, OH, EC, B))
    if gap and row - gap >= 0:
        p.note(row - gap, B, KEY_OFF)
    SONG.duck(p, max(0, row - gap), row)
    p.note(row, K, pitch('C4'), KICK, kick)
    hits(p, row, S, SNARE, snare)
    hits(p, row, OH, OHAT, 'X')
    if dive:
        sweep(p, row, NSWEEP, 0x40)
    SONG.restore(p, row, (0x34, 0x2C, 0x24))
    if bass:
        p.note(row, B, Chord(chord).in_range(BASSLINE_LOW), bass_ins, 0x38)
    if lead:
        p.note(row, LD, pitch(lead), LEAD, 0x3C)
    if hush:   # another hit follows at once: the chords fall away under this one
        SONG.duck(p, row + 1, min(p.rows, row + 1 + hush), '-8')


def breath(p, rows=4):
    """The groove stops for the last rows of a pattern and the held chords dip:
    the next one opens on a hit."""
    p.clear(p.rows - rows, p.rows, (K, S, CH, OH, EC))
    p.key_off(p.rows - rows, (B,))
    SONG.duck(p, p.rows - rows, p.rows)


def lead(p, bar, lines, vol=0x30, transpose=0, ch=LD, ins=LEAD):
    """A tune; on the strings it is played legato (their attack is slow)."""
    for i, line in enumerate(lines):
        melody(p, (bar + i) * BAR, ch, ins, line, vol, transpose, legato=ins == HISTR2)


def lead_echo(p, src=LD, vol=0x1C, rows=None, delay=6):
    echo(p, src, EC, delay, vol, rows)


def slide(p, ch, first, last, step, every=1):
    for r in range(first, last, every):
        p.vol(r, ch, step)


def riff(p, bar, chord, vol=0x30, ch=LD, ins=LEAD):
    """The gear room's machine riff in sixteenths on the chord's tones, its
    off-beats restarted part-way into the sample (9xx) for a harder edge."""
    c = Chord(chord)
    root = c.in_range(pitch('D4'))
    steps = [0, 0, 12, 0, 7, 0, c.third, 7, 0, 0, 12, 7, c.third, 0, 7, 12]
    for i, s in enumerate(steps):
        p.note(bar * BAR + 2 * i, ch, root + s, ins, vol if i % 4 == 0 else vol - 10,
               None if i % 2 == 0 else '904')
    p.note(bar * BAR + BAR - 1, ch, KEY_OFF)


# ------------------------------------------------------------------ the tunes
CALL = [       # Dm F: the square lead asks, off the beat
    '0:A4 3:D5 6:F5 12:E5 14:D5 16:E5 20:F5 24:A4',
    '0:C5 6:A4 12:F5~ 16:E5 20:C5 28:=',
]
RESPONSE = [   # C G: the high strings answer
    '0:G5 3:E5 6:C5 12:D5 16:E5 24:G5',
    '0:B4* 12:D5 16:G5 20:F5 24:D5 28:=',
]
CALL2 = [      # the call climbing on its repeat
    '0:A4 3:D5 6:F5 12:A5 14:G5 16:A5 20:C6 24:A5',
    '0:F5* 12:A5~ 16:G5 20:F5 28:=',
]
BOUNCE_TUNE = [   # F Am Bb C
    '0:C5 4:F5 8:A5 12:G5 16:F5 20:C5 24:A4 28:C5',
    '0:E5* 12:C5 16:E5 20:A5 24:G5',
    '0:F5 4:D5 8:Bb4 12:D5 16:F5 20:A5 24:Bb5',
    '0:G5* 16:E5 24:C5 30:=',
]
FLOAT_LINE = ['0:D5* 24:C5', '0:Bb4* 16:D5', '0:F5* 24:E5', '0:C5* 24:=']
FLOAT_HIGH = ['0:F5 12:D5 16:F5 24:A5', '0:G5* 24:D5', '0:A5 16:F5 24:D5', '0:E5* 24:=']
TUBE_RUN = [      # Gm Bb F A
    '0:G5 4:D5 8:Bb4 12:D5 16:G5 20:A5 24:Bb5 28:A5',
    '0:F5 4:D5 8:Bb4 12:F5 16:D5 20:C5 24:Bb4 28:C5',
    '0:A4 4:C5 8:F5 12:C5 16:A4 20:C5 24:F5 28:G5',
    '0:E5 4:C#5 8:A4 12:C#5 16:E5 24:A5* 30:=',
]
ANTHEM = [        # C D Em Em: the hook lifted into E minor
    '0:E5 6:G5 12:C6 16:B5 20:G5 24:E5',
    '0:F#5* 12:A5 16:D5 24:F#5 28:A5',
    '0:B5 6:G5 12:E5 16:G5 20:B5 24:C6~',
    '0:B5* 24:G5 30:=',
]
COUNTER = ['0:G4* 16:E5', '0:A4* 16:F#4', '0:G4* 16:B4', '0:E5* 16:B4']


def song():
    new = SONG.new

    # order 0 ------------------------------------------------------------- lanterns
    p = new(0x00, 128, 'order 0: 110 BPM; the lanterns: the pad swells out of silence under\n'
                       'the title (Dm Bb Gm A)', 0.6)
    p.fx(0, SW, 'F6E')
    for bar, c in enumerate(INTRO):
        chord_hit(p, bar * BAR, c, 0x30 if bar else 0x08, voices=(PD, ST) if bar < 2 else (PD, ST, HI))
    slide(p, PD, 1, 28, '+1')
    slide(p, ST, 1, 28, '+1')
    sweep(p, 0, SWEEP, 0x18)
    sweep(p, 64, SWEEP, 0x14)

    # order 1 -------------------------------------------------------------
    p = new(0x01, 128, 'order 1: the triangle bass and the shimmering strings', 0.6)
    for bar, c in enumerate(INTRO):
        chord_hit(p, bar * BAR, c)
        bassline(p, bar, c, BASSLINE_SLOW, ins=TRIBASS, vol=0x30)
        shimmer(p, bar, c, vol=0x10 + 4 * bar)
    melody(p, 64, HI, HISTR2, '0:D5* 24:C#5 30:=', 0x20, legato=True)
    p.key_off(52, (HI,))
    sweep(p, 96, NSWEEP, 0x18)

    # order 2 -------------------------------------------------------------
    p = new(0x02, 128, 'order 2: the call, slowly, over hats and a soft snare', 0.75)
    for bar, c in enumerate(INTRO):
        chord_hit(p, bar * BAR, c)
        bassline(p, bar, c, 'R.......o.......r.......o......=', ins=TRIBASS, vol=0x30)
        shimmer(p, bar, c)
        hits(p, bar * BAR, CH, CHAT, HAT8 if bar else '.' * 16 + HAT8[16:])
        hits(p, bar * BAR, S, SNARE2, '................s.......g.......')
    lead(p, 0, ['0:A4 3:D5 6:F5 12:E5 14:D5 16:E5 20:F5 24:A4', '0:Bb4* 12:D5 16:F5 28:=',
                '0:G4 3:Bb4 6:D5 12:C5 16:Bb4 20:A4 24:G4', '0:A4* 16:C#5 24:E5 30:='], vol=0x34)
    lead_echo(p)

    # order 3 -------------------------------------------------------------
    p = new(0x03, 128, 'order 3: the lanterns dissolve from row 90; from row 96 at 146 BPM,\n'
                       'a rising sweep and a roll into the beat', 0.75)
    for bar, c in enumerate(INTRO):
        chord_hit(p, bar * BAR, c)
        bassline(p, bar, c, 'R.......o.......r.......o......=', ins=TRIBASS, vol=0x30)
        shimmer(p, bar, c)
        if bar < 3:
            hits(p, bar * BAR, CH, CHAT, HAT8)
            hits(p, bar * BAR, K, KICK, 's.......' * 4 if bar else '.' * 32, volumes=KICK_VOLUMES)
            hits(p, bar * BAR, S, SNARE2, '................s.......g.......')
    lead(p, 0, ['0:F5 3:E5 6:D5 12:A4 16:Bb4 24:D5', '0:G5* 16:F5 24:D5', '0:E5* 16:C#5 24:A4 28:='],
         vol=0x34)
    lead_echo(p, rows=(0, 96))
    p.fx(96, SW, 'F92')
    p.note(96, SW, pitch('C4'), SWEEP, 0x34, 'F92')
    p.gain = 0.9
    roll(p, 104, EC, SNARE2, 20, 0x0C, 0x38, ticks=(3, 3, 2, 1))   # once the echo's last note has faded
    hits(p, 96, K, KICK, 'o.......o.......x.......x.x.x...', volumes=KICK_VOLUMES)
    p.gain = 0.75
    breath(p, 4)

    # order 4 ------------------------------------------------------------- fan tunnel
    p = new(0x04, 128, 'order 4: the fan tunnel: the full beat on Dm F C G; the fans spin on\n'
                       'row 96 and the call enters', 0.95)
    for bar, c in enumerate(MAIN):
        beat(p, bar, open_=OPEN_OFF if bar else '.' * 32)
        bassline(p, bar, c, BASSLINE_OFF)
        chord_hit(p, bar * BAR, c, 0x28)
        shimmer(p, bar, c, vol=0x18)
    accent(p, 0, 'Dm', gap=0)
    fill(p, 1, 'roll')
    p.key_off(88, (FS,))
    accent(p, 96, 'G', gap=8, lead='B4')
    lead(p, 3, ['0:B4 3:D5 6:G5 12:F5 16:D5 24:B4 28:='])
    lead_echo(p)

    # order 5 -------------------------------------------------------------
    p = new(0x05, 128, 'order 5: the call and the strings\' answer; a stop, and the floor\n'
                       'lands on row 88', 1.0)
    for bar, c in enumerate(MAIN):
        beat(p, bar, hats=HAT16 if bar % 2 else HAT8)
        bassline(p, bar, c, BASSLINE_GALLOP)
        chord_hit(p, bar * BAR, c, 0x28)
        shimmer(p, bar, c, vol=0x18)
    fill(p, 1, 'flam')
    lead(p, 0, CALL)
    lead(p, 2, RESPONSE, ch=HI, ins=HISTR2, vol=0x38)
    lead_echo(p, rows=(0, 64))
    accent(p, 88, 'C', gap=8)
    lead_echo(p, src=HI, rows=(64, 120))

    # order 6 -------------------------------------------------------------
    p = new(0x06, 128, 'order 6: the call climbs, the pulse bass gallops', 1.0)
    for bar, c in enumerate(MAIN):
        beat(p, bar, hats=HAT16)
        bassline(p, bar, c, BASSLINE_GALLOP, vol=0x34)
        chord_hit(p, bar * BAR, c, 0x28)
        shimmer(p, bar, c, vol=0x18)
    fill(p, 1, 'stutter')
    fill(p, 3, 'kicks')
    lead(p, 0, CALL2)
    lead(p, 2, RESPONSE, ch=HI, ins=HISTR2, vol=0x38)
    lead_echo(p, rows=(0, 64))
    lead_echo(p, src=HI, rows=(64, 120))

    # order 7 -------------------------------------------------------------
    p = new(0x07, 128, 'order 7: the call; the drums stop for four flashes on 96, 104, 116\n'
                       'and 120; the gear room cuts in on row 125', 1.0)
    for bar, c in enumerate(MAIN[:3]):
        beat(p, bar, hats=HAT16)
        bassline(p, bar, c, BASSLINE_GALLOP)
        chord_hit(p, bar * BAR, c, 0x28)
        shimmer(p, bar, c, vol=0x18)
    fill(p, 1, 'roll')
    lead(p, 0, CALL)
    lead_echo(p, rows=(0, 80))
    p.clear(88, 96, (K, S, CH, OH, B, LD, EC))
    p.key_off(88, (B, LD, FS))
    sweep(p, 88, SWEEP, 0x1C)
    # four flashes, each after a hush (the chords dip between them)
    for row, gap in ((96, 8), (104, 5), (116, 8), (120, 3)):
        accent(p, row, 'G', gap=gap, dive=row == 96, hush=3 if row in (116, 120) else 0,
               kick=0x40 if row == 120 else 0x38, snare='X' if row == 120 else 'x')
        p.note(row, LD, pitch('G5') if row != 116 else pitch('A5'), LEAD, 0x3C)
        p.note(row + (2 if row == 116 else 3), LD, KEY_OFF)   # 116's lead gives way for 120
        p.note(row + (1 if row == 120 else 2), B, KEY_OFF)   # released before the gear room's bass
    # the cut into the gear room: a dry kick and snare, then the room's own hit
    p.clear(121, 128, (K, S, CH, OH, EC, B))
    p.note(125, K, pitch('C4'), KICK, 0x40)
    sweep(p, 125, NSWEEP, 0x40)
    hits(p, 125, S, SNARE, 'X')
    hits(p, 125, OH, OHAT, 'X')
    chord_hit(p, 125, 'Gm', 0x34)
    p.note(125, B, pitch('G4'), PLSBASS, 0x38)
    p.note(125, LD, pitch('D5'), LEAD, 0x3C)
    p.note(127, LD, KEY_OFF)
    SONG.duck(p, 126, 128, '-8')

    # order 8 ------------------------------------------------------------- gear room
    p = new(0x08, 128, 'order 8: the gear room: a machine riff and the pulse bass (Gm Dm Eb A)', 1.0)
    for bar, c in enumerate(GEAR):
        beat(p, bar, kick=KICK_MACHINE, snare=SNARE_MACHINE, hats=HAT16, open_='.' * 32 if bar == 0 else OPEN_OFF)
        bassline(p, bar, c, BASSLINE_OCT, ins=PLSBASS, vol=0x34)
        chord_hit(p, bar * BAR, c, 0x24, voices=(PD, ST))
        riff(p, bar, c, vol=0x30)
    accent(p, 0, 'Gm', gap=0, bass_ins=PLSBASS)
    p.key_off(8, (HI,))                # the high strings rest until the next order's tune
    fill(p, 3, 'flam')

    # order 9 -------------------------------------------------------------
    p = new(0x09, 128, 'order 9: the gear room: the high strings sing above the riff', 1.0)
    for bar, c in enumerate(GEAR):
        beat(p, bar, kick=KICK_MACHINE, snare=SNARE_MACHINE, hats=HAT16)
        bassline(p, bar, c, BASSLINE_OCT, ins=PLSBASS, vol=0x34)
        chord_hit(p, bar * BAR, c, 0x24, voices=(PD, ST))
        riff(p, bar, c, vol=0x28)
    fill(p, 1, 'stutter')
    fill(p, 3, 'roll')
    lead(p, 0, ['0:D5* 12:Bb4 16:G4 24:Bb4', '0:A4* 12:F4 16:D5 24:F5',
                '0:G5* 12:Eb5 16:Bb4 24:G5', '0:E5* 12:C#5 16:A4 24:C#5 30:='], ch=HI, ins=HISTR2, vol=0x38)
    lead_echo(p, src=HI)

    # order 10 ------------------------------------------------------------
    p = new(0x0A, 128, 'order 10: the riff alone with the beat; the picture whitens from row\n'
                       '90 while a sweep rises and a roll climbs into the balls', 0.95)
    for bar, c in enumerate(GEAR):
        beat(p, bar, kick=KICK_MACHINE, snare=SNARE_MACHINE, hats=HAT16 if bar < 3 else HAT8)
        bassline(p, bar, c, BASSLINE_OCT if bar < 2 else BASSLINE_OFF, ins=PLSBASS, vol=0x34)
        chord_hit(p, bar * BAR, c, 0x24)
        riff(p, bar, c, vol=0x2C - 2 * bar)
    fill(p, 1, 'kicks')
    p.clear(90, 128, (S, OH))
    sweep(p, 90, SWEEP, 0x3C)
    p.gain = 1.0
    roll(p, 104, fill_channel(p, 104), SNARE2, 20, 0x10, 0x3A, ticks=(3, 2, 1))
    p.gain = 0.95
    breath(p, 4)

    # order 11 ------------------------------------------------------------ balls
    p = new(0x0B, 128, 'order 11: the balls: a white flash on row 0, bouncing over F Am Bb C;\n'
                       'six cuts on 96 102 108 112 118 122', 1.0)
    for bar, c in enumerate(BOUNCE[:3]):
        beat(p, bar, kick=KICK_BOUNCE, hats=HAT8)
        bassline(p, bar, c, BASSLINE_OCT)
        chord_hit(p, bar * BAR, c, 0x28)
        shimmer(p, bar, c, vol=0x18)
    accent(p, 0, 'F', gap=0, lead='C5')
    fill(p, 1, 'flam')
    lead(p, 0, BOUNCE_TUNE[:3])
    lead_echo(p, rows=(0, 90))
    p.clear(90, 96, (K, S, CH, OH, LD, B))
    p.key_off(90, (LD, B, FS))
    chord_hit(p, 96, 'Bb', 0x28)
    for i, (row, gap) in enumerate(((96, 6), (102, 4), (108, 4), (112, 3), (118, 4), (122, 3))):
        accent(p, row, 'Bb', gap=gap, bass=False, dive=i in (0, 3, 5), hush=gap)
        p.note(row, B, pitch('A#3') + (12 if i % 2 else 0), SAWBASS, 0x38)
        p.note(row + 2, B, KEY_OFF)
        p.note(row, LD, pitch(['D5', 'F5', 'Bb5', 'A5', 'F5', 'C6'][i]), LEAD, 0x3C)
        p.note(row + 3, LD, KEY_OFF)
    breath(p, 2)

    # order 12 ------------------------------------------------------------
    p = new(0x0C, 128, 'order 12: the camera circles faster: the bouncing tune in full', 1.0)
    for bar, c in enumerate(BOUNCE):
        beat(p, bar, kick=KICK_BOUNCE, hats=HAT16)
        bassline(p, bar, c, BASSLINE_OCT)
        chord_hit(p, bar * BAR, c, 0x28)
        shimmer(p, bar, c, vol=0x18)
    fill(p, 1, 'roll')
    fill(p, 3, 'stutter')
    hits(p, 0, OH, OHAT, 'X')
    lead(p, 0, BOUNCE_TUNE)
    lead_echo(p)

    # order 13 ------------------------------------------------------------
    p = new(0x0D, 128, 'order 13: bouncing on, the tune on the strings; from row 96 the blob\n'
                       'sea: the drums drop out and the strings float', 0.95)
    for bar, c in enumerate(BOUNCE):
        if bar < 3:
            beat(p, bar, kick=KICK_BOUNCE, hats=HAT16)
            bassline(p, bar, c, BASSLINE_OCT)
        # the blob sea drops in: from row 96 the chords fall to the sea's level
        chord_hit(p, bar * BAR, c, 0x28 if bar < 3 else 0x18)
        shimmer(p, bar, c, vol=0x18 if bar < 3 else 0x10)
    fill(p, 1, 'kicks')
    lead(p, 0, BOUNCE_TUNE[:3], ch=HI, ins=HISTR2, vol=0x38)
    lead_echo(p, src=HI, rows=(0, 88))
    p.key_off(88, (HI,))
    p.clear(92, 96, (K, S, CH, OH, B, EC))
    p.key_off(92, (B,))
    sweep(p, 96, SWEEP, 0x28)
    p.note(96, B, pitch('A#3'), TRIBASS, 0x30)
    melody(p, 96, LD, LEAD, '0:F5* 16:D5* 30:=', 0x24)

    # orders 14, 15 ------------------------------------------------------- blob sea
    for number, comment in ((0x0E, 'order 14: the blob sea: floating, no kick (Bb Gm Dm Am)'),
                            (0x0F, 'order 15: the blob sea; from row 96 a sweep rises into the tube')):
        p = new(number, 128, comment, 0.5)
        for bar, c in enumerate(FLOAT):
            chord_hit(p, bar * BAR, c, 0x30, voices=(PD, ST))
            shimmer(p, bar, c, vol=0x20)
            bassline(p, bar, c, 'R.......................o......=', ins=TRIBASS, vol=0x30)
            hits(p, bar * BAR, CH, CHAT, '..s...g.' * 4)
            hits(p, bar * BAR, S, SNARE2, '................o.......g.......')
        lead(p, 0, FLOAT_LINE, ins=HISTR2, ch=HI, vol=0x34)
        if number == 0x0E:
            lead(p, 0, FLOAT_HIGH, vol=0x2C)
            lead_echo(p, delay=8)
        else:
            lead(p, 0, ['0:A5* 16:G5', '0:F5* 16:G5', '0:A5* 16:C6'], vol=0x2C)
            lead_echo(p, rows=(0, 92), delay=8)
            p.key_off(92, (LD,))
            sweep(p, 96, SWEEP, 0x3C)
            p.gain = 0.9
            hits(p, 96, K, KICK, 's.......o.......o.......x...x.x.', volumes=KICK_VOLUMES)
            roll(p, 108, fill_channel(p, 108), SNARE2, 16, 0x10, 0x3A, ticks=(3, 2, 1))
            p.gain = 0.5
            breath(p, 2)
            p.key_off(120, (FS,))      # the tube has no shimmer: it must not ring on into it

    # orders 16, 17 ------------------------------------------------------- tube
    p = new(0x10, 128, 'order 16: the knobbed tube: sixteenths climbing over Gm Bb F A', 1.0)
    for bar, c in enumerate(TUBE):
        beat(p, bar, hats=HAT16, kick=KICK_DRIVE)
        bassline(p, bar, c, BASSLINE_GALLOP)
        chord_hit(p, bar * BAR, c, 0x28)
    accent(p, 0, 'Gm', gap=0, lead='G5')
    fill(p, 1, 'stutter')
    fill(p, 3, 'roll')
    lead(p, 0, TUBE_RUN)
    lead_echo(p)
    p = new(0x11, 128, 'order 17: the run an octave down; it thins from row 96, and the\n'
                       'plasma cuts in on row 120', 0.95)
    for bar, c in enumerate(TUBE):
        if bar < 3:
            beat(p, bar, hats=HAT16)
            bassline(p, bar, c, BASSLINE_GALLOP, vol=0x34)
        chord_hit(p, bar * BAR, c, 0x28)
        shimmer(p, bar, c, vol=0x18)
    fill(p, 1, 'flam')
    lead(p, 0, TUBE_RUN[:3], transpose=-12, vol=0x38)
    lead_echo(p, rows=(0, 96))
    p.note(96, LD, pitch('E5'), LEAD, 0x2C, '434')
    slide(p, LD, 100, 116, '-1', 2)
    p.key_off(116, (LD,))
    hits(p, 96, CH, CHAT, HAT8[:24])
    sweep(p, 100, SWEEP, 0x30)
    accent(p, 120, 'Dm', gap=4, lead='D5')
    p.note(123, LD, KEY_OFF)
    hits(p, 124, EC, SNARE2, 'o.x.')

    # orders 18, 19 ------------------------------------------------------- plasma
    p = new(0x12, 128, 'order 18: the plasma: the call with the strings\' answer (Dm F C G)', 1.0)
    for bar, c in enumerate(MAIN):
        beat(p, bar, hats=HAT16)
        bassline(p, bar, c, BASSLINE_GALLOP, vol=0x34)
        chord_hit(p, bar * BAR, c, 0x28)
        shimmer(p, bar, c, vol=0x18)
    fill(p, 1, 'kicks')
    fill(p, 3, 'flam')
    lead(p, 0, CALL2)
    lead(p, 2, RESPONSE, ch=HI, ins=HISTR2, vol=0x38)
    lead_echo(p, rows=(0, 64))
    lead_echo(p, src=HI, rows=(64, 120))
    p = new(0x13, 128, 'order 19: the call; from row 92 everything holds its breath under an\n'
                       'accelerating roll: hits on 97 101 105 107 111 115 119 123 125 126 127', 1.0)
    for bar, c in enumerate(MAIN[:3]):
        beat(p, bar, hats=HAT16)
        bassline(p, bar, c, BASSLINE_GALLOP, vol=0x34)
        chord_hit(p, bar * BAR, c, 0x28)
        shimmer(p, bar, c, vol=0x18)
    fill(p, 1, 'roll')
    lead(p, 0, CALL)
    lead_echo(p, rows=(0, 88))
    p.clear(92, 128, (B, LD, FS, CH, OH, EC))
    p.key_off(92, (B, LD, FS, EC, ST, HI))
    SONG.duck(p, 92, 96, '-8', depth=0x30)
    p.glide(96, PD, pitch('C4'), 0x08)
    slide(p, PD, 97, 127, '+1', 3)
    sweep(p, 96, SWEEP, 0x34)
    for i, row in enumerate((97, 101, 105, 107, 111, 115, 119, 123, 125, 126, 127)):
        v = 0x30 + 2 * i
        fast = i in (7, 8, 9, 10)   # two rows or less after the last hit
        if i == 2:                     # a short snare: the hit two rows later rises out of it
            p.note(row, EC, pitch('C4'), SNARE2, min(0x40, v))
        else:
            p.note(row, S, pitch('C4'), SNARE, min(0x40, v + (8 if fast else 0)), 'E92' if i >= 8 else None)
        if not fast:                   # the kick leaves the fast hits to the snare
            p.note(row, K, pitch('C4'), KICK, min(0x38, v + 8))
        if fast or i in (3, 6):
            p.note(row, OH, pitch('C4'), OHAT, min(0x40, v + 8))

    # orders 20 to 23 ----------------------------------------------------- finale
    for number, comment in ((0x14, 'order 20: the finale, in E minor: the hook as an anthem (C D Em)'),
                            (0x15, 'order 21: the finale; the figure fades in on row 96 with the\n'
                                   'counter-line'),
                            (0x16, 'order 22: the finale: the anthem above the counter-line'),
                            (0x17, 'order 23: the funnels stretch on row 96, the figure rises on row 120')):
        p = new(number, 128, comment, 1.0)
        last = number == 0x17
        for bar, c in enumerate(FINALE):
            beat(p, bar, hats=HAT16, kick=KICK_DRIVE if bar % 2 == 0 else KICK_BOUNCE)
            bassline(p, bar, c, BASSLINE_GALLOP if bar < 3 or not last else BASSLINE_OFF, vol=0x38)
            chord_hit(p, bar * BAR, c, 0x30)
            shimmer(p, bar, c, vol=0x1C)
        fill(p, 1, ['roll', 'stutter', 'flam', 'kicks'][number - 0x14])
        if not last:
            fill(p, 3, ['kicks', 'roll', 'stutter'][number - 0x14])
        if number == 0x14:
            accent(p, 0, 'C', gap=0, lead='E5')
        lead(p, 0, ANTHEM)
        lead_echo(p)
        if number == 0x15:
            p.key_off(84, (HI,))
            sweep(p, 80, SWEEP, 0x30)
            melody(p, 96, HI, HISTR2, COUNTER[3], 0x38, legato=True)
        if number in (0x16, 0x17):
            lead(p, 0, COUNTER, ch=HI, ins=HISTR2, vol=0x38)
        if last:
            sweep(p, 96, NSWEEP, 0x34)
            hits(p, 96, OH, OHAT, 'X')
            sweep(p, 100, SWEEP, 0x3C)
            p.clear(120, 128, (K, S, CH, OH, LD, EC))
            p.key_off(124, (B, FS, EC))
            SONG.duck(p, 120, 128, '-4')
            hits(p, 120, K, KICK, 'X', volumes=KICK_VOLUMES)
            roll(p, 120, S, SNARE, 8, 0x18, 0x3C, ticks=(2, 1))
            melody(p, 120, LD, LEAD, '0:D5 4:F#5 7:=', 0x38)

    # order 24 ------------------------------------------------------------ the end
    p = new(0x18, 128, 'order 24: the last big hit on E minor, ringing out; the part ends on row 126', 1.0)
    accent(p, 0, 'Em', gap=0, lead='E5')
    chord_hit(p, 0, 'Em', 0x38)
    p.note(0, FS, pitch('E4'), FILTSTR, 0x30, '037')
    for r in range(1, 126):
        p.fx(r, FS, '037')
    # every voice fades by slides that stop short of silence; the key-off ends them
    for ch, every in ((PD, 5), (ST, 5), (HI, 6), (LD, 5), (FS, 6), (B, 5)):
        slide(p, ch, 8, 120, '-1', every)
    p.note(1, EC, pitch('B5'), HISTR2, 0x24)
    slide(p, EC, 8, 120, '-1', 8)
    p.key_off(106, (B, PD, ST, HI, FS, LD, EC))   # released by the time the part ends
    # a chord held on the high strings into a pattern that sings a tune there is
    # released a beat and a half before it
    pats = SONG.patterns
    for before, after in zip(pats, pats[1:]):
        if after.number in TUNES_ON_HI and before.number not in TUNES_ON_HI and before.held_at_end(HI):
            row = next(r for r in range(116, 128) if before.cells.get((r, HI), [None])[0] is None)
            before.key_off(row, (HI,))
    return pats


PREFACE = """; in the order they play; a cell is note, instrument, volume column, effect.
; Written by tools/compose/module2.py: change the music there and run it again.
;
; The form: a slow intro at 110 BPM on Dm Bb Gm A (orders 0-3); the fan tunnel's
; call and response on Dm F C G (4-7); the gear room's riff on Gm Dm Eb A (8-10);
; the bouncing tune on F Am Bb C (11-13); the blob sea, floating on Bb Gm Dm Am
; (14-15); the tube's run on Gm Bb F A (16-17); the call again (18-19) and its
; roll; the finale in E minor on C D Em (20-23); and the last hit (24)."""


if __name__ == '__main__':
    path = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    splice(path, song(), PREFACE)
