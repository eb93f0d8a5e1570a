// Draws the report's charts with Vega-Lite from the data the page carries. Each configuration is a
// column of its own, side by side, on shared scales; a chart whose figure the data lacks says why instead.
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("report-data").textContent);
  var configs = data.configs.map(function (c) { return c.label; });
  var groups = data.groups;
  var players = data.mode === "players";
  var bands = data.bandStarts.map(function (from) { return "from " + from; });

  var group = {
    field: "group", type: "nominal", sort: groups, title: players ? null : "timing spread",
    scale: { domain: groups }, axis: { labelAngle: 0 },
  };
  var colour = {
    field: "group", type: "nominal", sort: groups, title: players ? null : "timing spread",
    scale: { domain: groups, range: ["#2b6cb0", "#38a169", "#d69e2e", "#c53030", "#6b46c1"] },
    legend: players ? null : {},
  };

  // One column per configuration, in the configurations' order: `cell` is the chart each column draws, over
  // that configuration's rows. Its own transforms run on all rows first, so bins are the same in every column.
  function faceted(rows, cell) {
    var columns = configs.map(function (label) {
      var view = Object.assign({}, cell);
      view.title = { text: label, fontSize: 13, fontWeight: "bold" };
      view.transform = (cell.transform || []).concat([{ filter: { field: "config", equal: label } }]);
      return view;
    });
    return {
      $schema: "https://vega.github.io/schema/vega-lite/v6.json",
      data: { values: rows },
      hconcat: columns,
      // A stepped width sizes each column by its own bands: their domains are fixed, so nothing differs.
      resolve: { scale: { y: "shared", x: cell.width && cell.width.step ? "independent" : "shared" } },
      config: { view: { stroke: "#ddd" }, axis: { titleFontWeight: "normal" } },
    };
  }

  // A box a group (the middle half of the runs, whiskers to the extremes), with the median written on it.
  function boxes(title, scale) {
    var y = { field: "value", type: "quantitative", title: title, scale: scale || {} };
    return {
      width: { step: 48 }, height: 220,
      layer: [
        { mark: { type: "boxplot", extent: "min-max", size: 28 }, encoding: { x: group, y: y, color: colour } },
        {
          transform: [{ aggregate: [{ op: "median", field: "value", as: "median" }], groupby: ["group"] }],
          mark: { type: "text", dx: 22, align: "left", fontSize: 11 },
          encoding: { x: group, y: { field: "median", type: "quantitative" },
                      text: { field: "median", type: "quantitative", format: ",.0f" } },
        },
      ],
    };
  }

  function bars(field, title, extra) {
    var encoding = {
      x: { field: field, type: "nominal", sort: extra.sort || null, title: null, axis: { labelAngle: 0 } },
      xOffset: { field: "group", sort: groups },
      y: { field: extra.y, type: "quantitative", title: title, axis: extra.format ? { format: extra.format } : {},
           scale: extra.domain ? { domain: extra.domain } : {} },
      color: colour,
      tooltip: [{ field: "group" }, { field: field }, { field: extra.y, format: extra.format || ".2f" }],
    };
    return { width: { step: extra.step || 26 }, height: 200, mark: "bar", encoding: encoding };
  }

  function shares(part, partTitle, partSort, scheme, y) {
    return {
      width: { step: 48 }, height: 200, mark: "bar",
      encoding: {
        x: group,
        y: { field: y, aggregate: "sum", stack: "normalize", title: "share", axis: { format: "%" } },
        color: { field: part, type: "nominal", sort: partSort, title: partTitle, scale: { scheme: scheme } },
        order: { field: part, sort: "ascending" },
        tooltip: [{ field: "group" }, { field: part }, { field: y, aggregate: "sum", title: "count" }],
      },
    };
  }

  var CHARTS = [
    { id: "firstLoss", title: "Score before the first real loss",
      about: "The score at the run's first loss that no plus rocket took. Boxes span the middle half of " +
             "the runs; the number is the median.",
      build: function (rows) { return faceted(rows, boxes("score")); } },
    { id: "seconds", title: "Run length",
      about: "Seconds in play from the start of a run to its end (not on a panel), runs that ended only.",
      build: function (rows) {
        // On a log scale: runs of seconds and of an hour side by side. A run over in no time has no place on it.
        return faceted(rows.filter(function (r) { return r.value > 0; }), boxes("seconds in play", { type: "log" }));
      } },
    { id: "jumps", title: "Landings by jump",
      about: "The share of landings on the next planet (+1), one further (+5) and two further (+10).",
      build: function (rows) {
        return faceted(rows, shares("jump", "jump", ["+1", "+5", "+10"], "blues", "landings"));
      } },
    { id: "tenStreak", title: "Longest streak of tens",
      about: "The most +10 landings in a row in each run.",
      build: function (rows) { return faceted(rows, boxes("tens in a row")); } },
    { id: "endScore", title: "Where runs end: the score at the loss",
      about: "For each spread, the share of its ended runs that ended at each score: the darker, the more.",
      build: function (rows) {
        return faceted(rows, {
          width: 300, height: { step: 22 }, mark: "rect",
          transform: [
            { bin: { maxbins: 24 }, field: "value", as: ["from", "to"] },
            { aggregate: [{ op: "count", as: "runs" }], groupby: ["config", "ci", "group", "from", "to"] },
            { joinaggregate: [{ op: "sum", field: "runs", as: "all" }], groupby: ["config", "group"] },
            { calculate: "datum.runs / datum.all", as: "share" },
          ],
          encoding: {
            x: { field: "from", type: "quantitative", bin: { binned: true }, title: "score at the loss" },
            x2: { field: "to" },
            y: group,
            color: { field: "share", type: "quantitative", title: "of the runs",
                     scale: { scheme: "oranges", domainMin: 0 }, legend: { format: "%" } },
            tooltip: [{ field: "group" }, { field: "from", title: "from score" }, { field: "to", title: "to" },
                      { field: "runs" }, { field: "share", format: ".0%" }],
          },
        });
      } },
    { id: "endKind", title: "Where runs end: what the last rocket met",
      about: "The share of ended runs whose last rocket entered an older planet, or flew out of its flight time.",
      build: function (rows) {
        return faceted(rows, shares("kind", "the rocket", ["an older planet", "out of flight time"], "set2", "runs"));
      } },
    { id: "continues", title: "Continues offered and taken",
      about: "Per run: how often the game-over panel offered a video to continue, and how often one was " +
             "watched to the end.",
      build: function (rows) {
        return faceted(rows, bars("measure", "per run", { y: "perRun", sort: ["offered", "taken"] }));
      } },
    { id: "gifts", title: "Gift rockets taken and plus rockets spent",
      about: "Per run: gift rockets picked up, and plus rockets that took a loss (every run starts with one).",
      build: function (rows) {
        var sort = ["gift rockets taken", "plus rockets spent"];
        return faceted(rows, bars("measure", "per run", { y: "perRun", sort: sort }));
      } },
    { id: "speed", title: "Speed over the run",
      about: "The median rotation speed of the runs still playing at each moment (while a tenth of them are).",
      build: function (rows) {
        return faceted(rows, {
          width: 260, height: 200, mark: { type: "line", interpolate: "step-after" },
          encoding: {
            x: { field: "seconds", type: "quantitative", title: "seconds in play" },
            y: { field: "speed", type: "quantitative", title: "degrees per second", scale: { zero: false } },
            color: colour,
            tooltip: [{ field: "group" }, { field: "seconds" }, { field: "speed" }, { field: "runs" }],
          },
        });
      } },
    { id: "bands", title: "Colour bands reached",
      about: "The share of runs whose score reached each band of the sky.",
      build: function (rows) {
        var options = { y: "share", sort: bands, format: "%", domain: [0, 1], step: 14 };
        return faceted(rows, bars("band", "share of runs", options));
      } },
  ];

  function section(chart) {
    var el = document.createElement("section");
    el.className = "chart";
    el.dataset.chart = chart.id;
    var h = document.createElement("h2");
    h.textContent = chart.title;
    var p = document.createElement("p");
    p.className = "about";
    p.textContent = chart.about;
    el.appendChild(h);
    el.appendChild(p);
    document.getElementById("charts").appendChild(el);
    return el;
  }

  var drawing = CHARTS.map(function (chart) {
    var el = section(chart);
    var why = data.missing[chart.id];
    if (why) {
      var note = document.createElement("p");
      note.className = "left-out";
      note.textContent = "Left out: " + why;
      el.appendChild(note);
      el.dataset.state = "left-out";
      return Promise.resolve();
    }
    var view = document.createElement("div");
    view.className = "view";
    el.appendChild(view);
    return vegaEmbed(view, chart.build(data.charts[chart.id]), { actions: false, renderer: "svg" }).then(
      function () { el.dataset.state = "drawn"; },
      function (error) {
        el.dataset.state = "failed";
        console.error("chart " + chart.id + ": " + (error && error.message ? error.message : error));
      });
  });
  window.qvrReport = { charts: CHARTS.map(function (c) { return c.id; }), done: Promise.all(drawing) };
})();
