// The local server hands out the built page with the types browsers insist on, and
// nothing outside its folder whatever the path asks for.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { serve } from '../../web/serve.mjs';

// Raw paths, so that "../" reaches the server as typed instead of being folded by a URL parser.
function get(url, path, method = 'GET') {
    return new Promise((done, fail) => {
        const { hostname, port } = new URL(url);
        const call = request({ hostname, port, path, method }, (response) => {
            let body = '';
            response.on('data', (chunk) => { body += chunk; });
            response.on('end', () => done({ status: response.statusCode, type: response.headers['content-type'], body }));
        });
        call.on('error', fail);
        call.end();
    });
}

test('serves the folder and only the folder', async () => {
    const parent = mkdtempSync(`${tmpdir()}/mirelo-serve-`);
    const root = `${parent}/site`;
    mkdirSync(`${root}/sub`, { recursive: true });
    writeFileSync(`${root}/index.html`, 'page');
    writeFileSync(`${root}/core.wasm`, 'wasm');
    writeFileSync(`${root}/sub/page.js`, 'script');
    writeFileSync(`${parent}/secret.txt`, 'secret');
    writeFileSync(`${parent}/site-other.txt`, 'neighbour');
    const { server, url } = await serve(root);
    try {
        const cases = [
            ['/', 200, 'text/html; charset=utf-8', 'page'],
            ['/core.wasm', 200, 'application/wasm', 'wasm'],
            ['/sub/page.js?x=1', 200, 'text/javascript; charset=utf-8', 'script'],
            ['/missing.js', 404],
            ['/sub', 404],                      // a folder is not a file
            // A way out is refused, or folded back into the folder where nothing by that name lies.
            ['/../secret.txt', [403, 404]],
            ['/sub/../../secret.txt', [403, 404]],
            ['/%2e%2e/secret.txt', [403, 404]],
            ['/..%2fsecret.txt', [403, 404]],
            ['/..%2fsite-other.txt', [403, 404]],   // a sibling whose name starts like the folder's
            ['/%E0%A4%A', 400],                 // not decodable
            ['/index.html%00.txt', [403, 404]],
        ];
        for (const [path, status, type, body] of cases) {
            const answer = await get(url, path);
            assert.ok([status].flat().includes(answer.status), `${path}: ${answer.status}`);
            if (type)
                assert.equal(answer.type, type, path);
            if (body)
                assert.equal(answer.body, body, path);
            assert.ok(!answer.body.includes('secret') && !answer.body.includes('neighbour'), path);
        }
        assert.equal((await get(url, '/', 'POST')).status, 405);
        const head = await get(url, '/', 'HEAD');
        assert.equal(head.status, 200);
        assert.equal(head.body, '');
    } finally {
        server.close();
        rmSync(parent, { recursive: true, force: true });
    }
});
