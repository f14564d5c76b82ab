// The page: the start button, the canvas the screen is drawn into, keys and full
// screen, and Module.host, the page's half of the browser backend
// (src/platform/web/web_host.h). `?clock=simulated&capture=1:4:0,2:8:0` runs the show
// on the simulated clock of the native headless mode instead and keeps the screen at
// each listed module:order:row for a test to read (window.mirelo.capture(i)).
import createMireloCore from './mirelo-core.js';

const width = 640, height = 400;       // the screen's picture area, all that the canvas shows
const refreshMs = 1000 / 60;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const fontFamily = '"Mirelo Sans"';
const fontSize = 224;                  // pixels per em: a cell 250 pixels high, as on the desktop
const keyEscape = 0x1B, keyM = 0x4D, keyZ = 0x5A, keyPadPlus = 0x6B, keyPadMinus = 0x6D;

const query = new URLSearchParams(location.search);
const simulated = query.get('clock') === 'simulated';

const canvas = document.getElementById('screen');
const screen = canvas.getContext('2d', { alpha: false });
const picture = new ImageData(width, height);
const startButton = document.getElementById('start');
const fullScreenButton = document.getElementById('fullscreen');
const helpPanel = document.getElementById('help');

// What the tests read, and what a curious visitor can look at in the console.
const state = {
    phase: 'loading',     // loading, ready, running, ended
    presents: [],         // performance.now() of every present
    longGaps: [],         // { at, ms, position } where two presents lie more than two refreshes apart
    frameWork: [],        // ms from the core's resuming after a refresh to its next present
    countdownSteps: 0,
    modulesLoaded: 0,
    startedAt: 0,         // the start button was pressed
    firstSceneAt: 0,      // the first module started playing: the count-down is over
    secondPartAt: 0,      // the second module started playing
    textCell: null,       // { width, height } of the last count-down text measured
    audio: 'none',        // the audio context's state
    volume: null,         // the music volume the core set last, 0..100
    paused: false,        // Space or P: the show and its music stand still
    lastHeard: null,      // { time, position, seconds } of the last position given to the core
    captures: [],         // R, G, B bytes of each capture
    status: null,
    messages: [],
};
window.mirelo = {
    state,
    capture(i) {
        const bytes = state.captures[i];
        if (!bytes)
            return null;
        let text = '';
        for (let at = 0; at < bytes.length; at += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
        return btoa(text);
    },
};

// ---------------------------------------------------------------- whole-factor scaling

function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.min(innerWidth * ratio / width, innerHeight * ratio / height);
    // Whole factors keep the lines crisp; a window smaller than the picture shrinks it.
    const scale = room >= 1 ? Math.floor(room) : room;
    canvas.style.width = `${width * scale / ratio}px`;
    canvas.style.height = `${height * scale / ratio}px`;
}
addEventListener('resize', fit);
document.addEventListener('fullscreenchange', fit);
fit();

function toggleFullScreen() {
    if (document.fullscreenElement)
        document.exitFullscreen().catch(() => {});
    else
        document.documentElement.requestFullscreen().catch(() => {});
}
fullScreenButton.addEventListener('click', toggleFullScreen);

// The button shows while the pointer moves, and the pointer hides with it.
let idleTimer = 0;
addEventListener('pointermove', () => {
    document.body.classList.add('pointer');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => document.body.classList.remove('pointer'), 2000);
});

// ---------------------------------------------------------------- refresh grid and yields

// A 60 Hz grid on the animation clock: a frame of the browser counts as a refresh when
// it comes at or after the next tick of the grid (less a margin for jitter), so faster
// displays still give 60 refreshes a second.
const grid = { tick: 0, due: 0, waiters: [], wokeAt: 0 };
function onAnimationFrame(now) {
    if (now >= grid.due - 4) {
        ++grid.tick;
        grid.due = now > grid.due + 4 * refreshMs ? now + refreshMs : grid.due + refreshMs;
        grid.wokeAt = performance.now();
        for (const wake of grid.waiters.splice(0))
            wake(grid.tick);
    }
    requestAnimationFrame(onAnimationFrame);
}
requestAnimationFrame(onAnimationFrame);

// A zero-delay task: timers would be clamped to 4 ms once nested.
const yieldChannel = new MessageChannel();
const yielders = [];
yieldChannel.port1.onmessage = () => {
    for (const wake of yielders.splice(0))
        wake();
};

// ---------------------------------------------------------------- keys

const keys = [];
const pause = { since: 0, total: 0 };   // ms the show has stood still, for the core's clock

function setPaused(paused) {
    if (paused === state.paused || state.phase !== 'running' || simulated)
        return;
    state.paused = paused;
    const now = performance.now();
    if (paused) {
        pause.since = now;
        host.music.pause?.(true);
    } else {
        pause.total += now - pause.since;
        host.music.pause?.(false);
    }
}

// The core's clock: the page's, less the time spent paused.
function showClockMs() {
    const now = performance.now();
    return now - pause.total - (state.paused ? now - pause.since : 0);
}

function saveScreenshot() {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const name = `mirelo-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
        `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.png`;
    canvas.toBlob((blob) => {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
}

// The desktop player's own keys, where a browser lets a page have them (F11 stays the
// browser's full screen); they act once per press, not on auto-repeat.
function playerAction(event, typed) {
    if (event.altKey && event.key === 'Enter')
        return toggleFullScreen;
    if (event.altKey || event.ctrlKey || event.metaKey)
        return null;
    if (typed === 'f')
        return toggleFullScreen;
    if ((typed === ' ' || typed === 'p') && state.phase === 'running')   // before, Space presses Start
        return () => setPaused(!state.paused);
    if (event.key === 'F12')
        return saveScreenshot;
    if (event.key === 'F1' || typed === 'h')
        return () => { helpPanel.hidden = !helpPanel.hidden; };
    return null;
}

addEventListener('keydown', (event) => {
    const typed = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    const action = playerAction(event, typed);
    if (action) {
        event.preventDefault();
        if (!event.repeat)
            action();
        return;
    }
    if (event.ctrlKey || event.metaKey || event.altKey)
        return;
    let key = 0;
    // Letters by what the key types, so they follow the keyboard layout.
    if (typed === 'Escape') {
        if (document.fullscreenElement)
            return;           // the browser's own: it leaves full screen; the next one ends the show
        key = keyEscape;
    }
    else if (typed === 'm')
        key = keyM;
    else if (typed === 'z')
        key = keyZ;
    else if (event.code === 'NumpadAdd' || typed === '+')
        key = keyPadPlus;     // laptops have no keypad: the main "+" and "-" do too
    else if (event.code === 'NumpadSubtract' || typed === '-')
        key = keyPadMinus;
    if (!key)
        return;
    event.preventDefault();
    if (key === keyEscape)
        setPaused(false);     // Escape ends the show at once, paused or not
    if (state.phase === 'running')
        keys.push(key);
});

// ---------------------------------------------------------------- the count-down text

const textCanvas = document.createElement('canvas');
const text = textCanvas.getContext('2d', { willReadFrequently: true });

// The cell is as high as the desktop player's font renderer makes it: the font's
// ascent plus descent, scaled and rounded up once. The canvas rounds each of them
// separately, so they are read from the font file's own tables.
const fontFile = 'LiberationSans-Regular.ttf';
let fontMetrics = null;

// The font is fetched once, for the page's fonts and for its tables.
async function loadFont() {
    const file = await (await fetch(fontFile)).arrayBuffer();
    const face = new FontFace(fontFamily.replaceAll('"', ''), file);
    document.fonts.add(await face.load());
    const bytes = new DataView(file);
    const tables = {};
    for (let i = 0, count = bytes.getUint16(4); i < count; ++i) {
        const at = 12 + 16 * i;
        const tag = String.fromCharCode(...[0, 1, 2, 3].map((k) => bytes.getUint8(at + k)));
        tables[tag] = bytes.getUint32(at + 8);
    }
    const unitsPerEm = bytes.getUint16(tables.head + 18);
    const ascender = bytes.getInt16(tables.hhea + 4), descender = bytes.getInt16(tables.hhea + 6);
    fontMetrics = {
        ascent: Math.ceil(ascender * fontSize / unitsPerEm),
        height: Math.ceil((ascender - descender) * fontSize / unitsPerEm),
    };
}

// Glyph advances rounded one by one, as the desktop player's font renderer places them.
function layout(string) {
    text.font = `${fontSize}px ${fontFamily}`;
    const pens = [];
    let pen = 0;
    for (const glyph of string) {
        pens.push(pen);
        pen += Math.round(text.measureText(glyph).width);
    }
    return { width: pen, height: fontMetrics.height, ascent: fontMetrics.ascent, pens };
}

function drawText(string, grey, cell, w, h) {
    const { ascent, pens } = layout(string);
    textCanvas.width = w;
    textCanvas.height = h;
    text.font = `${fontSize}px ${fontFamily}`;
    text.fillStyle = '#000';
    text.fillRect(0, 0, w, h);
    text.fillStyle = `rgb(${grey},${grey},${grey})`;
    text.textBaseline = 'alphabetic';
    [...string].forEach((glyph, i) => text.fillText(glyph, pens[i], ascent));
    const rgba = text.getImageData(0, 0, w, h).data;
    for (let i = 0; i < w * h; ++i)
        cell[i] = rgba[4 * i + 1];
    ++state.countdownSteps;
}

// ---------------------------------------------------------------- live music

const liveMusic = {
    context: null,
    node: null,
    generation: 0,
    heard: [],           // { time, position, seconds } of rendered blocks, oldest first
    started: false,

    async open() {
        this.context = new AudioContext({ sampleRate: 44100, latencyHint: 'interactive' });
        await this.context.audioWorklet.addModule('mirelo-audio.js');
        this.node = new AudioWorkletNode(this.context, 'mirelo-music',
            { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
        this.node.port.onmessage = (event) => this.received(event.data);
        this.node.connect(this.context.destination);
        // Without an output device the context never starts (Firefox then keeps resume() pending).
        const started = await Promise.race([this.context.resume().then(() => true), sleep(3000).then(() => false)]);
        state.audio = this.context.state;
        return started && this.context.state === 'running';
    },
    received(message) {
        if (message.generation !== this.generation)
            return;            // a module freed since
        if (message.cmd === 'rendered')
            this.heard.push(message);
        else if (message.cmd === 'loaded' && !message.ok)
            state.messages.push('the music could not be loaded');
    },
    // The context time of the sample leaving the speakers now.
    heardTime() {
        if (state.paused && this.frozenAt !== undefined)
            return this.frozenAt;
        const stamp = this.context.getOutputTimestamp();
        if (stamp.performanceTime > 0)
            return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
        return this.context.currentTime - (this.context.outputLatency || 0) - this.context.baseLatency;
    },
    load(bytes, volume) {
        this.free();
        state.volume = volume;
        ++state.modulesLoaded;
        if (state.modulesLoaded === 1)
            state.firstSceneAt = performance.now();
        else if (state.modulesLoaded === 2)
            state.secondPartAt = performance.now();
        this.node.port.postMessage({ cmd: 'load', image: bytes.buffer, volume, generation: this.generation },
            [bytes.buffer]);
    },
    play() { this.node.port.postMessage({ cmd: 'play' }); },
    pause(paused) {
        this.frozenAt = paused ? this.heardTime() : undefined;
        const settled = () => { state.audio = this.context.state; };
        (paused ? this.context.suspend() : this.context.resume()).then(settled, settled);
    },
    volume(volume) {
        state.volume = volume;
        this.node.port.postMessage({ cmd: 'volume', volume });
    },
    free() {
        ++this.generation;
        this.heard = [];
        this.node?.port.postMessage({ cmd: 'free' });
    },
    // Until its first block is heard a module is at its first row, as libopenmpt says
    // before its first read.
    position() {
        const now = this.heardTime();
        const heard = this.heard;
        let drop = 0;
        while (drop + 1 < heard.length && heard[drop + 1].time <= now)
            ++drop;
        if (drop)
            heard.splice(0, drop);
        if (!heard.length || heard[0].time > now)
            return 0;
        state.lastHeard = { time: now, position: heard[0].position, seconds: heard[0].seconds };
        return heard[0].position;
    },
    close() {
        this.free();
        this.context?.close().then(() => { state.audio = this.context.state; });
    },
};

// ---------------------------------------------------------------- offline music (simulated clock)

const offlineMusic = {
    lib: null,
    module: 0,
    mix: 0,
    chunk: 4096,

    async open() {
        const { default: createLibopenmpt } = await import('./libopenmpt.worklet.js');
        this.lib = await createLibopenmpt();
        this.mix = this.lib._malloc(8 * this.chunk);
    },
    load(view) {
        this.unload();
        ++state.modulesLoaded;
        const lib = this.lib;
        const image = lib._malloc(view.length);
        lib.HEAPU8.set(view, image);
        this.module = lib._openmpt_module_create_from_memory2(image, view.length, 0, 0, 0, 0, 0, 0, 0);
        lib._free(image);
        if (this.module)
            lib._openmpt_module_set_repeat_count(this.module, -1);
        return this.module !== 0;
    },
    unload() {
        if (this.module)
            this.lib._openmpt_module_destroy(this.module);
        this.module = 0;
    },
    render(frames) {
        while (this.module && frames > 0) {
            const got = this.lib._openmpt_module_read_interleaved_float_stereo(this.module, 44100,
                Math.min(frames, this.chunk), this.mix);
            if (got <= 0)
                break;
            frames -= got;
        }
    },
    position() {
        if (!this.module)
            return 0xFFFFFFFF;
        const order = this.lib._openmpt_module_get_current_order(this.module);
        const row = this.lib._openmpt_module_get_current_row(this.module);
        return ((order & 0xFFFF) | (row & 0xFFFF) << 16) >>> 0;
    },
};

// With no audio output the music plays to nowhere at real time, as the desktop player
// does without a sound device: libopenmpt on the page's thread renders, at every
// position read, the frames that the clock says are due.
const silentMusic = {
    startedAt: 0,
    rendered: 0,
    playing: false,
    load(bytes, volume) {
        this.playing = false;
        state.volume = volume;
        offlineMusic.load(bytes);
        if (state.modulesLoaded === 1)
            state.firstSceneAt = performance.now();
        else if (state.modulesLoaded === 2)
            state.secondPartAt = performance.now();
    },
    play() {
        this.playing = offlineMusic.module !== 0;
        this.startedAt = showClockMs();
        this.rendered = 0;
    },
    volume(volume) { state.volume = volume; },
    free() {
        this.playing = false;
        offlineMusic.unload();
    },
    position() {
        if (!this.playing)
            return 0;
        const due = Math.round((showClockMs() - this.startedAt) * 44.1) - this.rendered;
        for (let left = due; left > 0; left -= 256)
            offlineMusic.render(Math.min(left, 256));   // small reads keep the row fresh
        this.rendered += Math.max(due, 0);
        return offlineMusic.position();
    },
    close() { this.free(); },
};

// "1:4:0,2:8:0": module, order, row.
function parseCaptures(list) {
    const captures = [];
    for (const item of (list || '').split(',').filter(Boolean)) {
        const match = /^([12]):(\d{1,3}):(\d{1,3})$/.exec(item);
        if (!match || Number(match[2]) > 255 || Number(match[3]) > 255)
            throw new Error(`capture "${item}" is not MODULE:ORDER:ROW`);
        captures.push({ module: Number(match[1]), position: Number(match[2]) * 256 + Number(match[3]) });
    }
    return captures;
}

// ---------------------------------------------------------------- Module.host

const host = {
    simulated,
    captures: simulated ? parseCaptures(query.get('capture')) : [],
    message(text) { state.messages.push(text); console.error(`mirelo: ${text}`); },
    ended(status) {
        state.status = status;
        state.phase = 'ended';
        host.music.close();
        offlineMusic.unload();
        document.body.classList.add('ended');
        if (document.fullscreenElement)
            document.exitFullscreen().catch(() => {});
    },
    present(heap, at) {
        picture.data.set(heap.subarray(at, at + width * height * 4));
        screen.putImageData(picture, 0, 0);
        const now = performance.now(), presents = state.presents;
        if (presents.length && now - presents[presents.length - 1] > 2.5 * refreshMs)
            state.longGaps.push({ at: now, ms: now - presents[presents.length - 1], position: state.lastHeard?.position });
        presents.push(now);
        if (grid.wokeAt && state.firstSceneAt) {   // the scenes, not the count-down steps
            state.frameWork.push(now - grid.wokeAt);
            grid.wokeAt = 0;
        }
    },
    tick() { return grid.tick; },
    paused() { return state.paused; },
    clockMs: showClockMs,
    waitTick(after) {
        if (grid.tick > after)
            return Promise.resolve(grid.tick);
        return new Promise((wake) => grid.waiters.push(wake));
    },
    yieldNow() {
        return new Promise((wake) => {
            yielders.push(wake);
            yieldChannel.port2.postMessage(0);
        });
    },
    takeKey() { return keys.length ? keys.shift() : 0; },
    measureText(string) {
        const { width: w, height: h } = layout(string);
        state.textCell = { width: w, height: h };
        return state.textCell;
    },
    drawText,
    music: liveMusic,
    offline: offlineMusic,
    capture(index, view, bytesPerPixel) {
        const rgb = new Uint8Array(800 * 600 * 3);   // the whole screen
        for (let i = 0, at = 0; i < 800 * 600; ++i, at += bytesPerPixel) {
            rgb[3 * i] = view[at + 2];
            rgb[3 * i + 1] = view[at + 1];
            rgb[3 * i + 2] = view[at];
        }
        state.captures[index] = rgb;
    },
};

async function start() {
    startButton.hidden = true;
    state.startedAt = performance.now();
    state.phase = 'running';
    document.body.classList.add('running');
    try {
        if (simulated) {
            await offlineMusic.open();
        } else if (!await liveMusic.open()) {
            host.message('no audio output: the music plays silently');
            await offlineMusic.open();
            host.music = silentMusic;
        }
        const core = await corePromise;
        core.callMain([]);
    } catch (error) {
        host.message(String(error));
        host.ended(1);
    }
}

// The core and the font load while the button waits for the visitor.
const corePromise = createMireloCore({ host, print: (line) => console.log(line), printErr: (line) => console.error(line) });
await Promise.all([corePromise, loadFont()]).catch((error) => host.message(String(error)));
state.phase = 'ready';
if (simulated) {
    start();
} else {
    startButton.hidden = false;
    startButton.addEventListener('click', start, { once: true });
    startButton.focus();
}
