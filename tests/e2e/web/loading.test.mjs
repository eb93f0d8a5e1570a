// The page while the bundle downloads: the home screen's sky and title with a bar of the bytes received,
// which fills on a slow network before the game starts; the page looks as the game's home screen does at
// every window shape, so nothing moves when the game takes over; a download that fails says so and its
// retry starts the game.
// Needs the built bundle (./run web --no-serve) and Debian's chromium; `./run test` prepares both.
// QVR_LOOK_SHOTS=DIR keeps the screenshots of the page and of the game that the look test compares.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { canvasToPage, decodePng, launch, medianColor, serve, webDir } from "./browser.mjs";

// The home screen's look as the build read it off the game (qvr-icons --loading-page).
const look = JSON.parse(readFileSync(join(webDir, "loading-page.json"), "utf8"));
const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);

// Every value the bar takes, recorded in the page as it changes (no polling from here misses one).
const recordProgress = () => {
  window.qvrProgress = [];
  new MutationObserver((changes) => {
    for (const c of changes) window.qvrProgress.push(Number(c.target.getAttribute("aria-valuenow")));
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ["aria-valuenow"] });
};

async function openPage(t, routes = {}, viewport = { width: 360, height: 640 }) {
  const server = await serve(webDir, { routes });
  t.after(() => server.close());
  const browser = await launch({ viewport });
  t.after(() => browser.close());
  const page = browser.context.pages()[0] || (await browser.context.newPage());
  const errors = [];
  page.on("console", (m) => {
    // Software WebGL's notes are the driver's, and a failed request's note the browser's own.
    const browsers = m.text().includes("GL Driver Message") || m.text().startsWith("Failed to load resource");
    if (m.type() === "error" && !browsers) errors.push(m.text());
  });
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  await page.addInitScript(recordProgress);
  return { server, browser, page, errors };
}

const started = (page) => page.waitForFunction(() => window.qvr.frames() > 10, null, { timeout: 30000 });
const near = (actual, expected) => actual.every((v, i) => Math.abs(v - expected[i]) <= 0.03);

test("on a slow network the bar fills over the sky while the bundle downloads, then the game starts", async (t) => {
  const { server, browser, page, errors } = await openPage(t);
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send("Network.enable");
  // About 600 KB at 200 KB/s: three seconds of loading page.
  await cdp.send("Network.emulateNetworkConditions", {
    offline: false, latency: 60, downloadThroughput: 200 * 1024, uploadThroughput: 64 * 1024,
  });
  await page.goto(server.url);
  await page.waitForFunction(() => {
    const p = window.qvrProgress;
    return p.length > 0 && p[p.length - 1] >= 25 && p[p.length - 1] <= 75;
  }, null, { timeout: 20000, polling: 50 });

  const shot = await page.screenshot(process.env.QVR_LOADING_SHOT ? { path: process.env.QVR_LOADING_SHOT } : {});
  const image = decodePng(shot);
  const rows = Math.round(image.height * 0.02);
  assert.ok(near(medianColor(image, 0, rows), rgb(look.skyTop)), "the top of the page is not the sky's");
  assert.ok(near(medianColor(image, image.height - rows, image.height), rgb(look.skyBottom)), "the bottom is not the sky's");
  const midway = await page.evaluate(() => ({
    status: document.getElementById("status").textContent,
    title: document.getElementById("title").naturalWidth,
    frames: window.qvr.frames(),
  }));
  assert.match(midway.status, /^Loading… \d+%$/);
  assert.ok(midway.title > 0, "the title picture has not arrived");
  assert.equal(midway.frames, 0, "the game ran before its bundle arrived");

  await started(page);
  const progress = await page.evaluate(() => window.qvrProgress);
  for (let i = 1; i < progress.length; i++)
    assert.ok(progress[i] >= progress[i - 1], `the bar went back: ${progress.join(" ")}`);
  const between = new Set(progress.filter((p) => p > 0 && p < 100));
  assert.ok(between.size >= 5, `the bar moved in too few steps: ${progress.join(" ")}`);
  assert.equal(progress[progress.length - 1], 100);
  await page.waitForFunction(() => getComputedStyle(document.getElementById("loading")).visibility === "hidden");
  assert.deepEqual(errors, []);
});

// A screenshot, kept in QVR_LOOK_SHOTS as NAME.png when that is set.
async function screenshot(page, name) {
  const png = await page.screenshot();
  if (process.env.QVR_LOOK_SHOTS) {
    mkdirSync(process.env.QVR_LOOK_SHOTS, { recursive: true });
    writeFileSync(join(process.env.QVR_LOOK_SHOTS, `${name}.png`), png);
  }
  return decodePng(png);
}

// The pixels of `region` (screenshot pixels) whose every channel is above `level`: the title's white and
// lavender, none of the dimmed sky and world. Their bounding box and how many there are.
function brightInk(image, region, level = 0.55) {
  const ink = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity, count: 0 };
  for (let y = Math.max(0, region.top); y < Math.min(image.height, region.bottom); y++)
    for (let x = Math.max(0, region.left); x < Math.min(image.width, region.right); x++) {
      const i = (y * image.width + x) * image.channels;
      if (Math.min(image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]) < level * 255) continue;
      ink.count++;
      ink.left = Math.min(ink.left, x);
      ink.top = Math.min(ink.top, y);
      ink.right = Math.max(ink.right, x + 1);
      ink.bottom = Math.max(ink.bottom, y + 1);
    }
  return ink;
}

// The sky at the window's edges: its top and bottom rows and its left and right columns.
function edgeColors(image) {
  const rows = Math.max(2, Math.round(image.height * 0.02)), columns = Math.max(2, Math.round(image.width * 0.02));
  return {
    top: medianColor(image, 0, rows),
    bottom: medianColor(image, image.height - rows, image.height),
    left: medianColor(image, 0, image.height, 0, columns),
    right: medianColor(image, 0, image.height, image.width - columns, image.width),
  };
}

test("the loading page looks as the home screen it turns into, at every window shape", async (t) => {
  const manifest = JSON.parse(readFileSync(join(webDir, "manifest.webmanifest"), "utf8"));
  assert.deepEqual([manifest.theme_color, manifest.background_color], [look.skyTop, look.skyBottom],
    "the installed app's status bar and splash are not the page's sky");
  // Phones (a tall one, with and without a notch and a home bar, and 9:16), a tablet's 3:4 and a desktop's
  // 16:9. Insets (top, right, bottom, left) come as the page's "?safe-area=", for the page and the game alike.
  for (const { safe, ...viewport } of [{ width: 390, height: 844 }, { width: 390, height: 844, safe: [47, 0, 34, 0] },
    { width: 540, height: 960 }, { width: 768, height: 1024 }, { width: 1920, height: 1080 }]) {
    const shape = `${viewport.width}x${viewport.height}` + (safe ? `-safe-${safe.join("-")}` : "");
    await t.test(shape, async (t) => {
      // The game is held back until the page has been looked at.
      let release;
      const held = new Promise((resolve) => (release = resolve));
      const { server, page, errors } = await openPage(t, {}, viewport);
      await page.route("**/qvr.wasm", async (route) => {
        await held;
        await route.continue();
      });
      await page.goto(server.url + (safe ? `?safe-area=${safe.join(",")}` : ""));
      await page.waitForFunction(() => document.getElementById("title").complete && document.getElementById("title").naturalWidth > 0);
      const loading = await screenshot(page, `loading-${shape}`);
      const parts = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        return { title: box("title"), bar: box("bar"), status: box("status") };
      });
      release();
      await page.waitForFunction(() => document.body.classList.contains("game-shown") &&
        getComputedStyle(document.getElementById("loading")).visibility === "hidden", null, { timeout: 30000 });
      const game = await screenshot(page, `game-${shape}`);

      // The same sky at every edge, bars of a window wider or taller than the canvas included.
      const before = edgeColors(loading), after = edgeColors(game);
      for (const edge of Object.keys(before))
        assert.ok(before[edge].every((v, c) => Math.abs(v - after[edge][c]) <= 0.02),
          `the sky at the ${edge} edge: page (${before[edge].map((v) => v.toFixed(3))}) and game (${after[edge].map((v) => v.toFixed(3))})`);

      // The title's ink in the same place, at the same size, around where the home layout puts it.
      const margin = 60 * Math.min(viewport.width / 1080, viewport.height / 1920);
      const from = canvasToPage({ x: look.title.left, y: look.title.top }, viewport.width, viewport.height, safe);
      const to = canvasToPage({ x: look.title.left + look.title.width, y: look.title.top + look.title.height },
        viewport.width, viewport.height, safe);
      const region = { left: Math.floor(from.x - margin), top: Math.floor(from.y - margin),
        right: Math.ceil(to.x + margin), bottom: Math.ceil(to.y + margin) };
      const page0 = brightInk(loading, region), game0 = brightInk(game, region);
      assert.ok(game0.count > 0, "the game shows no title where the home layout puts it");
      const slack = Math.max(2, 0.01 * (game0.right - game0.left));
      for (const side of ["left", "top", "right", "bottom"])
        assert.ok(Math.abs(page0[side] - game0[side]) <= slack,
          `the title's ${side} edge: page ${page0[side]}, game ${game0[side]} (${JSON.stringify(page0)} vs ${JSON.stringify(game0)})`);
      assert.ok(Math.abs(page0.count - game0.count) <= 0.15 * game0.count,
        `the title's ink: ${page0.count} pixels on the page, ${game0.count} in the game`);

      // The bar and its text below the title, inside the window.
      for (const part of ["bar", "status"]) {
        const box = parts[part];
        assert.ok(box.top >= parts.title.bottom, `the ${part} reaches up into the title`);
        assert.ok(box.left >= 0 && box.right <= viewport.width && box.bottom <= viewport.height, `the ${part} leaves the window`);
      }
      assert.deepEqual(errors, []);
    });
  }
});

// The real qvr.wasm after one bad answer: `fail` gives it.
function wasmFailingOnce(fail) {
  let asked = 0;
  return (req, res) => {
    if (asked++ === 0) return fail(res);
    res.writeHead(200, { "Content-Type": "application/wasm", "Cache-Control": "no-store" });
    res.end(readFileSync(join(webDir, "qvr.wasm")));
  };
}

test("a failed download says what failed, and its retry fetches only that and starts the game", async (t) => {
  const cases = [
    { name: "server error", routes: { "/qvr.wasm": wasmFailingOnce((res) => res.writeHead(500).end()) },
      says: /qvr\.wasm answered HTTP 500/ },
    // The browser's own failure (Chromium retries a request whose connection a server merely drops).
    { name: "network failure", abortOnce: true, says: /could not be downloaded: .+\. Check the connection/ },
    { name: "damaged bytes",
      routes: { "/qvr.wasm": wasmFailingOnce((res) => res.writeHead(200, { "Content-Type": "application/wasm" }).end("not wasm")) },
      says: /qvr\.wasm arrived damaged/ },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      const { server, page, errors } = await openPage(t, c.routes);
      if (c.abortOnce) await page.route("**/qvr.wasm", (route) => route.abort("failed"), { times: 1 });
      const asked = [];
      page.on("request", (r) => asked.push(new URL(r.url()).pathname));
      await page.goto(server.url);
      await page.waitForFunction(() => document.body.classList.contains("download-failed"), null, { timeout: 20000 });
      const failed = await page.evaluate(() => ({
        status: document.getElementById("status").textContent,
        retry: getComputedStyle(document.getElementById("retry")).display,
        frames: window.qvr.frames(),
      }));
      assert.match(failed.status, c.says);
      assert.match(failed.status, /try again\.$/);
      assert.notEqual(failed.retry, "none", "no retry button");
      // Readable: below the title and inside the window.
      const layout = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        return { title: box("title"), status: box("status"), retry: box("retry"), width: innerWidth, height: innerHeight };
      });
      for (const part of ["status", "retry"]) {
        const box = layout[part];
        assert.ok(box.top >= layout.title.bottom, `the ${part} reaches up into the title`);
        assert.ok(box.left >= 0 && box.right <= layout.width && box.bottom <= layout.height, `the ${part} leaves the window`);
      }
      assert.equal(failed.frames, 0);

      await page.click("#retry");
      await started(page);
      const count = (file) => asked.filter((path) => path === file).length;
      assert.equal(count("/qvr.wasm"), 2);
      assert.equal(count("/qvr.js"), 1, "the retry fetched what had already arrived");
      assert.equal(await page.evaluate(() => document.body.classList.contains("download-failed")), false);
      assert.equal(await page.evaluate(() => window.qvr.errors()), 0);
      assert.deepEqual(errors, []);
    });
  }
});
