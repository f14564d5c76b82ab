// Frame pacing of the page in headless chromium, on the live clock: presents per
// second over the first part, the longest gaps between two presents and where the
// music was then, the time from the start button to the first scene, and how many
// bytes the page downloads. Usage: node web/bench-pacing.mjs [build-web]
import { createRequire } from 'node:module';
import { serve } from './serve.mjs';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');
const { server, url } = await serve(process.argv[2] || 'build-web');
const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required', '--window-size=800,600'],
});
try {
    const page = await browser.newPage();
    // Counted where they leave the server: the audio worklet's own requests do not
    // pass through the page's network events.
    let downloaded = 0;
    const files = [];
    server.on('request', (request, response) => response.on('finish', () => {
        const size = Number(response.getHeader('content-length') || 0);
        downloaded += size;
        files.push(`${request.url} ${size}`);
    }));
    await page.setViewport({ width: 800, height: 600 });
    await page.goto(url);
    await page.waitForFunction(() => window.mirelo?.state.phase === 'ready', { timeout: 60000 });
    await page.click('#start');
    await page.waitForFunction(() => mirelo.state.secondPartAt > 0 || mirelo.state.phase === 'ended',
        { timeout: 600000, polling: 1000 });
    const figures = await page.evaluate(() => {
        const { presents, firstSceneAt, secondPartAt, startedAt, longGaps, frameWork } = mirelo.state;
        const work = [...frameWork].sort((x, y) => x - y);
        const at = (share) => +work[Math.min(work.length - 1, Math.floor(share * work.length))].toFixed(2);
        const part = presents.filter((t) => t >= firstSceneAt && t < secondPartAt);
        let worst = 0;
        for (let i = 1; i < part.length; ++i)
            worst = Math.max(worst, part[i] - part[i - 1]);
        const where = (p) => (p === undefined ? '-' : `${p & 0xFFFF}:${p >>> 16}`);
        return {
            presentsPerSecond: +((part.length - 1) * 1000 / (part[part.length - 1] - part[0])).toFixed(2),
            worstGapMs: +worst.toFixed(1),
            longGaps: longGaps.filter((g) => g.at >= firstSceneAt && g.at < secondPartAt)
                .map((g) => `${g.ms.toFixed(1)} ms at ${where(g.position)}`),
            startToFirstSceneMs: Math.round(firstSceneAt - startedAt),
            // The core's own work for a frame since the first scene: what a gap is not made of.
            frameWorkMs: { median: at(0.5), p99: at(0.99), worst: at(1) },
        };
    });
    console.log(JSON.stringify({ ...figures, downloadedBytes: downloaded, files }, null, 2));
} finally {
    await browser.close();
    server.close();
}
