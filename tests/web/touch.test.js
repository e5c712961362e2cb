// Fingertips on a phone in the browser: a real rummy-server on a free loopback port serves /play/; Debian's
// chromium (through playwright-core) opens the game in touch phone contexts. A touch that hits nothing is
// aimed at the nearest target within half a fingertip (16 CSS px): the sound toggle (17 CSS px in
// portrait) answers touches beside it on every side, a button (31 CSS px high in landscape) touches above
// and below it, a card of the hand's back row touches in the free space above it; a touch beyond the reach
// does nothing. On a phone the hand lies in two rows, so that every card shows a fingertip (44 CSS px) both
// ways and a tap there picks that card; with a mouse it stays one row. Prints each target's size as drawn
// and as a finger meets it.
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
const FINGERTIP = 44;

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

// Draws the turn's card (cards are selected once it is drawn): the hand's 14 cards as the page shows them.
async function drawAndReadHand(page, context) {
  const cdp = await context.newCDPSession(page);
  const zone = await inspect(page, HAND_ZONE);
  await touchDrag(page, cdp, await inspect(page, DECK), { x: zone.x, y: zone.y });
  await waitFor(page, 'the drawn card', async () => (await handCount(page)) === 14, 5000);
  // The drawn card slides to its slot and turns face up (narrower while it turns): read the hand once two
  // readings 200 ms apart agree and every card is as wide as the others.
  let last = '';
  return waitFor(page, 'the hand settled', async () => {
    await page.waitForTimeout(200);
    const cards = await readHand(page);
    const now = JSON.stringify(cards.map((c) => [c.x, c.y, c.width].map((v) => v.toFixed(1))));
    const settled = now === last && cards.every((c) => Math.abs(c.width - cards[0].width) < 0.5);
    last = now;
    return settled ? cards : null;
  }, 8000);
}

async function readHand(page) {
  const cards = [];
  for (const name of (await inspect(page, HAND)).children.filter((n) => CARD_NAME.test(n)))
    cards.push({ name, ...(await inspect(page, HAND + '/' + name)) });
  return cards;
}

function isSelected(page, card) {
  return inspect(page, HAND + '/' + card.name + '/cardFace/colorTint').then((o) => o.active);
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

  const cards = await drawAndReadHand(page, context);
  // The free space above the hand's back row answers a fingertip too.
  const card = cards.reduce((a, b) => (b.y < a.y ? b : a));
  const above = card.y - card.height / 2 - 12;
  await tapAndSettle(page, card.x, above);
  assert.ok(await isSelected(page, card), 'a touch 12 CSS px above a card of the back row did not select it');
  await tapAndSettle(page, card.x, above);
  assert.ok(!(await isSelected(page, card)), 'a second touch there did not put it back');
  console.log('figure: landscape SORT ' + size(sort) + ' CSS px drawn, ' + sort.width.toFixed(0) + 'x' +
              (sort.height + 2 * REACH).toFixed(0) + ' to a fingertip');
  await context.close();
});

test('in landscape every card of the hand shows a fingertip both ways, and a tap there picks it', { timeout: 90000 }, async () => {
  const { context, page } = await atTable(844, 390);
  const cards = await drawAndReadHand(page, context);
  const frontY = Math.max(...cards.map((c) => c.y));
  const front = cards.filter((c) => Math.abs(c.y - frontY) < 1);
  const back = cards.filter((c) => Math.abs(c.y - frontY) >= 1);
  assert.equal(front.length, 7, 'the front row holds ' + front.length + ' cards');
  assert.equal(back.length, 7, 'the back row holds ' + back.length + ' cards');
  const frontTop = front[0].y - front[0].height / 2;
  let smallest = null;
  for (const card of cards) {
    // What shows of it: up to the next card of its row, and for the back row down to the front row.
    const row = front.includes(card) ? front : back;
    const next = row.filter((c) => c.x > card.x).reduce((a, b) => (a && a.x < b.x ? a : b), null);
    const right = next ? Math.min(card.x + card.width / 2, next.x - next.width / 2) : card.x + card.width / 2;
    const left = card.x - card.width / 2;
    const top = card.y - card.height / 2;
    const bottom = row === back ? frontTop : card.y + card.height / 2;
    const shown = { width: right - left, height: bottom - top };
    assert.ok(shown.width >= FINGERTIP && shown.height >= FINGERTIP,
              card.name + ' shows ' + size(shown) + ' CSS px, under a fingertip');
    if (!smallest || shown.width * shown.height < smallest.width * smallest.height) smallest = shown;
    const centre = { x: (left + right) / 2, y: (top + bottom) / 2 };
    await tapAndSettle(page, centre.x, centre.y);
    const picked = [];
    for (const other of cards)
      if (await isSelected(page, other)) picked.push(other.name);
    assert.deepEqual(picked, [card.name], 'a tap on ' + card.name + ' picked ' + JSON.stringify(picked));
    await tapAndSettle(page, centre.x, centre.y);
    assert.ok(!(await isSelected(page, card)), 'a second tap did not put ' + card.name + ' back');
  }
  console.log('figure: landscape 844x390, the hand in two rows of 7; the smallest card shows ' + size(smallest) +
              ' CSS px (one row: 27 wide)');
  await context.close();
});

test('with a mouse the hand stays one row, a slot half a card wide', { timeout: 60000 }, async () => {
  const context = await served.browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  await page.goto(served.server.url + '/play/?ads=off');
  await waitForFirstFrame(page);
  const play = await waitFor(page, 'the title', async () => {
    const button = await inspect(page, 'Canvas/PlayButton');
    return button.found && button.active ? button : null;
  });
  await page.mouse.click(play.x, play.y);
  await waitFor(page, 'the deal', async () => (await handCount(page)) === 13);
  await waitFor(page, 'the local turn', async () => (await inspect(page, LOCAL_GLOW)).active);
  await page.waitForTimeout(500);
  const cards = (await readHand(page)).sort((a, b) => a.x - b.x);
  for (let i = 1; i < cards.length; ++i) {
    assert.ok(Math.abs(cards[i].y - cards[0].y) < 0.5, cards[i].name + ' is out of the row');
    // 75 units between slots, a card 150 wide.
    assert.ok(Math.abs(cards[i].x - cards[i - 1].x - cards[0].width / 2) < 0.5,
              'slots ' + (i - 1) + ' and ' + i + ' are ' + (cards[i].x - cards[i - 1].x).toFixed(1) + ' CSS px apart');
  }
  await context.close();
});
