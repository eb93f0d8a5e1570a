// What the browser test and the bundle benchmark share: a static server for the built page on a free
// loopback port, headless Chromium from the system (never a downloaded one), screenshot pixels, and the
// mapping from the game's 1080 x 1920 canvas units to page coordinates.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";
import { chromium } from "playwright-core";

export const repoRoot = resolve(fileURLToPath(new URL(".", import.meta.url)), "../../..");
export const webDir = process.env.QVR_WEB_DIR || join(repoRoot, "build/web");
// What a first start downloads: the page and its title, then the game.
export const bundleFiles = ["index.html", "title.png", "qvr.js", "qvr.wasm"];

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".json": "application/json",
};

// Serves `dir` on 127.0.0.1 at a free port. `routes` maps a path to a handler (req, res) that answers it
// instead of a file. Resolves to { url, close, requests }: `requests` lists every path asked for, in order.
export function serve(dir = webDir, { routes = {} } = {}) {
  const root = resolve(dir);
  const requests = [];
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    requests.push(path);
    if (routes[path]) return routes[path](req, res);
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      "Content-Type": types[extname(file)] || "application/octet-stream",
      "Cache-Control": "no-store",
    });
    res.end(readFileSync(file));
  });
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      done({
        url: `http://127.0.0.1:${server.address().port}/`,
        requests,
        close: () =>
          new Promise((closed) => {
            server.close(closed);
            server.closeAllConnections();
          }),
      });
    });
  });
}

export function findChromium() {
  if (process.env.QVR_CHROMIUM) return process.env.QVR_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error("No Chromium on PATH: install Debian's (apt-get install chromium) or set QVR_CHROMIUM");
}

// A fresh headless Chromium profile. `options` go to the browser context (viewport, hasTouch, ...);
// `extraArgs` to Chromium's command line. Resolves to { context, close }.
export async function launch(options = {}, extraArgs = []) {
  const profile = mkdtempSync(join(tmpdir(), "qvr-chromium-"));
  const asRoot = typeof process.getuid === "function" && process.getuid() === 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    // Chromium's sandbox cannot start as root; everyone else keeps it.
    chromiumSandbox: !asRoot,
    args: [
      "--headless",
      "--disable-gpu",
      // WebGL without a GPU: SwiftShader, which Chromium now wants asked for by name.
      "--enable-unsafe-swiftshader",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
      ...extraArgs,
    ],
    ...options,
  });
  // Nothing leaves this machine: a request for any other address gets a stand-in page.
  await context.route(
    (url) => url.hostname !== "127.0.0.1",
    (route) => route.fulfill({ status: 200, contentType: "text/html", body: "<title>elsewhere</title>" }),
  );
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The game's canvas point (1080 x 1920 units, y down) in CSS pixels of a page whose canvas fills a
// viewport of `width` x `height`: the canvas is fitted with one scale and centred (DrawList's transform).
// Runs `step` until `done()` holds, with the patience counted in the game's own frames (`frames`; 60 are a
// second of play), not in wall time: a slow or busy machine, several browsers on two cores, draws fewer
// frames a second and so gets as many chances as a fast one. Five minutes of wall time stop a game that no
// longer draws. Throws "WHAT after N frames".
export async function untilDone(page, { done, step, frames, what }) {
  const from = await page.evaluate(() => window.qvr.frames());
  const wallDeadline = Date.now() + 300000;
  while (!(await done())) {
    const ran = (await page.evaluate(() => window.qvr.frames())) - from;
    if (ran >= frames || Date.now() >= wallDeadline) throw new Error(`${what} after ${ran} frames`);
    await step();
  }
}

export function canvasToPage(point, width, height, safe = [0, 0, 0, 0]) {
  const [top, right, bottom, left] = safe;
  const w = width - left - right, h = height - top - bottom;
  const scale = Math.min(w / 1080, h / 1920);
  return {
    x: left + (w - 1080 * scale) / 2 + point.x * scale,
    y: top + (h - 1920 * scale) / 2 + point.y * scale,
  };
}

// Decodes a non-interlaced 8-bit RGB or RGBA PNG (what Chromium's screenshots are) to
// { width, height, channels, pixels }.
export function decodePng(buffer) {
  const signature = "89504e470d0a1a0a";
  if (buffer.subarray(0, 8).toString("hex") !== signature) throw new Error("not a PNG");
  let offset = 8, width = 0, height = 0, depth = 0, colorType = 0, interlace = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString("latin1", offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colorType = body[9];
      interlace = body[12];
    } else if (type === "IDAT") {
      data.push(body);
    } else if (type === "IEND") {
      break;
    }
    offset += 12 + length;
  }
  if (depth !== 8 || (colorType !== 2 && colorType !== 6) || interlace !== 0)
    throw new Error(`unsupported PNG (depth ${depth}, colour type ${colorType}, interlace ${interlace})`);
  const channels = colorType === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const prev = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : null;
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = prev ? prev[i] : 0;
      const c = prev && i >= channels ? prev[i - channels] : 0;
      let value = line[i];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`bad PNG filter ${filter}`);
      out[i] = value & 255;
    }
  }
  return { width, height, channels, pixels };
}

// The median colour (0..1 per channel) of rows [y0, y1) of a decoded image, or of columns [x0, x1) of
// them: stars and sparks on the sky do not move a median.
export function medianColor(image, y0, y1, x0 = 0, x1 = image.width) {
  const channels = [[], [], []];
  for (let y = y0; y < y1; y++)
    for (let x = x0; x < x1; x++) {
      const i = (y * image.width + x) * image.channels;
      for (let c = 0; c < 3; c++) channels[c].push(image.pixels[i + c]);
    }
  return channels.map((values) => {
    values.sort((p, q) => p - q);
    return values[values.length >> 1] / 255;
  });
}

// How many different colours the image holds (a blank canvas has one).
export function distinctColors(image) {
  const seen = new Set();
  for (let i = 0; i < image.pixels.length; i += image.channels)
    seen.add((image.pixels[i] << 16) | (image.pixels[i + 1] << 8) | image.pixels[i + 2]);
  return seen.size;
}
