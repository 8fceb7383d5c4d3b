// The first load of the web game from arena-server (--web), as a player's browser makes it:
// headless Chromium with a fresh profile opens the server's address on loopback, over HTTPS
// (a certificate of the bench's own) and over plain HTTP. Chromium takes the brotli copies
// over both here, loopback being a secure origin; over plain HTTP from another machine a
// browser may take only gzip (its sizes: `ls -l build/web/dist`). Per scheme: the ms from the
// navigation to the lobby (the opening title shows for its 3 s first), to the first frame,
// the bytes the server sent for the whole first load (bodies and headers), and the bytes of
// the wasm as sent. Figures, not pass/fail.
// Run by `./arena bench page`.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { distDir, startArenaServer, startChromium, waitForGame, waitForLobby,
  withoutPageSettings } from '../web/tests/harness.mjs';

const ROUNDS = 3;

async function firstLoad(browser, origin) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 640 } });
  const page = await context.newPage();
  const responses = [];
  page.on('response', (r) => responses.push(r));
  const start = Date.now();
  await page.goto(`${origin}/`);
  await waitForGame(page);
  await waitForLobby(page);
  await page.waitForFunction(
    () => Module.UTF8ToString(Module.ccall('arena_net_state', 'number', [], [])) === 'JoinedLobby',
    null, { timeout: 60_000 });
  const lobbyMs = Date.now() - start;
  const firstFrameMs = await page.evaluate(() => Module._arena_first_frame_at());
  let bytes = 0;
  let wasm = 0;
  for (const r of responses) {
    const sizes = await r.request().sizes();
    bytes += sizes.responseBodySize + sizes.responseHeadersSize;
    if (new URL(r.url()).pathname === '/arena.wasm') {
      wasm = sizes.responseBodySize;
    }
  }
  await context.close();
  return { lobbyMs, firstFrameMs, bytes, wasm };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const certs = mkdtempSync(join(tmpdir(), 'arena-page-bench-'));
execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1',
  '-nodes', '-days', '2', '-subj', '/CN=localhost', '-keyout', join(certs, 'key.pem'),
  '-out', join(certs, 'cert.pem'), '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });
const browser = await startChromium([], ['--ignore-certificate-errors']);
try {
  for (const scheme of ['https', 'http']) {
    const tls = scheme === 'https'
      ? ['--cert', join(certs, 'cert.pem'), '--key', join(certs, 'key.pem')] : [];
    const server = await startArenaServer(['--web', distDir, '--keepers', '0', ...tls],
                                          withoutPageSettings());
    try {
      console.error(`page bench: ${ROUNDS} first loads over ${scheme}`);
      const runs = [];
      for (let i = 0; i < ROUNDS; ++i) {
        runs.push(await firstLoad(browser, server.origin));
      }
      console.log(`scheme=${scheme} load_to_lobby_ms=${median(runs.map((r) => r.lobbyMs))} ` +
                  `first_frame_ms=${median(runs.map((r) => r.firstFrameMs)).toFixed(0)} ` +
                  `first_load_bytes=${median(runs.map((r) => r.bytes))} ` +
                  `wasm_bytes_sent=${median(runs.map((r) => r.wasm))}`);
    } finally {
      await server.stop();
    }
  }
} finally {
  await browser.close();
  rmSync(certs, { recursive: true, force: true });
}
