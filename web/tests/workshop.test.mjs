// The workshop in a phone's browser, opened with the page's "#scene=room_craft" fragment: a
// finger chooses a part on the palette, drags the marker over the grid and places the part;
// the saved design is there again after the page is reloaded.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { STEP_TIMEOUT, launch, newContext, screenToPage, waitForGame } from './harness.mjs';

const phone = {
  viewport: { width: 800, height: 380 },
  deviceScaleFactor: 2,
  isMobile: true,
  hasTouch: true,
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
      'Chrome/126.0.0.0 Mobile Safari/537.36',
};

let h, context, page, touch;
before(async () => {
  h = await launch();
  context = await newContext(h.browser, phone);
  page = await context.newPage();
  page.arenaLog = [];
  page.on('console', (m) => page.arenaLog.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => page.arenaLog.push(`pageerror: ${e.message}`));
  await page.goto(`${h.url}#scene=room_craft`);
  await waitForGame(page);
  touch = await context.newCDPSession(page);
});
after(async () => {
  await h?.close();
});

const scene = () => page.evaluate(() => Module.UTF8ToString(Module._arena_scene()));
const craft = () => page.evaluate(() => ({
  parts: Module._arena_craft_parts(),
  point: Module._arena_craft_point(),
  x: Module._arena_craft_ghost_x(),
  y: Module._arena_craft_ghost_y(),
}));

async function frames(n) {
  const start = await page.evaluate(() => Module._arena_frame_count());
  await page.waitForFunction((until) => Module._arena_frame_count() >= until, start + n,
                             { timeout: STEP_TIMEOUT });
}

// The page point of the centre of a widget, by its entity's name.
async function widgetPoint(name) {
  const [x, y] = await page.evaluate((n) => [
    Module.ccall('arena_widget_x', 'number', ['string'], [n]),
    Module.ccall('arena_widget_y', 'number', ['string'], [n]),
  ], name);
  assert.ok(Number.isFinite(x) && Number.isFinite(y), `${name} is shown`);
  return screenToPage(page, x, y);
}

async function finger(type, point) {
  await touch.send('Input.dispatchTouchEvent',
                   { type, touchPoints: point ? [{ x: point.x, y: point.y, id: 1 }] : [] });
}

async function tap(name) {
  const p = await widgetPoint(name);
  await finger('touchStart', p);
  await finger('touchEnd');
  await frames(3);
}

test('a finger chooses a part, drags the marker and places the part', async () => {
  await page.waitForFunction(() => Module._arena_craft_parts() === 8, null,
                             { timeout: STEP_TIMEOUT });
  assert.equal(await scene(), 'room_craft');
  const start = await craft();
  assert.equal(start.point, 83, 'the default design');

  await tap('btn_JETS');
  await tap('BtnItem(Clone)'); // the first jet of the palette

  // Three moves of 20 CSS pixels (40 screen pixels, more than 32): three cells to the right.
  const canvas = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  let at = { ...canvas };
  await finger('touchStart', at);
  await frames(2);
  for (let i = 0; i < 3; ++i) {
    at = { x: at.x + 20, y: at.y };
    await finger('touchMove', at);
    await frames(2);
  }
  await finger('touchEnd');
  await frames(2);
  const moved = await craft();
  assert.equal(moved.x, start.x + 3, 'three cells right');
  assert.equal(moved.y, start.y);

  await tap('btn_craft');
  await page.waitForFunction(() => Module._arena_craft_parts() === 9, null,
                             { timeout: STEP_TIMEOUT });
  assert.equal((await craft()).point, 83 + 10, 'a small jet costs 10');
  const errors = page.arenaLog.filter((l) => l.startsWith('pageerror') || l.startsWith('error'));
  assert.deepEqual(errors, []);
});

test('the saved design is there again after a reload', async () => {
  await tap('btn_save');
  await page.waitForFunction(() => Module.UTF8ToString(Module._arena_scene()) === 'room_name', null,
                             { timeout: STEP_TIMEOUT });
  await page.reload();
  await waitForGame(page);
  assert.equal(await scene(), 'room_craft', 'the fragment opens the workshop again');
  await page.waitForFunction(() => Module._arena_craft_parts() === 9, null,
                             { timeout: STEP_TIMEOUT });
  assert.equal((await craft()).point, 93);
});
