// What the browser tests share: a rummy-server of their own on a free loopback port serving a folder of
// pages, Debian's chromium driven by playwright-core (no browser download), and the ways the game page is
// looked at and touched: its objects through RummyWeb.inspect, touch drags, screenshots checked not blank.

'use strict';

const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
// The driver comes from npm (npm ci in this folder; scripts/install-deps runs it).
const { chromium } = require('playwright-core');

function findChromium() {
  if (process.env.RUMMY_CHROMIUM) return process.env.RUMMY_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch (e) {
      // try the next name
    }
  }
  throw new Error('no chromium on PATH (set RUMMY_CHROMIUM)');
}

// rummy-server with a fresh data folder, serving `webRoot` at /play/; resolves to { url, stop() }.
function startServer(binary, webRoot) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'rummy-web-data-'));
  return new Promise((resolve, reject) => {
    const child = spawn(binary, ['--listen', '127.0.0.1:0', '--data', dataDir, '--web-root', webRoot],
                        { stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    const timer = setTimeout(() => reject(new Error('rummy-server did not start: ' + log)), 15000);
    child.stderr.on('data', (chunk) => {
      log += chunk;
      const port = /listening on 127\.0\.0\.1:(\d+)/.exec(log);
      if (port) {
        clearTimeout(timer);
        resolve({
          url: 'http://127.0.0.1:' + port[1],
          stop() {
            child.kill('SIGTERM');
            fs.rmSync(dataDir, { recursive: true, force: true });
          },
        });
      }
    });
    child.on('exit', (code) => reject(new Error('rummy-server exited with ' + code + ': ' + log)));
  });
}

function chromiumArguments() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

function launchChromium() {
  return chromium.launch({ executablePath: findChromium(), headless: true, args: chromiumArguments(), timeout: 30000 });
}

const PHONE = { deviceScaleFactor: 3, hasTouch: true, isMobile: true };

// A phone whose browser keeps a profile in `profileDir` (a page can be installed only outside a private
// window): { context, page }, closed with context.close().
async function installingPhone(profileDir, width, height) {
  const context = await chromium.launchPersistentContext(profileDir, {
    executablePath: findChromium(), headless: true, args: chromiumArguments(), timeout: 30000,
    viewport: { width, height }, ...PHONE,
  });
  const page = context.pages()[0] || await context.newPage();
  page.on('pageerror', (error) => console.log('page error: ' + error.stack));
  return { context, page };
}

// The game page's objects: the local hand, its drop zone, the piles, the local seat's turn glow.
const HAND = 'GameScene4P/mMainPanel/handArea/mPlayerTarget';
const HAND_ZONE = 'GameScene4P/mMainPanel/handArea/playerCardsTarget';
const DECK = 'GameScene4P/mMainPanel/mDeck';
const DISCARD = 'GameScene4P/mMainPanel/mDiscardArea';
const LOCAL_GLOW = 'GameScene4P/mMainPanel/mLocalPlayerProfile/turnglow';

// A phone in landscape or portrait: touch, device scale factor 3. The page's errors and the console lines
// that `print` accepts are printed with `label` in front.
async function phone(browser, width, height, label = 'page', print = () => true) {
  const context = await browser.newContext({ viewport: { width, height }, ...PHONE });
  const page = await context.newPage();
  page.on('pageerror', (error) => console.log(label + ' error: ' + error.stack));
  page.on('console', (message) => {
    if (print(message.text())) console.log(label + ': ' + message.text());
  });
  return { context, page };
}

// The object at `objectPath` as the page shows it (WebPage::inspect).
function inspect(page, objectPath) {
  return page.evaluate((p) => RummyWeb.inspect(p), objectPath);
}

async function waitFor(page, what, predicate, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > until) assert.fail('timed out waiting for ' + what);
    await page.waitForTimeout(50);
  }
}

// The page has drawn its first frame and answers RummyWeb.inspect.
function waitForFirstFrame(page) {
  return waitFor(page, 'the first frame', () => page.evaluate(
    () => typeof RummyWeb !== 'undefined' && RummyWeb.stats.firstDrawAt !== null && !!Module._rummy_web_inspect));
}

// The canvas's pixels, sampled on a grid: how many distinct colours and how much is not the clear colour.
function canvasVariety(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const colours = new Set();
    let differing = 0, samples = 0;
    const corner = [data[0], data[1], data[2]];
    for (let gy = 0; gy < 24; ++gy) {
      for (let gx = 0; gx < 40; ++gx) {
        const x = Math.floor((gx + 0.5) * canvas.width / 40), y = Math.floor((gy + 0.5) * canvas.height / 24);
        const i = (y * canvas.width + x) * 4;
        colours.add((data[i] >> 4) << 8 | (data[i + 1] >> 4) << 4 | (data[i + 2] >> 4));
        if (Math.abs(data[i] - corner[0]) + Math.abs(data[i + 1] - corner[1]) + Math.abs(data[i + 2] - corner[2]) > 24) ++differing;
        ++samples;
      }
    }
    return { colours: colours.size, differing: differing / samples, width: canvas.width, height: canvas.height };
  });
}

// A screenshot in `file`, checked to show a drawn page: many colours, at least `minimumCover` of it
// differing from the clear colour.
async function shoot(page, file, minimumCover) {
  const name = path.basename(file);
  await page.screenshot({ path: file });
  const variety = await canvasVariety(page);
  assert.ok(variety.colours >= 12, name + ': only ' + variety.colours + ' colours');
  assert.ok(variety.differing >= minimumCover, name + ': ' + Math.round(variety.differing * 100) + '% drawn');
  assert.ok(fs.statSync(file).size > 10000, name + ': the screenshot is nearly empty');
  return variety;
}

// One finger from `from` to `to` (CSS pixels) in `steps` moves, through the page's CDP session `cdp`.
async function touchDrag(page, cdp, from, to, steps = 12) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: from.x, y: from.y }] });
  for (let i = 1; i <= steps; ++i) {
    const x = from.x + (to.x - from.x) * i / steps, y = from.y + (to.y - from.y) * i / steps;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
    await page.waitForTimeout(16);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

function handCount(page) {
  return inspect(page, HAND).then((hand) => (hand.found ? hand.children.length : 0));
}

// The server and the chromium that the tests of one file share: started before the first test, stopped
// after the last. The tests read its `server` and `browser`.
function serveForTheseTests(serverBinary, webRoot) {
  const { before, after } = require('node:test');
  const shared = { server: null, browser: null };
  before(async () => {
    assert.ok(serverBinary && webRoot, 'RUMMY_SERVER_BINARY and RUMMY_WEB_ROOT must be set');
    shared.server = await startServer(serverBinary, webRoot);
    shared.browser = await launchChromium();
  });
  after(async () => {
    if (shared.browser) await shared.browser.close();
    if (shared.server) shared.server.stop();
  });
  return shared;
}

module.exports = {
  serveForTheseTests, startServer, launchChromium, phone, installingPhone, inspect, waitFor, waitForFirstFrame, canvasVariety, shoot,
  touchDrag, handCount, HAND, HAND_ZONE, DECK, DISCARD, LOCAL_GLOW,
};
