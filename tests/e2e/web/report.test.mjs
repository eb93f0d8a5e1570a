// The balance lab's page (tools/report) in headless Chromium, opened from disk: every chart draws, or says
// why it is left out, with no console error and no request for anything; and the browser build's export
// of its analytics events makes such a page. Needs the report's packages (cd tools/report && npm ci), the
// built qvr-sim and, for the export, the built bundle; `./run test` prepares all three.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, test } from "node:test";

import { bundleFiles, launch, repoRoot, serve, webDir } from "./browser.mjs";

const sim = process.env.QVR_SIM || join(repoRoot, "build/release/qvr-sim");
const dir = mkdtempSync(join(tmpdir(), "qvr-report-page-"));
after(() => rmSync(dir, { recursive: true, force: true }));

function report(args) {
  return new Promise((done, fail) =>
    execFile(process.execPath, [join(repoRoot, "tools/report/report.mjs"), "--sim", sim, ...args], { cwd: dir },
      (error, stdout, stderr) => (error ? fail(new Error(`report ${args.join(" ")}: ${stderr}`)) : done(stderr))),
  );
}

// Opens a written page from disk and waits for its charts. Resolves to each chart's state and what it drew.
async function openReport(t, path) {
  const browser = await launch({ viewport: { width: 1400, height: 900 } });
  t.after(() => browser.close());
  // The game's tests answer requests elsewhere with a stand-in; this page must make none at all.
  await browser.context.unrouteAll();
  const requests = [];
  await browser.context.route((url) => url.protocol !== "file:", (route) => {
    requests.push(route.request().url());
    return route.abort();
  });
  const page = await browser.context.newPage();
  const errors = [];
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  await page.goto(pathToFileURL(path).href);
  await page.waitForFunction(() => window.qvrReport, null, { timeout: 20000 });
  await page.evaluate(() => window.qvrReport.done);
  const charts = await page.$$eval("section.chart", (sections) =>
    sections.map((s) => {
      const svg = s.querySelector(".view svg");
      const box = svg ? svg.getBoundingClientRect() : { width: 0, height: 0 };
      return {
        id: s.dataset.chart,
        state: s.dataset.state,
        note: (s.querySelector(".left-out") || {}).textContent || "",
        // Marks that drew something: bars, boxes, lines, cells.
        marks: svg ? svg.querySelectorAll("g.mark-rect path, g.mark-line path, g.mark-rule line, g.mark-text text").length : 0,
        width: box.width,
        height: box.height,
      };
    }),
  );
  assert.deepEqual(errors, [], "no console error");
  assert.deepEqual(requests, [], "no request leaves the page");
  return { page, charts };
}

test("every chart of the bot's report draws from disk", async (t) => {
  assert.ok(existsSync(sim), `no qvr-sim at ${sim}: build it first (./run test does)`);
  writeFileSync(join(dir, "slow.json"), '{"IncreaseSpeed": 3}');
  writeFileSync(join(dir, "fast.json"), '{"IncreaseSpeed": 12}');
  await report(["--frames", "2400", "--seeds", "2", "--out", "bot", "slow.json", "fast.json"]);
  const { charts } = await openReport(t, join(dir, "bot/index.html"));
  assert.equal(charts.length, 10);
  for (const c of charts) {
    assert.equal(c.state, "drawn", `${c.id}: ${c.note}`);
    assert.ok(c.marks > 0, `${c.id} drew no mark`);
    assert.ok(c.width > 100 && c.height > 100, `${c.id} is ${c.width} x ${c.height}`);
  }
});

test("the browser build's analytics export makes a page of the charts its events carry", async (t) => {
  for (const file of bundleFiles)
    assert.ok(existsSync(join(webDir, file)), `${file} is missing from ${webDir}: build it with ./run web --no-serve`);
  const server = await serve();
  const browser = await launch({ viewport: { width: 450, height: 800 }, acceptDownloads: true });
  // The browser first: the server's close waits for the connections the browser keeps open.
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const game = browser.context.pages()[0] || (await browser.context.newPage());
  await game.goto(`${server.url}?bot=1&seed=3&export=analytics`);
  await game.waitForFunction(() => window.qvr.landings() >= 3, null, { timeout: 60000 });

  const [download] = await Promise.all([game.waitForEvent("download"), game.click("#export-analytics")]);
  assert.equal(download.suggestedFilename(), "qvr-analytics.jsonl");
  const exported = join(dir, "qvr-analytics.jsonl");
  await download.saveAs(exported);
  const text = readFileSync(exported, "utf8");
  assert.equal(text, await game.evaluate(() => window.qvr.analytics()), "the file is what the page kept");
  const names = text.trim().split("\n").map((l) => JSON.parse(l).name);
  assert.equal(names[0], "ON_SCENE_START");
  assert.ok(names.filter((n) => n === "ON__COLLISION").length >= 3, names.join(" "));

  const said = await report(["--from", "qvr-analytics.jsonl", "--out", "players"]);
  assert.doesNotMatch(said, /unreadable/);
  const { charts } = await openReport(t, join(dir, "players/index.html"));
  const state = Object.fromEntries(charts.map((c) => [c.id, c.state]));
  // The bot in the page never misses: no run has ended, so only the figures of a run in play draw.
  assert.deepEqual(state, {
    firstLoss: "left-out", seconds: "left-out", jumps: "drawn", tenStreak: "drawn", endScore: "left-out",
    endKind: "left-out", continues: "drawn", gifts: "left-out", speed: "left-out", bands: "drawn",
  });
  const notes = Object.fromEntries(charts.map((c) => [c.id, c.note]));
  assert.match(notes.speed, /The events carry no rotation speed/);
  assert.match(notes.endKind, /The events do not say what ended a flight/);
  assert.match(notes.firstLoss, /No run had a real loss/);
});

test("storage that refuses the events costs one warning, never the game", async (t) => {
  const server = await serve();
  const browser = await launch({ viewport: { width: 450, height: 800 } });
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const game = browser.context.pages()[0] || (await browser.context.newPage());
  const warnings = [];
  game.on("console", (m) => m.type() === "warning" && warnings.push(m.text()));
  await game.addInitScript(() => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key === "qvr-analytics") throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      return setItem.call(this, key, value);
    };
  });
  await game.goto(`${server.url}?bot=1&seed=5`);
  await game.waitForFunction(() => window.qvr.landings() >= 2, null, { timeout: 60000 });
  assert.equal(warnings.filter((w) => w.includes("Could not keep analytics events in localStorage")).length, 1);
  assert.equal(await game.evaluate(() => window.qvr.errors()), 0);
  assert.equal(await game.evaluate(() => window.qvr.analytics()), "");
});
