// The browser's part of the namespace test (web/tests/namespaces.sh), run inside the browser's
// network namespace: opens the page by the server's address, waits for the lobby connected to
// the rooms at that address, presses PLAY, says "page: in a room" once in a room, and
// "page: met" once the headless client's hero is in it too, then ends (0; 1 with the reason).
//   node web/tests/namespace_page.mjs http://ADDRESS:PORT/
import { STEP_TIMEOUT, enterMatch, newContext, startChromium, waitForGame,
  waitForLobby } from './harness.mjs';

const url = process.argv[2];
const host = new URL(url).hostname;
const browser = await startChromium([host]);
try {
  const context = await newContext(browser, {}, [host]);
  const page = await context.newPage();
  let bytes = 0;
  page.on('response', async (r) => {
    try {
      bytes += (await r.request().sizes()).responseBodySize;
    } catch {
      // a response that went away with the page
    }
  });
  const start = Date.now();
  await page.goto(url);
  await waitForGame(page);
  await waitForLobby(page);
  await page.waitForFunction(
    () => Module.UTF8ToString(Module.ccall('arena_net_state', 'number', [], [])) === 'JoinedLobby',
    null, { timeout: STEP_TIMEOUT });
  console.log(`page: in the lobby after ${Date.now() - start} ms, ${bytes} bytes`);
  await enterMatch(page);
  await page.waitForFunction(() => Module.ccall('arena_room_players', 'number', [], []) === 1,
                             null, { timeout: STEP_TIMEOUT });
  console.log('page: in a room');
  await page.waitForFunction(() => Module.ccall('arena_room_players', 'number', [], []) === 2 &&
                                   Module.ccall('arena_remote_heroes', 'number', [], []) === 1,
                             null, { timeout: STEP_TIMEOUT * 2 });
  console.log('page: met');
  await context.close();
} catch (e) {
  console.log(`page: failed: ${e.message}`);
  process.exitCode = 1;
} finally {
  await browser.close();
}
