// The web game on a phone: a phone's user agent, a touch screen and a small landscape viewport.
// The on-screen turn buttons show, holding "left" turns the hero one way and "right" the other,
// and the two held together (two fingers) cancel out.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  STEP_TIMEOUT, angleDelta, enterMatch, hero, launch, newContext, openGame, screenToPage,
} from './harness.mjs';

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
  page = await openGame(context, h.url);
  touch = await context.newCDPSession(page);
  // Into a match as a phone player gets there: a tap on the lobby's play button.
  await enterMatch(page, async (p) => {
    await fingers([p]);
    await liftAll();
  });
});
after(async () => {
  await h?.close();
});

// Page points of the centres of the turn buttons "left" (0) and "right" (1).
async function buttonPoint(which) {
  const [x, y] = await page.evaluate((i) => [Module._arena_button_x(i), Module._arena_button_y(i)],
                                     which);
  assert.ok(Number.isFinite(x) && Number.isFinite(y), `turn button ${which} is shown`);
  return screenToPage(page, x, y);
}

async function fingers(points) {
  const touchPoints = points.map((p, i) => ({ x: p.x, y: p.y, id: i + 1 }));
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
}

async function liftAll() {
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

async function frames(n) {
  const start = await page.evaluate(() => Module._arena_frame_count());
  await page.waitForFunction((until) => Module._arena_frame_count() >= until, start + n,
                             { timeout: STEP_TIMEOUT });
}

// Waits until the hero has stopped turning (it eases towards its steering angle).
async function settled() {
  for (let tries = 0; tries < 100; ++tries) {
    const a = (await hero(page)).angle;
    await frames(10);
    if (Math.abs(angleDelta(a, (await hero(page)).angle)) < 0.5) {
      return;
    }
  }
  assert.fail('the hero kept turning without a finger on the buttons');
}

test('a phone gets the on-screen controls', async () => {
  assert.equal(await page.evaluate(() => Module._arena_platform()), 0, 'Android');
  assert.equal(await page.evaluate(() => Module._arena_controls_active()), 1);
  const size = await page.evaluate(() => [document.getElementById('canvas').width,
                                          document.getElementById('canvas').height]);
  assert.deepEqual(size, [1600, 760], 'the canvas is the window times the pixel ratio');
});

test('holding "left" turns the hero anticlockwise, "right" clockwise', async () => {
  for (const [button, sign] of [[0, 1], [1, -1]]) {
    await settled();
    const start = (await hero(page)).angle;
    await fingers([await buttonPoint(button)]);
    await page.waitForFunction(
      ([a0, s]) => {
        let d = (Module._arena_hero_angle() - a0) % 360;
        if (d > 180) d -= 360;
        if (d <= -180) d += 360;
        return d * s > 30;
      }, [start, sign], { timeout: STEP_TIMEOUT });
    await liftAll();
  }
});

test('both buttons held together cancel out', async () => {
  await settled();
  const start = (await hero(page)).angle;
  await fingers([await buttonPoint(0), await buttonPoint(1)]);
  await frames(45);
  const held = (await hero(page)).angle;
  await liftAll();
  assert.ok(Math.abs(angleDelta(start, held)) < 3, `turned ${angleDelta(start, held)} degrees`);
});
