// The web game's scores reach the game's real server: a finished match posts to the
// leaderboard and to the score server over fetch (another port, so through CORS), and the end
// panel's leaderboard shows the row the server sends back.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { READY_TIMEOUT, STEP_TIMEOUT, enterMatch, launch, newContext, openGame } from './harness.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const serverProgram = process.env.ARENA_SERVER_PROGRAM ||
    join(here, '..', '..', 'build', 'bin', 'arena-server');
const secret = 'w3b';

// arena-server on a free loopback port with a data folder of its own; resolves with its
// address once it listens.
function startArenaServer() {
  const data = mkdtempSync(join(tmpdir(), 'arena-web-scores-'));
  const child = spawn(serverProgram, ['--http', '--port', '0', '--data', data, '--rate-limit', '0'],
                      { env: { ...process.env, ARENA_LEADERBOARD_SECRET: secret },
                        stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  return new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`arena-server did not start: ${output}`)),
                             READY_TIMEOUT);
    child.on('error', fail);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (m) {
        clearTimeout(timer);
        done({
          base: m[1],
          async stop() {
            const ended = new Promise((r) => child.once('exit', r));
            child.kill('SIGTERM');
            await ended;
            rmSync(data, { recursive: true, force: true });
          },
        });
      }
    });
  });
}

let h;
let server;
before(async () => {
  server = await startArenaServer();
  h = await launch({
    ARENA_LEADERBOARD_URL: `${server.base}/leaderboard_game/addscore.php?`,
    ARENA_SCORE_URL: `${server.base}/save.php?score=`,
    ARENA_LEADERBOARD_SECRET: secret,
  });
});
after(async () => {
  await h?.close();
  await server?.stop();
});

test('a finished match posts its score and the leaderboard shows it', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  await enterMatch(page);
  const score = await page.evaluate(() => Module._arena_test_give_score(30));
  assert.ok(score >= 30, `the hero has at least 30 points, has ${score}`);
  // The HUD shows the score at its next refresh; then the match ends as at a death.
  const start = await page.evaluate(() => Module._arena_frame_count());
  await page.waitForFunction((n) => Module._arena_frame_count() >= n, start + 40,
                             { timeout: STEP_TIMEOUT });
  assert.equal(await page.evaluate(() => Module._arena_test_end_match()), 0);
  // The match goes on in real time while the test talks to the page, so a pickup can still add
  // to the score before it ends: what counts is the score the match ended with ("addScore"),
  // and the points grow by the score the end panel shows (the HUD's last refresh, in between).
  const lineValue = (prefix) => {
    const pattern = new RegExp(`\\b${prefix}(-?\\d+)$`);
    const found = page.arenaLog.map((l) => pattern.exec(l)).find((m) => m);
    return found ? Number(found[1]) : null;
  };
  const seen = (text) => page.arenaLog.some((l) => l.includes(text));
  const deadline = Date.now() + STEP_TIMEOUT * 2;
  let ended = null;
  while (Date.now() < deadline) {
    ended = lineValue('addScore');
    if (ended !== null && seen('Call : Add') && seen(`:Score: ${ended}: UUID:`) &&
        lineValue('point') !== null) {
      break;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.ok(ended !== null && ended >= score, `the match ended with its score: ${ended}`);
  assert.ok(seen('Call : Add'), `the leaderboard post succeeded:\n${page.arenaLog.join('\n')}`);
  const points = lineValue('point');
  assert.ok(points !== null && points >= score && points <= ended,
            `the points grew by the score shown (${points}, given ${score}, ended ${ended})`);
  assert.ok(seen(`:Score: ${ended}: UUID:`), 'the own row came back');
  const board = await (await fetch(
      `${server.base}/leaderboard_game/addscore.php?f=BoardAll&game=tobraio&num=10&day=0`)).text();
  assert.match(board, new RegExp(`\\t${ended}\\t`), `the server holds the post: ${board}`);
  const errors = page.arenaLog.filter((l) => l.startsWith('pageerror'));
  assert.deepEqual(errors, []);
  await context.close();
});
