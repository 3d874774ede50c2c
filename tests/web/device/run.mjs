// Runs the WebGL device check (render_device_check.cpp) in headless Chromium and exits non-zero unless it
// passed.
//
//   cmake --build build/web-build --target nailsalon_device_check
//   node tests/web/device/run.mjs build/web-build/device-check      # NAILSALON_CHROMIUM picks the browser
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../package.json', import.meta.url));
const { chromium } = require('playwright-core');

const dir = path.resolve(process.argv[2] || 'build/web-build/device-check');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const file = path.join(dir, path.normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)));
  if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/device_check.html`;

const args = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath: process.env.NAILSALON_CHROMIUM || '/usr/bin/chromium', args });
let verdict = null;
try {
  const page = await browser.newPage();
  const ended = new Promise((resolve) => {
    page.on('console', (m) => {
      const text = m.text();
      if (!text.startsWith('device-check:')) return;
      console.log(text);
      if (/^device-check: (passed|\d+ failed)$/.test(text)) resolve(text);
    });
    page.on('pageerror', (e) => resolve(`device-check: the page failed: ${e.message}`));
  });
  await page.goto(url);
  verdict = await Promise.race([ended, new Promise((resolve) => setTimeout(() => resolve(null), 30_000))]);
} finally {
  await browser.close();
  server.close();
}
if (verdict !== 'device-check: passed') {
  console.error(verdict ?? 'device-check: no verdict within 30 s');
  process.exit(1);
}
