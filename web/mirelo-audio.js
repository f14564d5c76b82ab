// The music in an AudioWorklet: libopenmpt (chiptune3's build for worklets) renders
// the module the core filled, looping, at the volume the core set; after every block
// it tells the page which row it rendered and when that block plays, so the page can
// answer the core with the row being heard.
import createLibopenmpt from './libopenmpt.worklet.js';

let lib = null;
const early = [];   // commands that came before libopenmpt was ready
createLibopenmpt().then((instance) => {
    lib = instance;
    for (const run of early.splice(0))
        run();
});

const maxBlock = 1024;

class MireloMusic extends AudioWorkletProcessor {
    constructor() {
        super();
        this.module = 0;
        this.playing = false;
        this.volume = 100;
        this.generation = 0;
        this.left = 0;
        this.right = 0;
        this.port.onmessage = (event) => {
            if (lib)
                this.command(event.data);
            else
                early.push(() => this.command(event.data));
        };
    }

    command(message) {
        switch (message.cmd) {
        case 'load': {
            this.free();
            const bytes = new Uint8Array(message.image);
            const image = lib._malloc(bytes.length);
            lib.HEAPU8.set(bytes, image);
            this.module = lib._openmpt_module_create_from_memory2(image, bytes.length, 0, 0, 0, 0, 0, 0, 0);
            lib._free(image);
            this.generation = message.generation;
            this.volume = message.volume;
            if (this.module) {
                lib._openmpt_module_set_repeat_count(this.module, -1);
                this.left = lib._malloc(4 * maxBlock);
                this.right = lib._malloc(4 * maxBlock);
            }
            this.port.postMessage({ cmd: 'loaded', generation: this.generation, ok: this.module !== 0 });
            break;
        }
        case 'play':
            this.playing = this.module !== 0;
            break;
        case 'volume':
            this.volume = message.volume;
            break;
        case 'free':
            this.free();
            break;
        }
    }

    free() {
        this.playing = false;
        if (this.module)
            lib._openmpt_module_destroy(this.module);
        if (this.left)
            lib._free(this.left);
        if (this.right)
            lib._free(this.right);
        this.module = this.left = this.right = 0;
    }

    process(inputs, outputs) {
        const [left, right] = outputs[0];
        if (!this.playing)
            return true;
        const frames = Math.min(left.length, maxBlock);
        const got = lib._openmpt_module_read_float_stereo(this.module, sampleRate, frames, this.left, this.right);
        const gain = this.volume / 100;
        const l = lib.HEAPF32.subarray(this.left >> 2, (this.left >> 2) + got);
        const r = lib.HEAPF32.subarray(this.right >> 2, (this.right >> 2) + got);
        for (let i = 0; i < got; ++i) {
            left[i] = l[i] * gain;
            right[i] = r[i] * gain;
        }
        const order = lib._openmpt_module_get_current_order(this.module);
        const row = lib._openmpt_module_get_current_row(this.module);
        this.port.postMessage({
            cmd: 'rendered',
            generation: this.generation,
            time: currentTime,                 // context time at which this block is played
            position: ((order & 0xFFFF) | (row & 0xFFFF) << 16) >>> 0,
            seconds: lib._openmpt_module_get_position_seconds(this.module),
        });
        return true;
    }
}

registerProcessor('mirelo-music', MireloMusic);
