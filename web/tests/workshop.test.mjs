// The workshop in a phone's browser, opened with the page's "#scene=room_craft" fragment: a
// finger chooses a part on the palette, drags the marker over the grid and places the part;
// the saved design is there again after the page is reloaded. Each test starts from a fresh
// profile (the default design) and places what it needs itself.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  STEP_TIMEOUT, frames, launch, newContext, phoneLandscape, screenToPage, waitForGame,
} from './harness.mjs';

const DEFAULT_PARTS = 8;
const DEFAULT_POINT = 83;
const SMALL_JET_COST = 10;

let h;
before(async () => {
  h = await launch();
});
after(async () => {
  await h?.close();
});

// A fresh phone profile with the workshop open on the default design.
async function openWorkshop() {
  const context = await newContext(h.browser, phoneLandscape);
  const page = await context.newPage();
  page.arenaLog = [];
  page.on('console', (m) => page.arenaLog.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => page.arenaLog.push(`pageerror: ${e.message}`));
  await page.goto(`${h.url}#scene=room_craft`);
  await waitForGame(page);
  const touch = await context.newCDPSession(page);
  await page.waitForFunction((n) => Module._arena_craft_parts() === n, DEFAULT_PARTS,
                             { timeout: STEP_TIMEOUT });
  return { context, page, touch };
}

const scene = (page) => page.evaluate(() => Module.UTF8ToString(Module._arena_scene()));
const craft = (page) => page.evaluate(() => ({
  parts: Module._arena_craft_parts(),
  point: Module._arena_craft_point(),
  x: Module._arena_craft_ghost_x(),
  y: Module._arena_craft_ghost_y(),
}));

// The page point of the centre of a widget, by its entity's name.
async function widgetPoint(page, name) {
  const [x, y] = await page.evaluate((n) => [
    Module.ccall('arena_widget_x', 'number', ['string'], [n]),
    Module.ccall('arena_widget_y', 'number', ['string'], [n]),
  ], name);
  assert.ok(Number.isFinite(x) && Number.isFinite(y), `${name} is shown`);
  return screenToPage(page, x, y);
}

async function finger({ touch }, type, point) {
  await touch.send('Input.dispatchTouchEvent',
                   { type, touchPoints: point ? [{ x: point.x, y: point.y, id: 1 }] : [] });
}

async function tap(w, name) {
  const p = await widgetPoint(w.page, name);
  await finger(w, 'touchStart', p);
  await finger(w, 'touchEnd');
  await frames(w.page, 3);
}

// A finger places the palette's first jet three cells right of where the marker starts.
// Returns the marker's cell before and after the drag.
async function placeJetThreeRight(w) {
  const { page } = w;
  const start = await craft(page);
  await tap(w, 'btn_JETS');
  await tap(w, 'BtnItem(Clone)'); // the first jet of the palette

  // Three moves of 20 CSS pixels (40 screen pixels, more than 32): three cells to the right.
  const canvas = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  let at = { ...canvas };
  await finger(w, 'touchStart', at);
  await frames(page, 2);
  for (let i = 0; i < 3; ++i) {
    at = { x: at.x + 20, y: at.y };
    await finger(w, 'touchMove', at);
    await frames(page, 2);
  }
  await finger(w, 'touchEnd');
  await frames(page, 2);
  const moved = await craft(page);

  await tap(w, 'btn_craft');
  await page.waitForFunction((n) => Module._arena_craft_parts() === n, DEFAULT_PARTS + 1,
                             { timeout: STEP_TIMEOUT });
  return { start, moved };
}

test('a finger chooses a part, drags the marker and places the part', async () => {
  const w = await openWorkshop();
  assert.equal(await scene(w.page), 'room_craft');
  assert.equal((await craft(w.page)).point, DEFAULT_POINT, 'the default design');
  const { start, moved } = await placeJetThreeRight(w);
  assert.equal(moved.x, start.x + 3, 'three cells right');
  assert.equal(moved.y, start.y);
  assert.equal((await craft(w.page)).point, DEFAULT_POINT + SMALL_JET_COST, 'a small jet costs 10');
  const errors = w.page.arenaLog.filter((l) => l.startsWith('pageerror') || l.startsWith('error'));
  assert.deepEqual(errors, []);
  await w.context.close();
});

test('the saved design is there again after a reload', async () => {
  const w = await openWorkshop();
  await placeJetThreeRight(w);
  const placed = await craft(w.page);
  await tap(w, 'btn_save');
  await w.page.waitForFunction(() => Module.UTF8ToString(Module._arena_scene()) === 'room_name',
                               null, { timeout: STEP_TIMEOUT });
  await w.page.reload();
  await waitForGame(w.page);
  assert.equal(await scene(w.page), 'room_craft', 'the fragment opens the workshop again');
  await w.page.waitForFunction((n) => Module._arena_craft_parts() === n, placed.parts,
                               { timeout: STEP_TIMEOUT });
  assert.equal((await craft(w.page)).point, placed.point);
  await w.context.close();
});
