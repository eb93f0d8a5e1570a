// The browser build played in headless Chromium: the page draws, taps and keys reach the game, a landing
// shows through the test hook, the best score lives in localStorage, a phone neither scrolls nor zooms, and
// the HUD keeps a band of its own (what the game draws where, read through window.qvr.screen()) as the
// window changes shape and with a page's safe-area insets.
// Needs the built bundle (./run web --no-serve) and Debian's chromium; `./run test` prepares both.
//   cd tests/e2e/web && npm install && node --test
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { bundleFiles, canvasToPage, decodePng, distinctColors, launch, medianColor, serve, untilDone, webDir } from "./browser.mjs";

// The sky's gradient while a run is on, and the home panel's scrim over it (colour and alpha).
const skyTop = [0.114, 0.078, 0.302];
const skyBottom = [0.278, 0.157, 0.337];
const scrim = [0.03, 0.02, 0.1];
const scrimAlpha = 0.55;
const colorTolerance = 0.03;

let server;

before(async () => {
  for (const file of bundleFiles)
    assert.ok(existsSync(join(webDir, file)), `${file} is missing from ${webDir}: build it with ./run web --no-serve`);
  server = await serve();
});

after(async () => {
  if (server) await server.close();
});

// A fresh browser on the game page, started and drawing (unless `started` is false). Console errors and
// page errors are collected.
async function openGame(t, { query = "", context = {}, initScript, chromiumArgs = [], started = true } = {}) {
  const browser = await launch({ viewport: { width: 450, height: 800 }, ...context }, chromiumArgs);
  t.after(() => browser.close());
  const page = browser.context.pages()[0] || (await browser.context.newPage());
  const logs = { errors: [], warnings: [] };
  page.on("console", (m) => {
    // Software WebGL's performance notes are the driver's, not the game's.
    if (m.type() === "error" && !m.text().includes("GL Driver Message")) logs.errors.push(m.text());
    if (m.type() === "warning") logs.warnings.push(m.text());
  });
  page.on("pageerror", (e) => logs.errors.push(`page error: ${e.message}`));
  if (initScript) await page.addInitScript(initScript);
  // The game's start line, waited for without evaluating in the page first: Playwright's evaluations count
  // as a user gesture, and the game now starts after the page's load event, so an early one would let sound
  // play before the player touched anything.
  const startLine = started && page.waitForEvent("console", { predicate: (m) => m.text().startsWith("QVR seed"), timeout: 20000 });
  await page.goto(server.url + query);
  if (!started) return { page, logs };
  await startLine;
  await page.waitForFunction(() => window.qvr.frames() > 10, null, { timeout: 20000 });
  return { page, logs };
}

const hook = (page, expression) => page.evaluate(expression);

async function widgetOnPage(page, name) {
  const widget = await page.evaluate((n) => window.qvr.widget(n), name);
  assert.ok(widget, `the ${name} widget is not showing`);
  const { width, height } = page.viewportSize();
  return canvasToPage(widget, width, height);
}

async function screenshotColors(page) {
  const image = decodePng(await page.screenshot());
  const rows = Math.max(2, Math.round(image.height * 0.02));
  return {
    image,
    top: medianColor(image, 0, rows),
    bottom: medianColor(image, image.height - rows, image.height),
  };
}

const colorNear = (actual, expected) => Math.max(...actual.map((v, i) => Math.abs(v - expected[i]))) <= colorTolerance;

function assertColorNear(actual, expected, what) {
  assert.ok(colorNear(actual, expected), `${what}: (${actual.map((v) => v.toFixed(3))}) is not near (${expected})`);
}

test("the home screen draws at the device's pixel ratio, without errors", async (t) => {
  const { page, logs } = await openGame(t, { context: { deviceScaleFactor: 2 } });
  const size = await hook(page, () => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
  assert.deepEqual(size, [900, 1600], "the canvas's backing store is its CSS size times the pixel ratio");

  const shot = await screenshotColors(page);
  assert.equal(shot.image.width, 900);
  assert.ok(distinctColors(shot.image) > 200, "the canvas is blank or nearly so");
  // The home panel's scrim dims the sky lightly: the panel reads clearly and the world shows through.
  for (const [color, sky, where] of [[shot.top, skyTop, "top rows"], [shot.bottom, skyBottom, "bottom rows"]])
    assertColorNear(color, sky.map((v, c) => v + (scrim[c] - v) * scrimAlpha), where);

  assert.ok(await hook(page, () => window.qvr.widget("tapToPlayBtn")), "no TAP TO PLAY button");
  assert.equal(await hook(page, () => window.qvr.score()), 0);
  assert.ok(await hook(page, () => window.qvr.exceptionsWork()), "C++ exceptions are not caught in this build");
  assert.ok((await hook(page, () => window.qvr.trace(20))).length > 0, "the trace is empty");
  assert.equal(await hook(page, () => window.qvr.errors()), 0);
  assert.deepEqual(logs.errors, []);
});

test("an error thrown in a step, the game's or the library's, is caught and logged, and the game plays on", async (t) => {
  const { page, logs } = await openGame(t);
  assert.ok(await hook(page, () => window.qvr.libraryErrorsWork()), "a lock's library error is not caught as a runtime_error");
  await hook(page, () => window.qvr.addFailingStep());
  const frames = await hook(page, () => window.qvr.frames());
  await page.waitForFunction((f) => window.qvr.frames() > f + 10, frames, { timeout: 5000 });
  assert.equal(await hook(page, () => window.qvr.errors()), 1);
  assert.deepEqual(logs.errors, ['The per-frame step of "failing step" failed: this step fails on purpose']);
  assert.ok(await hook(page, () => window.qvr.widget("tapToPlayBtn")), "the home screen is gone");
});

test("without WebAudio, or with the context refused, the first press logs one line and the game plays silent", async (t) => {
  const cases = [
    { name: "no WebAudio", init: () => { window.AudioContext = undefined; window.webkitAudioContext = undefined; },
      line: "No WebAudio in this browser: running silent" },
    { name: "refused", init: () => { window.AudioContext = function () { throw new Error("NotAllowedError"); }; },
      line: "The browser refused an audio context: running silent" },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      const { page, logs } = await openGame(t, { initScript: c.init });
      const lines = [];
      page.on("console", (m) => lines.push(m.text()));
      const button = await widgetOnPage(page, "tapToPlayBtn");
      await page.mouse.click(button.x, button.y);
      await page.waitForFunction(() => !window.qvr.widget("tapToPlayBtn"), null, { timeout: 5000 });
      const frames = await hook(page, () => window.qvr.frames());
      await page.waitForFunction((f) => window.qvr.frames() > f + 30, frames, { timeout: 5000 });
      assert.deepEqual(lines.filter((l) => l.includes("running silent") || l.startsWith("Sound at")), [c.line]);
      const sound = await hook(page, () => window.qvr.audio());
      assert.deepEqual([sound.open, sound.running, sound.queued, sound.fed], [false, false, 0, 0]);
      assert.equal(await hook(page, () => window.qvr.errors()), 0);
      assert.deepEqual(logs.errors, []);
    });
  }
});

test("a click on TAP TO PLAY starts a run in the sky's colours and its sound, and Space lands the rocket", async (t) => {
  const { page, logs } = await openGame(t);
  // Browsers hold sound until the player touches the page, so the sound device is only made on the first
  // press: nothing of it exists before, whatever activation the browser grants the page on its own.
  const held = await hook(page, () => window.qvr.audio());
  assert.equal(held.open, false, "a sound device before any press");
  assert.equal(held.running, false, "sound plays before any press");
  assert.equal(held.queued, 0, "mix queued before any press");

  const button = await widgetOnPage(page, "tapToPlayBtn");
  await page.mouse.click(button.x, button.y);
  await page.waitForFunction(() => !window.qvr.widget("tapToPlayBtn"), null, { timeout: 5000 });
  await page.waitForFunction(() => window.qvr.audio().running && window.qvr.audio().queued >= 3, null, { timeout: 5000 });
  assert.equal((await hook(page, () => window.qvr.audio())).open, true, "no sound device after the press");
  await page.waitForFunction(() => window.qvr.audio().peak > 0, null, { timeout: 5000 });
  // The mix keeps flowing at the context's rate, never more than the five 20 ms buffers ahead: a queue that
  // stops draining falls silent, one that never fills runs away.
  const sound = () => hook(page, () => ({ ...window.qvr.audio(), at: performance.now() / 1000 }));
  const before = await sound();
  for (let i = 0; i < 10; ++i) {
    await page.waitForTimeout(50);
    const now = await sound();
    assert.ok(now.queued >= 1 && now.queued <= 5, `${now.queued} buffers queued`);
  }
  const after = await sound();
  const fed = (after.fed - before.fed) / after.rate, took = after.at - before.at;
  assert.ok(fed >= took / 2 && fed <= took + 0.15, `${fed.toFixed(3)} s of sound fed in ${took.toFixed(3)} s`);

  // The home panel fades out over a moment after the press; the sky shows once it is gone.
  let shot = await screenshotColors(page);
  for (const deadline = Date.now() + 5000; Date.now() < deadline; shot = await screenshotColors(page)) {
    if (colorNear(shot.top, skyTop) && colorNear(shot.bottom, skyBottom)) break;
    await page.waitForTimeout(100);
  }
  assertColorNear(shot.top, skyTop, "top rows");
  assertColorNear(shot.bottom, skyBottom, "bottom rows");

  // A Space key press fires the rocket (it takes off whichever way it points).
  const fired = (lines) => lines.some((l) => l.includes("isTowardsTarget:"));
  await page.keyboard.press("Space");
  await page.waitForFunction(() => window.qvr.trace(200).some((l) => l.includes("isTowardsTarget:")), null, {
    timeout: 5000,
  });
  assert.ok(fired(await hook(page, () => window.qvr.trace(200))));

  // Then a press timed like a player's who waits for the planet to line up: the rocket lands. (A press at a
  // random moment hits a planet only about one time in six, which would make the test flaky.)
  await untilDone(page, {
    done: async () => (await hook(page, () => window.qvr.score())) > 0,
    step: async () => {
      await hook(page, () => window.qvr.spaceWhenAimed());
      await page.waitForTimeout(500);
    },
    frames: 1200,
    what: "no landing from aimed presses",
  });
  assert.ok((await hook(page, () => window.qvr.landings())) >= 1);
  assert.equal(await hook(page, () => window.qvr.errors()), 0);
  assert.deepEqual(logs.errors, []);
});

test("a landing shows through the hook, and the best score comes back from localStorage", async (t) => {
  // The built-in player presses Space when its shot lines up, so the run lands within seconds.
  const { page, logs } = await openGame(t, { query: "?bot=1&seed=11" });
  await page.waitForFunction(() => window.qvr.landings() >= 2, null, { timeout: 30000 });
  const score = await hook(page, () => window.qvr.score());
  const best = await hook(page, () => window.qvr.highScore());
  assert.ok(score > 0, `score ${score} after two landings`);
  assert.ok(best >= score);
  assert.equal(await hook(page, () => localStorage.getItem("qvr:high_score")), String(best));
  assert.ok((await hook(page, () => window.qvr.trace(200))).some((line) => line.includes('"kind":"store_write"')));

  await page.goto(server.url);  // no bot now: the best is only what the store kept
  await page.waitForFunction(() => window.qvr.frames() > 10, null, { timeout: 20000 });
  assert.equal(await hook(page, () => window.qvr.highScore()), best);
  assert.equal(await hook(page, () => window.qvr.errors()), 0);
  assert.deepEqual(logs.errors, []);
});

test("?no-effects plays without the effects, and the first landing still ends the hint", async (t) => {
  const runs = {};
  for (const query of ["?bot=1&seed=11", "?bot=1&seed=11&no-effects"]) {
    const { page, logs } = await openGame(t, { query });
    await page.waitForFunction(() => window.qvr.landings() >= 2, null, { timeout: 30000 });
    // The best score under the score is one of the effects.
    runs[query] = {
      bestLine: await hook(page, () => window.qvr.widget("BestLine")),
      tutorial: await hook(page, () => localStorage.getItem("qvr:tutorial_done")),
    };
    assert.deepEqual(logs.errors, []);
  }
  const [on, off] = Object.values(runs);
  assert.ok(on.bestLine, "the best score shows under the score");
  assert.ok(!off.bestLine, "nothing of the effects with ?no-effects");
  assert.equal(on.tutorial, "1");
  assert.equal(off.tutorial, "1", "the hint is no effect: its store write stays");
});

test("two tabs share the store: a tab that only mutes keeps the other's best score", async (t) => {
  // Both tabs find a best of 1 at start; the second raises it while the first sits on its home panel.
  const seed = `if (localStorage.getItem("qvr:high_score") === null) localStorage.setItem("qvr:high_score", "1")`;
  const { page: early, logs } = await openGame(t, { initScript: seed });
  assert.equal(await hook(early, () => window.qvr.highScore()), 1);
  const later = await early.context().newPage();
  await later.goto(server.url + "?bot=1&seed=11");
  await later.waitForFunction(() => window.qvr.landings() >= 2, null, { timeout: 30000 });
  const best = await hook(later, () => window.qvr.highScore());
  assert.ok(best > 1, `best ${best} after two landings`);

  await early.bringToFront();
  const sound = await widgetOnPage(early, "soundBtn");
  await early.mouse.click(sound.x, sound.y);
  await early.waitForFunction(() => localStorage.getItem("qvr:is_muted") === "1", null, { timeout: 5000 });
  assert.equal(await hook(early, () => localStorage.getItem("qvr:high_score")), String(best));
  assert.equal(await hook(early, () => window.qvr.errors()), 0);
  assert.deepEqual(logs.errors, []);
});

test("store items that are not whole numbers read as absent", async (t) => {
  const cases = [
    { stored: "12", best: 12, warns: false },
    { stored: "lots", best: 0, warns: true },
    { stored: "99999999999", best: 0, warns: true },  // past 32 bits
    { stored: "-3", best: -3, warns: false },
  ];
  for (const c of cases) {
    const { page, logs } = await openGame(t, {
      initScript: `localStorage.setItem("qvr:high_score", ${JSON.stringify(c.stored)})`,
    });
    assert.equal(await hook(page, () => window.qvr.highScore()), c.best, `stored "${c.stored}"`);
    assert.equal(logs.warnings.some((w) => w.includes("not whole numbers")), c.warns, `stored "${c.stored}"`);
    assert.equal(await hook(page, () => window.qvr.errors()), 0);
  }
});

test("blocked or full storage costs a warning, never the game", async (t) => {
  await t.test("blocked", async (t) => {
    const { page, logs } = await openGame(t, {
      query: "?bot=1&seed=5",
      initScript: () => {
        Object.defineProperty(window, "localStorage", {
          get() {
            throw new DOMException("The operation is insecure.", "SecurityError");
          },
        });
      },
    });
    await page.waitForFunction(() => window.qvr.landings() >= 1, null, { timeout: 30000 });
    assert.ok(logs.warnings.some((w) => w.includes("may not use localStorage")));
    assert.ok((await hook(page, () => window.qvr.highScore())) > 0, "the best score still counts for the session");
    assert.equal(await hook(page, () => window.qvr.errors()), 0);
  });
  await t.test("full", async (t) => {
    const { page, logs } = await openGame(t, {
      query: "?bot=1&seed=5",
      initScript: () => {
        Storage.prototype.setItem = () => {
          throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
        };
      },
    });
    await page.waitForFunction(() => window.qvr.landings() >= 2, null, { timeout: 30000 });
    const failures = logs.warnings.filter((w) => w.includes("Could not save to localStorage"));
    assert.equal(failures.length, 1, "one line for a run of failing writes");
    assert.ok(failures[0].includes("QuotaExceededError"));
    assert.equal(await hook(page, () => window.qvr.errors()), 0);
  });
});

test("share copies the text where the browser has no share sheet, and rate opens the store in a new tab", async (t) => {
  const { page, logs } = await openGame(t, { context: { permissions: ["clipboard-read", "clipboard-write"] } });
  assert.equal(await hook(page, () => typeof navigator.share), "undefined", "this Chromium has a share sheet");

  const share = await widgetOnPage(page, "shareBtn");
  await page.mouse.click(share.x, share.y);
  await page.waitForFunction(() => document.getElementById("note").classList.contains("shown"), null, { timeout: 5000 });
  assert.equal(await hook(page, () => document.getElementById("note").textContent), "Copied to the clipboard");
  const copied = await hook(page, () => navigator.clipboard.readText());
  const shared = (await hook(page, () => window.qvr.trace(50))).map((line) => JSON.parse(line)).find((e) => e.kind === "share");
  assert.ok(shared, "no share in the trace");
  assert.equal(copied, shared.text);

  const rate = await widgetOnPage(page, "rateBtn");
  const [tab] = await Promise.all([page.context().waitForEvent("page", { timeout: 5000 }), page.mouse.click(rate.x, rate.y)]);
  const opened = (await hook(page, () => window.qvr.trace(50))).map((line) => JSON.parse(line)).find((e) => e.kind === "url");
  assert.ok(opened, "no url in the trace");
  await tab.waitForLoadState();
  // A browser has no store app: the game opens the store's web page for the app.
  const id = new URL(opened.url).searchParams.get("id");
  assert.ok(id, `no app id in ${opened.url}`);
  assert.equal(tab.url(), `https://play.google.com/store/apps/details?id=${id}`);
  assert.equal(await hook(page, () => window.qvr.frames() > 0), true);
  assert.deepEqual(logs.errors, []);
});

test("Escape pauses a run and goes back to it, and never closes the game in a browser", async (t) => {
  const { page, logs } = await openGame(t);
  const traced = (text) => page.evaluate((t) => window.qvr.trace(400).some((l) => l.includes(t)), text);
  await page.keyboard.press("Escape");  // the home panel has nothing to go back to
  await page.waitForTimeout(300);
  assert.ok(await hook(page, () => window.qvr.widget("tapToPlayBtn")), "the home panel went away");

  const button = await widgetOnPage(page, "tapToPlayBtn");
  await page.mouse.click(button.x, button.y);
  await page.waitForFunction(() => !window.qvr.widget("tapToPlayBtn"), null, { timeout: 5000 });
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => !!window.qvr.widget("tapToPlayBtn"), null, { timeout: 5000 });
  assert.ok(await traced('"MENU_CLICK_ON_PAUSE"'), "Escape in a run did not press pause");
  assert.ok(await hook(page, () => window.qvr.widget("RestartBtn")), "the pause panel is not showing");
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => !window.qvr.widget("tapToPlayBtn"), null, { timeout: 5000 });

  const frames = await hook(page, () => window.qvr.frames());
  await page.waitForTimeout(300);
  assert.ok((await hook(page, () => window.qvr.frames())) > frames, "the game stopped");
  assert.equal(await traced('"kind":"quit"'), false);
  assert.equal(await hook(page, () => document.body.classList.contains("closed")), false);
  assert.deepEqual(logs.errors, []);
});

test("without WebGL the page says what to do instead of failing silently", async (t) => {
  const { page, logs } = await openGame(t, { chromiumArgs: ["--disable-webgl"], started: false });
  await page.waitForFunction(() => document.body.classList.contains("failed"), null, { timeout: 20000 });
  const message = await hook(page, () => document.getElementById("message").textContent);
  assert.match(message, /WebGL/);
  assert.match(message, /hardware acceleration|another browser/);
  assert.equal(await hook(page, () => window.qvr.frames()), 0);
  assert.ok(!logs.errors.some((e) => e.startsWith("page error")), logs.errors.join("\n"));
});

test("on a phone: a touch starts the run, touches are taken whole, and hiding the page pauses", async (t) => {
  // Taller than 9:16, so the panels are letterboxed: the tap has to land through the canvas transform.
  const { page, logs } = await openGame(t, {
    context: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  });
  assert.deepEqual(await hook(page, () => [document.getElementById("canvas").width, window.innerWidth]), [1170, 390]);

  const button = await widgetOnPage(page, "tapToPlayBtn");
  await page.touchscreen.tap(button.x, button.y);
  await page.waitForFunction(() => !window.qvr.widget("tapToPlayBtn"), null, { timeout: 5000 });

  // The game takes the touch, so the browser neither scrolls, zooms nor sends mouse events after it.
  const taken = await hook(page, () => {
    const canvas = document.getElementById("canvas");
    const touch = new Touch({ identifier: 7, target: canvas, clientX: 50, clientY: 400 });
    const event = new TouchEvent("touchmove", { touches: [touch], changedTouches: [touch], cancelable: true, bubbles: true });
    canvas.dispatchEvent(event);
    return [event.defaultPrevented, getComputedStyle(canvas).touchAction, window.scrollY];
  });
  assert.deepEqual(taken, [true, "none", 0]);

  // Hidden (another tab, the home screen): the run pauses, which shows the panel with its button again.
  await hook(page, () => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  await page.waitForFunction(() => !!window.qvr.widget("tapToPlayBtn"), null, { timeout: 5000 });
  assert.equal(await hook(page, () => window.qvr.errors()), 0);
  assert.deepEqual(logs.errors, []);
});

test("a landing buzzes short and a loss long where the device vibrates, and a muted game never does", async (t) => {
  const stub = (muted) => `
    window.qvrBuzzes = [];
    Object.defineProperty(Navigator.prototype, "vibrate", {
      configurable: true,
      value: function(pattern) { window.qvrBuzzes.push(pattern); return true; },
    });
    ${muted ? 'localStorage.setItem("qvr:is_muted", "1");' : ""}`;
  for (const muted of [false, true]) {
    await t.test(muted ? "muted" : "sound on", async (t) => {
      const { page, logs } = await openGame(t, { initScript: stub(muted) });
      const button = await widgetOnPage(page, "tapToPlayBtn");
      await page.mouse.click(button.x, button.y);
      await page.waitForFunction(() => !window.qvr.widget("tapToPlayBtn"), null, { timeout: 5000 });
      await untilDone(page, {
        done: async () => (await hook(page, () => window.qvr.landings())) >= 1,
        step: async () => {
          await hook(page, () => window.qvr.spaceWhenAimed());
          await page.waitForTimeout(300);
        },
        frames: 1200,
        what: "no landing from aimed presses",
      });
      // Presses at any moment miss most of the time: the plus rocket goes, then the run.
      await untilDone(page, {
        done: async () => (await hook(page, () => window.qvr.losses())) >= 1,
        step: async () => {
          await page.keyboard.press("Space");
          await page.waitForTimeout(700);
        },
        frames: 1800,
        what: "no loss from presses",
      });
      await page.waitForTimeout(100);
      const { buzzes, landings, losses } = await hook(page, () => ({
        buzzes: window.qvrBuzzes,
        landings: window.qvr.landings(),
        losses: window.qvr.losses(),
      }));
      if (muted) {
        assert.deepEqual(buzzes, [], "a muted game buzzed");
      } else {
        assert.ok(buzzes.every((b) => b === 20 || b === 200), `unexpected buzzes: ${buzzes}`);
        assert.equal(buzzes.filter((b) => b === 20).length, landings, "one short buzz per landing");
        assert.equal(buzzes.filter((b) => b === 200).length, losses, "one long buzz per loss");
      }
      assert.equal(await hook(page, () => window.qvr.errors()), 0);
      assert.deepEqual(logs.errors, []);
    });
  }
});

// ---- The HUD's band and the window's shape ----------------------------------------------------------

// Space when the rocket lines up, until the run has landed `count` times in all; then the glides settle.
async function landTo(page, count) {
  await untilDone(page, {
    done: async () => (await page.evaluate(() => window.qvr.landings())) >= count,
    step: async () => {
      await page.evaluate(() => window.qvr.spaceWhenAimed());
      await page.waitForTimeout(400);
    },
    frames: 1800,
    what: `no landing number ${count}`,
  });
  await page.waitForTimeout(700);
}

const overlaps = (a, b) => b.x0 < a.x1 && a.x0 < b.x1 && b.y0 < a.y1 && a.y0 < b.y1;
const inside = (box, x0, y0, x1, y1) => box.x0 >= x0 - 0.5 && box.y0 >= y0 - 0.5 && box.x1 <= x1 + 0.5 && box.y1 <= y1 + 0.5;

// Every HUD part and every planet from the active one on lies on the window (within `safe`, canvas pixels
// top, right, bottom, left); the HUD's parts keep apart, and no planet ahead touches one.
async function checkScreen(page, when, size, safe = [0, 0, 0, 0]) {
  const screen = await page.evaluate(() => window.qvr.screen());
  assert.deepEqual([screen.width, screen.height], size, `${when}: the game's window`);
  const hud = screen.parts.filter((p) => p.ahead < 0);
  assert.ok(hud.some((p) => p.what === "pause") && hud.some((p) => p.what === "score"), `${when}: the HUD is up`);
  const [top, right, bottom, left] = safe;
  for (const part of hud)
    assert.ok(inside(part, left, top, screen.width - right, screen.height - bottom), `${when}: the ${part.what} leaves the safe area`);
  for (let i = 0; i < hud.length; i++)
    for (let j = i + 1; j < hud.length; j++)
      assert.ok(!overlaps(hud[i], hud[j]), `${when}: the ${hud[i].what} meets the ${hud[j].what}`);
  const planets = screen.parts.filter((p) => p.ahead >= 0);
  assert.ok(planets.some((p) => p.ahead === 3), `${when}: three planets ahead`);
  for (const p of planets) {
    assert.ok(inside(p, 0, 0, screen.width, screen.height - bottom), `${when}: ${p.what} of the planet ${p.ahead} ahead is off the window`);
    if (p.ahead === 0) continue;
    for (const part of hud) assert.ok(!overlaps(p, part), `${when}: ${p.what} of the planet ${p.ahead} ahead is under the ${part.what}`);
  }
}

async function resize(page, width, height) {
  await page.setViewportSize({ width, height });
  await page.waitForFunction(([w, h]) => {
    const s = window.qvr.screen();
    return s && s.width === w && s.height === h;
  }, [width, height], { timeout: 10000 });
  await page.waitForTimeout(700);  // the planets ahead glide inside a narrower field
}

test("the batch and the HUD stay on screen and apart as the window goes 1080x1920, 720x1920, 1920x1080 mid-run", async (t) => {
  const { page, logs } = await openGame(t, { query: "?seed=3", context: { viewport: { width: 1080, height: 1920 } } });
  await page.keyboard.press("Space");  // TAP TO PLAY
  await landTo(page, 2);
  await checkScreen(page, "1080x1920", [1080, 1920]);
  await resize(page, 720, 1920);
  await checkScreen(page, "720x1920 at once", [720, 1920]);
  await landTo(page, 3);
  await checkScreen(page, "720x1920 after a landing", [720, 1920]);
  await resize(page, 1920, 1080);
  await checkScreen(page, "1920x1080 at once", [1920, 1080]);
  await landTo(page, 4);
  await checkScreen(page, "1920x1080 after a landing", [1920, 1080]);
  assert.equal(await page.evaluate(() => window.qvr.errors()), 0);
  assert.deepEqual(logs.errors, []);
});

test("with a notch and a home bar the HUD stays inside the safe area and the canvas still fills the page", async (t) => {
  const { page, logs } = await openGame(t, {
    query: "?safe-area=47,0,34,0",
    context: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 },
  });
  const canvas = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    return [c.width, c.height, c.getBoundingClientRect().width, c.getBoundingClientRect().height];
  });
  assert.deepEqual(canvas, [1170, 2532, 390, 844], "the canvas fills the page, at three pixels each");
  await page.keyboard.press("Space");
  await landTo(page, 2);
  await checkScreen(page, "390x844 with insets", [1170, 2532], [141, 0, 102, 0]);
  const pause = (await page.evaluate(() => window.qvr.screen())).parts.find((p) => p.what === "pause");
  assert.ok(pause.y0 >= 141, "the pause button sits under the notch");
  assert.deepEqual(logs.errors, []);
});
