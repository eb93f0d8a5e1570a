// The report's command line.
import { availableParallelism } from "node:os";

export const USAGE = `usage: ./run report [--frames N] [--seeds K] [--jobs J] [--out DIR] [SETTINGS.json ...]
       ./run report --from PATH... [--out DIR]
Plays the timing bot (qvr-sim --bot-timing) at spreads of 0, 20, 40 and 70 ms over K seeds (default 16) for
N frames each (default 216000, an hour of game time), with the built-in settings and with each remote
settings file given, J runs at a time (default: every core), and draws the results side by side in
DIR/index.html (default build/report/), a page that opens from disk.
--from reads players' analytics events instead: the desktop's analytics-*.jsonl files (a folder stands
for the ones in it) or an export from the browser build (qvr-analytics.jsonl), and draws the same page.`;

export const ONE_HOUR_OF_FRAMES = 60 * 60 * 60;

// Returns { options } or { error }; options.help asks for the usage.
export function parseArgs(argv) {
  const o = { frames: ONE_HOUR_OF_FRAMES, seeds: 16, jobs: availableParallelism(), out: "build/report", sim: null,
              settings: [], from: null, help: false };
  const given = new Set();
  const whole = (name, text, min) => {
    if (!/^\d+$/.test(text || "") || Number(text) < min) return `${name} takes a whole number, ${min} or more`;
    return null;
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => argv[++i];
    if (a === "--help" || a === "-h") {
      o.help = true;
    } else if (a === "--frames" || a === "--seeds" || a === "--jobs") {
      const v = value();
      const error = whole(a, v, 1);
      if (error) return { error };
      o[a.slice(2)] = Number(v);
      given.add(a);
    } else if (a === "--out" || a === "--sim") {
      const v = value();
      if (!v) return { error: `${a} needs a path` };
      o[a.slice(2)] = v;
    } else if (a === "--from") {
      o.from = [];
      while (i + 1 < argv.length && !argv[i + 1].startsWith("--")) o.from.push(argv[++i]);
      if (o.from.length === 0) return { error: "--from needs the event files (or their folders) to read" };
    } else if (a.startsWith("--")) {
      return { error: `unknown option '${a}' (see --help)` };
    } else {
      o.settings.push(a);
    }
  }
  if (o.from && (o.settings.length || given.has("--frames") || given.has("--seeds")))
    return { error: "--from draws players' events: settings files, --frames and --seeds are for the bot's runs" };
  return { options: o };
}
