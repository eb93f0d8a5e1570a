// From run records to the page's figures, and how a qvr-sim trace and summary are joined run for run.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { mergeSimRuns } from "../lib/sim.mjs";
import { median, NOT_IN_EVENTS, pageData } from "../lib/stats.mjs";

const run = (over) => ({
  score: 0, firstLoss: null, ended: false, seconds: null, endScore: null, endKind: null, landings: 1, land1: 1,
  land5: 0, land10: 0, tenStreak: 0, losses: 0, continuesTaken: 0, continuesOffered: 0, giftsTaken: 0,
  plusRocketsSpent: 0, speeds: [120], config: "current", group: "40 ms", ...over,
});
const configs = [{ label: "current", settings: {}, notes: [] }, { label: "fast", settings: {}, notes: [] }];
const groups = ["0 ms", "40 ms"];

test("median", () => {
  const cases = [[[], null], [[3], 3], [[5, 1, 3], 3], [[4, 1, 3, 2], 2.5], [[null, 2, undefined, 4], 3]];
  for (const [values, expected] of cases) assert.equal(median(values), expected, JSON.stringify(values));
});

describe("the page's data", () => {
  const records = [
    run({ score: 120, firstLoss: 90, ended: true, seconds: 60, endScore: 120, losses: 2, land10: 3, landings: 4, speeds: [120, 130, 140, 150] }),
    run({ score: 40, firstLoss: 40, ended: true, seconds: 20, endScore: 40, losses: 1, landings: 3, land5: 2, speeds: [120, 125] }),
    run({ score: 250, firstLoss: 200, ended: false, seconds: 100, losses: 1, landings: 9, speeds: [120, 130, 140] }),
    run({ score: 0, landings: 0, losses: 0, speeds: [] }),  // never played: the home panel only
    run({ config: "fast", score: 10, firstLoss: 10, ended: true, seconds: 8, endScore: 10, endKind: "time", losses: 1 }),
  ];
  const data = pageData({ mode: "bot", configs, groups, records });

  test("the table: medians of ended runs, the share past 100 of all runs played", () => {
    assert.equal(data.runs, 4);
    assert.equal(data.notPlayed, 1);
    assert.deepEqual(data.table[0], {
      config: "current", group: "40 ms", ci: 0, gi: 1, runs: 3, ended: 2, playing: 1, medianFirstLoss: 90,
      medianScore: 80, medianSeconds: 40, past100: 2 / 3,
    });
    assert.deepEqual(data.table.map((r) => r.config), ["current", "fast"], "cells with no runs have no row");
  });

  test("charts take only the runs their figure applies to", () => {
    assert.deepEqual(data.charts.seconds.filter((r) => r.config === "current").map((r) => r.value), [60, 20]);
    assert.deepEqual(data.charts.firstLoss.filter((r) => r.config === "current").map((r) => r.value), [90, 40, 200]);
    assert.deepEqual(
      data.charts.bands.filter((r) => r.config === "current").map((r) => [r.band, r.share]),
      [["from 0", 1], ["from 100", 2 / 3], ["from 200", 1 / 3], ["from 300", 0]],
    );
    assert.deepEqual(data.charts.endKind, [{ config: "fast", group: "40 ms", ci: 1, gi: 1, kind: "out of flight time", runs: 1 }]);
    // Speed: the median of the runs still playing, while at least three are.
    assert.deepEqual(
      data.charts.speed.filter((r) => r.config === "current").map((r) => [r.seconds, r.speed, r.runs]),
      [[0, 120, 3], [5, 130, 3]],
    );
  });

  test("players' events leave out what they do not carry, and say so", () => {
    const players = pageData({
      mode: "players",
      configs: [{ label: "players" }],
      groups: ["players"],
      records: [run({ config: "players", group: "players", ended: true, seconds: 30, endScore: 12, firstLoss: 12, losses: 1, continuesTaken: 1 })],
    });
    for (const id of ["endKind", "gifts", "speed"]) assert.equal(players.missing[id], NOT_IN_EVENTS[id], id);
    assert.deepEqual(players.charts.continues.map((r) => r.measure), ["taken"]);
    assert.deepEqual(players.notes, [NOT_IN_EVENTS.offers]);
    assert.equal(players.missing.firstLoss, undefined);
  });

  test("a chart with nothing to draw says why", () => {
    const noLoss = pageData({ mode: "bot", configs, groups, records: [run({ group: "0 ms", score: 900, landings: 90 })] });
    assert.equal(noLoss.missing.firstLoss, "No run had a real loss.");
    assert.equal(noLoss.missing.seconds, "No run ended.");
    assert.equal(noLoss.missing.bands, undefined);
  });
});

describe("a qvr-sim run's trace and summary", () => {
  const traced = (landings, losses) => ({ landings, losses, score: landings, endScore: losses ? landings : null, endKind: losses ? "time" : null });
  const summed = (landings, losses, ended) => ({ landings, losses, ended, seconds: 12.5, offers: 1, giftsTaken: 0, plusRocketsSpent: 1, speeds: [120] });

  test("are joined run for run; only the summary knows whether a reset followed", () => {
    const runs = mergeSimRuns([traced(3, 1), traced(5, 0)], [summed(3, 1, true), summed(5, 0, false)]);
    assert.deepEqual(runs.map((r) => [r.ended, r.endScore, r.continuesOffered, r.seconds]), [[true, 3, 1, 12.5], [false, null, 1, 12.5]]);
  });

  test("may end on a reset whose new scene has not played yet", () => {
    assert.equal(mergeSimRuns([traced(3, 1)], [summed(3, 1, true), summed(0, 0, false)]).length, 1);
  });

  test("that disagree are refused", () => {
    assert.throws(() => mergeSimRuns([traced(3, 1)], [summed(3, 1, true), summed(2, 0, false)]), /trace holds 1 runs and the summary 2/);
    assert.throws(() => mergeSimRuns([traced(3, 1)], [summed(4, 1, true)]), /run 1: the trace has 3 landings/);
  });
});
