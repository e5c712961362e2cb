// Typing on a phone in the browser: a real rummy-server on a free loopback port serves /play/ and the
// rooms; Debian's chromium (through playwright-core) opens the game in touch phone contexts. A tap on an
// engine text field hands the page's input element the focus inside the touch (so a phone opens its
// keyboard, a number pad for the room code); a phone keyboard's text, a hardware keyboard's keys,
// Backspace and Enter reach the field.
//
// LOGIN: the first name typed, the user logged in under it. A name in Chinese: the page fetches its
// fallback fonts then (not for the title) and draws the name's characters, not question marks. WITH FRIENDS: one phone creates a private table
// of three and shares it, a second joins by typing the code it was sent, a third follows the invitation's
// link straight to the table; all three reach the deal and see the others under their own guest names.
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
const { serveForTheseTests, phone, inspect, waitFor, waitForFirstFrame, shoot, handCount } =
  require('./browser-support');

// The other seats' panels at the table.
const SEATS = ['mLeftPlayerTarget', 'mTopPlayerTarget', 'mRightPlayerTarget'];

const served = serveForTheseTests(SERVER, WEB_ROOT);

// The object at `objectPath` once it is shown inside the page's height (a dialog has slid in).
function shown(page, objectPath, height = 390) {
  return waitFor(page, objectPath, async () => {
    const object = await inspect(page, objectPath);
    return object.found && object.active && object.y > 0 && object.y < height ? object : null;
  }, 15000);
}

async function tapWhenShown(page, objectPath) {
  await shown(page, objectPath);
  await page.waitForTimeout(500);  // the dialog's slide ends
  const settled = await inspect(page, objectPath);
  await page.touchscreen.tap(settled.x, settled.y);
  return settled;
}

// The page's focused element: its id and the keyboard it asks a phone for.
function focusedElement(page) {
  return page.evaluate(() => {
    const e = document.activeElement;
    return { id: e ? e.id : '', inputMode: e ? e.inputMode : '', tag: e ? e.tagName : '' };
  });
}

async function titleOf(page, query = '') {
  await page.goto(served.server.url + '/play/' + query);
  await waitForFirstFrame(page);
  return shown(page, 'Canvas/PlayButton');
}

test('LOGIN takes the first name typed on a phone', { timeout: 60000 }, async () => {
  const { context, page } = await phone(served.browser, 844, 390);
  await titleOf(page);
  await tapWhenShown(page, 'Canvas/LoginButton');
  const field = 'Canvas/LoginDialog/nameRow/nameField';
  await tapWhenShown(page, field);
  assert.deepEqual(await focusedElement(page), { id: 'text-entry', inputMode: 'text', tag: 'INPUT' });

  // A phone keyboard's word, then a hardware keyboard's Backspace and key.
  await page.keyboard.insertText('Adx');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('a');
  await waitFor(page, 'the typed name in the field', async () => (await inspect(page, field)).text === 'Ada|', 5000);
  await shoot(page, path.join(SHOTS, 'login-typed.png'), 0.2);
  await page.keyboard.press('Enter');
  await waitFor(page, 'the login under the typed name',
                async () => (await inspect(page, 'Canvas/LocalPlayerProfile/namebg/name')).text === 'Ada');
  assert.equal((await inspect(page, 'Canvas/LoginButton/label')).text, 'LOGOUT');
  // The dialog closed and its field let go: the keyboard goes away.
  assert.notEqual((await focusedElement(page)).id, 'text-entry');
  await context.close();
});

test('a name typed in Chinese fetches the fallback fonts once and draws its characters', { timeout: 60000 }, async () => {
  const { context, page } = await phone(served.browser, 844, 390);
  const fetched = [];
  page.on('requestfinished', (request) => {
    if (new URL(request.url()).pathname.startsWith('/play/fonts/')) fetched.push(new URL(request.url()).pathname);
  });
  await titleOf(page);
  await tapWhenShown(page, 'Canvas/LoginButton');
  const field = 'Canvas/LoginDialog/nameRow/nameField';
  await tapWhenShown(page, field);
  assert.deepEqual(fetched, [], 'the title fetched a fallback font');

  await page.keyboard.insertText('李小龍');
  await waitFor(page, 'the typed name in the field', async () => (await inspect(page, field)).text === '李小龍|', 5000);
  await waitFor(page, 'the fallback fonts', async () => fetched.length === 2, 20000);
  assert.deepEqual(fetched.sort(), ['/play/fonts/DejaVuSans-Whole.ttf', '/play/fonts/DroidSansFallbackFull.ttf']);
  await page.waitForTimeout(300);  // the frame after the fonts came
  const box = await inspect(page, field);
  const clip = { x: box.x - box.width / 2, y: box.y - box.height / 2, width: box.width, height: box.height };
  const name = await page.screenshot({ clip });
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Backspace');
  await page.keyboard.insertText('???');
  await waitFor(page, 'the question marks in the field', async () => (await inspect(page, field)).text === '???|', 5000);
  await page.waitForTimeout(300);
  const marks = await page.screenshot({ clip });
  assert.ok(!name.equals(marks), 'the name is drawn as question marks');
  await shoot(page, path.join(SHOTS, 'login-marks.png'), 0.2);
  assert.equal(fetched.length, 2, 'a fallback font was fetched twice');
  await context.close();
});

test('friends meet at a private table by a typed code and by the invitation link', { timeout: 90000 }, async () => {
  const creator = await phone(served.browser, 844, 390, 'creator', () => false);
  // The system's share sheet, as a phone's browser offers it: what is shared is kept.
  await creator.context.addInitScript(() => {
    window.sharedTexts = [];
    navigator.canShare = () => true;
    navigator.share = (what) => {
      window.sharedTexts.push(what.text);
      return Promise.resolve();
    };
  });
  await creator.page.goto(served.server.url + '/play/?mode=private&seats=3');
  await waitForFirstFrame(creator.page);
  await tapWhenShown(creator.page, 'GameScene4P/ShareRoomCodeDialog/share');
  const shared = await waitFor(creator.page, 'the shared invitation', () => creator.page.evaluate(() => window.sharedTexts[0]));
  const code = /use this code (\d{5})/.exec(shared)[1];
  const link = shared.trim().split('\n').pop();
  assert.equal(link, served.server.url + '/play/?mode=private&room=' + code);
  await tapWhenShown(creator.page, 'GameScene4P/ShareRoomCodeDialog/ok');

  // The friend who types the code: WITH FRIENDS, JOIN TABLE, the code on the number pad, JOIN.
  const typist = await phone(served.browser, 844, 390, 'typist', () => false);
  await titleOf(typist.page);
  await tapWhenShown(typist.page, 'Canvas/PlayWithFriendsButton');
  await tapWhenShown(typist.page, 'GameScene4P/PrivateTableDialog/join');
  const codeField = 'GameScene4P/JoinRoomDialog/codeRow/code';
  await tapWhenShown(typist.page, codeField);
  assert.deepEqual(await focusedElement(typist.page), { id: 'text-entry', inputMode: 'numeric', tag: 'INPUT' });
  // Only digits stay, at most five of them.
  await typist.page.keyboard.insertText('x' + code + '9');
  await waitFor(typist.page, 'the typed code', async () => (await inspect(typist.page, codeField)).text === code + '|', 5000);
  // The element holds what the field kept.
  assert.equal(await typist.page.evaluate(() => document.activeElement.value), code);
  await shoot(typist.page, path.join(SHOTS, 'join-code-typed.png'), 0.3);
  await tapWhenShown(typist.page, 'GameScene4P/JoinRoomDialog/join');

  // The friend who follows the link: no title, no code.
  const follower = await phone(served.browser, 844, 390, 'follower', () => false);
  await follower.page.goto(link);

  const friends = [creator, typist, follower];
  for (const { page } of friends)
    await waitFor(page, 'the deal', async () => (await handCount(page)) === 13, 30000);

  // Each guest has a name of its own, kept on its device, and the others' seats show it.
  const names = [];
  for (const { page } of friends) {
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('rummy.settings')));
    const name = stored && stored.values && stored.values.guestname && stored.values.guestname.text;
    assert.match(name || '', /^Guest [1-9]\d{3}$/);
    names.push(name);
  }
  assert.equal(new Set(names).size, 3, 'two guests share a name: ' + names.join(', '));
  for (const [k, { page }] of friends.entries()) {
    const others = names.filter((n, i) => i !== k).sort();
    await waitFor(page, 'the other guests\' names', async () => {
      const shown = [];
      for (const seat of SEATS) {
        const label = await inspect(page, 'GameScene4P/mMainPanel/' + seat + '/name');
        if (label.found && label.active && label.text) shown.push(label.text);
      }
      return JSON.stringify(shown.sort()) === JSON.stringify(others);
    }, 10000);
  }
  await shoot(follower.page, path.join(SHOTS, 'invitation-table.png'), 0.5);
  for (const { context } of [creator, typist, follower]) await context.close();
});
