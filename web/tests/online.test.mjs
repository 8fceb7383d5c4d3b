// The web game online: the page, given a room server (ARENA_ROOM_SERVER in its config.js),
// connects from its lobby over the browser's WebSocket, and a headless client in another
// process joins the same room; each sees the other's hero, and the server's keeper's bots.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, before, test } from 'node:test';
import { READY_TIMEOUT, STEP_TIMEOUT, enterMatch, launch, newContext, openGame, simProgram,
  startArenaServer } from './harness.mjs';

// The headless tool online for `seconds`; resolves with its JSON.
function runSim(rooms, seconds) {
  const child = spawn(simProgram, ['--online', rooms, '--seconds', String(seconds), '--json'],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  return new Promise((done, fail) => {
    child.on('error', fail);
    child.on('exit', (code) => {
      try {
        assert.equal(code, 0, output);
        done(JSON.parse(output.trim().split('\n').pop()));
      } catch (e) {
        fail(e);
      }
    });
  });
}

let h;
let server;
before(async () => {
  // With its room keeper, on a free loopback port.
  server = await startArenaServer(['--rate-limit', '0', '--keepers', '1']);
  h = await launch({ ARENA_ROOM_SERVER: server.rooms });
});
after(async () => {
  await h?.close();
  await server?.stop();
});

test('a browser and a headless client meet in one room of the room server', { timeout: READY_TIMEOUT * 3 }, async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  // The lobby shows its "connecting" panel over its buttons until it is in the server's lobby.
  await page.waitForFunction(
    () => Module.UTF8ToString(Module.ccall('arena_net_state', 'number', [], [])) === 'JoinedLobby',
    null, { timeout: STEP_TIMEOUT });
  await enterMatch(page);
  await page.waitForFunction(() => Module.ccall('arena_room_players', 'number', [], []) === 1,
                             null, { timeout: STEP_TIMEOUT });
  const sim = runSim(server.rooms, 12);
  await page.waitForFunction(() => Module.ccall('arena_room_players', 'number', [], []) === 2 &&
                                   Module.ccall('arena_remote_heroes', 'number', [], []) === 1,
                             null, { timeout: STEP_TIMEOUT });
  // The keeper's bots fill the room on the server.
  await page.waitForFunction(() => Module.ccall('arena_hero_count', 'number', [], []) >= 4,
                             null, { timeout: STEP_TIMEOUT });
  const json = await sim;
  assert.equal(json.players_in_room, 2);
  assert.equal(json.remote_heroes_seen, 1, 'the browser player\'s hero');
  assert.ok(json.remote_bots_seen >= 1);
  assert.equal(json.forged_refused, 0);
  await context.close();
});
