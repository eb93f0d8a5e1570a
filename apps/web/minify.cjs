// Minifies an Emscripten JS file in place with Debian's terser (node-terser). Emscripten without Closure
// only strips whitespace; renaming its locals and top-level names as well takes about a fifth off the
// gzipped file. The page reaches the runtime only through `Module`, so that name stays.
//   node apps/web/minify.cjs FILE.js
const fs = require("fs");

function terser() {
  try {
    return require("terser");
  } catch {
    return require("/usr/share/nodejs/terser"); // where node-terser puts it, when NODE_PATH does not say
  }
}
const { minify } = terser();

const file = process.argv[2];
const source = fs.readFileSync(file, "utf8");
minify(source, {
  ecma: 2017,
  compress: { toplevel: true, passes: 2 },
  mangle: { toplevel: true, reserved: ["Module"] },
}).then(
  (out) => fs.writeFileSync(file, out.code),
  (error) => {
    console.error(`minify: ${file}: ${error.message || error}`);
    process.exit(1);
  },
);
