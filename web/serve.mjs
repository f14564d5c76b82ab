// A static file server for build-web/ on localhost: `node web/serve.mjs DIR [PORT]`
// prints the address; the browser tests import serve() to start one on a free port.
// Only files inside DIR are served, whatever the request's path says.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.ttf': 'font/ttf',
    '.txt': 'text/plain; charset=utf-8',
};

async function answer(root, request, response) {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
        response.writeHead(405, { Allow: 'GET, HEAD' }).end();
        return;
    }
    let name;
    try {
        name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
        response.writeHead(400).end();
        return;
    }
    if (name.endsWith('/'))
        name += 'index.html';
    const file = resolve(join(root, name));
    if (!file.startsWith(root + sep) || name.includes('\0')) {
        response.writeHead(403).end();
        return;
    }
    try {
        if (!(await stat(file)).isFile())
            throw new Error('not a file');
        const body = await readFile(file);
        response.setHeader('Content-Type', types[extname(file)] || 'application/octet-stream');
        response.setHeader('Content-Length', body.length);
        response.setHeader('Cache-Control', 'no-cache');
        response.writeHead(200);
        response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
        response.writeHead(404).end();
    }
}

// Resolves to { server, url } once listening; port 0 picks a free one.
export function serve(dir, port = 0, host = '127.0.0.1') {
    const root = resolve(dir);
    const server = createServer((request, response) => {
        answer(root, request, response).catch(() => response.destroy());
    });
    return new Promise((done, fail) => {
        server.once('error', fail);
        server.listen(port, host, () => done({ server, url: `http://${host}:${server.address().port}/` }));
    });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const dir = process.argv[2] || 'build-web';
    const port = Number(process.argv[3] || process.env.PORT || 8080);
    const { url } = await serve(dir, port);
    console.log(`Mirelo is served at ${url} (Ctrl+C stops)`);
}
