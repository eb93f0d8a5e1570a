// Analytics events read into runs of the game. The same reader takes players' event files (the desktop's
// analytics-*.jsonl, or the browser build's export, one {"kind":"event","name","params"} object a line)
// and the traces qvr-sim writes, whose event lines say which back-end got them and whose log lines say
// when a rocket ran out of flight time. A run lasts from one scene start to the next.
import { createReadStream } from "node:fs";
import { readdir, stat } from "node:fs/promises";
import { basename, dirname, join } from "node:path";
import { createInterface } from "node:readline";

// The sky's colour bands begin at these scores.
export const BAND_STARTS = [0, 100, 200, 300];

export function bandOf(score) {
  let band = 0;
  BAND_STARTS.forEach((from, i) => {
    if (score >= from) band = i;
  });
  return band;
}

export class BadLine extends Error {}

// The parameters a figure reads, each a whole number.
const NUMBERS = {
  ON__COLLISION: ["GAINED_SCORE"],
  TEN_SCORE: ["IN_A_ROW_COUNT"],
  LOOSE: ["SCORE", "LOOSE_COUNT", "SESSION_DURATION"],
};

// One line of a file: an event, a flight that ran out of time (traces only), or null for a line that
// carries nothing for the figures (user properties, other trace lines, the first back-end's copies).
// Throws BadLine for text that is not such a line.
export function readLine(text) {
  let o;
  try {
    o = JSON.parse(text);
  } catch {
    throw new BadLine("not JSON");
  }
  if (typeof o !== "object" || o === null || Array.isArray(o)) throw new BadLine("not a JSON object");
  if (typeof o.kind !== "string") throw new BadLine('no "kind"');
  if (o.kind === "log") return o.text === "loose 1" ? { timeout: true, frame: o.frame } : null;
  if (o.kind !== "event") return null;
  // The second back-end gets every event; the first only once it is ready, so its copies would count twice.
  if ("backend" in o && o.backend !== 2) return null;
  if (typeof o.name !== "string" || o.name === "") throw new BadLine("an event without a name");
  const params = o.params === undefined ? {} : o.params;
  if (typeof params !== "object" || params === null || Array.isArray(params))
    throw new BadLine(`"${o.name}" has parameters that are not an object`);
  for (const key of NUMBERS[o.name] || [])
    if (!Number.isInteger(params[key])) throw new BadLine(`"${o.name}" without a whole number "${key}"`);
  return { name: o.name, params, frame: o.frame };
}

// Folds a stream of read lines into runs.
export class RunReader {
  constructor() {
    this.runs = [];
    this.current = null;
    this.timeoutFrame = undefined;
  }

  add(item) {
    if (!item) return;
    if (item.timeout) {
      this.timeoutFrame = item.frame;
      return;
    }
    if (item.name === "ON_SCENE_START" || !this.current) {
      if (this.current) this.runs.push(this.current);
      this.current = { score: 0, landings: 0, land1: 0, land5: 0, land10: 0, tenStreak: 0, losses: [],
                       continuesTaken: 0, last: null };
      if (item.name === "ON_SCENE_START") return;
    }
    const run = this.current;
    const p = item.params;
    switch (item.name) {
      case "ON__COLLISION": {
        const gained = p.GAINED_SCORE;
        run.score += gained;
        run.landings += 1;
        if (gained === 1) run.land1 += 1;
        else if (gained === 5) run.land5 += 1;
        else if (gained === 10) run.land10 += 1;
        run.last = "landing";
        break;
      }
      case "TEN_SCORE":
        run.tenStreak = Math.max(run.tenStreak, p.IN_A_ROW_COUNT);
        break;
      case "LOOSE": {
        // Only a trace says what ended a flight: "loose 1" comes just before the loss it causes.
        let kind = null;
        if (item.frame !== undefined) kind = this.timeoutFrame === item.frame ? "time" : "older";
        run.losses.push({ score: p.SCORE, count: p.LOOSE_COUNT, seconds: p.SESSION_DURATION, kind });
        run.last = "loss";
        break;
      }
      case "AD_REWARDED":
        run.continuesTaken += 1;
        run.last = "continue";
        break;
      default:
        break;
    }
  }

  // The runs read so far, each as the record the figures use.
  finish() {
    if (this.current) this.runs.push(this.current);
    this.current = null;
    return this.runs.map(toRecord);
  }
}

function toRecord(run) {
  const first = run.losses[0];
  const end = run.last === "loss" ? run.losses[run.losses.length - 1] : null;
  return {
    score: run.score,
    firstLoss: first ? first.score : null,
    ended: end !== null,
    // A session restarts at each continue; a run's play time is the sum of its sessions.
    seconds: end ? run.losses.reduce((sum, l) => sum + l.seconds, 0) : null,
    endScore: end ? end.score : null,
    endKind: end ? end.kind : null,
    landings: run.landings,
    land1: run.land1,
    land5: run.land5,
    land10: run.land10,
    tenStreak: run.tenStreak,
    losses: run.losses.length,
    continuesTaken: run.continuesTaken,
  };
}

// Reads one file line by line. Bad lines are counted (with the first one's number and why) and skipped.
export async function readEventFile(path) {
  const reader = new RunReader();
  const source = { path, lines: 0, events: 0, bad: 0, firstBad: null };
  const lines = createInterface({ input: createReadStream(path), crlfDelay: Infinity });
  for await (const text of lines) {
    source.lines += 1;
    if (text.trim() === "") continue;
    try {
      const item = readLine(text);
      if (item && !item.timeout) source.events += 1;
      reader.add(item);
    } catch (e) {
      if (!(e instanceof BadLine)) throw e;
      source.bad += 1;
      if (!source.firstBad) source.firstBad = { line: source.lines, why: e.message };
    }
  }
  return { source, runs: reader.finish() };
}

const FIRST = /^analytics-first.*\.jsonl$/;
const SECOND = /^analytics-second.*\.jsonl$/;

// The files behind the paths given: a folder stands for its analytics-*.jsonl files. Where a folder's
// second back-end file is there, its first back-end file is left out: it holds the same events, fewer.
export async function eventFiles(paths) {
  const files = [];
  const notes = [];
  for (const p of paths) {
    let info;
    try {
      info = await stat(p);
    } catch (e) {
      notes.push(`${p} cannot be read (${e.code || e.message})`);
      continue;
    }
    if (info.isDirectory()) {
      const names = (await readdir(p)).filter((n) => /^analytics-.*\.jsonl$/.test(n)).sort();
      if (names.length === 0) notes.push(`${p} holds no analytics-*.jsonl file`);
      for (const n of names) files.push(join(p, n));
    } else if (info.isFile()) {
      files.push(p);
    } else {
      notes.push(`${p} is not a regular file`);
    }
  }
  const withSecond = new Set(files.filter((f) => SECOND.test(basename(f))).map((f) => dirname(f)));
  const kept = [];
  for (const f of [...new Set(files)]) {
    if (FIRST.test(basename(f)) && withSecond.has(dirname(f))) {
      notes.push(`${f} left out: the second back-end's file beside it has every event it has`);
      continue;
    }
    kept.push(f);
  }
  return { files: kept, notes };
}
