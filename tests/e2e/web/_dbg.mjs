import { serve, launch } from "./browser.mjs";
const server = await serve();
const { context, close } = await launch({ viewport: { width: 450, height: 800 } });
const page = context.pages()[0] || await context.newPage();
context.on("close", () => console.log("CONTEXT CLOSE"));
page.on("crash", () => console.log("CRASH"));
page.on("close", () => console.log("CLOSE"));
await page.goto(server.url);
for (let i = 0; i < 8; i++) { await new Promise(r => setTimeout(r, 500)); try { console.log(i, await page.evaluate(() => [window.qvr.frames(), document.body.className])); } catch (e) { console.log("err", e.message.split("\n")[0]); break; } }
await close(); await server.close();
