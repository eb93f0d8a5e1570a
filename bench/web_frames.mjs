// Frame hitches in the browser build's first seconds: the gaps between animation frames from the first
// frame on, in headless Chromium, over several cold loads of each build directory given (several builds in
// one run compare under the same load). A page script records every requestAnimationFrame time, so a long
// frame of the game shows as a long gap. Build first (./run web --no-serve) and install the browser test's
// packages (npm ci in tests/e2e/web).
//   node bench/web_frames.mjs [--runs N] [--seconds S] [DIR...]   (DIR defaults to build/web)
import { launch, serve, webDir } from "../tests/e2e/web/browser.mjs";

const args = process.argv.slice(2);
function option(name, fallback) {
  const i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.length) return fallback;
  const value = args[i + 1];
  args.splice(i, 2);
  return value;
}
const runs = Math.max(1, Number(option("--runs", "5")));
const seconds = Math.max(1, Number(option("--seconds", "4")));
const dirs = args.length > 0 ? args : [webDir];

async function load(url) {
  const browser = await launch({ viewport: { width: 450, height: 800 } });
  try {
    const page = browser.context.pages()[0] || (await browser.context.newPage());
    await page.addInitScript(() => {
      window.__frameTimes = [];
      window.__gameFrames = [];
      const tick = (t) => {
        window.__frameTimes.push(t);
        window.__gameFrames.push(window.qvr ? window.qvr.frames() : 0);
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    await page.goto(url);
    await page.waitForFunction(() => window.qvr && window.qvr.firstFrameMs() > 0, null, { timeout: 30000 });
    await page.waitForTimeout(seconds * 1000);
    const [first, times, games] = await page.evaluate(() => [
      window.qvr.firstFrameMs(), window.__frameTimes, window.__gameFrames]);
    const gaps = [];
    const ends = [];  // the game's frame count when each gap ended
    for (let i = 1; i < times.length; i++) {
      if (times[i - 1] < first) continue;
      gaps.push(times[i] - times[i - 1]);
      ends.push(games[i]);
    }
    const sorted = [...gaps].sort((a, b) => a - b);
    const longest = Math.max(...gaps);
    const at = ends[gaps.indexOf(longest)];
    return { longest, at, median: sorted[sorted.length >> 1], frames: gaps.length };
  } finally {
    await browser.close();
  }
}

const results = dirs.map(() => []);
for (let r = 0; r < runs; r++) {
  for (let d = 0; d < dirs.length; d++) {
    const server = await serve(dirs[d]);
    const m = await load(server.url);
    await server.close();
    results[d].push(m);
    console.log(
      `  load ${r + 1} ${dirs[d]}: longest gap ${m.longest.toFixed(1)} ms (ending at game frame ${m.at}), ` +
        `median ${m.median.toFixed(1)} ms, ${m.frames} frames`,
    );
  }
}
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
for (let d = 0; d < dirs.length; d++) {
  const longest = median(results[d].map((m) => m.longest));
  const typical = median(results[d].map((m) => m.median));
  console.log(
    `${dirs[d]}: longest frame gap in the first ${seconds} s, median of ${runs} loads: ${longest.toFixed(1)} ms ` +
      `(typical gap ${typical.toFixed(1)} ms)`,
  );
}
