// Fingertips on a phone in the browser: a real rummy-server on a free loopback port serves /play/; Debian's
// chromium (through playwright-core) opens the game in touch phone contexts. A touch that hits nothing is
// aimed at the nearest target within half a fingertip (16 CSS px): the sound toggle (17 CSS px in
// portrait) answers touches beside it on every side, a button (31 CSS px high in landscape) touches above
// and below it, a card of the hand touches in the free space above its strip; a touch beyond the reach
// does nothing. Prints each target's size as drawn and as a finger meets it.
//
// Needs RUMMY_SERVER_BINARY and RUMMY_WEB_ROOT (ctest sets both); chromium is found on PATH or in
// RUMMY_CHROMIUM.

'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { builtPage } = require('./built-page');

const SERVER = process.env.RUMMY_SERVER_BINARY;
const WEB_ROOT = builtPage('RUMMY_WEB_ROOT', 'rummy.wasm', 'browser build');
const {
  serveForTheseTests, phone, inspect, waitFor, waitForFirstFrame, touchDrag, handCount, HAND, HAND_ZONE,
  DECK, LOCAL_GLOW,
} = require('./browser-support');

const CARD_NAME = /^[A-Z]-?\d+, \d+$/;
const TOGGLE = 'GameScene4P/mMainPanel/mSoundToggle';
const SORT = 'GameScene4P/mMainPanel/mSortBtn';
const REACH = 16;

const served = serveForTheseTests(SERVER, WEB_ROOT);

// A phone at the table at its first turn, without adverts (the banner would cover the hand's lower edge).
async function atTable(width, height) {
  const { context, page } = await phone(served.browser, width, height);
  await page.goto(served.server.url + '/play/?ads=off');
  await waitForFirstFrame(page);
  const play = await waitFor(page, 'the title', async () => {
    const button = await inspect(page, 'Canvas/PlayButton');
    return button.found && button.active ? button : null;
  });
  await page.touchscreen.tap(play.x, play.y);
  await waitFor(page, 'the deal', async () => (await handCount(page)) === 13);
  await waitFor(page, 'the local turn', async () => (await inspect(page, LOCAL_GLOW)).active);
  await page.waitForTimeout(500);
  return { context, page };
}

async function tapAndSettle(page, x, y) {
  await page.touchscreen.tap(x, y);
  await page.waitForTimeout(200);
}

function soundOn(page) {
  return inspect(page, TOGGLE + '/sound').then((o) => o.active);
}

function size(o) {
  return o.width.toFixed(0) + 'x' + o.height.toFixed(0);
}

test('in portrait the sound toggle answers a fingertip on every side', { timeout: 60000 }, async () => {
  const { context, page } = await atTable(390, 844);
  const toggle = await inspect(page, TOGGLE);
  assert.ok(toggle.width < 44, 'the toggle is drawn ' + size(toggle) + ': nothing to show');
  const gap = 13;  // beside its edge: with it, 17 + 2 x 13 = 43 CSS px
  const sides = [[-toggle.width / 2 - gap, 0], [toggle.width / 2 + gap, 0], [0, -toggle.height / 2 - gap],
                 [0, toggle.height / 2 + gap]];
  for (const [dx, dy] of sides) {
    const was = await soundOn(page);
    await tapAndSettle(page, toggle.x + dx, toggle.y + dy);
    assert.notEqual(await soundOn(page), was, 'a touch at ' + dx.toFixed(0) + ',' + dy.toFixed(0) + ' missed it');
  }
  const was = await soundOn(page);
  await tapAndSettle(page, toggle.x - toggle.width / 2 - REACH - 8, toggle.y);
  assert.equal(await soundOn(page), was, 'a touch beyond a fingertip\'s reach toggled it');
  console.log('figure: portrait sound toggle ' + size(toggle) + ' CSS px drawn, ' +
              (toggle.width + 2 * REACH).toFixed(0) + ' CSS px to a fingertip');
  await context.close();
});

test('in landscape a button and the hand\'s cards answer a fingertip beside them', { timeout: 60000 }, async () => {
  const { context, page } = await atTable(844, 390);
  const sort = await inspect(page, SORT);
  const order = async () => (await inspect(page, HAND)).children.filter((n) => CARD_NAME.test(n)).join(' ');
  const unsorted = await order();
  await tapAndSettle(page, sort.x, sort.y + sort.height / 2 + 7);
  assert.notEqual(await order(), unsorted, 'a touch 7 CSS px below SORT did not sort');

  // Cards are selected once the turn's card is drawn.
  const cdp = await context.newCDPSession(page);
  const zone = await inspect(page, HAND_ZONE);
  await touchDrag(page, cdp, await inspect(page, DECK), { x: zone.x, y: zone.y });
  await waitFor(page, 'the drawn card', async () => (await handCount(page)) === 14, 5000);
  await page.waitForTimeout(500);
  const cards = [];
  for (const name of (await inspect(page, HAND)).children.filter((n) => CARD_NAME.test(n)))
    cards.push({ name, ...(await inspect(page, HAND + '/' + name)) });
  cards.sort((a, b) => a.x - b.x);
  const strip = cards[6].x - cards[5].x;
  const card = cards[5];
  const selected = () => inspect(page, HAND + '/' + card.name + '/cardFace/colorTint').then((o) => o.active);
  const above = card.y - card.height / 2 - 12;
  await tapAndSettle(page, card.x - card.width / 2 + strip / 2, above);
  assert.ok(await selected(), 'a touch 12 CSS px above the card\'s strip did not select it');
  await tapAndSettle(page, card.x - card.width / 2 + strip / 2, above);
  assert.ok(!(await selected()), 'a second touch there did not put it back');
  console.log('figure: landscape SORT ' + size(sort) + ' CSS px drawn, ' + sort.width.toFixed(0) + 'x' +
              (sort.height + 2 * REACH).toFixed(0) + ' to a fingertip; a card\'s strip ' + strip.toFixed(0) + 'x' +
              card.height.toFixed(0) + ' drawn, ' + strip.toFixed(0) + 'x' + (card.height + REACH).toFixed(0) +
              ' to a fingertip (its width is the hand\'s layout)');
  await context.close();
});
