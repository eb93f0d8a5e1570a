#!/usr/bin/env node
// The balance lab: how the game plays with each remote settings file, predicted by qvr-sim's timing bot, or
// how it played for real players, from their analytics events; one page of charts. See USAGE in lib/args.mjs.
// Exit codes: 0 page written, 2 bad arguments, 1 nothing could be drawn.
import { existsSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";

import { parseArgs, USAGE } from "./lib/args.mjs";
import { eventFiles, readEventFile } from "./lib/events.mjs";
import { writePage } from "./lib/page.mjs";
import { playAll, probeSettings } from "./lib/sim.mjs";
import { pageData } from "./lib/stats.mjs";

const TIMINGS = [0, 20, 40, 70];  // milliseconds of the bot's timing error

const say = (text) => process.stderr.write(`report: ${text}\n`);

class Refusal extends Error {}

function duration(seconds) {
  if (seconds < 60) return `${Math.ceil(seconds)} s`;
  return `${Math.floor(seconds / 60)} min ${Math.round(seconds % 60)} s`;
}

// "runs 37/192, 12 s left": rewritten in place on a terminal, a line every few seconds elsewhere. What is
// left is the runs to go, `jobs` at a time, at the mean length of those done.
function progressLine(jobs) {
  let printed = 0;
  let took = 0;
  return (done, total, seconds) => {
    took += seconds;
    const text = `runs ${done}/${total}, ${duration(((took / done) * (total - done)) / jobs)} left`;
    if (process.stderr.isTTY) {
      process.stderr.write(`\r${text}\x1b[K${done === total ? "\n" : ""}`);
    } else if (done === total || Date.now() - printed > 3000) {
      printed = Date.now();
      process.stderr.write(`${text}\n`);
    }
  };
}

// A label a file: its name without ".json", made unique.
function labels(files) {
  const seen = new Map();
  return files.map((f) => {
    const base = basename(f).replace(/\.json$/i, "") || f;
    const n = (seen.get(base) || 0) + 1;
    seen.set(base, n);
    return n === 1 ? base : `${base} (${n})`;
  });
}

async function botReport(o, tmp) {
  const sim = o.sim || process.env.QVR_SIM || "build/release/qvr-sim";
  if (!existsSync(sim)) throw new Refusal(`no qvr-sim at ${sim} (./run report builds it; --sim PATH names another)`);
  const candidates = [{ label: "current", file: null }];
  labels(o.settings).forEach((label, i) => candidates.push({ label, file: o.settings[i] }));
  const configs = [];
  const leftOut = [];
  for (const [i, c] of candidates.entries()) {
    const probe = await probeSettings(sim, c.file, tmp, i);
    if (probe.error) {
      say(`${c.file} is left out: ${probe.error}`);
      leftOut.push({ file: c.file, why: probe.error });
      continue;
    }
    const notes = [
      ...probe.unknown.map((k) => `"${k}" is not a setting the game reads`),
      ...probe.ignored.map((k) => `"${k}" is not a whole number, so the game keeps its own value`),
    ];
    notes.forEach((n) => say(`${c.file}: ${n}`));
    configs.push({ ...c, settings: probe.settings, notes });
  }
  if (configs.length === 1 && o.settings.length)
    say("no settings file could be read: only the built-in settings are played");

  const tasks = [];
  for (const config of configs)
    for (const timing of TIMINGS)
      for (let seed = 1; seed <= o.seeds; seed++)
        tasks.push({
          config: config.label,
          group: `${timing} ms`,
          seed,
          args: ["--bot-timing", String(timing), "--seed", String(seed), "--frames", String(o.frames),
                 ...(config.file ? ["--remote-config", config.file] : [])],
        });
  say(`${tasks.length} runs of qvr-sim (${configs.length} settings x ${TIMINGS.length} spreads x ` +
      `${o.seeds} seeds), ${o.jobs} at a time`);
  const progress = progressLine(Math.min(o.jobs, tasks.length));
  const results = await playAll(sim, tasks, { jobs: o.jobs, tmp, progress });

  const problems = [];
  const failed = results.filter((r) => r.error);
  for (const r of failed.slice(0, 5))
    problems.push(`${r.task.config}, ${r.task.group}, seed ${r.task.seed}: ${r.error}`);
  if (failed.length > 5) problems.push(`and ${failed.length - 5} more runs failed`);
  problems.forEach(say);
  if (failed.length === results.length) throw new Error("every run failed");
  const records = results
    .filter((r) => !r.error)
    .flatMap((r) => r.runs.map((run) => ({ ...run, config: r.task.config, group: r.task.group, seed: r.task.seed })));

  // A game's first run starts before its settings file has been read (later runs start from it): say how
  // many runs started elsewhere than the file's StartSpeed.
  for (const c of configs) {
    const starts = records.filter((r) => r.config === c.label && r.speeds && r.speeds.length).map((r) => r.speeds[0]);
    const off = starts.filter((s) => s !== c.settings.StartSpeed);
    if (off.length)
      c.notes.push(
        `${off.length} of ${starts.length} runs start at ${off[0]}, not at StartSpeed ${c.settings.StartSpeed}: ` +
          "a game's first run starts before its settings file is read",
      );
  }
  return pageData({
    mode: "bot",
    title: "QVR balance lab",
    configs,
    groups: TIMINGS.map((t) => `${t} ms`),
    records,
    frames: o.frames,
    seeds: o.seeds,
    leftOut,
    problems,
  });
}

async function playersReport(o) {
  const { files, notes } = await eventFiles(o.from);
  notes.forEach(say);
  if (files.length === 0) throw new Refusal("no event file to read");
  const sources = [];
  const records = [];
  for (const file of files) {
    const { source, runs } = await readEventFile(file);
    if (source.bad)
      say(`${file}: ${source.bad} unreadable lines ` +
          `(the first, line ${source.firstBad.line}: ${source.firstBad.why}); read on`);
    source.runs = runs.filter((r) => r.landings > 0 || r.losses > 0).length;
    sources.push(source);
    records.push(...runs.map((r) => ({ ...r, config: "players", group: "players", source: file })));
  }
  return pageData({
    mode: "players",
    title: "QVR players' events",
    configs: [{ label: "players", file: null }],
    groups: ["players"],
    records,
    sources,
    problems: notes,
  });
}

async function main(argv) {
  const { options, error } = parseArgs(argv);
  if (error) throw new Refusal(error);
  if (options.help) {
    process.stdout.write(`${USAGE}\n`);
    return;
  }
  const tmp = await mkdtemp(join(tmpdir(), "qvr-report-"));
  try {
    const data = options.from ? await playersReport(options) : await botReport(options, tmp);
    const path = await writePage(options.out, data);
    say(`wrote ${path} (${data.runs} runs)`);
  } finally {
    await rm(tmp, { recursive: true, force: true });
  }
}

main(process.argv.slice(2)).catch((e) => {
  say(e.message);
  process.exit(e instanceof Refusal ? 2 : 1);
});
