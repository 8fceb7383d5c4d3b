// The web game on a phone: a phone's user agent, a touch screen and a small landscape viewport.
// The on-screen turn buttons show, holding "left" turns the hero one way and "right" the other,
// and the two held together (two fingers) cancel out. Held upright (390 x 844), the match's help
// fits the width above the turn buttons and the purchase buttons show parts and prices, not
// keys. Each test plays in a match of its own.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  STEP_TIMEOUT, angleDelta, enterMatch, frames, hero, launch, newContext, openGame,
  phoneLandscape, screenToPage,
} from './harness.mjs';

let h;
before(async () => {
  h = await launch();
});
after(async () => {
  await h?.close();
});

// A phone's fingers on one page, through the browser's touch events.
function touchScreen(session) {
  return {
    async hold(points) {
      const touchPoints = points.map((p, i) => ({ x: p.x, y: p.y, id: i + 1 }));
      await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
    },
    async liftAll() {
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    },
  };
}

// A fresh phone in a match of its own, entered as a phone player gets there: a tap on the
// lobby's play button. Closes with its context.
async function phoneInMatch(device = phoneLandscape) {
  const context = await newContext(h.browser, device);
  const page = await openGame(context, h.url);
  const fingers = touchScreen(await context.newCDPSession(page));
  await enterMatch(page, async (p) => {
    await fingers.hold([p]);
    await fingers.liftAll();
  });
  return { context, page, fingers };
}

// Page points of the centres of the turn buttons "left" (0) and "right" (1).
async function buttonPoint(page, which) {
  const [x, y] = await page.evaluate((i) => [Module._arena_button_x(i), Module._arena_button_y(i)],
                                     which);
  assert.ok(Number.isFinite(x) && Number.isFinite(y), `turn button ${which} is shown`);
  return screenToPage(page, x, y);
}

// Waits until the hero has stopped turning (it eases towards its steering angle).
async function settled(page) {
  for (let tries = 0; tries < 100; ++tries) {
    const a = (await hero(page)).angle;
    await frames(page, 10);
    if (Math.abs(angleDelta(a, (await hero(page)).angle)) < 0.5) {
      return;
    }
  }
  assert.fail('the hero kept turning without a finger on the buttons');
}

test('a phone gets the on-screen controls', async () => {
  const { context, page } = await phoneInMatch();
  assert.equal(await page.evaluate(() => Module._arena_platform()), 0, 'Android');
  assert.equal(await page.evaluate(() => Module._arena_controls_active()), 1);
  const size = await page.evaluate(() => [document.getElementById('canvas').width,
                                          document.getElementById('canvas').height]);
  assert.deepEqual(size, [1600, 760], 'the canvas is the window times the pixel ratio');
  await context.close();
});

test('holding "left" turns the hero anticlockwise, "right" clockwise', async () => {
  const { context, page, fingers } = await phoneInMatch();
  for (const [button, sign] of [[0, 1], [1, -1]]) {
    await settled(page);
    const start = (await hero(page)).angle;
    await fingers.hold([await buttonPoint(page, button)]);
    await page.waitForFunction(
      ([a0, s]) => {
        let d = (Module._arena_hero_angle() - a0) % 360;
        if (d > 180) d -= 360;
        if (d <= -180) d += 360;
        return d * s > 30;
      }, [start, sign], { timeout: STEP_TIMEOUT });
    await fingers.liftAll();
  }
  await context.close();
});

test('both buttons held together cancel out', async () => {
  const { context, page, fingers } = await phoneInMatch();
  await settled(page);
  const start = (await hero(page)).angle;
  await fingers.hold([await buttonPoint(page, 0), await buttonPoint(page, 1)]);
  await frames(page, 45);
  const held = (await hero(page)).angle;
  await fingers.liftAll();
  assert.ok(Math.abs(angleDelta(start, held)) < 3, `turned ${angleDelta(start, held)} degrees`);
  await context.close();
});

// A phone held upright, the size of a common one.
const phoneUpright = {
  ...phoneLandscape,
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
};

// A widget's rectangle in the canvas's pixels (origin bottom-left), or null when not shown.
async function widgetRect(page, name) {
  const r = await page.evaluate((n) => ['x', 'y', 'width', 'height'].map((what) => Module.ccall(
    `arena_widget_${what}`, 'number', ['string'], [n])), name);
  if (!r.every(Number.isFinite)) {
    return null;
  }
  const [cx, cy, width, height] = r;
  return { left: cx - width / 2, right: cx + width / 2, bottom: cy - height / 2, top: cy + height / 2 };
}

const text = (page, name) =>
  page.evaluate((n) => UTF8ToString(Module.ccall('arena_text', 'number', ['string'], [n])), name);

test('held upright, the help fits the width above the turn buttons and parts show prices', async () => {
  const { context, page } = await phoneInMatch(phoneUpright);
  const width = await page.evaluate(() => document.getElementById('canvas').width);
  assert.equal(width, 390 * 3);
  assert.equal(await text(page, 'hint_upper'), 'Hold the arrows to steer');
  assert.equal(await text(page, 'hint_lower'), 'drive over boxes to grow  -  tap a part to buy it');
  const arrows = await widgetRect(page, 'left');
  assert.ok(arrows, 'the turn buttons show');
  for (const line of ['hint_upper', 'hint_lower']) {
    const r = await widgetRect(page, line);
    assert.ok(r, `${line} shows`);
    assert.ok(r.left >= 0 && r.right <= width, `${line} within the width: ${JSON.stringify(r)}`);
    assert.ok(r.bottom >= arrows.top, `${line} above the arrows`);
  }
  // The text itself, in the page's own font at the label's size, fits its line.
  const fits = await page.evaluate(async ([lines, scale]) => {
    await document.fonts.ready;
    const g = document.createElement('canvas').getContext('2d');
    return lines.map(([t, w, h]) => {
      g.font = `${Math.round(h * scale)}px "DejaVu Sans", Verdana, Arial, sans-serif`;
      return g.measureText(t).width <= w;
    });
  }, [await Promise.all(['hint_upper', 'hint_lower'].map(async (n) => {
    const r = await widgetRect(page, n);
    return [await text(page, n), r.right - r.left, r.top - r.bottom];
  })), 22 / 32]); // the lines' font is 22 reference pixels in lines 32 high
  assert.deepEqual(fits, [true, true]);
  // Prices, not key numbers: there are no keys on a phone.
  const parts = ['Jet', 'Gun', 'Cannon', 'Twin jet', 'Rapid gun', 'Big jet'];
  const prices = ['30', '50', '70', '100', '120', '150'];
  for (let i = 0; i < 6; ++i) {
    assert.equal(await text(page, `btnB${i + 1}_name`), parts[i]);
    assert.equal(await text(page, `btnB${i + 1}_price`), prices[i]);
  }
  const shots = process.env.ARENA_SCREENSHOT_DIR;
  if (shots) {
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: join(shots, 'phone-match.png') });
  }
  await context.close();
});
