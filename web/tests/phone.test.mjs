// The web game on a phone: a phone's user agent, a touch screen and a small landscape viewport.
// The on-screen turn buttons show, holding "left" turns the hero one way and "right" the other,
// and the two held together (two fingers) cancel out. Each test plays in a match of its own.
import assert from 'node:assert/strict';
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
async function phoneInMatch() {
  const context = await newContext(h.browser, phoneLandscape);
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
