// The browser build as an installed app: after one visit it starts and plays with the network off, a new
// bundle replaces the kept one on the next start, Chromium finds it installable, and its remote settings
// come by fetch, with the last good copy standing in when the server fails.
// Needs the built bundle (./run web --no-serve) and Debian's chromium; `./run test` prepares both.
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { bundleFiles, writeServiceWorker } from "../../../apps/web/write-sw.mjs";
import { launch, serve, webDir } from "./browser.mjs";

// Each test has a server of its own: its own origin, so its own service worker and caches.
async function openGame(t, { dir = webDir, routes = {}, query = "" } = {}) {
  const server = await serve(dir, { routes });
  t.after(() => server.close());
  const browser = await launch({ viewport: { width: 450, height: 800 } });
  t.after(() => browser.close());
  const page = browser.context.pages()[0] || (await browser.context.newPage());
  const logs = { errors: [], warnings: [] };
  page.on("console", (m) => {
    // Software WebGL's performance notes are the driver's, and a failed request's note the browser's own.
    const browsers = m.text().includes("GL Driver Message") || m.text().startsWith("Failed to load resource");
    if (m.type() === "error" && !browsers) logs.errors.push(m.text());
    if (m.type() === "warning") logs.warnings.push(m.text());
  });
  page.on("pageerror", (e) => logs.errors.push(`page error: ${e.message}`));
  await page.goto(server.url + query);
  await started(page);
  return { server, browser, page, logs };
}

const started = (page) => page.waitForFunction(() => window.qvr.frames() > 10, null, { timeout: 20000 });

// Polls `expression` in the page (it may be async, and is given `arg`) until it gives a truthy value.
async function until(page, expression, what, arg = null, timeout = 20000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(expression, arg);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await page.waitForTimeout(100);
  }
}

// The page is served by the service worker, and it has kept one bundle whole (the one named, if given);
// resolves to its cache's name.
const kept = (page, name = null) =>
  until(
    page,
    async ({ name, count }) => {
      const names = await caches.keys();
      const registration = await navigator.serviceWorker.getRegistration();
      const active = registration && registration.active && registration.active.state === "activated";
      if (!active || !navigator.serviceWorker.controller || names.length !== 1 || (name && names[0] !== name))
        return null;
      const files = await (await caches.open(names[0])).keys();
      return files.length === count ? names[0] : null;
    },
    `the service worker to keep ${name || "the bundle"}`,
    { name, count: bundleFiles.length },
  );

test("after one visit the game starts and plays a run with the network off", async (t) => {
  const { server, browser, page, logs } = await openGame(t, { query: "?bot=1&seed=3" });
  await kept(page);

  await browser.context.setOffline(true);
  const asked = server.requests.length;
  await page.reload();
  await started(page);
  await page.waitForFunction(() => window.qvr.landings() >= 2, null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => navigator.onLine), false, "the browser was not offline");
  assert.deepEqual(server.requests.slice(asked), [], "offline, yet the server was asked");
  assert.equal(await page.evaluate(() => window.qvr.errors()), 0);
  assert.deepEqual(logs.errors, []);
});

test("a new bundle served replaces the kept one on the next start, and the old copy goes", async (t) => {
  const dir = mkdtempSync(join(tmpdir(), "qvr-bundle-"));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  cpSync(webDir, dir, { recursive: true, filter: (path) => !/\/\.(cmake|emcache|tools)/.test(path) });
  const { page, logs } = await openGame(t, { dir });
  const first = await kept(page);

  // The new bundle: a changed page, so a new hash and a new worker.
  const marker = '<meta name="qvr-test-bundle" content="second">';
  writeFileSync(join(dir, "index.html"), readFileSync(join(dir, "index.html"), "utf8").replace("<title>", marker + "<title>"));
  const second = "qvr-" + writeServiceWorker(dir);
  assert.notEqual(second, first);

  // This start is still the kept bundle; the new one takes over once the game has loaded.
  await page.reload();
  await started(page);
  assert.equal(await page.evaluate(() => !!document.querySelector('meta[name="qvr-test-bundle"]')), false);
  assert.equal(await kept(page, second), second, "the new bundle is kept and the old copy removed");

  await page.reload();
  await started(page);
  assert.equal(await page.evaluate(() => !!document.querySelector('meta[name="qvr-test-bundle"]')), true,
    "the next start is the new bundle");
  assert.equal(await page.evaluate(() => window.qvr.errors()), 0);
  assert.deepEqual(logs.errors, []);
});

test("Chromium finds the game installable, from a manifest without errors", async (t) => {
  const { browser, page } = await openGame(t);
  await kept(page);
  const cdp = await browser.context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
  assert.deepEqual(installabilityErrors, []);
  const manifest = await cdp.send("Page.getAppManifest");
  assert.deepEqual(manifest.errors, []);
  assert.ok(manifest.url.endsWith("/manifest.webmanifest"), manifest.url);
});

test("remote settings come by fetch, revalidated, and the last good copy stands in when the server fails", async (t) => {
  let mode = "good";
  const answers = [];
  const routes = {
    "/rc.json": (req, res) => {
      if (mode === "down") {
        answers.push("dropped");
        return req.socket.destroy();
      }
      if (req.headers["if-none-match"] === '"v1"') {
        answers.push(304);
        return res.writeHead(304, { ETag: '"v1"' }).end();
      }
      answers.push(200);
      res.writeHead(200, { "Content-Type": "application/json", "Cache-Control": "no-cache", ETag: '"v1"' });
      res.end('{"MaxSpeed": 300, "IncreaseSpeed": 4}');
    },
  };
  const { page, logs } = await openGame(t, { routes, query: "?remote-config=rc.json" });
  const settings = () =>
    until(page, () => window.qvr.trace(400).map((l) => JSON.parse(l)).find((e) => e.kind === "remote_config"),
      "the remote settings' completion");

  let record = await settings();
  assert.deepEqual(record.values, { IncreaseSpeed: 4, MaxSpeed: 300 });
  assert.equal(record.cached, undefined);
  assert.ok(record.path.endsWith("/rc.json"), record.path);

  await page.reload();
  await started(page);
  record = await settings();
  assert.deepEqual(record.values, { IncreaseSpeed: 4, MaxSpeed: 300 });
  assert.deepEqual(answers, [200, 304], "the second request was conditional");

  mode = "down";
  await page.reload();
  await started(page);
  record = await settings();
  assert.equal(record.cached, true);
  assert.deepEqual(record.values, { IncreaseSpeed: 4, MaxSpeed: 300 });
  assert.ok(logs.warnings.some((w) => w.includes("last good copy is used")), logs.warnings.join("\n"));
  assert.equal(await page.evaluate(() => window.qvr.errors()), 0);
  assert.deepEqual(logs.errors, []);

  await page.evaluate(() => localStorage.removeItem("qvr-remote-config-copy"));
  await page.reload();
  await started(page);
  record = await settings();
  assert.ok(record.error, JSON.stringify(record));
  assert.equal(await page.evaluate(() => window.qvr.errors()), 1);
  assert.equal(logs.errors.length, 1);
  assert.ok(logs.errors[0].includes("defaults are used"), logs.errors[0]);
});
