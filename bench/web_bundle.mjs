// The browser build's two costs to a player: the bytes downloaded (gzip -9 of each served file) and the
// time from navigation to the first frame drawn, in headless Chromium with a cold cache, over several
// loads. Build first (./run web --no-serve) and install the browser test's packages (npm ci in
// tests/e2e/web), which `./run test` does. `--throttle KIB` loads over a slow link instead: KIB KiB/s
// down and 150 ms of latency (Chromium's network emulation), as a phone on a poor signal sees it.
//   node bench/web_bundle.mjs [--runs N] [--dir build/web] [--throttle KIB]
import { readFileSync } from "node:fs";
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

// The page marks its first frame with performance.now() (milliseconds since navigation began); the
// wall-clock time around it includes starting the page, which the mark does not.
const server = await serve(dir);
const marks = [];
for (let i = 0; i < runs; i++) {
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
    await page.goto(server.url);
    await page.waitForFunction(() => window.qvr && window.qvr.firstFrameMs() > 0, null, { timeout: 30000 });
    const wall = Date.now() - start;
    const [ready, mark] = await page.evaluate(() => [window.qvr.runtimeReadyMs(), window.qvr.firstFrameMs()]);
    marks.push(mark);
    console.log(
      `  load ${i + 1}: WebAssembly started at ${ready.toFixed(0)} ms, first frame at ${mark.toFixed(0)} ms ` +
        `after navigation (${wall} ms from goto)`,
    );
  } finally {
    await browser.close();
  }
}
await server.close();

marks.sort((a, b) => a - b);
const median = marks[marks.length >> 1];
console.log(
  `time to first frame (headless Chromium, software WebGL, ${runs} cold loads` +
    `${throttle > 0 ? `, ${throttle} KiB/s with 150 ms latency` : ""}): median ${median.toFixed(0)} ms, ` +
    `min ${marks[0].toFixed(0)} ms, max ${marks[marks.length - 1].toFixed(0)} ms`,
);
