// qvr-sim as the report plays it: a short probe of what the game makes of a settings file, and the timing
// bot's runs, several at once, each read from the summary and the trace qvr-sim writes.
import { spawn } from "node:child_process";
import { readFile, rm } from "node:fs/promises";
import { join } from "node:path";

import { readEventFile } from "./events.mjs";

// Resolves to { code, stdout, stderr } once qvr-sim has ended.
export function runSim(sim, args) {
  return new Promise((done, fail) => {
    const child = spawn(sim, args, { stdio: ["ignore", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    child.on("error", fail);
    child.on("close", (code, signal) => done({ code: code === null ? `signal ${signal}` : code, stdout, stderr }));
  });
}

function summaryOf(stdout) {
  const line = stdout.trim().split("\n").pop() || "";
  try {
    return JSON.parse(line);
  } catch {
    throw new Error(`qvr-sim printed no summary (${JSON.stringify(line.slice(0, 80))})`);
  }
}

function failure(args, r) {
  const said = r.stderr.trim().split("\n").pop() || "nothing";
  return new Error(`qvr-sim ${args.join(" ")} ended with ${r.code}: ${said}`);
}

// What the game makes of a settings file (none: the built-in settings): the settings in effect, the keys
// it does not know or could not use, or why the file was not read at all (`error`). The remote settings
// arrive a few frames after the scene loads, so a few frames tell.
export async function probeSettings(sim, file, tmp, name) {
  const trace = join(tmp, `probe-${name}.jsonl`);
  const args = ["--frames", "6", "--trace", trace, ...(file ? ["--remote-config", file] : [])];
  const r = await runSim(sim, args);
  if (r.code !== 0) throw failure(args, r);
  const settings = summaryOf(r.stdout).settings;
  const lines = (await readFile(trace, "utf8")).split("\n").filter(Boolean).map((l) => JSON.parse(l));
  await rm(trace, { force: true });
  const fetched = lines.find((l) => l.kind === "remote_config");
  if (!file) return { settings, unknown: [], ignored: [] };
  if (!fetched) return { error: "the game did not read it" };
  if (fetched.error) return { error: fetched.error };
  const unknown = Object.keys(fetched.values).filter((k) => !(k in settings));
  // The summary's StartSpeed is what the run started at: this first run started before the file was read.
  // The runs after it start at the file's (a 0 is no value).
  const start = fetched.values.StartSpeed;
  return { settings: start ? { ...settings, StartSpeed: start } : settings, unknown, ignored: fetched.ignored };
}

// The runs of one qvr-sim invocation: what its trace's events say of each, with what only its summary
// knows. The two count the same landings and losses run for run, or the report would mix up runs.
export function mergeSimRuns(fromTrace, fromSummary) {
  const runs = fromSummary.slice();
  // The frames can run out right after a reset, before the new scene's first frame logs its start.
  const last = runs[runs.length - 1];
  if (runs.length === fromTrace.length + 1 && last.landings === 0 && last.losses === 0) runs.pop();
  if (runs.length !== fromTrace.length)
    throw new Error(`the trace holds ${fromTrace.length} runs and the summary ${runs.length}`);
  return fromTrace.map((t, i) => {
    const s = runs[i];
    if (t.landings !== s.landings || t.losses !== s.losses)
      throw new Error(
        `run ${i + 1}: the trace has ${t.landings} landings and ${t.losses} losses, ` +
          `the summary ${s.landings} and ${s.losses}`,
      );
    return {
      ...t,
      // Only the runner knows whether a reset followed, and the time in play of a run still going.
      ended: s.ended,
      seconds: s.seconds,
      endScore: s.ended ? (t.endScore ?? t.score) : null,
      endKind: s.ended ? t.endKind : null,
      continuesOffered: s.offers,
      giftsTaken: s.giftsTaken,
      plusRocketsSpent: s.plusRocketsSpent,
      speeds: s.speeds,
    };
  });
}

// One bot run: its summary and the records of its runs. The trace is read and removed.
async function play(sim, task, tmp, index) {
  const trace = join(tmp, `run-${index}.jsonl`);
  const args = [...task.args, "--trace", trace];
  try {
    const r = await runSim(sim, args);
    if (r.code !== 0) throw failure(args, r);
    const summary = summaryOf(r.stdout);
    const { source, runs } = await readEventFile(trace);
    if (source.bad > 0) throw new Error(`its trace has ${source.bad} unreadable lines (${source.firstBad.why})`);
    return { summary, runs: mergeSimRuns(runs, summary.runs) };
  } finally {
    await rm(trace, { force: true });
  }
}

// Plays every task, `jobs` at a time; `progress(done, total, seconds)` after each, with how long that one
// took. Each result is { task, summary, runs } or { task, error }.
export async function playAll(sim, tasks, { jobs, tmp, progress = () => {} }) {
  const results = new Array(tasks.length);
  let next = 0;
  let done = 0;
  async function worker() {
    while (next < tasks.length) {
      const i = next++;
      const start = Date.now();
      try {
        results[i] = { task: tasks[i], ...(await play(sim, tasks[i], tmp, i)) };
      } catch (e) {
        results[i] = { task: tasks[i], error: e.message };
      }
      progress(++done, tasks.length, (Date.now() - start) / 1000);
    }
  }
  await Promise.all(Array.from({ length: Math.max(1, Math.min(jobs, tasks.length)) }, worker));
  return results;
}
