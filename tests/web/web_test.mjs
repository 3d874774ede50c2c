// The browser build played in headless Chromium in a phone's viewport with touch, checked against the desktop
// build running headless on the same content:
//
//   1. each scene of kSceneChecks draws: a screenshot of the page, once the game runs, compared with the desktop's
//      off-screen frame of the same scene at the same pixel size (see compareFrames for the tolerance); for
//      kTurnScenes also after the phone turned sideways (the desktop's screen resized the same way);
//   2. the salon's first care step, tapped on the touch screen at the places the desktop's demo input taps
//      (content/demo/salon_care_steps.input), writes the same trace as the desktop build given the same taps at
//      the same places: event for event; only the frame numbers may differ, since the page's frames follow real
//      time and the desktop's are 1/60 s each;
//   3. the figures: the download size (wasm + js + data, gzip), the time to the first drawn frame and the engine's
//      work per frame in the salon, written to build/web-test/results.json; a screenshot of the salon goes to
//      docs/screenshot-web-salon.png;
//   4. a phone's visits over a slow link (kLink, set through the DevTools protocol): the bytes of a first visit
//      and of a revisit in a fresh tab, and the time from navigation to the start panel of each;
//   5. a phone player's game by taps from the page's start (checkPhoneGame): the menus, the settings, the
//      salon painted upright and sideways, the phone turned in the salon and in the result, the photo's
//      downloads, full screen's landscape request and a reload that keeps the settings; every tap goes where
//      the scene files put the control (layout.mjs), not where the desktop build says it is.
//
// Run it with scripts/test-web.sh, which builds what it needs and sets these variables:
//   NAILSALON_WEB_DIR   the built page (build/web)         NAILSALON_DESKTOP  the desktop executable
//   NAILSALON_CHROMIUM  the browser executable              NAILSALON_WEB_OUT  where results and frames go
//   NAILSALON_WEB_SHOT  the salon screenshot to write       NAILSALON_SERVER   scripts/web_server.py
//   NAILSALON_CARE_INPUT the demo's input file              NAILSALON_WEB_SCALE device pixels per CSS pixel (3)
//   NAILSALON_SCENES    the scene files (content/scenes)    NAILSALON_WEB_TESTS only these parts (comma-separated)
//   NAILSALON_TEXTS     the built text pictures (build/web-assets/assets/art/Text)
// Both builds run in English (the texts are pictures per language) with the default seed.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';
import { compareFrames, eventKey, firstDifference, framePasses, kTolerance } from './compare.mjs';
import { canvas, canvasScale, design, SceneLayout, viewport } from './layout.mjs';
import { blackShares, changes, pictureDifference } from './pixels.mjs';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (run scripts/test-web.sh)`);
  return value;
};
const webDir = env('NAILSALON_WEB_DIR');
const desktop = env('NAILSALON_DESKTOP');
const chromiumPath = env('NAILSALON_CHROMIUM');
const outDir = env('NAILSALON_WEB_OUT');
const salonShot = env('NAILSALON_WEB_SHOT');
const serverScript = env('NAILSALON_SERVER');
const careInput = env('NAILSALON_CARE_INPUT');

// A phone held upright: 390 x 844 CSS pixels at 3 device pixels each (NAILSALON_WEB_SCALE sets another ratio),
// touch as the pointer.
const kPhone = { width: 390, height: 844, scale: Number(process.env.NAILSALON_WEB_SCALE || 3) };
if (!(kPhone.scale >= 1 && kPhone.scale <= 4)) throw new Error('NAILSALON_WEB_SCALE must be between 1 and 4');
const kSceneChecks = ['StartScene', 'MainMenuScene'];
// Scenes also checked after the phone turns sideways.
const kTurnScenes = ['MainMenuScene'];
// The first care step: the first two taps of the demo, and frames enough to see the next step come in.
const kCareTaps = 2;
const kCareFrames = 539;
const kWasmGzipTarget = 2 * 1024 * 1024;
const kWorkMsTarget = 4;
const kLoadTimeoutMs = 90_000;
// A phone's link: 20 Mbit/s each way with 40 ms of latency. A first visit may bring at most kFirstVisitLimit
// bytes; a revisit finds the build in the browser's cache. The time to the start panel is reported against
// kStartPanelTargetMs (it depends on this machine's load as much as on the page, so it does not fail the run).
const kLink = { latencyMs: 40, bitsPerSecond: 20e6 };
const kFirstVisitLimit = 6 * 1024 * 1024;
const kRevisitLimit = 64 * 1024;
const kStartPanelTargetMs = 3000;
const kEventTimeoutMs = 30_000;

const failures = [];
const results = { viewport: kPhone, scenes: {}, salon: {} };
const log = (text) => console.log(`web-test: ${text}`);
let currentTest = 'setup';
function check(ok, message) {
  if (!ok) {
    failures.push({ test: currentTest, message });
    console.log(`web-test: FAIL ${message}`);
  }
  return ok;
}

fs.mkdirSync(outDir, { recursive: true });

// --- The desktop build --------------------------------------------------------------------------------------
function runDesktop(args, what) {
  try {
    return execFileSync(desktop, ['--headless', '--lang', 'en', ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) {
    throw new Error(`the desktop run for ${what} failed (${desktop} --headless ${args.join(' ')}):\n${e.stderr}`);
  }
}
function readTrace(file) {
  return fs
    .readFileSync(file, 'utf8')
    .split('\n')
    .filter((line) => line.trim() !== '')
    .map((line) => JSON.parse(line));
}
const windowArg = `${kPhone.width * kPhone.scale}x${kPhone.height * kPhone.scale}`;

// --- The server and the browser -----------------------------------------------------------------------------
function startServer() {
  return new Promise((resolve, reject) => {
    // The server stops when its standard input closes, so it goes with this test however the test ends.
    const args = [serverScript, '--host', '127.0.0.1', '--port', '0', '--quiet', '--stop-at-eof', webDir];
    const child = spawn('python3', args, { stdio: ['pipe', 'pipe', 'inherit'] });
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (m) resolve({ child, url: m[1] });
    });
    child.on('exit', (code) => reject(new Error(`the web server exited (status ${code}) before serving`)));
  });
}

function browserArgs() {
  const args = [
    // This machine's network is closed: no background connections, updates or sync that would hang or fail.
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--no-first-run',
    // Sound starts without a gesture here; the start tap still comes first, as on a phone.
    '--autoplay-policy=no-user-gesture-required',
    // Headless Chromium has no GPU here and draws WebGL 2 with SwiftShader, its software renderer; it warns that
    // this fallback needs an explicit opt-in in time, which this flag is (for a page of our own).
    '--enable-unsafe-swiftshader',
  ];
  // Chromium refuses to start as root with its sandbox on (Playwright passes this flag too).
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}

async function phonePage(browser, url, consoleLines) {
  const context = await browser.newContext({
    viewport: { width: kPhone.width, height: kPhone.height },
    deviceScaleFactor: kPhone.scale,
    hasTouch: true,
    isMobile: true,
  });
  const page = await context.newPage();
  const problems = [];
  page.on('console', (msg) => {
    consoleLines.push(msg.text());
    // A failed load is reported with its address below; the console line has none.
    if (msg.type() === 'error' && !msg.text().startsWith('Failed to load resource')) {
      problems.push(`console error: ${msg.text()}`);
    }
  });
  page.on('response', (r) => {
    // The browser asks for an icon the page does not name; nothing else may be missing.
    if (r.status() >= 400 && !r.url().endsWith('/favicon.ico')) problems.push(`HTTP ${r.status()} for ${r.url()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));
  await page.goto(url);
  return { context, page, problems };
}

const status = (page) => page.evaluate(() => window.nailsalonStatus ?? null);

async function waitFor(page, what, predicate, timeoutMs, problems) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const s = await status(page);
    if (s && s.state === 'error') throw new Error(`the page shows an error while waiting for ${what}: ${s.error}`);
    if (predicate(s)) return s;
    if (Date.now() > deadline) {
      throw new Error(
        `timed out after ${timeoutMs} ms waiting for ${what}; nailsalonStatus is ${JSON.stringify(s)}` +
          (problems.length ? `; ${problems.join('; ')}` : ''),
      );
    }
    await page.waitForTimeout(50);
  }
}

// Loads the page, waits for the content and taps the start overlay as a player would.
async function startGame(browser, baseUrl, scene) {
  const consoleLines = [];
  const url = `${baseUrl}index.html?test=1&lang=en&scene=${encodeURIComponent(scene)}`;
  const session = await phonePage(browser, url, consoleLines);
  const { page, problems } = session;
  const layout = await page.evaluate(() => ({ width: innerWidth, height: innerHeight, ratio: devicePixelRatio }));
  check(
    layout.width === kPhone.width && layout.height === kPhone.height,
    `${scene}: the page lays out at ${layout.width} x ${layout.height} CSS pixels, not the phone's ` +
      `${kPhone.width} x ${kPhone.height} (a viewport meta tag missing?)`,
  );
  await page.waitForSelector('#progress', { state: 'attached', timeout: 10_000 });
  const ready = await waitFor(page, 'the content to load (state ready)', (s) => s?.state === 'ready', kLoadTimeoutMs,
    problems);
  const start = await page.waitForSelector('#start', { state: 'visible', timeout: 10_000 });
  const box = await start.boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  check(ready.totalBytes > 0 && ready.loadedBytes === ready.totalBytes,
    `${scene}: ready with ${ready.loadedBytes} of ${ready.totalBytes} bytes loaded (the progress should end full)`);
  const running = await waitFor(page, 'the first drawn frame', (s) => s?.framesDrawn >= 1, 20_000, problems);
  check(!(await page.isVisible('#start')), `${scene}: the start overlay is still shown after the tap`);
  // The drawing buffer is the canvas's CSS size in device pixels, so the game draws sharp on the phone.
  const buffer = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return { width: c.width, height: c.height };
  });
  check(buffer.width === kPhone.width * kPhone.scale && buffer.height === kPhone.height * kPhone.scale,
    `${scene}: the canvas draws ${buffer.width} x ${buffer.height} pixels, not the viewport's ` +
      `${kPhone.width * kPhone.scale} x ${kPhone.height * kPhone.scale} device pixels`);
  return { ...session, consoleLines, ready, running };
}

// Everything the page wrote to the console, for reading after a failure.
function saveConsole(name, lines) {
  fs.writeFileSync(path.join(outDir, `${name}-console.txt`), lines.join('\n') + '\n');
}

function traceOf(consoleLines) {
  const prefix = 'nailsalon-trace ';
  return consoleLines.filter((l) => l.startsWith(prefix)).map((l) => JSON.parse(l.slice(prefix.length)));
}

// Compares the page's frame now with the desktop's frame `frame` of a run with `args`; `name` names the files.
async function compareWithDesktop(browser, page, name, args, frame) {
  const webPng = await page.screenshot({ scale: 'device' });
  const webFile = path.join(outDir, `${name}-web.png`);
  const deskFile = path.join(outDir, `${name}-desktop.png`);
  fs.writeFileSync(webFile, webPng);
  runDesktop([...args, '--frames', String(frame + 1), '--screenshot', `${frame}:${deskFile}`], `the ${name} frame`);
  const c = await compareFrames(browser, webPng, fs.readFileSync(deskFile));
  results.scenes[name] = { desktopFrame: frame, ...c };
  log(`${name}: web ${c.webSize.join('x')} vs desktop frame ${frame} ${c.desktopSize.join('x')}: mean ` +
    `difference ${c.all.meanDiff.toFixed(2)} (drawn part ${c.drawn.meanDiff.toFixed(2)}), blocks over ` +
    `${kTolerance.badDiff}: ${(c.all.badShare * 100).toFixed(2)} % (drawn part ${(c.drawn.badShare * 100).toFixed(2)} %)`);
  check(framePasses(c), `${name}: the page's frame (${webFile}) does not match the desktop's (${deskFile}): ` +
    `${JSON.stringify(c)}; limits: mean < ${kTolerance.meanLimit}, share of blocks over ${kTolerance.badDiff} < ` +
    `${kTolerance.badShare}`);
}

// The game time the page has reached, in frames of 1/60 s.
async function gameFrame(page) {
  const elapsed = await page.evaluate(() => performance.now() - window.nailsalonStatus.firstFrameMs);
  return Math.max(1, Math.round((elapsed / 1000) * 60));
}

async function checkScene(browser, baseUrl, scene) {
  const game = await startGame(browser, baseUrl, scene);
  const { page, problems, consoleLines } = game;
  try {
    // Let the scene settle in (entrances, first fades), then take the frame the page shows.
    await waitFor(page, `frame 30 of ${scene}`, (s) => s?.framesDrawn >= 30, 20_000, problems);
    await compareWithDesktop(browser, page, scene, ['--scene', scene, '--window', windowArg], await gameFrame(page));
    if (scene === kSceneChecks[0]) results.firstFrameMs = game.running.firstFrameMs;

    if (kTurnScenes.includes(scene)) {
      // The phone turned sideways: the canvas follows the viewport and the game its new screen, as the desktop's
      // does when its screen is resized in the middle of the scene.
      const turned = { width: kPhone.height * kPhone.scale, height: kPhone.width * kPhone.scale };
      await page.setViewportSize({ width: kPhone.height, height: kPhone.width });
      const deadline = Date.now() + kEventTimeoutMs;
      const isTurned = (e) => e.event === 'screen' && e.width === turned.width && e.height === turned.height;
      while (!traceOf(consoleLines).some(isTurned)) {
        if (Date.now() > deadline) {
          throw new Error(`${scene}: no screen event of ${turned.width} x ${turned.height} after the phone turned ` +
            `sideways; the trace's screen events: ${JSON.stringify(traceOf(consoleLines).filter((e) => e.event === 'screen'))}`);
        }
        await page.waitForTimeout(50);
      }
      const after = (await status(page)).framesDrawn;
      await waitFor(page, '30 frames after the turn', (s) => s?.framesDrawn >= after + 30, 20_000, problems);
      const input = path.join(outDir, `${scene}-turn.input`);
      fs.writeFileSync(input, `60 resize ${turned.width} ${turned.height}\n`);
      await compareWithDesktop(browser, page, `${scene} sideways`,
        ['--scene', scene, '--window', windowArg, '--input', input], 120);
    }
    check(problems.length === 0, `${scene}: ${problems.join('; ')}`);
  } finally {
    saveConsole(scene, consoleLines);
    await game.context.close();
  }
}

// --- The salon's first care step ----------------------------------------------------------------------------
// The demo's taps by object name, and where they land on the screen (the desktop logs each tap-object's place).
function demoTaps() {
  const lines = fs.readFileSync(careInput, 'utf8').split('\n').filter((l) => /^\s*\d+\s+tap-object\s/.test(l));
  const input = path.join(outDir, 'care-demo.input');
  fs.writeFileSync(input, lines.slice(0, kCareTaps).join('\n') + '\n');
  const traceFile = path.join(outDir, 'care-demo.trace.jsonl');
  const logFile = path.join(outDir, 'care-demo.log');
  fs.rmSync(logFile, { force: true }); // --log appends
  runDesktop(['--scene', 'MainGameScene', '--window', windowArg, '--frames', String(kCareFrames),
    '--input', input, '--trace', traceFile, '--log', logFile], 'the demo taps');
  const logText = fs.readFileSync(path.join(outDir, 'care-demo.log'), 'utf8');
  const taps = [];
  for (const m of logText.matchAll(/\[frame (\d+)\] info input: .*: tap-object (\S+) at (-?[\d.]+) (-?[\d.]+)/g)) {
    taps.push({ frame: Number(m[1]), object: m[2], x: Number(m[3]), y: Number(m[4]) });
  }
  if (taps.length !== kCareTaps) {
    throw new Error(`the desktop demo run placed ${taps.length} of ${kCareTaps} taps (see ${outDir}/care-demo.log)`);
  }
  return { taps, trace: readTrace(traceFile) };
}

async function touch(cdp, type, x, y) {
  await cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1, radiusX: 1, radiusY: 1, force: 1 }],
  });
}

// Where a point of the game's screen (pixels, origin bottom-left) is on the page: the canvas shows the screen
// fitted into its drawing buffer, centred, with bars on the other sides.
async function pagePoint(page, screen, x, y) {
  const r = await page.evaluate(() => {
    const c = document.getElementById('screen').getBoundingClientRect();
    return { left: c.left, top: c.top, width: c.width, height: c.height };
  });
  const s = Math.min(r.width / screen.width, r.height / screen.height);
  const ox = (r.width - screen.width * s) / 2;
  const oy = (r.height - screen.height * s) / 2;
  return { x: r.left + ox + x * s, y: r.top + oy + (screen.height - y) * s };
}

// The desktop given the demo's taps as plain taps at the places it logged: the trace the page must write. It runs
// kExtraFrames past the step so that events the page writes while the test stops are in it too.
const kExtraFrames = 300;
function desktopReplay(demo) {
  const input = path.join(outDir, 'care-replay.input');
  fs.writeFileSync(input, demo.taps.map((t) => `${t.frame} tap ${t.x} ${t.y}`).join('\n') + '\n');
  const traceFile = path.join(outDir, 'care-replay.trace.jsonl');
  runDesktop(['--scene', 'MainGameScene', '--window', windowArg, '--frames', String(kCareFrames + kExtraFrames),
    '--input', input, '--trace', traceFile], 'the demo as plain taps');
  const trace = readTrace(traceFile);
  const stepEvents = trace.filter((e) => e.frame < kCareFrames).length;
  const d = firstDifference(trace.slice(0, stepEvents), demo.trace);
  if (d) {
    throw new Error(`the desktop's plain taps (${input}) do not replay the demo: event ${d.index + 1} is ` +
      `${JSON.stringify(d.web)}, the demo's ${JSON.stringify(d.desk)}`);
  }
  return { trace, stepEvents };
}

async function checkSalon(browser, baseUrl) {
  const demo = demoTaps();
  const replay = desktopReplay(demo);
  const game = await startGame(browser, baseUrl, 'MainGameScene');
  const { page, problems, consoleLines } = game;
  const cdp = await page.context().newCDPSession(page);
  try {
    for (const tap of demo.taps) {
      // The tap comes as long after the last event before it as in the demo, counted in the page's frames.
      const before = demo.trace.filter((e) => e.frame < tap.frame);
      const anchor = before.length - 1;
      const gap = tap.frame - before[anchor].frame;
      const waitStart = Date.now();
      let anchorSeen = false;
      while (!anchorSeen) {
        const trace = traceOf(consoleLines);
        if (trace.length > anchor) {
          if (!check(eventKey(trace[anchor]) === eventKey(before[anchor]),
            `salon: before the tap on ${tap.object} the page's event ${anchor + 1} is ${JSON.stringify(trace[anchor])}, ` +
              `the desktop's ${JSON.stringify(before[anchor])}`)) {
            throw new Error('the salon went another way than on the desktop');
          }
          anchorSeen = true;
        } else if (Date.now() - waitStart > kEventTimeoutMs) {
          throw new Error(`salon: the page's trace stopped at ${trace.length} events waiting for event ${anchor + 1} ` +
            `(${JSON.stringify(before[anchor])}) before the tap on ${tap.object}` +
            (problems.length ? `; ${problems.join('; ')}` : ''));
        } else {
          await page.waitForTimeout(20);
        }
      }
      // The page's frames follow real time, so the gap is waited in time (60 frames a second on the desktop).
      await page.waitForTimeout((gap * 1000) / 60);
      const screen = [...traceOf(consoleLines), ...demo.trace].find((e) => e.event === 'screen') ?? null;
      if (!screen) throw new Error('salon: no screen event in either trace: the screen size is unknown');
      const at = await pagePoint(page, screen, tap.x, tap.y);
      // Pressed in one frame, released in the next, as the desktop's scripted tap does.
      const down = (await status(page)).framesDrawn;
      await touch(cdp, 'touchStart', at.x, at.y);
      await waitFor(page, 'the frame after the touch', (s) => s?.framesDrawn > down + 1, 5_000, problems);
      await touch(cdp, 'touchEnd', at.x, at.y);
      log(`salon: tapped ${tap.object} at screen ${tap.x} ${tap.y} = page ${at.x.toFixed(1)} ${at.y.toFixed(1)}`);
    }
    // Until the page has written the events of the whole first step, then a moment more for any extras.
    const waitStart = Date.now();
    const rateFrom = { at: Date.now(), frames: (await status(page)).framesDrawn };
    while (traceOf(consoleLines).length < replay.stepEvents && Date.now() - waitStart < kEventTimeoutMs) {
      await page.waitForTimeout(50);
    }
    await page.waitForTimeout(500);
    const s = await status(page);
    results.salon.workMsAvg = s.workMsAvg;
    results.salon.framesPerSecond = ((s.framesDrawn - rateFrom.frames) * 1000) / (Date.now() - rateFrom.at);
    await page.screenshot({ path: salonShot, scale: 'css' });
    const web = traceOf(consoleLines);
    fs.writeFileSync(path.join(outDir, 'care-web.trace.jsonl'), web.map((e) => JSON.stringify(e)).join('\n') + '\n');

    check(web.length >= replay.stepEvents, `salon: the page wrote ${web.length} trace events (nailsalon-trace lines ` +
      `on the console), the desktop ${replay.stepEvents} for the first care step`);
    const compared = Math.min(web.length, replay.trace.length);
    const d = firstDifference(web.slice(0, compared), replay.trace.slice(0, compared));
    if (d) {
      check(false, `salon: the traces part at event ${d.index + 1}: page ${JSON.stringify(d.web)}, desktop ` +
        `${JSON.stringify(d.desk)} (both in ${outDir}: care-web.trace.jsonl, care-replay.trace.jsonl)`);
    } else if (web.length >= replay.stepEvents) {
      log(`salon: the page's ${compared} events equal the desktop's, event for event`);
    }
    results.salon.events = compared;
    results.salon.eventsAtOtherFrames = web.slice(0, compared).filter((e, i) => replay.trace[i].frame !== e.frame).length;
    check(problems.length === 0, `salon: ${problems.join('; ')}`);
  } finally {
    saveConsole('salon', consoleLines);
    await game.context.close();
  }
}

// --- A phone player's game ----------------------------------------------------------------------------------
// From the page's start, by taps only: the title, the settings (the language switched to Korean), the stage
// selection, the salon's care steps skipped, a finger painted by a touch drag upright and again sideways, the
// phone turned in the salon and in the result, the photo saved and shared (both downloads here: the page
// hides the Web Share API), then a reload that must come back in Korean, and full screen asking for landscape.
// Every tap goes where the scene files put the control (layout.mjs), and what it did is read from the trace.
const kTurned = { width: kPhone.height, height: kPhone.width };
// The stroke over the third nail, in the design frame's pixels, and where the paint lands: 60 to the left of
// and 55 above the finger, as far as the nail reaches.
const kStroke = [[965, 445], [965, 525], [965, 605], [1005, 605], [1005, 525], [1005, 445], [1045, 445],
  [1045, 525], [1045, 605], [1080, 605], [1080, 525], [1080, 445]];
const kPaintOffset = { x: -60, y: 55 };

class PhoneGame {
  constructor(page, cdp, consoleLines, problems) {
    Object.assign(this, { page, cdp, consoleLines, problems, seen: 0 });
  }

  trace() {
    return traceOf(this.consoleLines);
  }

  // The game's screen now: the last screen event.
  screen() {
    const screens = this.trace().filter((e) => e.event === 'screen');
    if (!screens.length) throw new Error('no screen event in the trace yet');
    return screens[screens.length - 1];
  }

  // Waits for an event after the last one waited for (or after `from`) that `matches`; returns it.
  async event(what, matches, { from = this.seen, timeoutMs = kEventTimeoutMs } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const trace = this.trace();
      for (let i = from; i < trace.length; i++) {
        if (matches(trace[i])) {
          this.seen = i + 1;
          return trace[i];
        }
      }
      if (Date.now() > deadline) {
        throw new Error(`phone: no ${what} in the trace after ${timeoutMs} ms (events from ${from}: ` +
          `${JSON.stringify(trace.slice(from).slice(-12))})` + (this.problems.length ? `; ${this.problems.join('; ')}` : ''));
      }
      await this.page.waitForTimeout(30);
    }
  }

  scene(name) {
    return this.event(`scene ${name}`, (e) => e.event === 'scene' && e.name === name);
  }

  active(object, value = true, from = this.seen) {
    return this.event(`${object} ${value ? 'shown' : 'hidden'}`,
      (e) => e.event === 'active' && e.object === object && e.value === value, { from });
  }

  async frames(n) {
    const from = (await status(this.page)).framesDrawn;
    await waitFor(this.page, `${n} more frames`, (s) => s?.framesDrawn >= from + n, 20_000, this.problems);
  }

  // A point of the game's screen on the page, in CSS pixels.
  async onPage(at) {
    return pagePoint(this.page, this.screen(), at.x, at.y);
  }

  async tap(at, what) {
    const p = await this.onPage(at);
    await touch(this.cdp, 'touchStart', p.x, p.y);
    await this.frames(2);
    await touch(this.cdp, 'touchEnd', p.x, p.y);
    log(`phone: tapped ${what} at screen ${at.x.toFixed(1)} ${at.y.toFixed(1)} = page ${p.x.toFixed(1)} ${p.y.toFixed(1)}`);
  }

  tapUi(scene, objectPath) {
    return this.tap(layout.ui(this.screen(), scene, objectPath), objectPath);
  }

  tapWorld(scene, objectPath) {
    return this.tap(layout.world(this.screen(), scene, objectPath), objectPath);
  }

  // A finger drawn through `points` (design frame pixels), three frames a point, as the demo's strokes go.
  async drag(points) {
    const screen = this.screen();
    const onPage = [];
    for (const [x, y] of points) {
      const at = design(screen, x, y);
      onPage.push(await pagePoint(this.page, screen, at.x, at.y));
    }
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ ...onPage[0], id: 1 }] });
    for (const p of onPage.slice(1)) {
      await this.frames(3);
      await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ ...p, id: 1 }] });
    }
    await this.frames(3);
    await touch(this.cdp, 'touchEnd', onPage.at(-1).x, onPage.at(-1).y);
  }

  shot() {
    return this.page.screenshot({ scale: 'device' });
  }

  // A rectangle of the game's screen (from the bottom-left) in the screenshot's device pixels.
  async shotRect(r) {
    const a = await this.onPage({ x: r.x, y: r.y + r.h });
    const b = await this.onPage({ x: r.x + r.w, y: r.y });
    const k = kPhone.scale;
    return { left: a.x * k, top: a.y * k, right: b.x * k, bottom: b.y * k };
  }
}

const layout = new SceneLayout(process.env.NAILSALON_SCENES ?? '');
// The text pictures the build drew (the desktop build's content; the page's are these, quantized).
const textPictures = process.env.NAILSALON_TEXTS ?? '';

// The bars outside the 16:9 view are black and the view is drawn, as layout.mjs says for this screen.
async function checkFitted(browser, game, where) {
  const screen = game.screen();
  const v = viewport(screen);
  const png = await game.shot();
  fs.writeFileSync(path.join(outDir, `phone-${where.replace(/\W+/g, '-')}.png`), png);
  // Upright, the game asks for the phone to be turned from a plaque centred in the bar under the view
  // (1400 x 240 units of a canvas scaled by width): the bars are checked around it, and it must show.
  const s = screen.width / 1920;
  const hint = { w: 1400 * s, h: 240 * s, x: (screen.width - 1400 * s) / 2, y: (v.y - 240 * s) / 2 };
  const bars = v.x > 1
    ? [{ x: 0, y: 0, w: v.x, h: screen.height }, { x: v.x + v.w, y: 0, w: v.x, h: screen.height }]
    : [{ x: 0, y: v.y + v.h, w: screen.width, h: v.y },
       { x: 0, y: 0, w: screen.width, h: hint.y },
       { x: 0, y: hint.y + hint.h, w: screen.width, h: v.y - hint.y - hint.h },
       { x: 0, y: hint.y, w: hint.x, h: hint.h },
       { x: hint.x + hint.w, y: hint.y, w: hint.x, h: hint.h }];
  // A few pixels in from each edge: the bars' edges are filtered.
  const inset = (r, d) => ({ left: r.left + d, top: r.top + d, right: r.right - d, bottom: r.bottom - d });
  const rects = [];
  const upright = v.x <= 1;
  for (const r of [v, ...(upright ? [hint] : []), ...bars]) rects.push(inset(await game.shotRect(r), 4));
  const shares = await blackShares(browser, png, rects);
  const view = shares.shift();
  const hintShare = upright ? shares.shift() : 0;
  const barShares = shares;
  log(`phone: ${where}: ${screen.width} x ${screen.height} screen, view ${v.w.toFixed(0)} x ${v.h.toFixed(0)}: ` +
    `${(view * 100).toFixed(1)} % of the view black, bars ${barShares.map((s) => `${(s * 100).toFixed(1)} %`).join(', ')} black`);
  check(view < 0.2, `phone: ${where}: ${(view * 100).toFixed(1)} % of the 16:9 view is black: the layout did not refit`);
  if (upright) check(hintShare < 0.5, `phone: ${where}: the turn-the-phone plaque does not show in the bar under the view`);
  for (const share of barShares) {
    check(share > 0.98, `phone: ${where}: a bar is only ${(share * 100).toFixed(1)} % black: something shows outside the view`);
  }
  return png;
}

// Paints kStroke and checks the paint landed where the offset puts it, inside the viewport's mapping.
async function checkPaint(browser, game, where) {
  const screen = game.screen();
  const before = await game.shot();
  const events = game.trace().length;
  await game.drag(kStroke);
  const painted = await game.event('paint on Nail3', (e) => e.event === 'paint' && e.object === 'Nail3', { from: events });
  await game.frames(20); // the brush cursor gone
  const after = await game.shot();
  // The stroke's extent moved by the offset, and the band the paint may reach: that widened by a brush.
  const xs = kStroke.map((p) => p[0] + kPaintOffset.x);
  const ys = kStroke.map((p) => p[1] + kPaintOffset.y);
  const band = (reach) => {
    const lo = design(screen, Math.min(...xs) - reach, Math.min(...ys) - reach);
    const hi = design(screen, Math.max(...xs) + reach, Math.max(...ys) + reach);
    return game.shotRect({ x: lo.x, y: lo.y, w: hi.x - lo.x, h: hi.y - lo.y });
  };
  const expected = await band(45);
  const stroke = await band(0);
  // Looked for around the hand, where a misplaced stroke would land too.
  const nearLo = design(screen, 960 - 400, 540 - 450);
  const nearHi = design(screen, 960 + 400, 1080);
  const within = await game.shotRect({ x: nearLo.x, y: nearLo.y, w: nearHi.x - nearLo.x, h: nearHi.y - nearLo.y });
  const c = await changes(browser, before, after, within, expected);
  fs.writeFileSync(path.join(outDir, `phone-paint-${where}-before.png`), before);
  fs.writeFileSync(path.join(outDir, `phone-paint-${where}-after.png`), after);
  const strokeHeight = stroke.bottom - stroke.top;
  const paintedHeight = c.box ? c.box.bottom - c.box.top : 0;
  results.phone[`paint ${where}`] = { stamps: painted.stamps, changed: c.count, inside: c.inside, box: c.box, expected };
  log(`phone: painted ${where}: ${painted.stamps} stamps, ${c.count} pixels changed, ` +
    `${c.count ? ((c.inside / c.count) * 100).toFixed(1) : 0} % inside the expected band; painted height ` +
    `${paintedHeight} of the stroke's ${strokeHeight.toFixed(0)} device pixels`);
  check(c.count > 0 && c.inside / c.count > 0.9,
    `phone: painted ${where}: ${c.count} pixels changed, only ${c.inside} inside the band the offset puts the paint in ` +
      `(${JSON.stringify(expected)}; the changes span ${JSON.stringify(c.box)})`);
  check(paintedHeight >= 0.6 * strokeHeight,
    `phone: painted ${where}: the paint spans ${paintedHeight} device pixels of a ${strokeHeight.toFixed(0)}-pixel stroke`);
}

// The notice after the save says the photo was downloaded, not that it is in the gallery: of the two texts'
// pictures (Korean, chosen in the settings), the downloaded one is where the notice's label is.
async function checkNotice(browser, game) {
  const shot = await game.shot();
  fs.writeFileSync(path.join(outDir, 'phone-notice.png'), shot);
  const screen = game.screen();
  const label = layout.local('MainGameScene', 'PhotoPanel/PopupGallery/Label');
  const centre = canvas(screen, label.x, label.y);
  const differences = {};
  for (const id of ['photo.downloaded', 'photo.saved']) {
    const picture = fs.readFileSync(path.join(textPictures, 'ko', `${id}.png`));
    // The label takes its picture's size, scaled by its own 0.65 and the canvas's scale.
    const size = { w: picture.readUInt32BE(16), h: picture.readUInt32BE(20) };
    const k = 0.65 * canvasScale(screen);
    const rect = await game.shotRect({ x: centre.x - (size.w * k) / 2, y: centre.y - (size.h * k) / 2, w: size.w * k, h: size.h * k });
    differences[id] = await pictureDifference(browser, shot, picture, rect);
  }
  results.phone.notice = differences;
  log(`phone: the notice against the texts' pictures: ${JSON.stringify(differences)}`);
  check(differences['photo.downloaded'] < 45 && differences['photo.downloaded'] < differences['photo.saved'] / 2,
    `phone: the notice after a save does not show the downloaded text (differences ${JSON.stringify(differences)}; ` +
      'see phone-notice.png)');
}

async function checkPhoneGame(browser, baseUrl) {
  results.phone = {};
  const consoleLines = [];
  const consoleTypes = [];
  const context = await browser.newContext({
    viewport: { width: kPhone.width, height: kPhone.height },
    deviceScaleFactor: kPhone.scale,
    hasTouch: true,
    isMobile: true,
    acceptDownloads: true,
  });
  // No Web Share here (the share falls back to a download), and a landscape lock the browser refuses, as many
  // do: the page must take the refusal quietly.
  await context.addInitScript(() => {
    delete Navigator.prototype.share;
    delete Navigator.prototype.canShare;
    window.nailsalonLocks = [];
    if (screen.orientation) {
      screen.orientation.lock = (o) => {
        window.nailsalonLocks.push(o);
        return Promise.reject(new DOMException('refused by the test', 'NotSupportedError'));
      };
    }
  });
  const page = await context.newPage();
  const problems = [];
  page.on('console', (msg) => {
    consoleLines.push(msg.text());
    consoleTypes.push(msg.type());
    if (msg.type() === 'error') problems.push(`console error: ${msg.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  const downloads = [];
  const downloadItems = [];
  page.on('download', (d) => {
    downloads.push(d.suggestedFilename());
    downloadItems.push(d);
  });
  const cdp = await context.newCDPSession(page);
  const game = new PhoneGame(page, cdp, consoleLines, problems);
  const url = `${baseUrl}index.html?test=1&keep=1&lang=en`;
  try {
    await page.goto(url);
    await waitFor(page, 'the content to load (state ready)', (s) => s?.state === 'ready', kLoadTimeoutMs, problems);
    const start = await page.waitForSelector('#start', { state: 'visible', timeout: 10_000 });
    const ring = await page.evaluate(() => {
      const s = document.getElementById('start');
      const style = getComputedStyle(s);
      return { focused: document.activeElement === s, outline: style.outlineStyle, width: style.outlineWidth };
    });
    check(ring.focused && (ring.outline === 'none' || ring.width === '0px'),
      `phone: the focused start panel shows a focus ring (${JSON.stringify(ring)})`);
    const box = await start.boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);

    // The title, then the menu: by taps where the scene files put the buttons.
    await game.scene('TitleScene');
    await page.waitForTimeout(1500);
    await game.tapUi('TitleScene', 'TitleCanvas/BtnStart');
    await game.scene('MainMenuScene');
    await game.event('the menu uncovered', (e) => e.event === 'transition' && e.phase === 'clear', { timeoutMs: 10_000 }).catch(() => {});
    await page.waitForTimeout(800);
    await game.tapUi('MainMenuScene', 'MenuCanvas/BtnSettings');
    await game.active('PopupSet');
    await page.waitForTimeout(400);
    // The language box, then its first row (Korean), right below it.
    const list = layout.local('MainMenuScene', 'PopupSet/Panel/LanguageList');
    await game.tap(canvas(game.screen(), list.x, list.y), 'the language box');
    await page.waitForTimeout(300);
    await game.tap(canvas(game.screen(), list.x, list.y - (56 / 2 + 72 / 2)), 'the first language');
    await game.event('locale ko', (e) => e.event === 'locale' && e.code === 'ko');
    await game.tapUi('MainMenuScene', 'PopupSet/Panel/BtnClose');
    await game.active('PopupSet', false);
    await page.waitForTimeout(300);
    await game.tapUi('MainMenuScene', 'MenuCanvas/BtnStart');
    await game.scene('MainMenu2Scene');
    await game.event('the start button in', (e) => e.event === 'anim' && e.object === 'StartSlot' && e.state === 'pop');
    await page.waitForTimeout(1200);
    await game.tapUi('MainMenu2Scene', 'StageCanvas/Slot1/Btn1');
    await page.waitForTimeout(300);
    await game.tapUi('MainMenu2Scene', 'StageCanvas/StartSlot/BtnStart');
    await game.scene('MainGameScene');
    const salonStart = game.seen;
    await game.event('the salon uncovered', (e) => e.event === 'transition' && e.phase === 'clear');

    // The care steps, each skipped as soon as its skip button shows (the first's shows with the scene); then
    // the third finger and a polish.
    for (let step = 0; step < 4; step++) {
      if (step === 0) {
        const uncovered = game.seen;
        await game.active('BtnSkip', true, salonStart);
        game.seen = Math.max(game.seen, uncovered);
      } else {
        await game.active('BtnSkip');
      }
      await page.waitForTimeout(250);
      await game.tapUi('MainGameScene', 'MainCanvas/BtnSkip');
      await game.active('BtnSkip', false);
    }
    await game.event('the finger choice', (e) => e.event === 'anim' && e.object === 'FingerChoice' && e.state === 'idle');
    await game.tapWorld('MainGameScene', 'FingerChoice/MPos_3');
    await game.event('the polish tray', (e) => e.event === 'anim' && e.object === 'PopupManicure' && e.state === 'open');
    await page.waitForTimeout(1000);
    await game.tapUi('MainGameScene', 'MainCanvas/PopupManicure/PanelPolish/MObject_6');
    await game.event('the polish picked', (e) => e.event === 'anim' && e.object === 'MObject_6');
    await page.waitForTimeout(500);
    await checkPaint(browser, game, 'upright');

    // Turned sideways in the salon: refitted, the tray's controls where the layout puts them, paint too.
    await page.setViewportSize(kTurned);
    await game.event('the sideways screen', (e) => e.event === 'screen' && e.width === 1920 && e.height < e.width);
    await game.frames(30);
    await checkFitted(browser, game, 'salon sideways');
    await game.tapUi('MainGameScene', 'MainCanvas/PopupManicure/PanelPolish/MObject_1');
    await game.event('another polish picked', (e) => e.event === 'anim' && e.object === 'MObject_1');
    await page.waitForTimeout(500);
    await checkPaint(browser, game, 'sideways');

    // Done with the finger, on to the result.
    await game.tapUi('MainGameScene', 'MainCanvas/ButtonBack');
    await game.active('BtnNext');
    await page.waitForTimeout(300);
    await game.tapUi('MainGameScene', 'MainCanvas/BtnNext');
    await game.active('PopupResult');
    await game.event('the result uncovered', (e) => e.event === 'transition' && e.phase === 'clear');
    await game.frames(30);
    await checkFitted(browser, game, 'result sideways');
    await page.setViewportSize({ width: kPhone.width, height: kPhone.height });
    await game.event('the upright screen', (e) => e.event === 'screen' && e.width === 1920 && e.height > e.width);
    await game.frames(30);
    await checkFitted(browser, game, 'result upright');

    // The photo: saved (a download, with the album's name), shared without Web Share (a download of the
    // same name, not the cache's).
    await page.waitForTimeout(1500); // the result's reveal
    await game.tapUi('MainGameScene', 'MainCanvas/PopupResult/ButtonCamera');
    await game.event('the kept photo', (e) => e.event === 'file' && /NailTempImage\.png$/.test(e.path));
    await game.tapUi('MainGameScene', 'PhotoPanel/ButtonSave');
    const saved = await game.event('the saved photo', (e) => e.event === 'file' && /NailArtScreenshots/.test(e.path));
    const savedName = saved.path.slice(saved.path.lastIndexOf('/') + 1);
    await game.frames(10);
    await checkNotice(browser, game);
    await game.tapUi('MainGameScene', 'PhotoPanel/ButtonClose'); // the notice
    await page.waitForTimeout(300);
    await game.tapUi('MainGameScene', 'PhotoPanel/ButtonShare');
    await game.event('the share', (e) => e.event === 'share');
    const deadline = Date.now() + 10_000;
    while (downloads.length < 2 && Date.now() < deadline) await page.waitForTimeout(50);
    results.phone.downloads = downloads;
    log(`phone: downloads ${JSON.stringify(downloads)}`);
    check(downloads.length === 2 && downloads.every((d) => d === savedName) && /^Screenshot_\d{8}-\d{6}_Nail\.png$/.test(savedName),
      `phone: the save and the share downloaded ${JSON.stringify(downloads)}, not the saved photo's name ${savedName} twice`);
    check(consoleLines.some((l) => /info gallery: photo saved to/.test(l)),
      'phone: no "photo saved" line on the console after the save');

    // The time-lapse: made in steps across the frames (the page has no threads), the button showing it is
    // being made, then downloaded under the album's name as an animated PNG of 75 frames. The page's frame
    // gaps while it is made are measured from its animation frames and reported (a figure, not a check:
    // bench/timelapse_bench holds the bound).
    await page.evaluate(() => {
      window.lapseGaps = [];
      let last = performance.now();
      const tick = (t) => {
        window.lapseGaps.push(t - last);
        last = t;
        if (!window.lapseStop) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    await page.waitForTimeout(1000); // the panel's frames before the tap, for comparison
    const tapAt = await page.evaluate(() => window.lapseGaps.length);
    await game.tapUi('MainGameScene', 'PhotoPanel/ButtonTimelapse');
    await game.active('Making', true);
    await game.event('the saved time-lapse', (e) => e.event === 'file' && /NailArtScreenshots\/Timelapse_/.test(e.path),
      { timeoutMs: 30_000 });
    await game.active('Making', false);
    const gaps = await page.evaluate(() => {
      window.lapseStop = true;
      return window.lapseGaps;
    });
    const lapseDeadline = Date.now() + 10_000;
    while (downloads.length < 3 && Date.now() < lapseDeadline) await page.waitForTimeout(50);
    const lapseName = downloads[2] ?? '';
    check(/^Timelapse_\d{8}-\d{6}_Nail\.png$/.test(lapseName), `phone: the time-lapse downloaded as ${JSON.stringify(lapseName)}`);
    if (downloadItems[2]) {
      const bytes = fs.readFileSync(await downloadItems[2].path());
      // acTL's frame count, and one fcTL chunk a frame.
      let frames = -1, controls = 0;
      for (let at = 8; at + 8 <= bytes.length;) {
        const length = bytes.readUInt32BE(at), type = bytes.toString('latin1', at + 4, at + 8);
        if (type === 'acTL') frames = bytes.readUInt32BE(at + 8);
        if (type === 'fcTL') controls++;
        at += 12 + length;
      }
      const before = gaps.slice(1, tapAt), during = gaps.slice(tapAt);
      const longest = Math.max(...during), longestBefore = Math.max(...before);
      const top = during.map((g, i) => [g, i]).sort((x, y) => y[0] - x[0]).slice(0, 4)
        .map(([g, i]) => `${g.toFixed(1)} ms at frame ${i}`);
      results.phone.timelapse = { bytes: bytes.length, frames, longestFrameMs: longest, longestFrameMsBefore: longestBefore,
        framesWhileMade: during.length };
      log(`phone: time-lapse ${lapseName}: ${bytes.length} bytes, ${frames} frames; longest page frame from the tap ` +
        `to the save ${longest.toFixed(1)} ms over ${during.length} frames (${top.join(', ')}); ` +
        `${longestBefore.toFixed(1)} ms in the second before the tap`);
      check(frames === 75 && controls === 75, `phone: the time-lapse has ${frames} frames (${controls} fcTL), not 75`);
    }

    // The engine's information lines are the console's log, not its warnings.
    const infoTypes = new Set(consoleLines.map((l, i) => (/^(\[frame \d+\] )?info /.test(l) ? consoleTypes[i] : null)).filter(Boolean));
    check(infoTypes.size === 1 && infoTypes.has('log'),
      `phone: the engine's information lines reached the console as ${JSON.stringify([...infoTypes])}, not as log`);

    // Full screen (F11, a gesture of the player's) asks for landscape; the refusal is taken quietly.
    await page.keyboard.press('F11');
    await game.event('full screen', (e) => e.event === 'fullscreen' && e.on === true, { timeoutMs: 5_000 });
    await page.waitForTimeout(300);
    const locks = await page.evaluate(() => ({ locks: window.nailsalonLocks, full: Boolean(document.fullscreenElement) }));
    results.phone.fullscreen = locks;
    check(locks.full && locks.locks.length >= 1 && locks.locks.every((o) => o === 'landscape'),
      `phone: in full screen the page asked for ${JSON.stringify(locks)} rather than landscape`);
    await page.keyboard.press('F11');
    await page.waitForTimeout(300);

    // A reload keeps the settings: the game comes back in Korean (the page still says the device is English).
    game.seen = game.trace().length;
    await page.waitForTimeout(500); // the storage's last write
    await page.reload();
    await waitFor(page, 'the content to load again', (s) => s?.state === 'ready', kLoadTimeoutMs, problems);
    const again = await page.waitForSelector('#start', { state: 'visible', timeout: 10_000 });
    const box2 = await again.boundingBox();
    await page.touchscreen.tap(box2.x + box2.width / 2, box2.y + box2.height / 2);
    await game.scene('SplashScene');
    const kept = await game.event('the saved language', (e) => e.event === 'locale', { timeoutMs: 10_000 });
    check(kept.code === 'ko', `phone: after a reload the game shows ${kept.code}, not the Korean chosen before it`);
    check(problems.length === 0, `phone: ${problems.join('; ')}`);
  } finally {
    saveConsole('phone', consoleLines);
    await context.close();
  }
}

// --- The figures --------------------------------------------------------------------------------------------
function downloadSizes() {
  const sizes = {};
  let total = 0;
  for (const name of fs.readdirSync(webDir)) {
    const file = path.join(webDir, name);
    if (!fs.statSync(file).isFile()) continue;
    const data = fs.readFileSync(file);
    const gz = zlib.gzipSync(data, { level: 9 }).length;
    sizes[name] = { bytes: data.length, gzip: gz };
    total += gz;
  }
  results.download = { files: sizes, totalGzip: total };
  for (const f of ['nailsalon.wasm', 'nailsalon.js', 'nailsalon.data', 'index.html']) {
    if (!check(sizes[f], `${webDir} has no ${f}`)) return;
  }
  const core = ['nailsalon.wasm', 'nailsalon.js', 'nailsalon.data'].reduce((a, f) => a + sizes[f].gzip, 0);
  results.download.wasmJsDataGzip = core;
  const mb = (b) => (b / 1048576).toFixed(2);
  log(`download: wasm ${mb(sizes['nailsalon.wasm'].gzip)} MB, js ${mb(sizes['nailsalon.js'].gzip)} MB, data ` +
    `${mb(sizes['nailsalon.data'].gzip)} MB gzip; wasm + js + data ${mb(core)} MB gzip (the whole page ${mb(total)} MB)`);
  check(sizes['nailsalon.wasm'].gzip < kWasmGzipTarget,
    `the wasm is ${mb(sizes['nailsalon.wasm'].gzip)} MB gzip, over the ${mb(kWasmGzipTarget)} MB target`);
}

// One visit of the page in a new tab of `context` over kLink: the bytes that came over the network (bodies and
// headers; answers from the browser's caches or the page's service worker count nothing) and the time from
// navigation to the start panel.
async function visit(context, url, name) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: false });
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false,
    latency: kLink.latencyMs,
    downloadThroughput: kLink.bitsPerSecond / 8,
    uploadThroughput: kLink.bitsPerSecond / 8,
  });
  const requests = new Map();
  cdp.on('Network.responseReceived', (e) => {
    const r = e.response;
    requests.set(e.requestId, {
      url: r.url.replace(url.replace(/[^/]*$/, ''), ''),
      status: r.status,
      cached: Boolean(r.fromDiskCache || r.fromServiceWorker || r.fromPrefetchCache),
      bytes: 0,
    });
  });
  cdp.on('Network.loadingFinished', (e) => {
    const r = requests.get(e.requestId);
    if (r && !r.cached) r.bytes = e.encodedDataLength;
  });
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  try {
    await page.goto(url);
    await page.waitForFunction(() => {
      const s = window.nailsalonStatus;
      if (s && s.state === 'error') throw new Error(`the page shows an error: ${s.error}`);
      return !document.getElementById('start').hidden;
    }, null, { timeout: kLoadTimeoutMs, polling: 'raf' });
    const startPanelMs = await page.evaluate(() => performance.now());
    // What the page still asks for after the panel shows (a service worker settling in) counts too.
    await page.waitForLoadState('networkidle');
    await page.waitForTimeout(500);
    const list = [...requests.values()];
    const bytes = list.reduce((a, r) => a + r.bytes, 0);
    const cachedCount = list.filter((r) => r.cached).length;
    fs.writeFileSync(path.join(outDir, `visit-${name}.json`), JSON.stringify(list, null, 2) + '\n');
    check(problems.length === 0, `${name}: ${problems.join('; ')}`);
    return { bytes, startPanelMs, requests: list.length, cached: cachedCount };
  } finally {
    await page.close();
  }
}

async function checkVisits(browser, baseUrl) {
  // A phone in Korean that has never seen the page, so the page fetches the Korean texts beside the first
  // package and no other language's; the second tab comes after the first has closed.
  const context = await browser.newContext({
    viewport: { width: kPhone.width, height: kPhone.height },
    deviceScaleFactor: kPhone.scale,
    hasTouch: true,
    isMobile: true,
    locale: 'ko-KR',
  });
  try {
    const url = `${baseUrl}index.html`;
    const first = await visit(context, url, 'first');
    const again = await visit(context, url, 'revisit');
    results.visits = { link: kLink, first, revisit: again };
    const packs = JSON.parse(fs.readFileSync(path.join(outDir, 'visit-first.json'), 'utf8'))
      .map((r) => r.url)
      .filter((u) => u.startsWith('texts/'));
    check(packs.length === 1 && packs[0] === 'texts/ko.pack',
      `a first visit in Korean fetched the texts ${JSON.stringify(packs)}, not just texts/ko.pack`);
    const mb = (b) => (b / 1048576).toFixed(2);
    for (const [what, v] of [['first visit', first], ['revisit', again]]) {
      log(`${what}: ${mb(v.bytes)} MB over the network (${v.requests} requests, ${v.cached} from a cache), ` +
        `start panel after ${Math.round(v.startPanelMs)} ms (target ${kStartPanelTargetMs} ms: ` +
        `${v.startPanelMs <= kStartPanelTargetMs ? 'met' : 'OVER'})`);
    }
    check(first.bytes <= kFirstVisitLimit,
      `a first visit brings ${mb(first.bytes)} MB, over the ${mb(kFirstVisitLimit)} MB limit (see visit-first.json)`);
    check(again.bytes <= kRevisitLimit,
      `a revisit brings ${(again.bytes / 1024).toFixed(1)} KB, over ${kRevisitLimit / 1024} KB: the build is not ` +
        'served from the cache (see visit-revisit.json)');
  } finally {
    await context.close();
  }
}

// The figures as rows of docs/browser.md's table (build/web-test/figures.md).
function writeFigures() {
  const mb = (b) => `${(b / 1048576).toFixed(2)} MB`;
  const f = results.download?.files ?? {};
  const rows = [];
  if (f['nailsalon.wasm'] && f['nailsalon.js'] && f['nailsalon.data']) {
    rows.push(`| download, gzip (wasm + js + data) | ${mb(results.download.wasmJsDataGzip)}: wasm ` +
      `${mb(f['nailsalon.wasm'].gzip)} (target under 2 MB; ${mb(f['nailsalon.wasm'].bytes)} raw), js ` +
      `${mb(f['nailsalon.js'].gzip)}, data ${mb(f['nailsalon.data'].gzip)} (${mb(f['nailsalon.data'].bytes)} raw) |`);
  }
  if (results.visits) {
    const v = results.visits;
    rows.push(`| a phone's first visit over 20 Mbit/s, 40 ms | ${mb(v.first.bytes)}, start panel after ` +
      `${Math.round(v.first.startPanelMs)} ms |`);
    rows.push(`| a revisit in a fresh tab | ${(v.revisit.bytes / 1024).toFixed(1)} KB, start panel after ` +
      `${Math.round(v.revisit.startPanelMs)} ms |`);
  }
  if (results.firstFrameMs != null) {
    rows.push(`| first drawn frame | ${Math.round(results.firstFrameMs)} ms after navigation (page on this machine) |`);
  }
  if (results.salon.workMsAvg != null) {
    rows.push(`| engine work per frame in the salon | ${results.salon.workMsAvg.toFixed(2)} ms (average of 120 ` +
      `frames; target under ${kWorkMsTarget} ms) |`);
  }
  if (results.salon.framesPerSecond != null) {
    rows.push(`| frames a second in the salon | ${results.salon.framesPerSecond.toFixed(1)} at ` +
      `${kPhone.width * kPhone.scale} x ${kPhone.height * kPhone.scale} device pixels |`);
  }
  for (const [scene, c] of Object.entries(results.scenes)) {
    rows.push(`| ${scene} against the desktop frame | mean difference ${c.all.meanDiff.toFixed(2)} of 255 ` +
      `(limit ${kTolerance.meanLimit}), ${(c.all.badShare * 100).toFixed(2)} % of blocks over ${kTolerance.badDiff} |`);
  }
  if (results.salon.events != null) {
    rows.push(`| salon trace against the desktop's | ${results.salon.events} events equal, ` +
      `${results.salon.eventsAtOtherFrames} of them at other frame numbers |`);
  }
  fs.writeFileSync(path.join(outDir, 'figures.md'), rows.join('\n') + '\n');
}

// --- Main ---------------------------------------------------------------------------------------------------
const tests = ['download size', 'visits over a phone link', ...kSceneChecks.map((s) => `${s} draws`),
  'salon care step', 'a phone player\'s game'];
// NAILSALON_WEB_TESTS picks some of them by name (a comma-separated list), for working on one.
const picked = process.env.NAILSALON_WEB_TESTS ? process.env.NAILSALON_WEB_TESTS.split(',') : null;
async function run(name, body) {
  if (picked && !picked.includes(name)) return;
  currentTest = name;
  try {
    await body();
  } catch (e) {
    check(false, `${name}: ${e.message}`);
  }
  log(`${failures.some((f) => f.test === name) ? 'FAILED' : 'passed'}: ${name}`);
}

const server = await startServer();
let browser = null;
try {
  await run('download size', async () => downloadSizes());
  browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: browserArgs() });
  log(`chromium ${browser.version()}, page ${server.url}`);
  await run('visits over a phone link', () => checkVisits(browser, server.url));
  for (const scene of kSceneChecks) await run(`${scene} draws`, () => checkScene(browser, server.url, scene));
  await run('salon care step', () => checkSalon(browser, server.url));
  await run('a phone player\'s game', () => checkPhoneGame(browser, server.url));
} finally {
  if (browser) await browser.close();
  server.child.stdin.end();
}

if (results.firstFrameMs != null) log(`first drawn frame ${Math.round(results.firstFrameMs)} ms after navigation`);
if (results.salon.workMsAvg != null) {
  const met = results.salon.workMsAvg < kWorkMsTarget ? 'under' : 'OVER';
  log(`salon: ${results.salon.workMsAvg.toFixed(2)} ms of engine work a frame (${met} the ${kWorkMsTarget} ms target)`);
}
if (results.salon.framesPerSecond != null) {
  log(`salon: ${results.salon.framesPerSecond.toFixed(1)} frames a second in headless Chromium`);
}
writeFigures();
results.failures = failures;
fs.writeFileSync(path.join(outDir, 'results.json'), JSON.stringify(results, null, 2) + '\n');
const ran = tests.filter((t) => !picked || picked.includes(t));
const failed = ran.filter((t) => failures.some((f) => f.test === t)).length;
for (const f of failures) console.log(`web-test: failure in ${f.test}: ${f.message}`);
console.log(`${ran.length - failed} passed, ${failed} failed`);
process.exit(failures.length ? 1 : 0);
