// The cost of a frame of the web game in headless Chromium (Debian's, driven through
// playwright-core as the browser tests do): the player goes from the lobby into a match, the
// room fills to 12 heroes, then 600 frames are timed inside the frame function (the engine's
// frame and the canvas calls of its drawing). Prints the median and the 99th percentile of
// those, and when the first frame ended from the page's navigation. Run by `./arena bench
// web`; figures, not pass/fail.
import { enterMatch, launch, newContext, openGame } from '../web/tests/harness.mjs';

const HEROES = 12;
const FRAMES = 600;
const FILL_TIMEOUT = 120_000; // the arena adds one hero a second

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

const h = await launch();
try {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  const firstFrameMs = await page.evaluate(() => Module._arena_first_frame_at());
  await enterMatch(page);
  await page.waitForFunction((n) => Module._arena_hero_count() >= n, HEROES,
                             { timeout: FILL_TIMEOUT, polling: 250 });
  // The game keeps the last 300 frame times: read them twice, 300 frames apart.
  const samples = [];
  for (let batch = 0; batch < FRAMES / 300; ++batch) {
    const from = await page.evaluate(() => Module._arena_frame_count());
    await page.waitForFunction((until) => Module._arena_frame_count() >= until, from + 300,
                               { timeout: FILL_TIMEOUT });
    samples.push(...await page.evaluate(() => {
      const out = [];
      for (let i = 0; i < 300; ++i) {
        out.push(Module._arena_frame_ms_ago(i));
      }
      return out;
    }));
  }
  const heroes = await page.evaluate(() => Module._arena_hero_count());
  samples.sort((a, b) => a - b);
  console.log(`heroes=${heroes} frame_ms_median=${percentile(samples, 50).toFixed(3)} ` +
              `frame_ms_p99=${percentile(samples, 99).toFixed(3)} ` +
              `first_frame_ms=${firstFrameMs.toFixed(1)}`);
  await context.close();
} finally {
  await h.close();
}
