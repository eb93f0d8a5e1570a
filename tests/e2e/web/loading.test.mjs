// The page while the bundle downloads: the sky and the title with a bar of the bytes received, which fills
// on a slow network before the game starts; a download that fails says so and its retry starts the game.
// Needs the built bundle (./run web --no-serve) and Debian's chromium; `./run test` prepares both.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { decodePng, launch, medianColor, serve, webDir } from "./browser.mjs";

// The score-0 sky, which the game's first frame also shows.
const skyTop = [0.114, 0.078, 0.302];
const skyBottom = [0.278, 0.157, 0.337];

// Every value the bar takes, recorded in the page as it changes (no polling from here misses one).
const recordProgress = () => {
  window.qvrProgress = [];
  new MutationObserver((changes) => {
    for (const c of changes) window.qvrProgress.push(Number(c.target.getAttribute("aria-valuenow")));
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ["aria-valuenow"] });
};

async function openPage(t, routes = {}) {
  const server = await serve(webDir, { routes });
  t.after(() => server.close());
  const browser = await launch({ viewport: { width: 360, height: 640 } });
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
  assert.ok(near(medianColor(image, 0, rows), skyTop), "the top of the page is not the sky's");
  assert.ok(near(medianColor(image, image.height - rows, image.height), skyBottom), "the bottom is not the sky's");
  const midway = await page.evaluate(() => ({
    status: document.getElementById("status").textContent,
    title: document.querySelector("#loading h1").textContent,
    frames: window.qvr.frames(),
  }));
  assert.match(midway.status, /^Loading… \d+%$/);
  assert.equal(midway.title, "QVR");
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
