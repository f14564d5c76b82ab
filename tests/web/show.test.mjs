// The page in headless chromium on the live clock: the start button, the count-down
// in the web font, the first part with its music heard in step with the audio clock,
// the second part, and the closing fade; Escape ends the show early.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { describePixels, openPage, shots, sleep } from './browser.mjs';

// Rows of the first module's first pattern, as the core reads them.
const orderOf = (position) => position & 0xFFFF;

test('the whole show plays from the start button to the closing fade', async () => {
    const browser = await openPage();
    const { page } = browser;
    try {
        assert.equal((await browser.state()).phase, 'ready');
        assert.ok(await page.$eval('#start', (button) => !button.hidden), 'the start button shows');
        assert.equal(describePixels(await browser.pixels()).lit, 0, 'the screen is black before the start');
        assert.ok(await page.evaluate(() => document.fonts.check('224px "Mirelo Sans"')), 'the web font is loaded');

        await page.click('#start');
        await browser.until(() => mirelo.state.countdownSteps >= 3, null, 60000);
        await page.screenshot({ path: `${shots}/countdown.png` });
        const countdown = describePixels(await browser.pixels());
        assert.ok(countdown.lit > 0.02 && countdown.lit < 0.5, `the count-down shows (${countdown.lit} lit)`);
        assert.equal(countdown.coloured, 0, 'the count-down is grey on black');
        assert.deepEqual((await browser.state()).textCell, { width: 637, height: 251 },
            'the count-down cell is as large as the desktop player draws it');

        await browser.until(() => mirelo.state.modulesLoaded >= 1);
        const begun = await browser.state();
        assert.equal(begun.countdownSteps, 68, 'every patch and texture counted down once');
        // The music heard and the audio clock advance together.
        await browser.until(() => mirelo.state.lastHeard && mirelo.state.lastHeard.seconds > 1);
        const a = (await browser.state()).lastHeard;
        await sleep(3000);
        const b = (await browser.state()).lastHeard;
        const music = b.seconds - a.seconds, clock = b.time - a.time;
        assert.ok(Math.abs(music - clock) < 0.05, `music advanced ${music} s while the audio clock advanced ${clock} s`);
        assert.ok(orderOf(b.position) > orderOf(a.position) || b.position !== a.position, 'the position moves');
        await page.screenshot({ path: `${shots}/part1.png` });
        assert.ok(describePixels(await browser.pixels()).lit > 0.01, 'the first scene draws');

        await browser.until(() => mirelo.state.modulesLoaded >= 2);
        await sleep(8000);
        await page.screenshot({ path: `${shots}/part2.png` });
        assert.ok(describePixels(await browser.pixels()).lit > 0.01, 'the second part draws');

        await browser.until(() => mirelo.state.phase === 'ended');
        await page.screenshot({ path: `${shots}/end.png` });
        const end = await browser.state();
        assert.equal(end.status, 0);
        assert.equal(describePixels(await browser.pixels()).lit, 0, 'the closing fade ends on black');
        assert.deepEqual(browser.errors, []);

        // Pacing over the first part: reported, not judged here (see the README's figures).
        const pacing = await page.evaluate(() => {
            const { presents, firstSceneAt, secondPartAt } = mirelo.state;
            const part = presents.filter((t) => t >= firstSceneAt && t < secondPartAt);
            let worst = 0;
            for (let i = 1; i < part.length; ++i)
                worst = Math.max(worst, part[i] - part[i - 1]);
            return {
                presentsPerSecond: (part.length - 1) * 1000 / (part[part.length - 1] - part[0]),
                worstGapMs: worst,
                startToFirstSceneMs: firstSceneAt - mirelo.state.startedAt,
                showSeconds: (presents[presents.length - 1] - firstSceneAt) / 1000,
            };
        });
        writeFileSync(`${shots}/pacing.json`, JSON.stringify(pacing, null, 2) + '\n');
        console.log('pacing', JSON.stringify(pacing));
    } finally {
        await browser.close();
    }
});

test('Escape ends the show and the music', async () => {
    const browser = await openPage();
    const { page } = browser;
    try {
        await page.click('#start');
        await browser.until(() => mirelo.state.lastHeard !== null);
        await page.keyboard.press('Escape');
        await browser.until(() => mirelo.state.phase === 'ended', null, 10000);
        const end = await browser.state();
        assert.equal(end.status, 0);
        assert.equal(end.modulesLoaded, 1, 'the second part never started');
        assert.equal(await page.evaluate(() => mirelo.state.audio), 'closed');
        assert.deepEqual(browser.errors, []);
    } finally {
        await browser.close();
    }
});

test('keys reach the show, pause it and show help; the picture scales by whole factors and goes full screen', async () => {
    const browser = await openPage();
    const { page } = browser;
    const cssSize = () => page.$eval('#screen', (canvas) => [canvas.clientWidth, canvas.clientHeight]);
    try {
        await page.click('#start');
        await browser.until(() => mirelo.state.lastHeard !== null);
        assert.equal((await browser.state()).volume, 75, 'the music starts at the volume the core keeps');
        for (const [key, volume] of [['NumpadSubtract', 70], ['Minus', 65], ['NumpadAdd', 70]]) {
            await page.keyboard.press(key);
            await browser.until((v) => mirelo.state.volume === v, volume, 5000);
        }
        await page.keyboard.down('Shift');
        await page.keyboard.press('Equal');   // the main keyboard's "+"
        await page.keyboard.up('Shift');
        await browser.until(() => mirelo.state.volume === 75, null, 5000);

        // Z: the black-and-white halftone output, and back to colour.
        assert.ok(describePixels(await browser.pixels()).coloured > 0, 'the first scene is in colour');
        await page.keyboard.press('KeyZ');
        await sleep(300);
        const halftone = describePixels(await browser.pixels());
        assert.ok(halftone.lit > 0 && halftone.coloured === 0, 'Z shows the halftone output');
        await page.keyboard.press('KeyZ');
        await sleep(300);
        assert.ok(describePixels(await browser.pixels()).coloured > 0, 'a second Z brings the colours back');

        // Space pauses the picture, the music and the core's clock; a second Space goes on.
        await page.keyboard.press('Space');
        await browser.until(() => mirelo.state.paused, null, 1000);
        const held = await browser.state();
        await sleep(1000);
        const still = await browser.state();
        assert.ok(still.paused);
        assert.ok(still.presentCount - held.presentCount <= 1, 'no presents while paused');
        assert.equal(still.audio, 'suspended', 'the music stands still');
        assert.deepEqual(still.lastHeard, held.lastHeard);
        assert.equal(await page.evaluate(() => mirelo.state.paused && document.querySelector('#help').hidden), true);
        await page.keyboard.press('KeyP');
        await sleep(1000);
        const going = await browser.state();
        assert.ok(!going.paused && going.presentCount - still.presentCount > 30, 'P goes on');
        assert.equal(going.audio, 'running', 'and the music with it');
        assert.notDeepEqual(going.lastHeard, still.lastHeard);
        await page.keyboard.press('KeyH');
        assert.equal(await page.$eval('#help', (panel) => panel.hidden), false, 'H shows the keys');
        await page.keyboard.press('F1');
        assert.equal(await page.$eval('#help', (panel) => panel.hidden), true, 'F1 hides them');

        // The picture area at the largest whole factor that fits, as on the desktop.
        for (const [viewport, size] of [[[800, 600], [640, 400]], [[1700, 1300], [1280, 800]],
            [[1920, 1200], [1920, 1200]], [[1279, 1000], [640, 400]], [[600, 400], [600, 375]]]) {
            await page.setViewport({ width: viewport[0], height: viewport[1] });
            await sleep(200);
            assert.deepEqual(await cssSize(), size, `in ${viewport.join(' x ')}`);
        }

        await page.keyboard.press('KeyF');
        await browser.until(() => document.fullscreenElement !== null, null, 5000);
        await page.keyboard.press('KeyF');
        await browser.until(() => document.fullscreenElement === null, null, 5000);
        assert.deepEqual(browser.errors, []);
    } finally {
        await browser.close();
    }
});
