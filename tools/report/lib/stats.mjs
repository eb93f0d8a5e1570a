// From run records to what the page draws: the summary table and one list of rows a chart, each row
// naming its configuration (a settings file, or the players) and its group (a timing spread, or "players").
import { BAND_STARTS, bandOf } from "./events.mjs";

export const SPEED_SAMPLE_SECONDS = 5;  // qvr-sim samples the rotation speed this often in play

export function median(values) {
  const v = values.filter((x) => typeof x === "number").sort((a, b) => a - b);
  if (v.length === 0) return null;
  const m = v.length >> 1;
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

function mean(values) {
  return values.length ? values.reduce((a, b) => a + b, 0) / values.length : null;
}

// What the events of real players do not carry, chart by chart.
export const NOT_IN_EVENTS = {
  endKind: "The events do not say what ended a flight (an older planet or the flight time).",
  gifts: "The events carry neither gift rockets nor plus rockets.",
  speed: "The events carry no rotation speed.",
  offers: "The events do not say when the game offered a continue, only when one was taken.",
};

// Each row also carries the positions of its configuration and group, which order the page's panels.
function perCell(configs, groups, records, f) {
  const rows = [];
  configs.forEach((config, ci) =>
    groups.forEach((group, gi) => {
      const runs = records.filter((r) => r.config === config && r.group === group);
      if (runs.length) rows.push(...f(runs, { config, group, ci, gi }));
    }),
  );
  return rows;
}

// Speed over time in play: at each sample, the median over the runs still playing then, as long as a
// tenth of the runs (and at least three) are.
function speedRows(runs, cell) {
  const sampled = runs.filter((r) => Array.isArray(r.speeds) && r.speeds.length);
  const enough = Math.max(3, Math.ceil(sampled.length / 10));
  const rows = [];
  for (let k = 0; ; k++) {
    const at = sampled.filter((r) => r.speeds.length > k).map((r) => r.speeds[k]);
    if (at.length < Math.min(enough, sampled.length) || at.length === 0) break;
    rows.push({ ...cell, seconds: k * SPEED_SAMPLE_SECONDS, speed: median(at), runs: at.length });
  }
  return rows;
}

// `records` are runs with `config` and `group`; runs with no landing and no loss were never played.
export function pageData({ mode, configs, groups, records, ...rest }) {
  const played = records.filter((r) => r.landings > 0 || r.losses > 0);
  const labels = configs.map((c) => c.label);
  const cells = (f) => perCell(labels, groups, played, f);
  const values = (pick, keep = () => true) =>
    cells((runs, cell) => runs.filter((r) => keep(r) && pick(r) !== null).map((r) => ({ ...cell, value: pick(r) })));
  const players = mode === "players";

  const table = cells((runs, cell) => {
    const ended = runs.filter((r) => r.ended);
    return [
      {
        ...cell,
        runs: runs.length,
        ended: ended.length,
        playing: runs.length - ended.length,
        medianFirstLoss: median(runs.map((r) => r.firstLoss)),
        medianScore: median(ended.map((r) => r.endScore)),
        medianSeconds: median(ended.map((r) => r.seconds)),
        past100: runs.filter((r) => r.score >= 100).length / runs.length,
      },
    ];
  });

  const charts = {
    firstLoss: values((r) => r.firstLoss),
    seconds: values((r) => r.seconds, (r) => r.ended),
    jumps: cells((runs, cell) =>
      [
        ["+1", "land1"],
        ["+5", "land5"],
        ["+10", "land10"],
      ].map(([jump, key]) => ({ ...cell, jump, landings: runs.reduce((s, r) => s + r[key], 0) })),
    ),
    tenStreak: values((r) => r.tenStreak),
    endScore: values((r) => r.endScore, (r) => r.ended),
    endKind: cells((runs, cell) =>
      [
        ["an older planet", "older"],
        ["out of flight time", "time"],
      ]
        .map(([kind, key]) => ({ ...cell, kind, runs: runs.filter((r) => r.ended && r.endKind === key).length }))
        .filter((row) => row.runs > 0),
    ),
    continues: cells((runs, cell) => [
      ...(players ? [] : [{ ...cell, measure: "offered", perRun: mean(runs.map((r) => r.continuesOffered)) }]),
      { ...cell, measure: "taken", perRun: mean(runs.map((r) => r.continuesTaken)) },
    ]),
    gifts: players
      ? []
      : cells((runs, cell) => [
          { ...cell, measure: "gift rockets taken", perRun: mean(runs.map((r) => r.giftsTaken)) },
          { ...cell, measure: "plus rockets spent", perRun: mean(runs.map((r) => r.plusRocketsSpent)) },
        ]),
    speed: players ? [] : cells(speedRows),
    bands: cells((runs, cell) =>
      BAND_STARTS.map((from, i) => ({
        ...cell,
        band: `from ${from}`,
        share: runs.filter((r) => bandOf(r.score) >= i).length / runs.length,
      })),
    ),
  };

  // Why a chart is empty: the events do not carry its figure, or no run gave one.
  const missing = {};
  if (players) for (const id of ["endKind", "gifts", "speed"]) missing[id] = NOT_IN_EVENTS[id];
  const empty = {
    firstLoss: "No run had a real loss.",
    seconds: "No run ended.",
    endScore: "No run ended.",
    endKind: "No run ended.",
    jumps: "No run had a landing.",
  };
  for (const [id, why] of Object.entries(empty)) {
    const rows = charts[id];
    if (!missing[id] && (rows.length === 0 || (id === "jumps" && rows.every((r) => r.landings === 0))))
      missing[id] = why;
  }
  if (played.length === 0) for (const id of Object.keys(charts)) missing[id] ??= "No run was played.";

  return {
    mode,
    configs,
    groups,
    bandStarts: BAND_STARTS,
    runs: played.length,
    notPlayed: records.length - played.length,
    table,
    charts,
    missing,
    notes: players ? [NOT_IN_EVENTS.offers] : [],
    ...rest,
  };
}
