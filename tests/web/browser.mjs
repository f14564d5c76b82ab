// What the browser tests share: the page served from build-web/ on a free port, and
// Debian's chromium driven by puppeteer-core (no browser of its own is downloaded).
import { createRequire } from 'node:module';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { serve } from '../../web/serve.mjs';

const require = createRequire(new URL('../../web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

export const root = fileURLToPath(new URL('../../', import.meta.url));
export const built = `${root}build-web`;
export const shots = `${built}/test-shots`;
export const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
mkdirSync(shots, { recursive: true });

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Opens the page at `query`; errors on the page fail the test that reads them.
export async function openPage(query = '') {
    const { server, url } = await serve(built);
    const browser = await puppeteer.launch({
        executablePath: chromium,
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required', '--window-size=800,600'],
    });
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => {
        if (message.type() === 'error')
            errors.push(message.text());
    });
    await page.setViewport({ width: 800, height: 600 });
    await page.goto(url + query);
    await page.waitForFunction(() => window.mirelo && window.mirelo.state.phase !== 'loading', { timeout: 60000 });
    return {
        page,
        errors,
        state: () => page.evaluate(() => {
            const { presents, captures, ...rest } = window.mirelo.state;
            return { ...rest, presentCount: presents.length };
        }),
        until: (test, arg, timeout = 600000) =>
            page.waitForFunction(test, { timeout, polling: 100 }, arg),
        // R, G, B, A of the canvas (the screen as last presented).
        pixels: () => page.evaluate(() => {
            const canvas = document.getElementById('screen');
            const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            let text = '';
            for (let at = 0; at < data.length; at += 0x8000)
                text += String.fromCharCode.apply(null, data.subarray(at, at + 0x8000));
            return btoa(text);
        }).then((text) => Buffer.from(text, 'base64')),
        async close() {
            await browser.close();
            server.close();
        },
    };
}

// Share of the screen's pixels that are not black, and whether all lit ones are grey.
export function describePixels(rgba) {
    let lit = 0, coloured = 0;
    for (let i = 0; i < rgba.length; i += 4) {
        const [r, g, b] = [rgba[i], rgba[i + 1], rgba[i + 2]];
        if (r || g || b) {
            ++lit;
            if (r !== g || g !== b)
                ++coloured;
        }
    }
    return { lit: lit / (rgba.length / 4), coloured };
}
