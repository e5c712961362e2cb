// The room client in the browser: the probe page (room-probe/, the web preset's build/web/room-probe) runs
// two RoomClients on the page's WebSocket against a real rummy-server on a free loopback port, which
// serves the page too (so the room service sees the page's own origin). They meet in one room, one sees
// the other's property, gets its remote call with its arguments, and both leave.
//
// Needs RUMMY_SERVER_BINARY and RUMMY_PROBE_ROOT (ctest sets both).

'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { builtPage } = require('./built-page');

const SERVER = process.env.RUMMY_SERVER_BINARY;
const PROBE_ROOT = builtPage('RUMMY_PROBE_ROOT', 'probe.wasm', 'probe page');
const { startServer, launchChromium } = require('./browser-support');

let server = null;
let browser = null;

before(async () => {
  assert.ok(SERVER && PROBE_ROOT, 'RUMMY_SERVER_BINARY and RUMMY_PROBE_ROOT must be set');
  server = await startServer(SERVER, PROBE_ROOT);
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

test('two room clients on the page\'s WebSocket meet, call and leave', async () => {
  const page = await browser.newPage();
  const lines = [];
  let finished;
  const end = new Promise((resolve) => { finished = resolve; });
  page.on('pageerror', (error) => finished('page error: ' + error.stack));
  page.on('console', (message) => {
    const text = message.text();
    if (!text.startsWith('probe: ')) return;
    lines.push(text.slice(7));
    if (text === 'probe: done' || text.startsWith('probe: failed')) finished(text);
  });
  await page.goto(server.url + '/play/');
  const timeout = setTimeout(() => finished('timed out'), 20000);
  const outcome = await end;
  clearTimeout(timeout);
  assert.equal(outcome, 'probe: done', lines.join('\n'));
  const seen = lines.join('\n');
  assert.match(seen, /host joined probe-\d+ as actor 1/);
  assert.match(seen, /guest joined probe-\d+ as actor 2/);
  assert.match(seen, /host sees guest in seat 2/);
  assert.match(seen, /guest got Hello\(42, über\) from actor 1/, 'the arguments crossed the server unchanged');
  assert.equal(lines.filter((l) => l.endsWith('disconnected')).length, 2);
  await page.close();
});
