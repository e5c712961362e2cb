// The browser backend's JavaScript half (src/platform/web/page/backend.js) under node: drawing against a
// recording 2D context, Web Audio voices against a stand-in context, the settings document in a stand-in
// storage, fetch against a real HTTP server on a free loopback port, and the room socket against a
// stand-in WebSocket.

'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const path = require('node:path');

const RummyWeb = require(path.join(__dirname, '../../src/platform/web/page/backend.js'));

// ---- drawing ------------------------------------------------------------------------------------------

function recordingCanvas(width, height, log) {
  const calls = log || [];
  const ctx = new Proxy({ calls }, {
    get(target, name) {
      if (name in target) return target[name];
      return (...args) => calls.push([name, ...args]);
    },
    set(target, name, value) {
      calls.push(['set ' + String(name), value]);
      return true;
    },
  });
  return { width, height, calls, getContext: () => ctx };
}

function painter() {
  const made = [];
  const screen = recordingCanvas(100, 50);
  const p = new RummyWeb.CanvasPainter(screen, (w, h) => {
    const c = recordingCanvas(w, h);
    c.getContext = () => ({ createImageData: (iw, ih) => ({ data: new Uint8ClampedArray(iw * ih * 4) }),
                            putImageData() {}, drawImage() {}, fillRect() {} });
    made.push(c);
    return c;
  });
  return { p, screen, made };
}

function command(fields) {
  const F = RummyWeb.FIELD;
  const c = new Float64Array(RummyWeb.COMMAND_FIELDS);
  c[F.KIND] = 1;
  c[F.W] = 10; c[F.H] = 20; c[F.R] = 1; c[F.G] = 1; c[F.B] = 1; c[F.A] = 1; c[F.FILL] = 1;
  c[F.FLAGS] = RummyWeb.FLAG.CLOCKWISE;
  for (const [name, value] of Object.entries(fields)) c[F[name]] = value;
  return c;
}

function concat(...commands) {
  const out = new Float64Array(commands.length * RummyWeb.COMMAND_FIELDS);
  commands.forEach((c, i) => out.set(c, i * RummyWeb.COMMAND_FIELDS));
  return out;
}

test('a frame sizes the canvas, clears it and places each shape by its transform', () => {
  const { p, screen } = painter();
  const shape = command({ SHAPE: RummyWeb.SHAPE.ROUNDED, CX: 40, CY: 25, ANGLE: 90, CORNER: 4, R: 1, G: 0, B: 0, A: 0.5 });
  p.draw(300, 200, [0, 0, 0], shape, 1);
  assert.equal(screen.width, 300);
  assert.equal(screen.height, 200);
  const calls = screen.calls;
  assert.deepEqual(calls.find((c) => c[0] === 'fillRect'), ['fillRect', 0, 0, 300, 200]);
  const transform = calls.filter((c) => c[0] === 'setTransform')[1];
  // 90 degrees clockwise on screen, centred at (40, 25)
  assert.ok(Math.abs(transform[1]) < 1e-9 && Math.abs(transform[2] - 1) < 1e-9 && Math.abs(transform[3] + 1) < 1e-9);
  assert.deepEqual(transform.slice(5), [40, 25]);
  assert.ok(calls.some((c) => c[0] === 'set globalAlpha' && c[1] === 0.5));
  assert.ok(calls.some((c) => c[0] === 'set fillStyle' && c[1] === 'rgb(255,0,0)'));
  assert.equal(calls.filter((c) => c[0] === 'arcTo').length, 4);
});

test('invisible commands draw nothing and partial radial fills are clipped to their sector', () => {
  const { p, screen } = painter();
  const hidden = command({ A: 0 });
  const empty = command({ W: 0 });
  const noFill = command({ FLAGS: RummyWeb.FLAG.RADIAL, FILL: 0 });
  p.draw(10, 10, [0, 0, 0], concat(hidden, empty, noFill), 3);
  assert.equal(screen.calls.filter((c) => c[0] === 'fill').length, 0);

  const { p: q, screen: s } = painter();
  q.draw(10, 10, [0, 0, 0], command({ SHAPE: RummyWeb.SHAPE.ELLIPSE, FLAGS: RummyWeb.FLAG.RADIAL | RummyWeb.FLAG.CLOCKWISE, FILL: 0.25 }), 1);
  assert.equal(s.calls.filter((c) => c[0] === 'clip').length, 1);
  const arc = s.calls.find((c) => c[0] === 'arc');
  assert.ok(Math.abs(arc[4] - -Math.PI / 2) < 1e-9 && Math.abs(arc[5] - 0) < 1e-9 && arc[6] === false);
});

test('sectors start at the top and run either way', () => {
  const cw = RummyWeb.sectorAngles(0.5, true);
  assert.ok(Math.abs(cw.to - Math.PI / 2) < 1e-9 && !cw.anticlockwise);
  const ccw = RummyWeb.sectorAngles(2, false);
  assert.ok(Math.abs(ccw.to - (-Math.PI / 2 - 2 * Math.PI)) < 1e-9 && ccw.anticlockwise);
});

test('textures are tinted once per region and colour, and dropped with their tints', () => {
  const { p, screen, made } = painter();
  p.upload(7, 1, 4, 4, new Uint8Array(64));
  assert.equal(made.length, 1);
  const glyph = command({ KIND: 0, TEXTURE: 7, RX: 1, RY: 1, RW: 2, RH: 2, R: 0.2, G: 0.4, B: 0.6 });
  const plain = command({ KIND: 0, TEXTURE: 7, RX: 0, RY: 0, RW: 4, RH: 4 });
  p.draw(10, 10, [0, 0, 0], concat(glyph, glyph, plain), 3);
  assert.equal(made.length, 2, 'one tinted copy for the two tinted draws, none for white');
  assert.equal(screen.calls.filter((c) => c[0] === 'drawImage').length, 3);
  assert.equal(RummyWeb.tintKey(7, 1, 1, 1, 0, 0, 4, 4), null);
  assert.notEqual(RummyWeb.tintKey(7, 1, 1, 0.99, 0, 0, 4, 4), RummyWeb.tintKey(7, 1, 1, 0.99, 0, 0, 4, 5));

  p.drop(7);
  assert.equal(p.textures.size, 0);
  assert.equal(p.tints.size, 0);
  const before = screen.calls.filter((c) => c[0] === 'drawImage').length;
  p.draw(10, 10, [0, 0, 0], plain, 1);
  assert.equal(screen.calls.filter((c) => c[0] === 'drawImage').length, before, 'a dropped texture is not drawn');
});

// ---- sound --------------------------------------------------------------------------------------------

function audioContext() {
  const started = [], stopped = [];
  const context = {
    state: 'suspended',
    resumed: 0,
    destination: {},
    resume() { this.resumed++; this.state = 'running'; },
    createBuffer: (channels, length, rate) => {
      const data = new Float32Array(length);
      return { channels, length, rate, getChannelData: () => data };
    },
    createGain: () => ({ gain: { value: 1 }, connect() {} }),
    createBufferSource: () => {
      const source = { connect() {}, start() { started.push(source); }, stop() { stopped.push(source); } };
      return source;
    },
  };
  return { context, started, stopped };
}

test('voices play clips as buffers, a new clip replaces a voice, the first sound resumes the context', () => {
  const { context, started, stopped } = audioContext();
  const voices = new RummyWeb.AudioVoices(context);
  voices.addClip(1, 22050, new Int16Array([0, 16384, -32768, 32767]));
  const data = voices.buffers.get(1).getChannelData(0);
  assert.deepEqual(Array.from(data).map((v) => Math.round(v * 100) / 100), [0, 0.5, -1, 1]);
  assert.equal(voices.buffers.get(1).rate, 22050);

  voices.play(5, 1, 0.5);
  assert.equal(context.resumed, 1);
  voices.play(5, 1, 0.5);
  assert.equal(started.length, 2);
  assert.deepEqual(stopped, [started[0]], 'the voice\'s first sound stopped for the second');
  voices.play(6, 99, 1);  // an unknown clip plays nothing
  assert.equal(started.length, 2);
  started[1].onended();
  assert.equal(voices.voices.size, 0);
  voices.play(5, 1, 1);
  voices.play(6, 1, 1);
  voices.stopAll();
  assert.equal(voices.voices.size, 0);
  assert.equal(stopped.length, 3);
});

// ---- storage ------------------------------------------------------------------------------------------

function memoryStorage(limit = Infinity) {
  const items = new Map();
  return {
    items,
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => {
      if (String(v).length > limit) throw new Error('QuotaExceededError');
      items.set(k, String(v));
    },
    removeItem: (k) => items.delete(k),
  };
}

test('the settings document is replaced whole or not at all', () => {
  const storage = memoryStorage(20);
  const settings = new RummyWeb.SettingsStorage(storage, 'rummy.settings');
  assert.deepEqual(settings.read(), { kind: 'missing' });
  assert.equal(settings.write('{"a":1}'), '');
  assert.deepEqual(settings.read(), { kind: 'read', text: '{"a":1}' });
  const refused = settings.write('x'.repeat(50));
  assert.match(refused, /refused the settings: QuotaExceededError/);
  assert.equal(storage.getItem('rummy.settings'), '{"a":1}', 'a refused write keeps the old document');

  const broken = { getItem() { throw new Error('denied'); }, setItem() { throw new Error('denied'); }, removeItem() {} };
  assert.equal(new RummyWeb.SettingsStorage(broken, 'k').read().kind, 'unreadable');
  assert.match(new RummyWeb.SettingsStorage(broken, 'k').write('x'), /denied/);
});

test('an unreadable document is kept under a free corrupt-<time> name', () => {
  const storage = memoryStorage();
  storage.setItem('rummy.settings', 'not json');
  storage.setItem('rummy.settings.corrupt-T1', 'older');
  const answer = RummyWeb.storageAnswer(storage, 'rummy.settings', 'read', '');
  assert.equal(answer, 'read\nnot json');
  const settings = new RummyWeb.SettingsStorage(storage, 'rummy.settings');
  assert.deepEqual(settings.setAside('T1'), { ok: true, outcome: 'rummy.settings.corrupt-T1-1' });
  assert.equal(storage.getItem('rummy.settings'), null);
  assert.equal(storage.getItem('rummy.settings.corrupt-T1'), 'older');
  assert.equal(storage.getItem('rummy.settings.corrupt-T1-1'), 'not json');
  assert.equal(RummyWeb.storageAnswer(storage, 'rummy.settings', 'read', ''), 'missing\n');
  assert.equal(RummyWeb.storageAnswer(storage, 'rummy.settings', 'write', '{}'), '');
});

test('the page query names its values', () => {
  assert.equal(RummyWeb.queryAnswer('?server=http%3A%2F%2Fhost%3A1&x=1', 'server'), '1\nhttp://host:1');
  assert.equal(RummyWeb.queryAnswer('?x=1', 'server'), '0\n');
  assert.equal(RummyWeb.queryAnswer('', 'server'), '0\n');
});

// ---- HTTP ---------------------------------------------------------------------------------------------

function request(method, url, form, timeoutMs = 2000, maxBytes = 1000, headers = []) {
  return new Promise((resolve) => {
    RummyWeb.httpRequest(fetch, method, url, form, headers, timeoutMs, maxBytes,
      (status, body, error, failureBody) => resolve({ status, body: Buffer.from(body).toString('latin1'), error, failureBody }));
  });
}

test('fetch: answers, failures, time-outs and size limits each end in one callback', async () => {
  const seen = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      seen.push({ method: req.method, type: req.headers['content-type'], auth: req.headers.authorization, body });
      if (req.url === '/ok') return res.end('{"players":[]}');
      if (req.url === '/big') return res.end('x'.repeat(5000));
      if (req.url === '/picture') return res.end(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x00, 0xff, 0xc3]));
      if (req.url === '/silent') return;  // never answers
      res.statusCode = 404;
      res.end('missing');
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = 'http://127.0.0.1:' + server.address().port;
  try {
    assert.deepEqual(await request('GET', base + '/ok', ''),
      { status: 200, body: '{"players":[]}', error: '', failureBody: '' });
    const posted = await request('POST', base + '/ok', 'id=1&name=a%20b', 2000, 1000, [['Authorization', 'Bearer t']]);
    assert.equal(posted.error, '');
    assert.deepEqual(seen[1],
      { method: 'POST', type: 'application/x-www-form-urlencoded', auth: 'Bearer t', body: 'id=1&name=a%20b' });

    // A picture's bytes come as they are, none lost to a text decoding.
    const picture = await request('GET', base + '/picture', '');
    assert.equal(picture.error, '');
    assert.equal(picture.body, '\x89PNG\x00\xff\xc3');

    const missing = await request('GET', base + '/missing', '');
    assert.equal(missing.status, 404);
    assert.equal(missing.body, '');
    assert.equal(missing.failureBody, 'missing', 'an error answer keeps its body apart');
    assert.match(missing.error, /HTTP 404/);

    const big = await request('GET', base + '/big', '');
    assert.equal(big.body, '');
    assert.match(big.error, /over 1000 bytes/);

    const silent = await request('GET', base + '/silent', '', 200);
    assert.equal(silent.status, 0);
    assert.match(silent.error, /timed out after 200 ms/);

    const closed = http.createServer();
    await new Promise((resolve) => closed.listen(0, '127.0.0.1', resolve));
    const deadPort = closed.address().port;
    await new Promise((resolve) => closed.close(resolve));
    const refused = await request('GET', 'http://127.0.0.1:' + deadPort + '/', '');
    assert.equal(refused.status, 0);
    assert.match(refused.error, /cannot reach/);
  } finally {
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  }
});

test('a frame taller than the table is drawn between the table\'s rows only', () => {
  const { p, screen } = painter();
  p.draw(100, 300, [0, 0, 0], command({}), 1, 100, 200);
  const rect = screen.calls.find((c) => c[0] === 'rect');
  assert.deepEqual(rect, ['rect', 0, 100, 100, 100]);
  assert.equal(screen.calls.filter((c) => c[0] === 'clip').length, 1);
  const { p: q, screen: wide } = painter();
  q.draw(100, 50, [0, 0, 0], command({}), 1, 0, 50);
  assert.equal(wide.calls.filter((c) => c[0] === 'clip').length, 0, 'a landscape frame needs no clip');
});

test('a frame with damage paints only its rectangles again, and says how much it painted', () => {
  const { p, screen } = painter();
  p.draw(100, 50, [0, 0, 0], command({}), 1);
  assert.equal(p.painted, 1);
  screen.calls.length = 0;
  p.draw(100, 50, [0, 0, 0], command({}), 1, 0, 50, new Float64Array([10, 5, 20, 10, 60, 20, 10, 10]));
  const clip = screen.calls.findIndex((c) => c[0] === 'clip');
  const rects = screen.calls.slice(0, clip).filter((c) => c[0] === 'rect');
  assert.deepEqual(rects, [['rect', 10, 5, 20, 10], ['rect', 60, 20, 10, 10]], 'the clip holds the two rectangles');
  assert.equal(screen.calls.filter((c) => c[0] === 'clip').length, 1);
  const fills = screen.calls.filter((c) => c[0] === 'fillRect').map((c) => c.slice(1));
  assert.deepEqual(fills.slice(0, 2), [[10, 5, 20, 10], [60, 20, 10, 10]], 'the clear colour covers only them');
  assert.ok(Math.abs(p.painted - 300 / 5000) < 1e-9);
  // Another size is a new canvas: painted whole whatever the damage says.
  screen.calls.length = 0;
  p.draw(120, 50, [0, 0, 0], command({}), 1, 0, 50, new Float64Array([10, 5, 20, 10]));
  assert.deepEqual(screen.calls.find((c) => c[0] === 'fillRect'), ['fillRect', 0, 0, 120, 50]);
  assert.equal(p.painted, 1);
});

// ---- text entry ---------------------------------------------------------------------------------------

test('a change of the entry is one edit: erase from the end, then add', () => {
  const cases = [
    ['', 'Ada', 0, 'Ada'],
    ['Ada', 'Ad', 1, ''],
    ['teh', 'the', 2, 'he'],           // autocorrect rewrites a word
    ['Zoë', 'Zoé', 1, 'é'],
    ['a\u{1F600}', 'a', 1, ''],         // one code point, two UTF-16 units
    ['12345', '12345', 0, ''],
  ];
  for (const [before, after, erase, text] of cases)
    assert.deepEqual(RummyWeb.textEdit(before, after), { erase, text }, before + ' -> ' + after);
});

// An input element as far as the entry uses it.
function fakeInput() {
  const listeners = {};
  const doc = { activeElement: null };
  const attributes = {};
  const element = {
    value: '', inputMode: '', style: {}, ownerDocument: doc, blurs: 0, focuses: 0,
    addEventListener(name, listener) { listeners[name] = listener; },
    setAttribute(name, value) { attributes[name] = value; },
    removeAttribute(name) { delete attributes[name]; },
    focus() { ++this.focuses; doc.activeElement = this; },
    blur() { ++this.blurs; doc.activeElement = null; },
    setSelectionRange() {},
  };
  return { element, listeners, attributes };
}

test('the entry hands on what is typed and follows what the field kept', () => {
  const { element, listeners, attributes } = fakeInput();
  const got = [];
  const entry = new RummyWeb.TextEntry(element, {
    edit: (erase, text) => got.push(['edit', erase, text]),
    enter: () => got.push(['enter']),
  });
  entry.follow('', true, 10, 20, 200, 40);
  assert.equal(element.inputMode, 'numeric');
  assert.equal(attributes.pattern, '[0-9]*');
  assert.deepEqual([element.style.left, element.style.top, element.style.width, element.style.height],
                   ['10px', '20px', '200px', '40px']);

  element.value = 'x12';
  listeners.input();
  assert.deepEqual(got.pop(), ['edit', 0, 'x12']);
  // The field kept the digits: the element shows them, and the next change is told against them.
  entry.follow('12', true, 10, 20, 200, 40);
  assert.equal(element.value, '12');
  element.value = '1';
  listeners.input();
  assert.deepEqual(got.pop(), ['edit', 1, '']);

  let prevented = false;
  listeners.keydown({ key: 'Enter', isComposing: false, preventDefault: () => { prevented = true; } });
  assert.deepEqual(got.pop(), ['enter']);
  assert.ok(prevented);
  listeners.keydown({ key: 'Enter', isComposing: true, preventDefault() {} });
  listeners.keydown({ key: 'a', isComposing: false, preventDefault() {} });
  assert.equal(got.length, 0, 'a composing Enter and other keys are the element\'s');

  entry.follow('Ada', false, 10, 20, 200, 40);
  assert.equal(element.inputMode, 'text');
  assert.equal(attributes.pattern, undefined);
});

test('the entry takes the focus once, again on a tap (a put-away keyboard comes back), and lets go', () => {
  const { element } = fakeInput();
  const entry = new RummyWeb.TextEntry(element, { edit() {}, enter() {} });
  entry.focus(false);
  entry.focus(false);
  assert.deepEqual([element.focuses, element.blurs], [1, 0]);
  entry.focus(true);
  assert.deepEqual([element.focuses, element.blurs], [2, 1]);
  entry.release();
  assert.equal(element.ownerDocument.activeElement, null);
});

// ---- room sockets -------------------------------------------------------------------------------------

// A WebSocket stand-in: the test plays the browser's side through `last`.
class FakeSocket {
  constructor(url) {
    this.url = url;
    this.sent = [];
    this.closes = [];
    this.readyState = 0;
    this.bufferedAmount = 0;
    FakeSocket.last = this;
  }
  send(bytes) { this.sent.push(Array.from(bytes)); }
  close(code, reason) {
    if (code !== undefined && code !== 1000 && (code < 3000 || code > 4999)) throw new Error('InvalidAccessError');
    this.closes.push([code, reason]);
    this.readyState = 2;
  }
}

function roomSocket(maxBytes = 8) {
  const seen = [];
  const socket = new RummyWeb.RoomSocket(FakeSocket, 'ws://127.0.0.1:1/rooms', maxBytes, {
    opened: () => seen.push('opened'),
    message: (bytes, binary) => seen.push(['message', Array.from(bytes), binary]),
    ended: (what) => seen.push(['ended', what]),
  });
  return { socket, ws: FakeSocket.last, seen };
}

test('room socket: messages and the one report of how it ended', () => {
  const { socket, ws, seen } = roomSocket();
  assert.equal(ws.binaryType, 'arraybuffer');
  ws.onopen();
  socket.send(new Uint8Array([1, 2]));
  ws.onmessage({ data: new Uint8Array([7, 8]).buffer });
  ws.onmessage({ data: 'hi' });
  assert.deepEqual(ws.sent, [[1, 2]]);
  assert.deepEqual(seen.slice(0, 3), ['opened', ['message', [7, 8], true], ['message', [104, 105], false]]);
  ws.onclose({ wasClean: true, code: 4003, reason: 'closed by master' });
  ws.onclose({ wasClean: true, code: 4003, reason: 'again' });
  assert.deepEqual(seen.slice(3), [['ended', { closeReceived: true, code: 4003, reason: 'closed by master', error: '',
                                               opened: true, closedByUs: false }]]);

  const cases = [
    { name: 'never opened', open: false, close: { wasClean: false, code: 1006, reason: '' },
      want: { closeReceived: false, opened: false, error: 'cannot connect to ws://127.0.0.1:1/rooms' } },
    { name: 'lost', open: true, close: { wasClean: false, code: 1006, reason: '' },
      want: { closeReceived: false, opened: true, error: 'the connection was lost' } },
    { name: 'closed without a status', open: true, close: { wasClean: true, code: 1005, reason: '' },
      want: { closeReceived: false, opened: true } },
  ];
  for (const c of cases) {
    const run = roomSocket();
    if (c.open) run.ws.onopen();
    run.ws.onclose(c.close);
    const ended = run.seen.find((e) => e[0] === 'ended');
    for (const [key, value] of Object.entries(c.want)) assert.equal(ended[1][key], value, c.name + ': ' + key);
  }
});

test('room socket: our close, an over-long message and an abort', () => {
  const ours = roomSocket();
  ours.ws.onopen();
  ours.socket.close(1, 'not a code browsers allow');
  assert.deepEqual(ours.ws.closes, [[1000, undefined]], 'a code the browser refuses becomes a normal close');
  ours.socket.send(new Uint8Array([1]));
  assert.deepEqual(ours.ws.sent, [], 'nothing goes after the close');
  ours.ws.onclose({ wasClean: true, code: 1000, reason: '' });
  assert.equal(ours.seen.at(-1)[1].closedByUs, true);

  const big = roomSocket(4);
  big.ws.onopen();
  big.ws.onmessage({ data: new Uint8Array(5).buffer });
  assert.equal(big.seen.at(-1)[1].tooLarge, true);
  assert.deepEqual(big.ws.closes, [[1000, 'message too big']]);
  big.ws.onclose({ wasClean: true, code: 1009, reason: '' });
  assert.equal(big.seen.filter((e) => e[0] === 'ended').length, 1);

  const aborted = roomSocket();
  aborted.socket.abort();
  aborted.ws.onopen();
  aborted.ws.onclose({ wasClean: false, code: 1006, reason: '' });
  assert.deepEqual(aborted.seen, [], 'an aborted socket reports nothing');
});
