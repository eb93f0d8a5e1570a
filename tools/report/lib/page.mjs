// The report page: one HTML file that opens from disk with no server and no network. Vega, Vega-Lite and
// vega-embed are inlined from node_modules, the data goes in as JSON, and page/charts.js draws from it.
import { readFileSync } from "node:fs";
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

// The UMD builds, which define globals; the packages' exports do not name them, so they are read by path.
const LIBRARIES = ["vega/build/vega.min.js", "vega-lite/build/vega-lite.min.js", "vega-embed/build/vega-embed.min.js"];

export function escapeHtml(text) {
  const entities = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
  return String(text).replace(/[&<>"']/g, (c) => entities[c]);
}

// Text that may sit inside a <script> element: nothing in it can close the element early.
export function scriptText(text) {
  return text.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");
}

// JSON for a <script type="application/json"> element.
export function dataJson(data) {
  return JSON.stringify(data).replace(/</g, "\\u003c");
}

const number = (v, digits = 0) => (v === null || v === undefined ? "—" : v.toFixed(digits));
const percent = (v) => (v === null || v === undefined ? "—" : `${Math.round(v * 100)}%`);

function table(head, rows) {
  const th = head.map((h) => `<th>${escapeHtml(h)}</th>`).join("");
  const tr = rows.map((r) => `<tr>${r.map((c) => `<td>${c}</td>`).join("")}</tr>`).join("\n");
  return `<table><thead><tr>${th}</tr></thead><tbody>\n${tr}\n</tbody></table>`;
}

function list(items) {
  return items.length ? `<ul class="notes">${items.map((i) => `<li>${escapeHtml(i)}</li>`).join("")}</ul>` : "";
}

function header(data) {
  if (data.mode === "players") {
    const sources = table(
      ["File", "Lines", "Events", "Unreadable lines", "Runs"],
      data.sources.map((s) => [
        escapeHtml(s.path),
        s.lines,
        s.events,
        s.bad ? `${s.bad} (the first, line ${s.firstBad.line}: ${escapeHtml(s.firstBad.why)})` : "0",
        s.runs,
      ]),
    );
    return `<p>Players' analytics events: ${data.runs} runs played.</p>\n${sources}`;
  }
  const minutes = data.frames / 60 / 60;
  const settings = table(
    ["Configuration", "File", "StartSpeed", "MaxSpeed", "IncreaseSpeed", "GiftRocketChancePercent", "Notes"],
    data.configs.map((c) => [
      `<b>${escapeHtml(c.label)}</b>`,
      c.file ? escapeHtml(c.file) : "built-in settings",
      c.settings.StartSpeed,
      c.settings.MaxSpeed,
      c.settings.IncreaseSpeed,
      c.settings.GiftRocketChancePercent,
      list(c.notes),
    ]),
  );
  return (
    `<p>The timing bot: it aims perfectly and presses off the moment by a normal error of each spread. ` +
    `${data.seeds} seeds a spread, ${data.frames} frames each (${number(minutes, 1)} minutes of game time), ` +
    `${data.runs} runs in all.</p>\n${settings}`
  );
}

function summary(data) {
  // Players' events have one group only: no column for it.
  const groups = data.mode !== "players";
  return table(
    ["Configuration", ...(groups ? ["Timing spread"] : []), "Runs (still playing)",
     "Median score before the first loss", "Median score at the end", "Median run length (s)", "Runs past 100"],
    data.table.map((r) => [
      `<b>${escapeHtml(r.config)}</b>`,
      ...(groups ? [escapeHtml(r.group)] : []),
      r.playing ? `${r.runs} (${r.playing})` : `${r.runs}`,
      number(r.medianFirstLoss),
      number(r.medianScore),
      number(r.medianSeconds, 1),
      percent(r.past100),
    ]),
  );
}

export function pageHtml(data) {
  const here = fileURLToPath(new URL("..", import.meta.url));
  const libraries = LIBRARIES.map(
    (l) => `<script>${scriptText(readFileSync(join(here, "node_modules", l), "utf8"))}</script>`,
  );
  const charts = readFileSync(join(here, "page/charts.js"), "utf8");
  const problems = [...(data.leftOut || []).map((l) => `${l.file} is left out: ${l.why}`), ...(data.problems || [])];
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(data.title)}</title>
<style>
body { font: 14px/1.45 system-ui, sans-serif; color: #1a202c; margin: 24px auto; max-width: 1400px; padding: 0 16px; }
h1 { font-size: 22px; margin: 0 0 4px; }
h2 { font-size: 16px; margin: 28px 0 2px; }
table { border-collapse: collapse; margin: 8px 0 16px; }
th, td { border-bottom: 1px solid #e2e8f0; padding: 4px 10px; text-align: left; vertical-align: top; }
th { background: #f7fafc; font-weight: 600; }
.about { color: #4a5568; margin: 0 0 6px; }
.left-out { color: #975a16; background: #fffaf0; padding: 6px 10px; display: inline-block; }
.problems li { color: #9b2c2c; }
.notes { margin: 0; padding-left: 18px; }
</style>
</head>
<body>
<h1>${escapeHtml(data.title)}</h1>
${header(data)}
${problems.length ? `<ul class="problems">${problems.map((p) => `<li>${escapeHtml(p)}</li>`).join("")}</ul>` : ""}
${list(data.notes)}
<h2>Summary</h2>
${summary(data)}
<div id="charts"></div>
<script type="application/json" id="report-data">${dataJson(data)}</script>
${libraries.join("\n")}
<script>${scriptText(charts)}</script>
</body>
</html>
`;
}

export async function writePage(dir, data) {
  await mkdir(dir, { recursive: true });
  const path = join(dir, "index.html");
  await writeFile(path, pageHtml(data));
  return path;
}
