// The cost of a frame of the web game in headless Chromium (Debian's, driven through
// playwright-core as the browser tests do). First the menus: the mean time of the frame
// function over the first 300 frames after the page's first few (the opening scene and the
// lobby). Then the player goes from the lobby into a match, the room fills to 12 heroes, and
// 600 frames are timed inside the frame function (the engine's frame and the canvas calls of
// its drawing). Prints the menus' mean, the match's median and 99th percentile, and when the
// first frame ended from the page's navigation. Then the arena is asked to keep 100 heroes
// (the test build's hook; it adds one a second) and 600 more frames are timed, on a line of
// their own. Run by `./arena bench web` on the browser tests' build (the player's game with
// hooks that only a caller from outside uses); figures, not pass/fail.
import { enterMatch, launch, newContext, openGame } from '../web/tests/harness.mjs';

const HEROES = 12;
const CROWD = 100;
const FRAMES = 600;
const WINDOW = 300; // the game keeps the times of its last 300 frames
const MENU_FRAMES = 320;
const FILL_TIMEOUT = 120_000; // the arena adds one hero a second
const CROWD_TIMEOUT = 300_000;

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

function untilFrame(page, n) {
  return page.waitForFunction((until) => Module._arena_frame_count() >= until, n,
                              { timeout: FILL_TIMEOUT });
}

// The times of the next FRAMES frames, sorted; the kept times are read once every WINDOW frames.
async function timeFrames(page) {
  const samples = [];
  for (let batch = 0; batch < FRAMES / WINDOW; ++batch) {
    const from = await page.evaluate(() => Module._arena_frame_count());
    await untilFrame(page, from + WINDOW);
    samples.push(...await page.evaluate((n) => {
      const out = [];
      for (let i = 0; i < n; ++i) {
        out.push(Module._arena_frame_ms_ago(i));
      }
      return out;
    }, WINDOW));
  }
  return samples.sort((a, b) => a - b);
}

function figures(samples) {
  return `frame_ms_median=${percentile(samples, 50).toFixed(3)} ` +
         `frame_ms_p99=${percentile(samples, 99).toFixed(3)}`;
}

const h = await launch();
try {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  const firstFrameMs = await page.evaluate(() => Module._arena_first_frame_at());
  console.error(`web bench: ${WINDOW} frames of the opening scene and the lobby`);
  await untilFrame(page, MENU_FRAMES);
  const menuMs = await page.evaluate(() => Module._arena_frame_ms());
  console.error(`web bench: into a match, waiting for ${HEROES} heroes`);
  await enterMatch(page);
  await page.waitForFunction((n) => Module._arena_hero_count() >= n, HEROES,
                             { timeout: FILL_TIMEOUT, polling: 250 });
  console.error(`web bench: ${FRAMES} frames of the match`);
  const samples = await timeFrames(page);
  const heroes = await page.evaluate(() => Module._arena_hero_count());
  console.log(`menu_frame_ms_mean=${menuMs.toFixed(3)} heroes=${heroes} ${figures(samples)} ` +
              `first_frame_ms=${firstFrameMs.toFixed(1)}`);
  if (await page.evaluate(() => typeof Module._arena_test_set_heroes !== 'function')) {
    console.error('web bench: this build has no test hooks: no crowded match');
  } else {
    console.error(`web bench: the arena keeps ${CROWD} heroes; waiting for them`);
    await page.evaluate((n) => Module._arena_test_set_heroes(n), CROWD);
    await page.waitForFunction((n) => Module._arena_hero_count() >= n, CROWD,
                               { timeout: CROWD_TIMEOUT, polling: 1000 });
    console.error(`web bench: ${FRAMES} frames of the crowded match`);
    const crowded = await timeFrames(page);
    const crowd = await page.evaluate(() => Module._arena_hero_count());
    console.log(`heroes=${crowd} ${figures(crowded)}`);
  }
  await context.close();
} finally {
  await h.close();
}
