// The browser build on a phone: a real rummy-server on a free loopback port serves /play/, Debian's
// chromium (through playwright-core, no browser download) opens it in a touch phone context and plays the
// first turn by touch: title, Play, the deal, the deck's top card dragged into the hand, a card dragged
// out to discard, the turn passing on, the browser's back button to leave the table, then a reload that
// finds the stored chips. Screenshots of the title
// and the table, landscape and portrait, are checked not to be blank and kept in RUMMY_WEB_SHOTS.
//
// Prints the page's figures: the gzip download of html + js + wasm + assets, the time from navigation to
// the title's first frame, the frame time during the deal at phone size, the smallest card corner index in
// CSS pixels, and the share of the canvas a frame repaints while the turn's ring runs.
//
// Needs RUMMY_SERVER_BINARY and RUMMY_WEB_ROOT (ctest sets both); chromium is found on PATH or in
// RUMMY_CHROMIUM.

'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { builtPage, shotsFolder } = require('./built-page');

const SERVER = process.env.RUMMY_SERVER_BINARY;
const WEB_ROOT = builtPage('RUMMY_WEB_ROOT', 'rummy.wasm', 'browser build');
const SHOTS = shotsFolder();
const PAGE_FILES = ['index.html', 'rummy.js', 'rummy.wasm', 'rummy.data'];
const {
  startServer, launchChromium, phone: phoneOf, inspect, waitFor, waitForFirstFrame, shoot: shootFile, touchDrag,
  handCount, HAND, HAND_ZONE, DECK, DISCARD, LOCAL_GLOW,
} = require('./browser-support');

let server = null;
let serverUrl = '';
let browser = null;

before(async () => {
  assert.ok(SERVER && WEB_ROOT, 'RUMMY_SERVER_BINARY and RUMMY_WEB_ROOT must be set');
  server = await startServer(SERVER, WEB_ROOT);
  serverUrl = server.url;
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

function phone(width, height) {
  return phoneOf(browser, width, height);
}

async function openTitle(page) {
  await page.goto(serverUrl + '/play/');
  await waitForFirstFrame(page);
  return waitFor(page, 'the title', async () => {
    const play = await inspect(page, 'Canvas/PlayButton');
    return play.found && play.active ? play : null;
  });
}

function shoot(page, name, minimumCover) {
  return shootFile(page, path.join(SHOTS, name + '.png'), minimumCover);
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const mean = values.reduce((a, b) => a + b, 0) / Math.max(1, values.length);
  return { frames: values.length, mean, p95: at(0.95), max: sorted[sorted.length - 1] };
}

test('a phone plays its first turn by touch and keeps its chips', { timeout: 120000 }, async () => {
  const { context, page } = await phone(844, 390);
  const downloads = new Map();
  page.on('response', async (response) => {
    const name = new URL(response.url()).pathname.replace('/play/', '') || 'index.html';
    if (!PAGE_FILES.includes(name)) return;
    const body = await response.body().catch(() => Buffer.alloc(0));
    downloads.set(name, { bytes: body.length, encoding: (await response.allHeaders())['content-encoding'] || '' });
  });
  const play = await openTitle(page);
  const firstFrame = await page.evaluate(() => RummyWeb.stats.firstDrawAt);
  await shoot(page, 'title-landscape', 0.3);

  // The compressed download as the page received it: the body sizes of gzip answers.
  const sizes = [];
  for (const name of PAGE_FILES) {
    const got = downloads.get(name);
    assert.ok(got, name + ' was not downloaded');
    assert.equal(got.encoding, 'gzip', name + ' came uncompressed');
  }
  for (const name of PAGE_FILES) sizes.push(fs.statSync(path.join(WEB_ROOT, name + '.gz')).size);
  const download = sizes.reduce((a, b) => a + b, 0);

  // Play, then the deal: 13 cards come into the hand and the local turn starts.
  await page.evaluate(() => { RummyWeb.stats.recent.length = 0; });
  await page.touchscreen.tap(play.x, play.y);
  await waitFor(page, 'the first dealt card', async () => (await handCount(page)) >= 1);
  const dealStart = await page.evaluate(() => ({ at: performance.now(), index: RummyWeb.stats.recent.length, drawn: RummyWeb.stats.drawn }));
  await waitFor(page, 'the deal', async () => (await handCount(page)) === 13);
  const dealFrames = await page.evaluate((from) => RummyWeb.stats.recent.slice(from.index), dealStart);
  const dealPace = await page.evaluate((from) => (performance.now() - from.at) / Math.max(1, RummyWeb.stats.drawn - from.drawn), dealStart);
  await waitFor(page, 'the local turn', async () => (await inspect(page, LOCAL_GLOW)).active);
  await page.waitForTimeout(600);
  await shoot(page, 'table-landscape', 0.5);
  // While the turn's ring runs down, a frame repaints little more than the ring.
  const paintedFrom = await page.evaluate(() => RummyWeb.stats.painted.length);
  await page.waitForTimeout(1000);
  const turnPainted = await page.evaluate((from) => RummyWeb.stats.painted.slice(from), paintedFrom);
  assert.ok(turnPainted.length >= 5, 'only ' + turnPainted.length + ' frames drawn while the ring ran');
  const turnShare = turnPainted.reduce((a, b) => a + b, 0) / turnPainted.length;
  assert.ok(turnShare < 0.25, 'a frame of the running ring repaints ' + Math.round(turnShare * 100) + '% of the canvas');

  // The smallest corner index: a hand card's rank, as the page shows it.
  const hand = await inspect(page, HAND);
  let smallestIndex = Infinity;
  for (const card of hand.children) {
    const rank = await inspect(page, HAND + '/' + card + '/cardFace/letter_top_left');
    if (rank.found && rank.active) smallestIndex = Math.min(smallestIndex, rank.fontSize);
  }
  assert.ok(Number.isFinite(smallestIndex), 'no card rank found in the hand');

  // Draw: the closed deck's top card dragged into the hand, by touch.
  const cdp = await context.newCDPSession(page);
  const deck = await inspect(page, DECK);
  const handZone = await inspect(page, HAND_ZONE);
  await touchDrag(page, cdp, deck, { x: handZone.x, y: handZone.y });
  await waitFor(page, 'the drawn card in the hand', async () => (await handCount(page)) === 14, 5000);

  // Discard: the hand's last card dragged out onto the discard pile.
  await page.waitForTimeout(400);
  const after = await inspect(page, HAND);
  const last = await inspect(page, HAND + '/' + after.children[after.children.length - 1]);
  const discard = await inspect(page, DISCARD);
  await touchDrag(page, cdp, last, discard);
  await waitFor(page, 'the discard', async () => (await handCount(page)) === 13, 5000);
  await waitFor(page, 'the turn to move on', async () => !(await inspect(page, LOCAL_GLOW)).active, 5000);

  // The browser's back button is the back key: it asks whether to leave, and leaving stores the chips.
  await page.goBack();
  const yes = await waitFor(page, 'the quit dialog', async () => {
    const button = await inspect(page, 'GameScene4P/QuitDialog/yes');
    return button.found && button.active && button.y > 0 && button.y < 390 ? button : null;
  }, 5000);
  await page.waitForTimeout(500);  // the dialog slides in
  const settled = await inspect(page, 'GameScene4P/QuitDialog/yes');
  await page.touchscreen.tap(settled.x, settled.y);
  await waitFor(page, 'the title again', async () => (await inspect(page, 'Canvas/PlayButton')).found, 5000);
  assert.ok(yes.found);

  // A reload comes back to the title with the chips the store holds.
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('rummy.settings')));
  assert.ok(stored && stored.values && stored.values.chips, 'no chips in the browser storage: ' + JSON.stringify(stored));
  await openTitle(page);
  const coins = await inspect(page, 'Canvas/Balance/coinText');
  assert.ok(coins.found, 'no chips on the title');
  assert.equal(coins.text.replace(/[^0-9]/g, ''), stored.values.chips.text);

  const deal = summary(dealFrames);
  console.log('figure: download (gzip, html + js + wasm + assets): ' + Math.round(download / 1000) + ' KB (' +
              PAGE_FILES.map((n, i) => n + ' ' + Math.round(sizes[i] / 1024) + ' KB').join(', ') +
              '; goal for the first frame <= 600 KB)');
  console.log('figure: navigation to the title\'s first frame: ' + Math.round(firstFrame) + ' ms (goal <= 1500 ms)');
  console.log('figure: frame time during the deal at 844x390 x3: mean ' + deal.mean.toFixed(1) + ' ms, p95 ' +
              deal.p95.toFixed(1) + ' ms, max ' + deal.max.toFixed(1) + ' ms over ' + deal.frames + ' frames (goal <= 16 ms); ' +
              'one frame shown every ' + dealPace.toFixed(1) + ' ms');
  console.log('figure: share of the canvas repainted per frame while the turn\'s ring runs: ' +
              (turnShare * 100).toFixed(1) + '% over ' + turnPainted.length + ' frames (whole frames before)');
  console.log('figure: smallest card corner index: ' + smallestIndex.toFixed(1) + ' CSS px (em size) at 844x390');
  console.log('screenshots: ' + SHOTS);
  await context.close();
});

test('portrait shows the table letterboxed with the turn hint', { timeout: 60000 }, async () => {
  const { context, page } = await phone(390, 844);
  const play = await openTitle(page);
  assert.ok(await page.isVisible('#turn'), 'no hint to turn the phone');
  await shoot(page, 'title-portrait', 0.1);
  await page.touchscreen.tap(play.x, play.y);
  await waitFor(page, 'the deal', async () => (await handCount(page)) === 13);
  await waitFor(page, 'the local turn', async () => (await inspect(page, LOCAL_GLOW)).active);
  await page.waitForTimeout(600);
  await shoot(page, 'table-portrait', 0.1);
  await context.close();
});
