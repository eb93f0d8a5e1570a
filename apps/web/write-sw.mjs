// Writes the service worker (sw.js) of the bundle in DIR, with the list of its files and a hash of their
// bytes, which names the worker's cache and goes into bundle.json, from which the page learns which bundle
// the server has: any change to the bundle is a new worker. First it writes the sizes of the files the page
// downloads into the page (its progress bar), so the page and the sizes it shows are one bundle.
//   node apps/web/write-sw.mjs DIR
import { createHash } from "node:crypto";
import { existsSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const bundleFiles = [
  "index.html", "title.png", "qvr.js", "qvr.wasm", "manifest.webmanifest",
  "icon-192.png", "icon-512.png", "icon-maskable-192.png", "icon-maskable-512.png",
];

// The files index.html fetches itself, with a progress bar.
const downloads = ["qvr.js", "qvr.wasm"];

function writeDownloadSizes(dir) {
  const page = join(dir, "index.html");
  const sizes = downloads.map((file) => `${file}=${statSync(join(dir, file)).size}`).join(" ");
  const html = readFileSync(page, "utf8");
  const filled = html.replace(/<meta name="qvr-bundle-bytes" content="[^"]*">/, `<meta name="qvr-bundle-bytes" content="${sizes}">`);
  if (filled !== html) writeFileSync(page, filled);
}

export function writeServiceWorker(dir) {
  for (const file of bundleFiles)
    if (!existsSync(join(dir, file))) throw new Error(`write-sw: ${join(dir, file)} is missing`);
  writeDownloadSizes(dir);
  const hash = createHash("sha256");
  for (const file of bundleFiles) {
    hash.update(file).update("\0").update(readFileSync(join(dir, file)));
  }
  const bundle = hash.digest("hex").slice(0, 16);
  const template = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "sw.js"), "utf8");
  writeFileSync(join(dir, "sw.js"), template.replace("@BUNDLE_HASH@", bundle).replace("@BUNDLE_FILES@", JSON.stringify(bundleFiles)));
  writeFileSync(join(dir, "bundle.json"), JSON.stringify({ bundle }) + "\n");
  return bundle;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  if (process.argv.length !== 3) {
    console.error("usage: node apps/web/write-sw.mjs DIR");
    process.exit(2);
  }
  try {
    console.log(writeServiceWorker(process.argv[2]));
  } catch (e) {
    console.error(e.message);
    process.exit(1);
  }
}
