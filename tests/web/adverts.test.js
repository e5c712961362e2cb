// The house adverts on a phone in the browser: a real rummy-server on a free loopback port serves /play/
// and its adverts; Debian's chromium (through playwright-core) opens the game in a touch phone context.
// An offline table (a fixed seed and the game's clock at 100 times real time, so that a computer seat
// shows within seconds) shows the banner; the local user groups ten cards by touch and declares, and
// before the next round the interstitial covers the table. A tap on it is reported to the server; its
// close button starts the next round.
//
// Needs RUMMY_SERVER_BINARY and RUMMY_WEB_ROOT (ctest sets both); chromium is found on PATH or in
// RUMMY_CHROMIUM.

'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { builtPage, shotsFolder } = require('./built-page');

const SERVER = process.env.RUMMY_SERVER_BINARY;
const WEB_ROOT = builtPage('RUMMY_WEB_ROOT', 'rummy.wasm', 'browser build');
const SHOTS = shotsFolder();
const { serveForTheseTests, phone, inspect, waitFor, waitForFirstFrame, shoot, handCount, HAND } =
  require('./browser-support');

// A card object is named by its card: suit letter, face value, pack ("H12, 1").
const CARD_NAME = /^[A-Z]-?\d+, \d+$/;
const TABLE = 'GameScene4P/mMainPanel/';

const served = serveForTheseTests(SERVER, WEB_ROOT);

function shownObject(page, objectPath) {
  return inspect(page, objectPath).then((o) => (o.found && o.active ? o : null));
}

// Taps the cards' visible strips above the banner.
async function tapCard(page, card) {
  await page.touchscreen.tap(card.x - card.width / 2 + 5, card.y - card.height / 4);
  await page.waitForTimeout(60);
}

test('the table shows the banner, and the interstitial comes before the next round', { timeout: 60000 }, async () => {
  const { context, page } = await phone(served.browser, 844, 390, 'page', (text) => !text.startsWith('{'));
  // The round log: a computer seat's declaration, and each round's deal (its deck order).
  let declared = false;
  let deals = 0;
  page.on('console', (message) => {
    if (/"command":"declare"/.test(message.text())) declared = true;
    if (/"deck":\[/.test(message.text())) ++deals;
  });
  const reports = [];
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === '/ads/event') reports.push(request.postData() || '');
  });

  await page.goto(served.server.url + '/play/?timescale=100&seed=5&roundlog=1');
  await waitForFirstFrame(page);
  const play = await waitFor(page, 'the title', () => shownObject(page, 'Canvas/PlayButton'));
  await page.touchscreen.tap(play.x, play.y);
  await waitFor(page, 'the deal', async () => (await handCount(page)) === 13);

  const banner = await waitFor(page, 'the banner', () => shownObject(page, 'AdHelper/Banner'));
  assert.ok(banner.y + banner.height / 2 <= 390 + 1 && banner.y > 390 / 2, 'the banner is not at the bottom');
  await shoot(page, path.join(SHOTS, 'banner-table.png'), 0.5);

  // A computer seat shows; the local user groups ten cards (the last ungrouped ones) and declares.
  await waitFor(page, 'a computer seat\'s show', () => declared, 40000);
  await page.waitForTimeout(300);
  for (const count of [4, 3, 3]) {
    const cards = (await inspect(page, HAND)).children.filter((name) => CARD_NAME.test(name)).slice(-count);
    for (const name of cards) await tapCard(page, await inspect(page, HAND + '/' + name));
    const group = await waitFor(page, 'the GROUP button', () => shownObject(page, TABLE + 'mGroupBtn'), 5000);
    await page.touchscreen.tap(group.x, group.y);
    await page.waitForTimeout(150);
  }
  const declare = await waitFor(page, 'the DECLARE button', () => shownObject(page, TABLE + 'mDeclareBtn'), 5000);
  await page.touchscreen.tap(declare.x, declare.y);

  const interstitial = await waitFor(page, 'the interstitial', () => shownObject(page, 'AdHelper/Interstitial'), 20000);
  assert.ok(interstitial.children.includes('creative'));
  await page.waitForTimeout(300);
  await shoot(page, path.join(SHOTS, 'interstitial.png'), 0.5);

  // A tap on the advert is counted (the house adverts link nowhere); the close button ends it and the
  // next round is dealt.
  const creative = await inspect(page, 'AdHelper/Interstitial/creative');
  await page.touchscreen.tap(creative.x, creative.y);
  await waitFor(page, 'the click report', () => reports.some((body) => /event=click/.test(body)), 5000);
  const close = await inspect(page, 'AdHelper/Interstitial/close');
  await page.touchscreen.tap(close.x, close.y);
  await waitFor(page, 'the interstitial to close', async () => !(await shownObject(page, 'AdHelper/Interstitial')), 5000);
  await waitFor(page, 'the next deal', () => deals === 2, 20000);
  await waitFor(page, 'the next round\'s hand', async () => (await handCount(page)) === 13, 10000);
  assert.equal(context.pages().length, 1, 'a house advert opened a tab');
  await context.close();
});
