// The page on the simulated clock shows, at each music position, exactly the screen
// the native program shows there (mirelo-tool frame, same sources).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { openPage, root, shots } from './browser.mjs';

const run = promisify(execFile);
const tool = process.env.MIRELO_TOOL || `${root}build/mirelo-tool`;
// Two positions in each part, well into their scenes.
const positions = ['1:4:0', '1:12:0', '2:8:0', '2:21:0'];

async function nativeFrame(position, folder) {
    const [module, order, row] = position.split(':');
    const png = `${folder}/${module}-${order}-${row}.png`;
    await run(tool, ['frame', '--module', module, '--at', `${order}:${row}`, png]);
    const { stdout } = await run('convert', [png, '-depth', '8', 'rgb:-'], { encoding: 'buffer', maxBuffer: 1 << 24 });
    return stdout;
}

test('simulated-clock frames equal the native frames byte for byte', async () => {
    const folder = mkdtempSync(`${tmpdir()}/mirelo-frames-`);
    const browser = await openPage(`?clock=simulated&capture=${positions.join(',')}`);
    try {
        const natives = Promise.all(positions.map((position) => nativeFrame(position, folder)));
        await browser.until(() => mirelo.state.phase === 'ended');
        assert.equal((await browser.state()).status, 0);
        const expected = await natives;
        const report = [];
        for (const [i, position] of positions.entries()) {
            const web = Buffer.from(await browser.page.evaluate((n) => mirelo.capture(n), i) || '', 'base64');
            assert.equal(web.length, 800 * 600 * 3, `${position} was captured`);
            let differing = 0;
            for (let k = 0; k < web.length; ++k)
                differing += web[k] !== expected[i][k];
            report.push(`${position}: ${differing} bytes differ`);
        }
        console.log(report.join('\n'));
        assert.deepEqual(report, positions.map((position) => `${position}: 0 bytes differ`));
        assert.deepEqual(browser.errors, []);
    } finally {
        await browser.close();
        rmSync(folder, { recursive: true, force: true });
    }
});
