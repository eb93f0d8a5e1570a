// The report's command line end to end, with the built qvr-sim (QVR_SIM, else build/release/qvr-sim) and,
// for a desktop session's files, the built desktop game (QVR_DESKTOP, else build/release/qvr). Short runs.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { after, describe, test } from "node:test";

const repo = resolve(fileURLToPath(new URL(".", import.meta.url)), "../../..");
const report = join(repo, "tools/report/report.mjs");
const sim = process.env.QVR_SIM || join(repo, "build/release/qvr-sim");
const desktop = process.env.QVR_DESKTOP || join(repo, "build/release/qvr");
const dir = mkdtempSync(join(tmpdir(), "qvr-report-cli-"));
after(() => rmSync(dir, { recursive: true, force: true }));

function run(args, env = {}) {
  return new Promise((done) => {
    execFile(process.execPath, [report, "--sim", sim, ...args], { cwd: dir, env: { ...process.env, ...env } },
      (error, stdout, stderr) => done({ code: error ? error.code : 0, stdout, stderr }));
  });
}

// The data a written page carries.
export function pageDataOf(path) {
  const html = readFileSync(path, "utf8");
  const m = html.match(/<script type="application\/json" id="report-data">(.*?)<\/script>/s);
  assert.ok(m, "the page carries its data");
  return JSON.parse(m[1]);
}

const write = (name, text) => {
  writeFileSync(join(dir, name), text);
  return name;
};

describe("the bot's report", () => {
  test("plays every settings file it can read side by side and leaves out the rest, saying why", async () => {
    assert.ok(existsSync(sim), `no qvr-sim at ${sim}: build it first (./run test does)`);
    const files = [
      write("slow.json", '{"IncreaseSpeed": 3}'),
      write("fast.json", '{"IncreaseSpeed": 12, "StartSpeed": 150}'),
      write("broken.json", '{"IncreaseSpeed": 12'),
      write("list.json", "[1, 2]"),
      "absent.json",
      write("odd.json", '{"IncreseSpeed": 12, "MaxSpeed": "fast"}'),
    ];
    const r = await run(["--frames", "1500", "--seeds", "2", "--jobs", "4", "--out", "out", ...files]);
    assert.equal(r.code, 0, r.stderr);
    for (const f of ["broken.json", "list.json", "absent.json"]) assert.match(r.stderr, new RegExp(`${f} is left out`));
    assert.match(r.stderr, /runs 32\/32, /, "a progress line counts the runs");
    const data = pageDataOf(join(dir, "out/index.html"));
    assert.deepEqual(data.configs.map((c) => c.label), ["current", "slow", "fast", "odd"]);
    assert.deepEqual(data.configs.map((c) => c.settings.IncreaseSpeed), [3, 3, 12, 3]);
    assert.deepEqual(data.configs.map((c) => c.settings.StartSpeed), [120, 120, 150, 120]);
    // Each game's first run starts before the file is read; the later ones at the file's speed.
    const fast = data.configs[2].notes.find((n) => n.includes("StartSpeed 150"));
    assert.match(fast ?? "", /^\d+ of \d+ runs start at 120, not at StartSpeed 150: a game's first run starts/);
    assert.ok(data.configs.every((c, i) => i === 2 || !c.notes.some((n) => n.includes("runs start at"))));
    assert.deepEqual(
      data.leftOut.map((l) => [l.file, l.why.match(/not valid JSON|not an object|cannot open/)?.[0]]),
      [["broken.json", "not valid JSON"], ["list.json", "not an object"], ["absent.json", "cannot open"]],
    );
    assert.deepEqual(data.configs[3].notes, [
      '"IncreseSpeed" is not a setting the game reads',
      '"MaxSpeed" is not a whole number, so the game keeps its own value',
    ]);
    assert.deepEqual(data.groups, ["0 ms", "20 ms", "40 ms", "70 ms"]);
    assert.equal(data.table.length, 16, "a row for each configuration and spread");
    assert.ok(data.table.every((row) => row.runs >= 2), "each of the two seeds plays at least one run");
    assert.ok(data.charts.speed.length > 0 && data.charts.jumps.some((j) => j.landings > 0));
    assert.deepEqual(data.problems, []);
  });

  test("is the same for the same seeds", async () => {
    const files = [write("fast2.json", '{"IncreaseSpeed": 12}')];
    const a = await run(["--frames", "900", "--seeds", "2", "--out", "a", ...files]);
    const b = await run(["--frames", "900", "--seeds", "2", "--jobs", "1", "--out", "b", ...files]);
    assert.equal(a.code, 0, a.stderr);
    assert.equal(b.code, 0, b.stderr);
    assert.equal(readFileSync(join(dir, "a/index.html"), "utf8"), readFileSync(join(dir, "b/index.html"), "utf8"));
  });

  test("refuses bad arguments", async () => {
    const cases = [
      [["--frames", "0"], "--frames takes a whole number, 1 or more"],
      [["--seeds", "two"], "--seeds takes a whole number, 1 or more"],
      [["--from"], "--from needs the event files"],
      [["--from", "x.jsonl", "--seeds", "3"], "--from draws players' events"],
      [["--colour"], "unknown option '--colour'"],
    ];
    for (const [args, message] of cases) {
      const r = await run(args);
      assert.equal(r.code, 2, args.join(" "));
      assert.ok(r.stderr.includes(message), `${args.join(" ")}: ${r.stderr}`);
    }
  });
});

describe("the players' report", () => {
  const event = (name, params = {}) => JSON.stringify({ kind: "event", name, params });

  test("reads a session's events, counts the bad lines and leaves out what events do not carry", async () => {
    const session = join(dir, "session");
    mkdirSync(session);
    const lines = [
      event("ON_SCENE_START"),
      ...Array.from({ length: 12 }, () => event("ON__COLLISION", { GAINED_SCORE: 10 })),
      event("LOOSE", { SCORE: 120, LOOSE_COUNT: 1, SESSION_DURATION: 40, SESSION_AVERAGE_FPS: 60 }),
      "{not json",
      event("ON_SCENE_START"),
      event("ON__COLLISION", { GAINED_SCORE: 1 }),
      event("LOOSE", { SCORE: 1, LOOSE_COUNT: 1, SESSION_DURATION: 6, SESSION_AVERAGE_FPS: 60 }),
    ];
    writeFileSync(join(session, "analytics-second.jsonl"), lines.join("\n") + "\n");
    writeFileSync(join(session, "analytics-first.jsonl"), lines.join("\n") + "\n");
    const r = await run(["--from", "session", "--out", "players"]);
    assert.equal(r.code, 0, r.stderr);
    assert.match(r.stderr, /analytics-second\.jsonl: 1 unreadable lines \(the first, line 15: not JSON\); read on/);
    const data = pageDataOf(join(dir, "players/index.html"));
    assert.equal(data.mode, "players");
    assert.deepEqual(data.sources.map((s) => [s.path, s.bad, s.runs]), [["session/analytics-second.jsonl", 1, 2]]);
    assert.deepEqual(data.table.map((t) => [t.runs, t.medianFirstLoss, t.medianSeconds, t.past100]), [[2, 60.5, 23, 0.5]]);
    assert.deepEqual(Object.keys(data.missing).sort(), ["endKind", "gifts", "speed"]);
  });

  test("reads what the desktop game writes", async (t) => {
    if (!existsSync(desktop)) return t.skip(`no desktop game at ${desktop} (built only where SDL2 and OpenAL are)`);
    const home = join(dir, "xdg");
    await new Promise((done, fail) =>
      execFile(desktop, ["--frames", "30"], { env: { ...process.env, XDG_DATA_HOME: home, SDL_VIDEODRIVER: "dummy", SDL_AUDIODRIVER: "dummy" } },
        (error, stdout, stderr) => (error ? fail(new Error(stderr)) : done())),
    );
    const r = await run(["--from", join(home, "qvr"), "--out", "desktop"]);
    assert.equal(r.code, 0, r.stderr);
    assert.match(r.stderr, /analytics-first\.jsonl left out/);
    const data = pageDataOf(join(dir, "desktop/index.html"));
    assert.equal(data.sources.length, 1);
    const [source] = data.sources;
    assert.match(source.path, /analytics-second\.jsonl$/);
    assert.equal(source.bad, 0, "every line the desktop writes reads");
    assert.ok(source.events >= 1, "the scene start at least");
    assert.equal(data.notPlayed, 1, "the home panel only: a run never played");
  });
});
