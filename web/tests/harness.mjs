// Shared set-up of the browser tests: the built page served on a free loopback port, Debian's
// Chromium driven headless through playwright-core, every request kept on loopback, and
// helpers that wait for conditions the game reports through its Module hooks (apps/arena_web.cpp).
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startServer } from '../server.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
export const distDir = process.env.ARENA_WEB_DIST || join(here, '..', '..', 'build', 'web', 'dist');

// Bounds of every wait; they only limit how long a broken build takes to fail, and are
// generous because a loaded machine runs the page at a few frames a second. Every test waits
// for a state the game reports, never for a time.
export const READY_TIMEOUT = 120_000;
export const STEP_TIMEOUT = 60_000;

// The browser's requests stay on loopback and the few addresses a test serves from.
function loopbackFlags(hosts = []) {
  const excluded = ['127.0.0.1', 'localhost', ...hosts].map((h) => `EXCLUDE ${h}`).join(', ');
  return [
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--host-resolver-rules=MAP * ~NOTFOUND, ${excluded}`,
  ];
}

const bin = join(here, '..', '..', 'build', 'bin');
export const serverProgram = process.env.ARENA_SERVER_PROGRAM || join(bin, 'arena-server');
export const simProgram = process.env.ARENA_SIM_PROGRAM || join(bin, 'arena-sim');

function chromiumPath() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium)');
}

// `settings`: the ARENA_* deployment settings the page hands to the game (its config.js);
// by default this process's environment (./arena test points them at a closed port).
export async function launch(settings = process.env) {
  if (!existsSync(join(distDir, 'arena.wasm')) || !existsSync(join(distDir, 'index.html'))) {
    throw new Error(`the web build is missing in ${distDir} (./arena web builds it)`);
  }
  const { server, url } = await startServer(distDir, 0, settings);
  // Every request the page's server has answered, in order: {path, status}.
  const answered = [];
  server.on('request', (req, res) => {
    res.on('finish', () => answered.push({ path: req.url, status: res.statusCode }));
  });
  const browser = await startChromium();
  return {
    url,
    browser,
    answered,
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
    },
  };
}

// Debian's Chromium, headless; its requests kept on loopback and `hosts` (the addresses, by
// IP, of servers the test starts).
export function startChromium(hosts = [], extraArgs = []) {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: [...loopbackFlags(hosts), ...extraArgs],
  });
}

// arena-server on a free port of 127.0.0.1, plain HTTP (HTTPS when `args` give --cert), its
// data in a folder of its own, with `args` added; `env` (default: this process's) is its
// environment. Resolves once it listens with {origin, rooms, output(), stop()}; stop() sends
// it SIGTERM and resolves with its exit code (or signal name) once it has ended.
export function startArenaServer(args = [], env = process.env) {
  const data = mkdtempSync(join(tmpdir(), 'arena-web-server-'));
  const plain = args.includes('--cert') ? [] : ['--http'];
  const child = spawn(serverProgram, [...plain, '--port', '0', '--data', data, ...args],
                      { stdio: ['ignore', 'pipe', 'pipe'], env });
  let output = '';
  const ended = new Promise((done) => child.once('exit', (code, signal) => done(code ?? signal)));
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  return new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`arena-server did not start: ${output}`)),
                             READY_TIMEOUT);
    child.on('error', fail);
    ended.then((code) => fail(new Error(`arena-server ended (${code}): ${output}`)));
    child.stdout.on('data', () => {
      const m = /listening on (https?):\/\/127\.0\.0\.1:(\d+)/.exec(output);
      if (m) {
        clearTimeout(timer);
        done({
          origin: `${m[1]}://127.0.0.1:${m[2]}`,
          rooms: `${m[1] === 'https' ? 'wss' : 'ws'}://127.0.0.1:${m[2]}/rooms`,
          output: () => output,
          async stop() {
            child.kill('SIGTERM');
            const code = await ended;
            rmSync(data, { recursive: true, force: true });
            return code;
          },
        });
      }
    });
  });
}

// This process's environment without the page's deployment settings (./arena test points
// them at a closed port), for a server whose config.js is to name its own origin.
export function withoutPageSettings(env = process.env) {
  const out = { ...env };
  for (const name of Object.keys(out)) {
    if (/^ARENA_(ROOM_SERVER|LEADERBOARD_URL|SCORE_URL|AD_UNIT|STORE_ANDROID|STORE_IOS)$/.test(name)) {
      delete out[name];
    }
  }
  return out;
}

export function isLoopback(address) {
  try {
    const { hostname } = new URL(address);
    return hostname === '127.0.0.1' || hostname === 'localhost' || hostname === '[::1]';
  } catch {
    return false;
  }
}

// Waits until `condition()`, checked in this process, holds; `failure()` says what never came.
export async function until(condition, failure, timeout = STEP_TIMEOUT) {
  const start = Date.now();
  while (!condition()) {
    if (Date.now() - start > timeout) {
      throw new Error(failure());
    }
    await new Promise((done) => setTimeout(done, 50));
  }
}

// A fresh profile with requests off loopback (and `hosts`) refused; `options` go to newContext.
export async function newContext(browser, options = {}, hosts = []) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 640 }, ...options });
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (isLoopback(url) || hosts.includes(new URL(url).hostname)) {
      route.continue();
    } else {
      route.abort('blockedbyclient');
    }
  });
  return context;
}

// Has every page of `context` keep the scenes the game shows, in order, in window.arenaScenes,
// each read between two frames of the game, so that even a short scene is seen however slowly
// the machine runs the test.
export function watchScenes(context) {
  return context.addInitScript(() => {
    window.arenaScenes = [];
    const look = () => {
      let name = null;
      try {
        name = UTF8ToString(Module._arena_scene());
      } catch {
        // the game has not started yet
      }
      if (name && name !== window.arenaScenes[window.arenaScenes.length - 1]) {
        window.arenaScenes.push(name);
      }
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
}

// Opens the game and waits until it has run a few frames; collects the page's console lines
// and errors in page.arenaLog.
export async function openGame(context, url) {
  const page = await context.newPage();
  page.arenaLog = [];
  page.on('console', (m) => page.arenaLog.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => page.arenaLog.push(`pageerror: ${e.message}`));
  await page.goto(url);
  await waitForGame(page);
  return page;
}

export async function waitForGame(page) {
  // The exports exist before the module has started; calling them then throws.
  await page.waitForFunction(() => {
    try {
      return Module._arena_frame_count() > 5;
    } catch {
      return false;
    }
  }, null, { timeout: READY_TIMEOUT });
}

// The current scene's name.
export function scene(page) {
  return page.evaluate(() => UTF8ToString(Module._arena_scene()));
}

// The page point of the middle of the widget of that entity name, or null when not shown.
export async function widgetPoint(page, name) {
  const [x, y] = await page.evaluate((n) => [
    Module.ccall('arena_widget_x', 'number', ['string'], [n]),
    Module.ccall('arena_widget_y', 'number', ['string'], [n]),
  ], name);
  return Number.isFinite(x) && Number.isFinite(y) ? screenToPage(page, x, y) : null;
}

// A phone held sideways: a phone's user agent, a touch screen and a small landscape viewport
// (options for newContext).
export const phoneLandscape = {
  viewport: { width: 800, height: 380 },
  deviceScaleFactor: 2,
  isMobile: true,
  hasTouch: true,
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
      'Chrome/126.0.0.0 Mobile Safari/537.36',
};

// Waits until the game has run `n` more frames.
export async function frames(page, n) {
  const start = await page.evaluate(() => Module._arena_frame_count());
  await page.waitForFunction((until) => Module._arena_frame_count() >= until, start + n,
                             { timeout: STEP_TIMEOUT });
}

// Waits for the lobby (the opening scene passes to it after 3 s) and its play button.
export async function waitForLobby(page) {
  await page.waitForFunction(() => UTF8ToString(Module._arena_scene()) === 'room_name' &&
      Number.isFinite(Module.ccall('arena_widget_x', 'number', ['string'], ['btn_play'])),
  null, { timeout: STEP_TIMEOUT });
}

// From wherever the game is to a match, the way a player gets there: the lobby's play button,
// clicked with the mouse or, with `tap` (a function of a page point), touched. Returns the
// hero's state once the room is joined.
export async function enterMatch(page, tap = null) {
  await waitForLobby(page);
  const play = await widgetPoint(page, 'btn_play');
  if (tap) {
    await tap(play);
  } else {
    await page.mouse.click(play.x, play.y);
  }
  return waitForHero(page);
}

// Waits until the local hero exists (the room is joined) and returns its state.
export async function waitForHero(page) {
  await page.waitForFunction(() => Module._arena_hero_score() >= 0, null, { timeout: STEP_TIMEOUT });
  return hero(page);
}

// Waits until the camera has caught up with the hero (it starts elsewhere and follows smoothly):
// the hero is within a twentieth of the screen of the middle.
export async function waitForCentredHero(page) {
  await waitForHero(page);
  await page.waitForFunction(() => {
    const c = document.getElementById('canvas');
    return Math.abs(Module._arena_hero_screen_x() - c.width / 2) < c.width / 20 &&
        Math.abs(Module._arena_hero_screen_y() - c.height / 2) < c.height / 20;
  }, null, { timeout: STEP_TIMEOUT });
  return hero(page);
}

export function hero(page) {
  return page.evaluate(() => ({
    angle: Module._arena_hero_angle(),
    score: Module._arena_hero_score(),
    parts: Module._arena_hero_parts(),
    x: Module._arena_hero_screen_x(),
    y: Module._arena_hero_screen_y(),
  }));
}

// Engine screen pixels (bottom-left origin, backing store) to the page's CSS pixels.
export function screenToPage(page, x, y) {
  return page.evaluate(([sx, sy]) => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return {
      x: r.left + sx * (r.width / c.width),
      y: r.top + (c.height - 1 - sy) * (r.height / c.height),
    };
  }, [x, y]);
}

// The signed difference b - a of two angles in degrees, in (-180, 180].
export function angleDelta(a, b) {
  let d = (b - a) % 360;
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}
