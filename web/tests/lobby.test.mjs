// The opening scene, the lobby and the host page in a browser: the page hears the moments the
// game tells it about, its ad comes before the match when the ad rule applies and its
// "videocompleted" starts the match, the name field types from the keyboard and from a phone's
// on-screen keyboard (text kept as typed, never as markup), the lobby fits a desktop window and
// a phone held upright, the sound switch mutes across a reload, the rating button opens the
// store page the page's settings give, and a finished game offers to play again in its place.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  STEP_TIMEOUT, enterMatch, launch, newContext, openGame, scene, until, waitForGame, waitForHero,
  waitForLobby, widgetPoint,
} from './harness.mjs';

const phoneUpright = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true,
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
      'Chrome/126.0.0.0 Mobile Safari/537.36',
};
const desktop = { viewport: { width: 1280, height: 720 } };

// Pictures of the opening scene and the lobby go there when ARENA_SCREENSHOT_DIR is set.
const shots = process.env.ARENA_SCREENSHOT_DIR;

let h;
before(async () => {
  h = await launch();
});
after(async () => {
  await h?.close();
});

const text = (page, name) =>
  page.evaluate((n) => UTF8ToString(Module.ccall('arena_text', 'number', ['string'], [n])), name);
const setInt = (page, key, value) =>
  page.evaluate(([k, v]) => Module.ccall('arena_test_set_int', null, ['string', 'number'], [k, v]),
                [key, value]);
const stored = (page) => page.evaluate(() => localStorage.getItem('arena-settings') || '');
const fieldFocused = (page) =>
  page.evaluate(() => document.activeElement && document.activeElement.id === 'arena-text-field');

// The widget's rectangle in page pixels, or null when it is not shown; run in the page.
function pageWidgetBox(name) {
  const c = document.getElementById('canvas');
  const b = c.getBoundingClientRect();
  const call = (f) => Module.ccall(f, 'number', ['string'], [name]);
  const [x, y, w, hgt] = [call('arena_widget_x'), call('arena_widget_y'),
    call('arena_widget_width'), call('arena_widget_height')];
  if (![x, y, w, hgt].every(Number.isFinite)) return null;
  const sx = b.width / c.width, sy = b.height / c.height;
  return { left: b.left + (x - w / 2) * sx, top: b.top + (c.height - y - hgt / 2) * sy,
    width: w * sx, height: hgt * sy };
}

const widgetBox = (page, name) => page.evaluate(pageWidgetBox, name);

// Has the pages of `context` keep, in window.openingBoxes, the rectangles of the opening
// scene's widgets of those names, read in the page in one frame of the opening (after its
// first few), however long the test then takes to ask for them.
async function keepOpeningBoxes(context, names) {
  await context.addInitScript({ content: `window.pageWidgetBox = ${pageWidgetBox};` });
  await context.addInitScript((wanted) => {
    const look = () => {
      try {
        if (Module._arena_frame_count() > 5 &&
            UTF8ToString(Module._arena_scene()) === 'room_start') {
          window.openingBoxes = Object.fromEntries(wanted.map((n) => [n, pageWidgetBox(n)]));
          return;
        }
      } catch {
        // the game has not started yet
      }
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }, names);
}

async function tapAt(page, touch, p) {
  await touch.send('Input.dispatchTouchEvent',
    { type: 'touchStart', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

function logged(page, line) {
  return page.arenaLog.some((l) => l.endsWith(line));
}

function waitForLog(page, line) {
  return until(() => logged(page, line),
               () => `"${line}" never came; the log:\n${page.arenaLog.slice(-20).join('\n')}`);
}

test('the page hears the opening, the menus and the match, each with its argument', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  await waitForLog(page, 'page: onFacebookload("onFacebookload")');
  await waitForLobby(page);
  await waitForLog(page, 'page: onVideoAds("onVideo")');
  assert.ok(!logged(page, 'page: offVideoAds("offVideo")'), 'no match yet');
  await enterMatch(page);
  await waitForLog(page, 'page: offVideoAds("offVideo")');
  assert.ok(!page.arenaLog.some((l) => /has no function|failed/.test(l)), page.arenaLog.join('\n'));
  await context.close();
});

test('with the ad rule the page\'s ad comes first and its videocompleted starts the match',
     async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  await waitForLobby(page);
  await setInt(page, 'facebookgame', 0);
  // What the game is showing at the moment the page's ad ends, read in the page as its message
  // goes out, however long the ad took to get there.
  await page.evaluate(() => {
    const send = Module.sendMessage;
    window.gameWhenAdEnded = null;
    Module.sendMessage = (entity, method) => {
      window.gameWhenAdEnded = { scene: UTF8ToString(Module._arena_scene()),
        hero: Module._arena_hero_score() >= 0 };
      send(entity, method);
    };
  });
  const play = await widgetPoint(page, 'btn_play');
  await page.mouse.click(play.x, play.y);
  await waitForHero(page);
  assert.equal(await scene(page), 'room_game');
  await waitForLog(page, 'page: offVideoAds("offVideo")');
  assert.deepEqual(await page.evaluate(() => window.gameWhenAdEnded),
                   { scene: 'room_name', hero: false }, 'no match while the ad plays');
  // The ad was asked for, the game heard its end, and only then did the match begin.
  const order = ['page: adinplayAds()', 'page: Connect_Lobby.videocompleted',
    'page: offVideoAds("offVideo")'].map((line) =>
    page.arenaLog.findIndex((l) => l.endsWith(line)));
  assert.ok(order[0] >= 0 && order[0] < order[1] && order[1] < order[2],
            `ad, its end, then the match; the log:\n${page.arenaLog.join('\n')}`);
  await context.close();
});

test('the page reaches only the lobby\'s videocompleted', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  await waitForLobby(page);
  await page.evaluate(() => Module.sendMessage('Connect_Lobby', 'play'));
  await waitForLog(page, 'page: nothing named "Connect_Lobby" takes "play"');
  assert.equal(await scene(page), 'room_name');
  await page.evaluate(() => Module.sendMessage('Connect_Lobby', 'videocompleted'));
  await waitForHero(page);
  await context.close();
});

test('the name field types from the keyboard, keeps twelve characters as typed', async () => {
  const context = await newContext(h.browser, desktop);
  const page = await openGame(context, h.url);
  await waitForLobby(page);
  const field = await widgetPoint(page, 'inputName');
  await page.mouse.click(field.x, field.y);
  assert.ok(await fieldFocused(page), 'the page\'s field has the focus');
  for (let i = 0; i < 12; ++i) {
    await page.keyboard.press('Backspace');
  }
  await page.keyboard.type('Zoë <i>%s</i> and more');
  await page.waitForFunction(() =>
    UTF8ToString(Module.ccall('arena_text', 'number', ['string'], ['inputName'])) === 'Zoë <i>%s</i',
  null, { timeout: STEP_TIMEOUT });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.activeElement?.id !== 'arena-text-field', null,
                             { timeout: STEP_TIMEOUT });
  await enterMatch(page);
  await page.waitForFunction(() => UTF8ToString(Module._arena_hero_name()) === 'Zoë <i>%s</i',
                             null, { timeout: STEP_TIMEOUT });
  assert.ok((await stored(page)).includes('\tname\tZoë <i>%s</i\n'), await stored(page));
  await context.close();
});

test('a pasted name keeps only what a name may hold, in the game and in the page\'s field',
     async () => {
  const context = await newContext(h.browser, desktop);
  const page = await openGame(context, h.url);
  await waitForLobby(page);
  const field = await widgetPoint(page, 'inputName');
  await page.mouse.click(field.x, field.y);
  assert.ok(await fieldFocused(page), 'the page\'s field has the focus');
  await page.evaluate(() => document.activeElement.select());
  // A paste: escape codes (C0 and C1), a line separator, DEL, a no-break space, and more than
  // twelve characters once those are left out.
  await page.keyboard.insertText('\u001b\u009bNina\u2028\u007f\u00a0Simone-Waters');
  const kept = 'Nina\u00a0Simone-';
  await page.waitForFunction((k) =>
    UTF8ToString(Module.ccall('arena_text', 'number', ['string'], ['inputName'])) === k &&
    document.activeElement.value === k, kept, { timeout: STEP_TIMEOUT });
  await page.keyboard.press('Enter');
  await enterMatch(page);
  await page.waitForFunction((k) => UTF8ToString(Module._arena_hero_name()) === k, kept,
                             { timeout: STEP_TIMEOUT });
  await context.close();
});

test('on a phone held upright a tap opens the keyboard and its text reaches the field',
     async () => {
  const context = await newContext(h.browser, phoneUpright);
  const page = await openGame(context, h.url);
  const touch = await context.newCDPSession(page);
  await waitForLobby(page);
  await tapAt(page, touch, await widgetPoint(page, 'inputName'));
  assert.ok(await fieldFocused(page), 'focused inside the tap, so a phone shows its keyboard');
  // An on-screen keyboard replaces the text without key events.
  await page.evaluate(() => document.activeElement.select());
  await page.keyboard.insertText('Ana');
  await page.waitForFunction(() =>
    UTF8ToString(Module.ccall('arena_text', 'number', ['string'], ['inputName'])) === 'Ana',
  null, { timeout: STEP_TIMEOUT });
  // The keyboard's Done: the page's field lets go, and so does the game's.
  await page.evaluate(() => document.activeElement.blur());
  await tapAt(page, touch, await widgetPoint(page, 'btn_play'));
  await waitForHero(page);
  assert.equal(await page.evaluate(() => UTF8ToString(Module._arena_hero_name())), 'Ana');
  await context.close();
});

for (const [label, options] of [['a 1280 x 720 window', desktop],
  ['a phone held upright', phoneUpright]]) {
  test(`the opening scene and the lobby fit ${label}`, async () => {
    const context = await newContext(h.browser, options);
    const opening = ['title', 'tagline'];
    await keepOpeningBoxes(context, opening);
    const page = await openGame(context, h.url);
    const tag = options === desktop ? 'desktop' : 'phone';
    if (shots) {
      mkdirSync(shots, { recursive: true });
      await page.screenshot({ path: join(shots, `opening-${tag}.png`) });
    }
    await page.waitForFunction(() => window.openingBoxes !== undefined, null,
                               { timeout: STEP_TIMEOUT });
    const openingBoxes = await page.evaluate(() => window.openingBoxes);
    for (const name of opening) {
      const b = openingBoxes[name];
      assert.ok(b, `${name} is shown`);
      assert.ok(b.left >= 0 && b.left + b.width <= options.viewport.width, `${name} fits across`);
    }
    await waitForLobby(page);
    const names = ['title', 'dorvscore', 'inputName', 'dropboxSV', 'btn_play', 'btn_craft',
      'btn_sound_on', 'status_caption', 'txt_status'];
    const boxes = {};
    for (const name of names) {
      const b = await widgetBox(page, name);
      assert.ok(b, `${name} is shown`);
      assert.ok(b.left >= 0 && b.top >= 0 && b.left + b.width <= options.viewport.width &&
                b.top + b.height <= options.viewport.height, `${name} is on screen`);
      boxes[name] = b;
    }
    for (const a of names) {
      for (const b of names) {
        if (a < b) {
          const p = boxes[a], q = boxes[b];
          const apart = p.left + p.width <= q.left || q.left + q.width <= p.left ||
              p.top + p.height <= q.top || q.top + q.height <= p.top;
          assert.ok(apart, `${a} and ${b} do not overlap`);
        }
      }
    }
    // Buttons a thumb can hit: at least 36 CSS pixels high.
    for (const name of ['inputName', 'dropboxSV', 'btn_play', 'btn_craft', 'btn_sound_on']) {
      assert.ok(boxes[name].height >= 36, `${name} is ${boxes[name].height} px high`);
    }
    if (shots) {
      await page.screenshot({ path: join(shots, `lobby-${tag}.png`) });
    }
    await context.close();
  });
}

test('the sound switch mutes the game and the choice survives a reload', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  await waitForLobby(page);
  assert.ok(await widgetPoint(page, 'btn_sound_on'), 'sound on at first');
  assert.equal(await widgetPoint(page, 'btn_sound_off'), null);
  const on = await widgetPoint(page, 'btn_sound_on');
  await page.mouse.click(on.x, on.y);
  await page.waitForFunction(() => ArenaWeb.audio.volume === 0, null, { timeout: STEP_TIMEOUT });
  assert.ok(await widgetPoint(page, 'btn_sound_off'));
  await page.reload();
  await waitForGame(page);
  await waitForLobby(page);
  assert.equal(await page.evaluate(() => ArenaWeb.audio.volume), 0, 'still muted');
  assert.ok(await widgetPoint(page, 'btn_sound_off'));
  const off = await widgetPoint(page, 'btn_sound_off');
  await page.mouse.click(off.x, off.y);
  await page.waitForFunction(() => ArenaWeb.audio.volume === 1, null, { timeout: STEP_TIMEOUT });
  await context.close();
});

test('the rating button opens the store page the page\'s settings name', async () => {
  const context = await newContext(h.browser);
  const store = new URL('store-page-of-the-game', h.url).href;
  // A deployer's config.js: the store page among the game's settings.
  await context.route('**/config.js', (route) => route.fulfill({
    contentType: 'text/javascript',
    body: `window.arenaConfig = { ARENA_STORE_ANDROID: ${JSON.stringify(store)} };`,
  }));
  const page = await openGame(context, h.url);
  await waitForLobby(page);
  const rate = await widgetPoint(page, 'btn_rate');
  assert.ok(rate, 'the rating button shows once a store page is set');
  const opened = context.waitForEvent('page', { timeout: STEP_TIMEOUT });
  await page.mouse.click(rate.x, rate.y);
  const storePage = await opened;
  await storePage.waitForURL(store, { timeout: STEP_TIMEOUT });
  await context.close();
});

test('without a store page there is no rating button', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  await waitForLobby(page);
  assert.equal(await widgetPoint(page, 'btn_rate'), null);
  await context.close();
});

// A game that has ended leaves no still picture behind: the canvas goes, the offer to play
// again takes its place, and playing again starts a fresh game in a canvas of its own.
test('when the game has ended the page offers to play again in place of the game', async () => {
  const context = await newContext(h.browser);
  const page = await openGame(context, h.url);
  await waitForLobby(page);
  assert.equal(await page.locator('#again').isVisible(), false);
  await page.evaluate(() => Module._arena_test_quit());
  await page.locator('#again').waitFor({ state: 'visible', timeout: STEP_TIMEOUT });
  assert.equal(await page.locator('#canvas').isVisible(), false, 'no frozen game under the offer');
  assert.match(await page.locator('#status').textContent(), /ended/);
  await page.locator('#again').click();
  await waitForGame(page);
  assert.equal(await page.locator('#again').isVisible(), false);
  assert.equal(await page.locator('#status').isVisible(), false);
  assert.equal(await page.locator('#canvas').isVisible(), true);
  await waitForLobby(page);
  await context.close();
});
