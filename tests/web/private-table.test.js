// Two phones at one private table in the browser: a real rummy-server on a free loopback port serves
// /play/ and the rooms; two browser contexts of Debian's chromium open the game page. The first creates a
// private table of two seats (its code read from the page's console), the second joins by that code. Both
// reach the deal and agree on it: the same shared round-log lines (the deck order, the first turn) and
// each page's copy of the other's hand holds the cards that hand shows. The creator then draws from the
// closed deck and discards by touch; the joiner sees the same card on its open pile, the same shared lines,
// and the turn come to it. Screenshots of both pages at the table are kept in RUMMY_WEB_SHOTS.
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
const {
  serveForTheseTests, phone, inspect, waitFor, waitForFirstFrame, shoot, touchDrag, handCount, HAND,
  HAND_ZONE, DECK, DISCARD, LOCAL_GLOW,
} = require('./browser-support');

// At a table of two the other seat sits at the top.
const OTHER_SEAT = 'GameScene4P/mMainPanel/mTopPlayerTarget';
// A card object is named by its card: suit letter, face value, pack ("H12, 1").
const CARD_NAME = /^[A-Z]-?\d+, \d+$/;

const served = serveForTheseTests(SERVER, WEB_ROOT);

// A phone whose console lines are kept: the round log's shared lines and everything else. The round log
// is not printed.
async function player(label) {
  const { context, page } = await phone(served.browser, 844, 390, label, (text) => !text.startsWith('{'));
  const seen = { context, page, lines: [], shared: [] };
  page.on('console', (message) => {
    const text = message.text();
    seen.lines.push(text);
    if (!text.startsWith('{')) return;
    const line = JSON.parse(text);
    if (line.shared === true) seen.shared.push(text);
  });
  return seen;
}

// A card object's name in the round log's notation: "H12, 0" is "H12", "D1, 1" is "D1:1".
function logCard(objectName) {
  const [card, pack] = objectName.split(', ');
  return pack === '0' ? card : card + ':' + pack;
}

async function cardsIn(page, objectPath) {
  const object = await inspect(page, objectPath);
  return object.found ? object.children.filter((name) => CARD_NAME.test(name)) : [];
}

// Both pages have written at least `minimum` shared lines, and the same ones as far as both have come.
async function sameSharedLines(a, b, minimum, what) {
  await waitFor(a.page, what, () => Math.min(a.shared.length, b.shared.length) >= minimum, 10000);
  const both = Math.min(a.shared.length, b.shared.length);
  assert.deepEqual(b.shared.slice(0, both), a.shared.slice(0, both), what + ': the shared lines differ');
}

test('two pages meet at a private table by its code and see each other\'s moves', { timeout: 60000 }, async () => {
  const creator = await player('creator');
  const joiner = await player('joiner');

  await creator.page.goto(served.server.url + '/play/?mode=private&seats=2&roundlog=1');
  await waitForFirstFrame(creator.page);
  const code = await waitFor(creator.page, 'the room code', async () => {
    for (const line of creator.lines) {
      const found = /room code (\d{5})/.exec(line);
      if (found) return found[1];
    }
    return null;
  });

  await joiner.page.goto(served.server.url + '/play/?mode=private&seats=2&roundlog=1&room=' + code);
  for (const { page } of [creator, joiner])
    await waitFor(page, 'the deal', async () => (await handCount(page)) === 13);
  // The master gives the first turn to its own user.
  await waitFor(creator.page, 'the creator\'s turn', async () => (await inspect(creator.page, LOCAL_GLOW)).active);
  assert.ok(!(await inspect(joiner.page, LOCAL_GLOW)).active, 'both pages show their own turn');
  await sameSharedLines(creator, joiner, 1, 'the deal');
  assert.match(creator.shared[0], /"deck":\[/, 'the first shared line is the deck order');

  // Each page's copy of the other seat holds the cards the other page shows in its hand.
  const creatorHand = await cardsIn(creator.page, HAND);
  const joinerHand = await cardsIn(joiner.page, HAND);
  assert.equal(creatorHand.length, 13);
  assert.deepEqual((await cardsIn(joiner.page, OTHER_SEAT)).sort(), [...creatorHand].sort());
  assert.deepEqual((await cardsIn(creator.page, OTHER_SEAT)).sort(), [...joinerHand].sort());
  const openCard = await cardsIn(creator.page, DISCARD);
  assert.deepEqual(await cardsIn(joiner.page, DISCARD), openCard, 'the same open card');

  await creator.page.waitForTimeout(600);
  await shoot(creator.page, path.join(SHOTS, 'private-creator.png'), 0.5);
  await shoot(joiner.page, path.join(SHOTS, 'private-joiner.png'), 0.5);

  // The creator draws the closed deck's top card and discards its hand's last card, by touch.
  const cdp = await creator.context.newCDPSession(creator.page);
  const handZone = await inspect(creator.page, HAND_ZONE);
  await touchDrag(creator.page, cdp, await inspect(creator.page, DECK), { x: handZone.x, y: handZone.y });
  await waitFor(creator.page, 'the drawn card', async () => (await handCount(creator.page)) === 14, 5000);
  await creator.page.waitForTimeout(400);
  const held = await cardsIn(creator.page, HAND);
  const discarded = held[held.length - 1];
  await touchDrag(creator.page, cdp, await inspect(creator.page, HAND + '/' + discarded),
                  await inspect(creator.page, DISCARD));
  await waitFor(creator.page, 'the discard', async () => (await handCount(creator.page)) === 13, 5000);

  // The joiner sees the discard on its open pile and the turn come to it.
  await waitFor(joiner.page, 'the discard on the joiner\'s open pile', async () => {
    const pile = await cardsIn(joiner.page, DISCARD);
    return pile[pile.length - 1] === discarded;
  }, 10000);
  await waitFor(joiner.page, 'the joiner\'s turn', async () => (await inspect(joiner.page, LOCAL_GLOW)).active, 10000);
  assert.ok(!(await inspect(creator.page, LOCAL_GLOW)).active, 'the turn stayed with the creator');
  await sameSharedLines(creator, joiner, 4, 'the first move');
  const moves = creator.shared.slice(1).map((line) => JSON.parse(line));
  const moved = (card, from, to) => moves.some((m) => m.event === 'cardMoved' && m.card === card && m.from === from && m.to === to);
  assert.ok(moves.some((m) => m.event === 'cardMoved' && m.from === 'closedDeck' && m.to === 'hand:1'),
            'no take from the deck: ' + creator.shared.join('\n'));
  assert.ok(moved(logCard(discarded), 'hand:1', 'openPile'), 'no discard of ' + discarded + ': ' + creator.shared.join('\n'));
  assert.ok(moves.some((m) => m.event === 'turnChanged' && m.seat === 2), 'the turn did not pass to seat 2');
  assert.deepEqual((await cardsIn(joiner.page, OTHER_SEAT)).sort(), (await cardsIn(creator.page, HAND)).sort(),
                   'the joiner\'s copy of the creator\'s hand after the move');
  await joiner.page.waitForTimeout(600);  // the discard lands on the pile
  await shoot(joiner.page, path.join(SHOTS, 'private-joiner-turn.png'), 0.5);

  await creator.context.close();
  await joiner.context.close();
});
