// Writes the service worker (sw.js) of the bundle in DIR, with the list of its files and a hash of their
// bytes, which names the worker's cache and goes into bundle.json, from which the page learns which bundle
// the server has: any change to the bundle is a new worker.
//   node apps/web/write-sw.mjs DIR
import { createHash } from "node:crypto";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const bundleFiles = [
  "index.html", "qvr.js", "qvr.wasm", "manifest.webmanifest",
  "icon-192.png", "icon-512.png", "icon-maskable-192.png", "icon-maskable-512.png",
];

export function writeServiceWorker(dir) {
  const hash = createHash("sha256");
  for (const file of bundleFiles) {
    const path = join(dir, file);
    if (!existsSync(path)) throw new Error(`write-sw: ${path} is missing`);
    hash.update(file).update("\0").update(readFileSync(path));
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
