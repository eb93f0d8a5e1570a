// Minifies, in place, with Debian's terser (node-terser):
// - an Emscripten JS file: Emscripten without Closure only strips whitespace; renaming its locals and
//   top-level names as well takes about a fifth off the gzipped file. The page reaches the runtime only
//   through `Module`, so that name stays.
// - a page's inline scripts (FILE.html): locals only, since the page's top-level names are its globals.
//   node apps/web/minify.cjs FILE.js|FILE.html
const fs = require("fs");

function terser() {
  try {
    return require("terser");
  } catch {
    return require("/usr/share/nodejs/terser"); // where node-terser puts it, when NODE_PATH does not say
  }
}
const { minify } = terser();

async function minifyPage(html) {
  const parts = html.split(/(<script>[\s\S]*?<\/script>)/);
  for (let i = 1; i < parts.length; i += 2) {
    const code = parts[i].slice("<script>".length, -"</script>".length);
    parts[i] = `<script>${(await minify(code, { ecma: 2017, compress: {}, mangle: true })).code}</script>`;
  }
  return parts.join("");
}

const file = process.argv[2];
const source = fs.readFileSync(file, "utf8");
const page = file.endsWith(".html");
(page
  ? minifyPage(source)
  : minify(source, {
      ecma: 2017,
      compress: { toplevel: true, passes: 2 },
      mangle: { toplevel: true, reserved: ["Module"] },
    }).then((out) => out.code)
).then(
  (code) => fs.writeFileSync(file, code),
  (error) => {
    console.error(`minify: ${file}: ${error.message || error}`);
    process.exit(1);
  },
);
