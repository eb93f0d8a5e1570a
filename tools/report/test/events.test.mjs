// Reading analytics events into runs: players' files, qvr-sim's traces, and the lines neither should hold.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import { BadLine, bandOf, eventFiles, readEventFile, readLine, RunReader } from "../lib/events.mjs";

const dir = mkdtempSync(join(tmpdir(), "qvr-report-events-"));
after(() => rmSync(dir, { recursive: true, force: true }));

const event = (name, params = {}, extra = {}) => JSON.stringify({ kind: "event", name, params, ...extra });
const landing = (gained, extra) => event("ON__COLLISION", { GAINED_SCORE: gained }, extra);
const loss = (score, count, seconds, extra) =>
  event("LOOSE", { SCORE: score, LOOSE_COUNT: count, SESSION_DURATION: seconds, SESSION_AVERAGE_FPS: 60 }, extra);

describe("a line", () => {
  test("is an event, a flight out of time, nothing for the figures, or bad", () => {
    const cases = [
      [event("MENU_MUTE"), { name: "MENU_MUTE", params: {}, frame: undefined }],
      [event("MENU_MUTE", {}, { frame: 7, backend: 2 }), { name: "MENU_MUTE", params: {}, frame: 7 }],
      [event("MENU_MUTE", {}, { frame: 7, backend: 1 }), null],
      ['{"kind":"user_property","name":"store","value":"GooglePlay"}', null],
      ['{"kind":"birth_year","value":2002}', null],
      ['{"frame":9,"kind":"log","text":"loose 1"}', { timeout: true, frame: 9 }],
      ['{"frame":9,"kind":"log","text":"in corot"}', null],
      ['{"frame":9,"kind":"ad","event":"show"}', null],
      ['{"kind":"event","name":"ON_SCENE_START"}', { name: "ON_SCENE_START", params: {}, frame: undefined }],
    ];
    for (const [text, expected] of cases) assert.deepEqual(readLine(text), expected, text);
  });

  test("that cannot be read says why", () => {
    const cases = [
      ['{"kind":"event","name":"LOOSE"', "not JSON"],
      ["[1,2]", "not a JSON object"],
      ['"LOOSE"', "not a JSON object"],
      ['{"name":"LOOSE"}', 'no "kind"'],
      ['{"kind":"event","params":{}}', "an event without a name"],
      ['{"kind":"event","name":"X","params":[1]}', '"X" has parameters that are not an object'],
      [landing("5"), '"ON__COLLISION" without a whole number "GAINED_SCORE"'],
      [event("LOOSE", { SCORE: 3, LOOSE_COUNT: 1 }), '"LOOSE" without a whole number "SESSION_DURATION"'],
      [event("TEN_SCORE", { IN_A_ROW_COUNT: 1.5 }), '"TEN_SCORE" without a whole number "IN_A_ROW_COUNT"'],
    ];
    for (const [text, why] of cases) assert.throws(() => readLine(text), (e) => e instanceof BadLine && e.message === why, text);
  });
});

function runsOf(lines) {
  const reader = new RunReader();
  for (const l of lines) reader.add(readLine(l));
  return reader.finish();
}

describe("runs", () => {
  test("go from one scene start to the next, with their landings, losses and continues", () => {
    const [first, second] = runsOf([
      event("ON_SCENE_START"),
      event("MENU_HOME_TAP_TO_PLAY", { IS_PAUSED: "False" }),
      landing(10),
      event("TEN_SCORE", { IN_A_ROW_COUNT: 1 }),
      landing(10),
      event("TEN_SCORE", { IN_A_ROW_COUNT: 2 }),
      landing(1),
      landing(5),
      loss(26, 1, 31),
      event("AD_REWARDED"),
      landing(10),
      event("TEN_SCORE", { IN_A_ROW_COUNT: 1 }),
      loss(36, 2, 12),
      event("MENU_RESTART_GAME", { action: "gameOver, playAgain" }),
      event("ON_SCENE_START"),
      landing(5),
    ]);
    assert.deepEqual(first, {
      score: 36, firstLoss: 26, ended: true, seconds: 43, endScore: 36, endKind: null, landings: 5,
      land1: 1, land5: 1, land10: 3, tenStreak: 2, losses: 2, continuesTaken: 1,
    });
    // Still going when the events stop: no end, no length.
    assert.deepEqual(second, {
      score: 5, firstLoss: null, ended: false, seconds: null, endScore: null, endKind: null, landings: 1,
      land1: 0, land5: 1, land10: 0, tenStreak: 0, losses: 0, continuesTaken: 0,
    });
  });

  test("continued after their last loss have not ended", () => {
    const [run] = runsOf([event("ON_SCENE_START"), landing(1), loss(1, 1, 5), event("AD_REWARDED")]);
    assert.equal(run.ended, false);
    assert.equal(run.firstLoss, 1);
  });

  test("read from a trace know what ended each flight", () => {
    const at = (frame) => ({ frame, backend: 2 });
    const runs = runsOf([
      event("ON_SCENE_START", {}, at(1)),
      // Out of flight time, but a plus rocket takes it: no loss follows in that frame.
      '{"frame":300,"kind":"log","text":"loose 1"}',
      landing(1, at(400)),
      // An older planet.
      loss(1, 1, 9, at(500)),
      event("AD_REWARDED", {}, at(800)),
      '{"frame":900,"kind":"log","text":"loose 1"}',
      loss(1, 2, 2, at(900)),
      event("ON_SCENE_START", {}, at(1000)),
      landing(5, at(1200)),
      '{"frame":1300,"kind":"log","text":"loose 1"}',
      loss(5, 1, 4, at(1300)),
    ]);
    assert.deepEqual(runs.map((r) => r.endKind), ["time", "time"]);
    const reader = new RunReader();
    for (const l of [event("ON_SCENE_START", {}, at(1)), '{"frame":300,"kind":"log","text":"loose 1"}', loss(0, 1, 5, at(500))])
      reader.add(readLine(l));
    assert.equal(reader.finish()[0].endKind, "older", "a flight out of time in an earlier frame is another rocket's");
  });

  test("bands start at the scores the sky changes colour", () => {
    assert.deepEqual([0, 99, 100, 199, 200, 299, 300, 5000].map(bandOf), [0, 0, 1, 1, 2, 2, 3, 3]);
  });
});

describe("a file", () => {
  test("with bad lines counts them, says where the first is, and reads on", async () => {
    const path = join(dir, "mixed.jsonl");
    const lines = [
      event("ON_SCENE_START"),
      landing(10),
      "garbage",
      "",
      '{"kind":"event","name":"LOOSE","params":{"SCORE":"ten"}}',
      landing(5),
      loss(15, 1, 20),
    ];
    writeFileSync(path, lines.join("\r\n") + "\r\n");
    const { source, runs } = await readEventFile(path);
    assert.deepEqual(source, { path, lines: 7, events: 4, bad: 2, firstBad: { line: 3, why: "not JSON" } });
    assert.equal(runs.length, 1);
    assert.equal(runs[0].score, 15);
    assert.equal(runs[0].endScore, 15);
  });

  test("folders stand for their analytics files; a first back-end file beside a second one is left out", async () => {
    const both = join(dir, "both");
    const firstOnly = join(dir, "first-only");
    mkdirSync(both);
    mkdirSync(firstOnly);
    for (const f of ["analytics-first.jsonl", "analytics-second.jsonl", "crash-reports.jsonl"]) writeFileSync(join(both, f), "");
    writeFileSync(join(firstOnly, "analytics-first.jsonl"), "");
    const { files, notes } = await eventFiles([both, join(firstOnly, "analytics-first.jsonl"), join(dir, "absent.jsonl")]);
    assert.deepEqual(files, [join(both, "analytics-second.jsonl"), join(firstOnly, "analytics-first.jsonl")]);
    assert.equal(notes.length, 2);
    assert.ok(notes.some((n) => /both\/analytics-first\.jsonl left out: the second back-end's file beside it/.test(n)), notes);
    assert.ok(notes.some((n) => /absent\.jsonl cannot be read \(ENOENT\)/.test(n)), notes);
  });
});
