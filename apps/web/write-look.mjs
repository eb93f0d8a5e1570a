// Dresses the page and the manifest in DIR as the home screen the game opens on, from DIR/loading-page.json
// (qvr-icons --loading-page reads it off the game): the page's sky and its places for the title picture and
// the bar, the status bar's colour, and the installed app's splash.
//   node apps/web/write-look.mjs DIR
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

function readLook(dir) {
  const file = join(dir, "loading-page.json");
  const look = JSON.parse(readFileSync(file, "utf8"));
  const colour = (v) => typeof v === "string" && /^#[0-9a-f]{6}$/.test(v);
  const box = (b) => b && ["left", "top", "width", "height"].every((k) => Number.isFinite(b[k]));
  if (!colour(look.skyTop) || !colour(look.skyBottom) || !box(look.title) || !box(look.button))
    throw new Error(`write-look: ${file} does not hold the sky's colours and the title's and button's boxes`);
  return look;
}

// `text` with the one match of `pattern` replaced; a page or manifest without it is not the one this
// script knows.
function replaceOnce(text, pattern, replacement, what) {
  if ((text.match(new RegExp(pattern.source, "g")) || []).length !== 1) throw new Error(`write-look: no single ${what}`);
  return text.replace(pattern, replacement);
}

export function writeLook(dir) {
  const look = readLook(dir);
  const page = join(dir, "index.html");
  const values =
    `:root { --sky-top: ${look.skyTop}; --sky-bottom: ${look.skyBottom}; ` +
    `--title-left: ${look.title.left}; --title-top: ${look.title.top}; --title-width: ${look.title.width}; ` +
    `--title-height: ${look.title.height}; --button-top: ${look.button.top}; --button-height: ${look.button.height}; }`;
  let html = readFileSync(page, "utf8");
  html = replaceOnce(html, /:root \{[^}]*\}/, values, `":root { ... }" rule in ${page}`);
  html = replaceOnce(html, /<meta name="theme-color" content="[^"]*">/, `<meta name="theme-color" content="${look.skyTop}">`,
    `theme-color meta tag in ${page}`);
  writeFileSync(page, html);

  const manifestFile = join(dir, "manifest.webmanifest");
  const manifest = JSON.parse(readFileSync(manifestFile, "utf8"));
  manifest.theme_color = look.skyTop;
  manifest.background_color = look.skyBottom;
  writeFileSync(manifestFile, JSON.stringify(manifest, null, 2) + "\n");
  return look;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  if (process.argv.length !== 3) {
    console.error("usage: node apps/web/write-look.mjs DIR");
    process.exit(2);
  }
  try {
    writeLook(process.argv[2]);
  } catch (e) {
    console.error(e.message);
    process.exit(1);
  }
}
