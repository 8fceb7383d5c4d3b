// The web game in a desktop browser: it opens on its opening scene and passes to the lobby,
// whose play button starts a match; the mouse steers the hero, the digit keys buy parts, other
// keys reach the page untouched, Escape ends nothing in the lobby and asks before leaving a
// match, and the settings live in localStorage across reloads (a damaged text is kept apart,
// not lost).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  STEP_TIMEOUT, enterMatch, frames, hero, isLoopback, launch, newContext, openGame, scene,
  screenToPage, until, waitForCentredHero, waitForGame, waitForLobby, watchScenes, widgetPoint,
} from './harness.mjs';

let h;
before(async () => {
  h = await launch();
});
after(async () => {
  await h?.close();
});

// Distinct colours of a Playwright screenshot, counted in the page from the PNG itself.
function distinctColours(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4) {
      seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    }
    return seen.size;
  }, png.toString('base64'));
}

test('the game opens on its opening scene and passes to the lobby', async () => {
  const context = await newContext(h.browser);
  await watchScenes(context);
  const page = await openGame(context, h.url);
  await waitForLobby(page);
  assert.equal(await scene(page), 'room_name');
  // The watcher's look at the next frame.
  await page.waitForFunction(() => window.arenaScenes.includes('room_name'), null,
                             { timeout: STEP_TIMEOUT });
  assert.deepEqual(await page.evaluate(() => window.arenaScenes), ['room_start', 'room_name']);
  await context.close();
});

// Chromium asks for a page's icon only while its requests are not intercepted, so this profile
// routes nothing: the launch flags leave every host name but loopback unresolved, and the test
// checks that every request stayed on loopback.
test('a page load asks for nothing its server lacks, the icon included', async () => {
  const context = await h.browser.newContext({ viewport: { width: 1024, height: 640 } });
  const requests = [];
  const failed = [];
  context.on('request', (r) => requests.push(r.url()));
  context.on('requestfailed', (r) => failed.push(`${r.url()}: ${r.failure()?.errorText}`));
  const from = h.answered.length;
  const answers = () => h.answered.slice(from);
  const page = await openGame(context, h.url);
  await waitForLobby(page);
  // The icon comes last, once the page has loaded.
  await until(() => answers().some((a) => a.path.startsWith('/favicon')),
              () => `the browser never asked for an icon: ${JSON.stringify(answers())}`);
  assert.deepEqual(answers().filter((a) => a.status >= 400), [], JSON.stringify(answers()));
  assert.deepEqual(failed, []);
  assert.deepEqual(page.arenaLog.filter((l) => l.includes('Failed to load resource')), []);
  assert.deepEqual(requests.filter((u) => !isLoopback(u) && !u.startsWith('data:')), []);
  await context.close();
});

test('the lobby\'s play button starts a match, which is drawn', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  await enterMatch(page);
  await frames(page, 10);
  assert.equal(await page.locator('#status').isVisible(), false, 'the loading line is gone');
  const size = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight };
  });
  assert.deepEqual(size, { w: 1024, h: 640, cw: 1024, ch: 640 }, 'the canvas fills the window');
  const colours = await distinctColours(page, await page.screenshot());
  assert.ok(colours > 200, `a drawn match has many colours, got ${colours}`);
  assert.equal(await page.evaluate(() => Module._arena_controls_active()), 0,
               'no on-screen controls on a desktop');
  assert.equal(await page.evaluate(() => Module._arena_platform()), 2);
  const errors = page.arenaLog.filter((l) => l.startsWith('pageerror') || l.startsWith('error'));
  assert.deepEqual(errors, []);
  await context.close();
});

test('the game writes its own log lines with console.debug', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  await enterMatch(page);
  // The HUD writes its score line every 30 frames once the hero is in the room.
  await frames(page, 65);
  assert.ok(page.arenaLog.some((l) => l.startsWith('debug: ErSCOROOREEE')),
            page.arenaLog.slice(0, 20).join('\n'));
  const plain = page.arenaLog.filter((l) => l.startsWith('log: '));
  assert.deepEqual(plain, [], 'nothing of the game at the console\'s default level');
  await context.close();
});

test('the hero turns towards the mouse', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  await enterMatch(page);
  await waitForCentredHero(page);
  // 200 CSS pixels above the hero, then below it. The camera keeps the hero near the middle, so
  // it ends up facing the pointer: within 10 degrees of the direction from it to the pointer.
  for (const [dy, low, high] of [[-200, 45, 135], [200, 225, 315]]) {
    const now = await hero(page);
    const p = await screenToPage(page, now.x, now.y);
    await page.mouse.move(p.x, p.y + dy);
    const pointer = await page.evaluate(([x, y]) => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return [(x - r.left) * (c.width / r.width), c.height - 1 - (y - r.top) * (c.height / r.height)];
    }, [p.x, p.y + dy]);
    await page.waitForFunction(([mx, my]) => {
      const towards = Math.atan2(my - Module._arena_hero_screen_y(),
                                 mx - Module._arena_hero_screen_x()) * 180 / Math.PI;
      return Math.abs(((Module._arena_hero_angle() - towards + 540) % 360) - 180) < 10;
    }, pointer, { timeout: STEP_TIMEOUT });
    const turned = await hero(page);
    assert.ok(turned.angle > low && turned.angle < high,
              `pointer ${dy < 0 ? 'above' : 'below'}: facing ${turned.angle}`);
  }
  await context.close();
});

test('key 1 buys a part once the score pays for it', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  const start = await enterMatch(page);
  const give = (n) => page.evaluate((k) => Module._arena_test_give_score(k), n);

  // One point short: the key does nothing.
  const short = await give(9 - start.score);
  assert.equal(short, 9);
  await page.keyboard.press('1');
  await frames(page, 10);
  assert.equal((await hero(page)).score, 9, 'a score of 9 does not buy at 10');

  const before = await hero(page);
  assert.equal(await give(1), 10);
  await page.keyboard.press('1');
  await page.waitForFunction(() => Module._arena_hero_score() === 0, null, { timeout: STEP_TIMEOUT });
  await page.waitForFunction((n) => Module._arena_hero_parts() > n, before.parts,
                             { timeout: STEP_TIMEOUT });
  assert.ok((await hero(page)).parts > before.parts);
  await context.close();
});

test('keys the game does not use reach the page untouched', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  await page.evaluate(() => {
    window.seenKeys = [];
    window.addEventListener('keydown', (e) => window.seenKeys.push([e.code, e.defaultPrevented]));
  });
  for (const key of ['a', 'Space', 'ArrowUp', 'Tab', '1', 'ArrowLeft']) {
    await page.keyboard.press(key);
  }
  const seen = await page.evaluate(() => window.seenKeys);
  assert.deepEqual(seen, [['KeyA', false], ['Space', false], ['ArrowUp', false], ['Tab', false],
                          ['Digit1', false], ['ArrowLeft', false]]);
  await context.close();
});

test('settings and the device id survive a reload', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  const marker = 1000 + Math.floor(Math.random() * 100000);
  const id = await page.evaluate(() => UTF8ToString(Module._arena_device_id()));
  assert.match(id, /^[0-9a-f]{32}$/);
  assert.equal(await page.evaluate(() => Module._arena_test_read_marker()), -1);
  await page.evaluate((v) => Module._arena_test_store_marker(v), marker);
  const stored = await page.evaluate(() => localStorage.getItem('arena-settings'));
  assert.ok(stored.startsWith('arena-settings 1\n'), stored);
  assert.ok(stored.includes(`\tweb_test_marker\t${marker}\n`), stored);

  await page.reload();
  await waitForGame(page);
  assert.equal(await page.evaluate(() => Module._arena_test_read_marker()), marker);
  assert.equal(await page.evaluate(() => UTF8ToString(Module._arena_device_id())), id);
  await context.close();
});

test('a damaged settings text is kept apart, only the latest copy, and the game still starts',
     async () => {
  const context = await newContext(h.browser);
  await context.addInitScript(() => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      localStorage.setItem('arena-settings', 'not settings at all');
      // Copies an earlier visit kept.
      localStorage.setItem('arena-settings.damaged-1000', 'older');
      localStorage.setItem('arena-settings.damaged-2000', 'old');
    }
  });
  const page = await openGame(context, h.url);
  await enterMatch(page);
  const keys = await page.evaluate(() => {
    const out = {};
    for (let i = 0; i < localStorage.length; ++i) {
      const k = localStorage.key(i);
      out[k] = localStorage.getItem(k);
    }
    return out;
  });
  const aside = Object.keys(keys).filter((k) => k.startsWith('arena-settings.damaged-'));
  assert.equal(aside.length, 1, JSON.stringify(keys));
  assert.equal(keys[aside[0]], 'not settings at all');
  assert.ok(keys['arena-settings'].startsWith('arena-settings 1\n'), keys['arena-settings']);
  assert.ok(page.arenaLog.some((l) => l.includes('is damaged')), 'the damage is logged');
  await context.close();
});

// localStorage keeps text only: a value with a NUL byte and bytes that are not UTF-8 still
// comes back exactly, after a save and a reload.
test('a settings value with any bytes survives a save and a reload', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  const bytes = '61006200ff fe c080 eda080 e282 e697a5'.replace(/ /g, '');
  const saved = await page.evaluate(
    (hex) => Module.ccall('arena_test_store_bytes', 'number', ['string'], [hex]), bytes);
  assert.equal(saved, 1, 'the save reports success');
  const stored = await page.evaluate(() => localStorage.getItem('arena-settings'));
  assert.ok(stored.includes('\tweb_test_bytes\ta\\0b\\0\\xff\\xfe'), JSON.stringify(stored));
  await page.reload();
  await waitForGame(page);
  const back = await page.evaluate(() => Module.ccall('arena_test_read_bytes', 'string', [], []));
  assert.equal(back, bytes);
  await context.close();
});

test('sound starts with the first gesture, with every effect ready', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  assert.equal(await page.evaluate(() => ArenaWeb.audio.ctx), null, 'no audio before a gesture');
  await page.mouse.click(20, 300);
  await page.waitForFunction(() => ArenaWeb.audio.ctx !== null, null, { timeout: STEP_TIMEOUT });
  const effects = await page.evaluate(() =>
    Object.keys(ArenaWeb.audio.buffers).sort().map((k) => [k, ArenaWeb.audio.buffers[k].length > 0]));
  assert.deepEqual(effects, [['hit', true], ['kill', true], ['part_lost', true], ['pickup', true],
                             ['shot', true]]);
  await context.close();
});

// A page cannot close itself: Escape in the lobby ends nothing. In a match it asks before
// leaving; Escape again plays on, Enter leaves for the lobby.
test('Escape ends nothing in the lobby and asks before leaving a match', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  await waitForLobby(page);
  await page.keyboard.press('Escape');
  await frames(page, 30);
  assert.equal(await scene(page), 'room_name', 'still in the lobby');
  assert.equal(await page.locator('#again').isVisible(), false);
  assert.equal(await page.locator('#canvas').isVisible(), true);

  await enterMatch(page);
  const question = () => widgetPoint(page, 'panel_leave');
  assert.equal(await question(), null, 'no question before Escape');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => Number.isFinite(
    Module.ccall('arena_widget_x', 'number', ['string'], ['panel_leave'])), null,
  { timeout: STEP_TIMEOUT });
  assert.notEqual(await widgetPoint(page, 'keys'), null, 'the keys are shown');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !Number.isFinite(
    Module.ccall('arena_widget_x', 'number', ['string'], ['panel_leave'])), null,
  { timeout: STEP_TIMEOUT });
  assert.equal(await scene(page), 'room_game', 'Escape again plays on');

  await page.keyboard.press('Escape');
  await page.waitForFunction(() => Number.isFinite(
    Module.ccall('arena_widget_x', 'number', ['string'], ['panel_leave'])), null,
  { timeout: STEP_TIMEOUT });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => UTF8ToString(Module._arena_scene()) === 'room_name', null,
                             { timeout: STEP_TIMEOUT });
  assert.equal(await page.locator('#again').isVisible(), false, 'the game goes on');
  await context.close();
});
