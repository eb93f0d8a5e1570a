// The browser build's two costs to a player: the bytes downloaded (gzip -9 of each served file) and the
// time from navigation to the first frame drawn, in headless Chromium with a cold cache, over several
// loads. Each load of the game is followed by one of a WebGL hello page built with the same flags
// (bench/hello, built here into DIR/hello through the game's own CMake build), so the game's start is also
// a ratio to the least any page with the same runtime needs. Build first (./run web --no-serve) and
// install the browser test's packages (npm ci in tests/e2e/web), which `./run test` does. `--throttle KIB`
// loads over a slow link instead: KIB KiB/s down and 150 ms of latency (Chromium's network emulation), as
// a phone on a poor signal sees it.
//   node bench/web_bundle.mjs [--runs N] [--dir build/web] [--throttle KIB]
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

import { bundleFiles, launch, serve, webDir } from "../tests/e2e/web/browser.mjs";

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const dir = option("--dir", webDir);
const runs = Math.max(1, Number(option("--runs", "5")));
const throttle = Number(option("--throttle", "0"));

let total = 0;
console.log("bundle (gzip level 9):");
for (const file of bundleFiles) {
  const bytes = readFileSync(join(dir, file));
  const gz = gzipSync(bytes, { level: 9 }).length;
  total += gz;
  console.log(`  ${file.padEnd(10)} ${String(bytes.length).padStart(8)} bytes  ${String(gz).padStart(7)} gzipped`);
}
console.log(`  total      ${String(total).padStart(8)} bytes gzipped (${(total / 1024).toFixed(1)} KiB)`);

// The hello page, from the game's configured build so that it links exactly as the game does.
function buildHello() {
  const cmakeDir = join(dir, ".cmake");
  if (!existsSync(cmakeDir)) {
    console.log(`no ${cmakeDir} (apps/web/build.sh makes it): the hello page is not measured`);
    return false;
  }
  const env = { ...process.env, NODE_PATH: process.env.NODE_PATH || "/usr/share/nodejs" };
  const cache = join(dir, ".emcache");
  if (!env.EM_CACHE && existsSync(cache)) env.EM_CACHE = cache;  // where build.sh keeps its libraries
  const built = spawnSync("cmake", ["--build", cmakeDir, "--target", "qvr_web_hello"], { env, encoding: "utf8" });
  if (built.status !== 0) {
    console.log(`the hello page did not build:\n${built.stdout}${built.stderr}`);
    return false;
  }
  return true;
}
const withHello = buildHello();

// The page marks its first frame with performance.now() (milliseconds since navigation began); the
// wall-clock time around it includes starting the page, which the mark does not.
async function firstFrame(url) {
  const browser = await launch({ viewport: { width: 450, height: 800 } });
  try {
    const page = browser.context.pages()[0] || (await browser.context.newPage());
    if (throttle > 0) {
      const cdp = await browser.context.newCDPSession(page);
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions", {
        offline: false, latency: 150, downloadThroughput: throttle * 1024, uploadThroughput: throttle * 1024,
      });
    }
    const start = Date.now();
    await page.goto(url);
    await page.waitForFunction(() => window.qvr && window.qvr.firstFrameMs() > 0, null, { timeout: 30000 });
    const wall = Date.now() - start;
    const [ready, mark] = await page.evaluate(() => [window.qvr.runtimeReadyMs(), window.qvr.firstFrameMs()]);
    return { ready, mark, wall };
  } finally {
    await browser.close();
  }
}

const server = await serve(dir);
const marks = { game: [], hello: [] };
for (let i = 0; i < runs; i++) {
  for (const [name, url] of [["game", server.url], ["hello", `${server.url}hello/index.html`]]) {
    if (name === "hello" && !withHello) continue;
    const { ready, mark, wall } = await firstFrame(url);
    marks[name].push(mark);
    console.log(
      `  load ${i + 1} ${name.padEnd(5)}: WebAssembly started at ${ready.toFixed(0)} ms, first frame at ` +
        `${mark.toFixed(0)} ms after navigation (${wall} ms from goto)`,
    );
  }
}
await server.close();

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}
const link = throttle > 0 ? `, ${throttle} KiB/s with 150 ms latency` : "";
const game = median(marks.game);
console.log(
  `time to first frame (headless Chromium, software WebGL, ${runs} cold loads${link}): median ${game.toFixed(0)} ms, ` +
    `min ${Math.min(...marks.game).toFixed(0)} ms, max ${Math.max(...marks.game).toFixed(0)} ms`,
);
if (withHello) {
  const hello = median(marks.hello);
  const helloBytes = ["index.html", "hello.js", "hello.wasm"]
    .map((file) => gzipSync(readFileSync(join(dir, "hello", file)), { level: 9 }).length)
    .reduce((a, b) => a + b, 0);
  console.log(`WebGL hello page: first frame median ${hello.toFixed(0)} ms, ${(helloBytes / 1024).toFixed(1)} KiB gzipped`);
  console.log(`browser first frame, game / hello:  ${(game / hello).toFixed(2)}x  (goal <= 1.5x)`);
}
console.log(`browser bundle, gzipped:            ${(total / 1024).toFixed(1)} KiB  (goal <= 150 KiB)`);
