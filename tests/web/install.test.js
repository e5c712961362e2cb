// The page installed on a phone: a real rummy-server on a free loopback port serves a copy of the built
// page; Debian's chromium (through playwright-core, with a profile of its own: a private window installs
// nothing) opens it in a touch phone context. Chromium reads the manifest without errors and finds the
// page installable (the service worker controls it, the icons are the game's PNGs); offline, a reload
// still starts the game, PLAY deals against computer seats and PLAY ONLINE says it needs the internet.
// A newer build on the server (a service worker of another version) is offered as "New version"; a tap
// restarts the page under it and the old build's cache goes.
//
// Needs RUMMY_SERVER_BINARY and RUMMY_WEB_ROOT (ctest sets both); chromium is found on PATH or in
// RUMMY_CHROMIUM.

'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { builtPage, shotsFolder } = require('./built-page');

const SERVER = process.env.RUMMY_SERVER_BINARY;
const WEB_ROOT = builtPage('RUMMY_WEB_ROOT', 'sw.js', 'installable browser build');
const SHOTS = shotsFolder();
const { startServer, installingPhone, inspect, waitFor, waitForFirstFrame, shoot, handCount } =
  require('./browser-support');

let server = null;
let pageCopy = '';
let profile = '';

before(async () => {
  assert.ok(SERVER && WEB_ROOT, 'RUMMY_SERVER_BINARY and RUMMY_WEB_ROOT must be set');
  // A copy, so that the test can put a newer build in place.
  pageCopy = fs.mkdtempSync(path.join(os.tmpdir(), 'rummy-page-'));
  fs.cpSync(WEB_ROOT, pageCopy, { recursive: true });
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rummy-profile-'));
  server = await startServer(SERVER, pageCopy);
});

after(() => {
  if (server) server.stop();
  for (const folder of [pageCopy, profile]) if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

function shownObject(page, objectPath) {
  return inspect(page, objectPath).then((o) => (o.found && o.active ? o : null));
}

// The width and height a PNG's header gives.
function pngSize(bytes) {
  assert.equal(bytes.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n', 'not a PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

function pageCaches(page) {
  return page.evaluate(() => caches.keys());
}

test('the page installs, plays offline and restarts into a newer build', { timeout: 90000 }, async () => {
  const { context, page } = await installingPhone(profile, 844, 390);
  try {
    await page.goto(server.url + '/play/');
    await waitForFirstFrame(page);
    await waitFor(page, 'the service worker to control the page',
                  () => page.evaluate(() => !!navigator.serviceWorker.controller));

    const cdp = await context.newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, [], 'the manifest has errors');
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.name, 'Rummy');
    assert.equal(parsed.orientation, 'landscape');
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'chromium finds the page not installable');
    for (const icon of parsed.icons) {
      const answer = await page.request.get(new URL(icon.src, manifest.url).href);
      assert.equal(answer.status(), 200, icon.src);
      const [width, height] = pngSize(await answer.body());
      assert.equal(width + 'x' + height, icon.sizes, icon.src);
    }
    const [firstBuild] = await pageCaches(page);
    assert.match(firstBuild, /^rummy-play-/);

    // Offline: the page comes from its cache; online tables say they need the internet.
    await context.setOffline(true);
    await page.reload();
    await waitForFirstFrame(page);
    await waitFor(page, 'the title offline', () => shownObject(page, 'Canvas/PlayButton'));
    await page.waitForTimeout(300);
    const online = await inspect(page, 'Canvas/PlayOnlineButton');
    await page.touchscreen.tap(online.x, online.y);
    const notice = await waitFor(page, 'the no-internet dialog', () => shownObject(page, 'Canvas/InfoDialog/message'), 5000);
    assert.match(notice.text, /need the internet/);
    await page.waitForTimeout(400);
    await shoot(page, path.join(SHOTS, 'offline-online-needs-network.png'), 0.2);
    const ok = await inspect(page, 'Canvas/InfoDialog/ok');
    await page.touchscreen.tap(ok.x, ok.y);
    await page.waitForTimeout(400);
    const play = await inspect(page, 'Canvas/PlayButton');
    await page.touchscreen.tap(play.x, play.y);
    await waitFor(page, 'the deal offline', async () => (await handCount(page)) === 13);
    await shoot(page, path.join(SHOTS, 'offline-table.png'), 0.5);

    // A newer build on the server: a new service worker, offered by the page, taken on a tap.
    await context.setOffline(false);
    const worker = path.join(pageCopy, 'sw.js');
    fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/var VERSION = '[^']*'/, "var VERSION = 'newer'"));
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await waitFor(page, 'the offer of the new version', () => page.isVisible('#update'), 15000);
    const button = await page.locator('#update').boundingBox();
    assert.ok(button.height >= 44, 'the update button is ' + button.height + ' CSS px high');
    const reloaded = page.waitForEvent('load');
    await page.touchscreen.tap(button.x + button.width / 2, button.y + button.height / 2);
    await reloaded;
    await waitForFirstFrame(page);
    await waitFor(page, 'the newer build\'s cache alone', async () => {
      const kept = await pageCaches(page);
      return kept.length === 1 && kept[0] === 'rummy-play-newer';
    }, 10000);
    assert.ok(!(await page.isVisible('#update')), 'the offer stays after the restart');
  } finally {
    await context.close();
  }
});
