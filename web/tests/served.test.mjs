// The web game served by arena-server itself (--web), the way a player on another machine
// reaches it: the page, its files and a config.js of the server's own at one address, with no
// setting at all. The page loads with nothing intercepted, each file of the right type (the
// wasm as application/wasm, streamed), the big ones compressed; it reaches the lobby connected
// to the rooms at the address it came from; a reload only revalidates; and SIGTERM ends the
// server with exit 0.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { READY_TIMEOUT, STEP_TIMEOUT, distDir, startArenaServer, startChromium,
  waitForGame, waitForLobby, withoutPageSettings } from './harness.mjs';

let server;
let browser;
before(async () => {
  // The server's default rate limit: the page's files are not counted against it.
  server = await startArenaServer(['--web', distDir, '--keepers', '0', '--drain-seconds', '5'],
                                  withoutPageSettings());
  browser = await startChromium();
});
after(async () => {
  await browser?.close();
  if (server) {
    await server.stop();
  }
});

// Nothing is routed (routing turns the browser's cache off): the launch flags leave every
// host name but loopback unresolved, and the test checks that every request went to the one
// address.
test('a browser opening the server\'s address plays online there with no setting', { timeout: READY_TIMEOUT * 2 }, async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 640 } });
  const page = await context.newPage();
  const answers = [];
  page.on('response', (r) => answers.push(r));
  const failed = [];
  page.on('requestfailed', (r) => failed.push(`${r.url()}: ${r.failure()?.errorText}`));
  await page.goto(`${server.origin}/`);
  await waitForGame(page);
  await waitForLobby(page);
  await page.waitForFunction(
    () => Module.UTF8ToString(Module.ccall('arena_net_state', 'number', [], [])) === 'JoinedLobby',
    null, { timeout: STEP_TIMEOUT });
  assert.deepEqual(failed, []);
  const byPath = new Map(answers.map((r) => [new URL(r.url()).pathname, r]));
  for (const [path, type] of [['/', 'text/html; charset=utf-8'],
    ['/config.js', 'text/javascript; charset=utf-8'],
    ['/arena.js', 'text/javascript; charset=utf-8'],
    ['/arena.wasm', 'application/wasm']]) {
    const r = byPath.get(path);
    assert.ok(r, `${path} was asked for`);
    assert.equal(r.status(), 200, path);
    assert.equal(r.headers()['content-type'], type, path);
  }
  for (const path of ['/arena.js', '/arena.wasm']) {
    assert.match(byPath.get(path).headers()['content-encoding'] ?? '', /^(br|gzip)$/,
                 `${path} compressed`);
  }
  const config = await byPath.get('/config.js').text();
  assert.match(config, new RegExp(`ARENA_ROOM_SERVER: "ws://127\\.0\\.0\\.1:${new URL(server.origin).port}/rooms"`));
  for (const r of answers) {
    assert.equal(new URL(r.url()).origin, server.origin, 'everything from the one address');
    assert.ok(r.status() < 400, `${r.url()}: ${r.status()}`);
  }

  // A reload asks again for every file, with the tag it has, and gets no body back.
  answers.length = 0;
  await page.reload();
  await waitForGame(page);
  const again = new Map();
  for (const r of answers) {
    again.set(new URL(r.url()).pathname, {
      tag: (await r.request().allHeaders())['if-none-match'],
      bytes: (await r.request().sizes()).responseBodySize,
    });
  }
  for (const path of ['/', '/config.js', '/arena.js', '/arena.wasm']) {
    const a = again.get(path);
    assert.ok(a?.tag, `${path} revalidated: ${JSON.stringify([...again])}`);
    assert.equal(a.bytes, 0, `${path} came from the cache`);
  }
  await context.close();

  // Nobody in a room: SIGTERM ends it at once, cleanly.
  const code = await server.stop();
  server = null;
  assert.equal(code, 0);
});
