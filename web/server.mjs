// A small static file server for the built web game, on the loopback interface only.
//   node web/server.mjs [DIR] [PORT]     serves DIR (default build/web/dist) on 127.0.0.1:PORT
//                                        (default 8080; 0 picks a free port) and prints the address
// The browser tests import startServer() to serve the page on a free port of their own.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
};

// The deployment settings the page hands to the game (see web/config.js).
const configNames = ['ARENA_LEADERBOARD_URL', 'ARENA_LEADERBOARD_SECRET', 'ARENA_SCORE_URL',
  'ARENA_AD_UNIT', 'ARENA_ROOM_SERVER'];

// config.js with the given settings, or the file in the folder when there are none.
function configScript(settings) {
  const chosen = {};
  for (const name of configNames) {
    if (typeof settings[name] === 'string' && settings[name] !== '') {
      chosen[name] = settings[name];
    }
  }
  if (Object.keys(chosen).length === 0) {
    return null;
  }
  return `window.arenaConfig = ${JSON.stringify(chosen)};\n`;
}

// Resolves with {server, url} once listening on 127.0.0.1. `settings` (default: this
// process's environment) fills the page's config.js with the ARENA_* deployment settings.
export function startServer(root, port = 0, settings = process.env) {
  const base = resolve(root);
  const config = configScript(settings);
  const server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
      if (path === '/config.js' && config !== null) {
        res.writeHead(200, {
          'Content-Type': types['.js'],
          'Cache-Control': 'no-store',
        });
        res.end(req.method === 'HEAD' ? undefined : config);
        return;
      }
      const file = normalize(join(base, path.endsWith('/') ? path + 'index.html' : path));
      if (file !== base && !file.startsWith(base + sep)) {
        res.writeHead(403).end();
        return;
      }
      const body = await readFile(file);
      res.writeHead(200, {
        'Content-Type': types[extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      const { port: bound } = server.address();
      done({ server, url: `http://127.0.0.1:${bound}/` });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const here = fileURLToPath(new URL('.', import.meta.url));
  const root = process.argv[2] || join(here, '..', 'build', 'web', 'dist');
  const port = Number(process.argv[3] ?? 8080);
  startServer(root, port).then(
    ({ url }) => console.log(`arena: the web game is at ${url} (Ctrl+C stops)`),
    (err) => {
      console.error(`arena: cannot serve on 127.0.0.1:${port}: ${err.message}`);
      process.exit(1);
    });
}
