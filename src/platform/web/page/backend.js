// The browser half of the web backend: Canvas 2D drawing of the engine's draw lists, Web Audio voices,
// the settings document in localStorage, and fetch. The C++ half
// (src/platform/web) calls these through EM_JS; node's test runner loads this file directly
// (tests/web/backend.test.js), so nothing here touches the page until it is asked to.
var RummyWeb = (function () {
  'use strict';

  // ---- drawing ----------------------------------------------------------------------------------------

  // One command is COMMAND_FIELDS doubles (CanvasRenderer.cpp writes them in this order).
  var F = {
    KIND: 0, SHAPE: 1, FLAGS: 2, CX: 3, CY: 4, W: 5, H: 6, ANGLE: 7, R: 8, G: 9, B: 10, A: 11,
    TEXTURE: 12, RX: 13, RY: 14, RW: 15, RH: 16, CORNER: 17, THICKNESS: 18, FILL: 19,
  };
  var COMMAND_FIELDS = 20;
  var KIND_TEXTURE = 0;
  var SHAPE = { RECTANGLE: 0, ROUNDED: 1, ELLIPSE: 2, RING: 3 };
  var FLAG = { FLIP_X: 1, FLIP_Y: 2, RADIAL: 4, CLOCKWISE: 8 };

  function channel(v) {
    return Math.max(0, Math.min(255, Math.round(v * 255)));
  }

  function cssColor(r, g, b) {
    return 'rgb(' + channel(r) + ',' + channel(g) + ',' + channel(b) + ')';
  }

  // The key of a texture's region tinted by a colour; white (no tint) is the texture itself.
  function tintKey(id, r, g, b, rx, ry, rw, rh) {
    var rgb = (channel(r) << 16) | (channel(g) << 8) | channel(b);
    return rgb === 0xffffff ? null : id + ':' + rgb + ':' + rx + ',' + ry + ',' + rw + ',' + rh;
  }

  // The sector of a radial fill, as canvas angles: from the top, clockwise or not, `amount` of a turn.
  function sectorAngles(amount, clockwise) {
    var top = -Math.PI / 2;
    var sweep = Math.max(0, Math.min(1, amount)) * 2 * Math.PI;
    return clockwise ? { from: top, to: top + sweep, anticlockwise: false }
                     : { from: top, to: top - sweep, anticlockwise: true };
  }

  function roundedRectPath(ctx, w, h, radius) {
    var r = Math.max(0, Math.min(radius, w / 2, h / 2));
    var x = -w / 2, y = -h / 2;
    ctx.moveTo(x + r, y);
    ctx.arcTo(x + w, y, x + w, y + h, r);
    ctx.arcTo(x + w, y + h, x, y + h, r);
    ctx.arcTo(x, y + h, x, y, r);
    ctx.arcTo(x, y, x + w, y, r);
    ctx.closePath();
  }

  function CanvasPainter(canvas, makeCanvas) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d', { alpha: false });
    this.makeCanvas = makeCanvas;
    this.textures = new Map();  // id -> { version, canvas }
    this.tints = new Map();     // tintKey -> { canvas }
    this.painted = 0;           // the share of the canvas the last frame painted
  }

  // Keeps an RGBA8 picture (straight alpha, rows top to bottom) for later draws.
  CanvasPainter.prototype.upload = function (id, version, width, height, rgba) {
    var picture = this.makeCanvas(width, height);
    var pctx = picture.getContext('2d');
    var image = pctx.createImageData(width, height);
    image.data.set(rgba);
    pctx.putImageData(image, 0, 0);
    this.drop(id);
    this.textures.set(id, { version: version, canvas: picture });
  };

  // The picture to draw for a texture's region in a colour: { canvas, x, y } of the region's top left.
  // A tint multiplies only the region drawn (a glyph of a font atlas, say), once per colour.
  CanvasPainter.prototype.tinted = function (id, r, g, b, rx, ry, rw, rh) {
    var base = this.textures.get(id);
    if (!base) return null;
    var key = tintKey(id, r, g, b, rx, ry, rw, rh);
    if (key === null) return { canvas: base.canvas, x: rx, y: ry };
    var cached = this.tints.get(key);
    if (!cached) {
      var w = Math.max(1, Math.ceil(rw)), h = Math.max(1, Math.ceil(rh));
      var out = this.makeCanvas(w, h);
      var octx = out.getContext('2d');
      octx.drawImage(base.canvas, rx, ry, rw, rh, 0, 0, rw, rh);
      octx.globalCompositeOperation = 'multiply';
      octx.fillStyle = cssColor(r, g, b);
      octx.fillRect(0, 0, w, h);
      // Multiplying made the transparent pixels opaque: the region's own alpha comes back.
      octx.globalCompositeOperation = 'destination-in';
      octx.drawImage(base.canvas, rx, ry, rw, rh, 0, 0, rw, rh);
      cached = { canvas: out };
      this.tints.set(key, cached);
    }
    return { canvas: cached.canvas, x: 0, y: 0 };
  };

  // Draws one frame: `commands` is a Float64Array of `count` commands, kept between the rows `top` and
  // `bottom` when they are given (the rest stays the clear colour). With `damage` (x, y, width, height of
  // each rectangle) only those rectangles are painted again, and `commands` holds the ones that touch them;
  // the rest of the canvas keeps the last frame. `painted` is the share of the canvas painted.
  CanvasPainter.prototype.draw = function (width, height, clear, commands, count, top, bottom, damage) {
    var ctx = this.ctx;
    var partial = !!damage && damage.length >= 4 && this.canvas.width === width && this.canvas.height === height;
    if (this.canvas.width !== width) this.canvas.width = width;
    if (this.canvas.height !== height) this.canvas.height = height;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.save();
    ctx.fillStyle = cssColor(clear[0], clear[1], clear[2]);
    if (partial) {
      var painted = 0;
      ctx.beginPath();
      for (var k = 0; k + 3 < damage.length; k += 4) {
        ctx.rect(damage[k], damage[k + 1], damage[k + 2], damage[k + 3]);
        painted += damage[k + 2] * damage[k + 3];
      }
      ctx.clip();
      for (var j = 0; j + 3 < damage.length; j += 4) ctx.fillRect(damage[j], damage[j + 1], damage[j + 2], damage[j + 3]);
      this.painted = Math.min(1, painted / Math.max(1, width * height));
    } else {
      ctx.fillRect(0, 0, width, height);
      this.painted = 1;
    }
    ctx.imageSmoothingEnabled = true;
    if (top !== undefined && (top > 0 || bottom < height)) {
      ctx.beginPath();
      ctx.rect(0, Math.max(0, top), width, Math.min(height, bottom) - Math.max(0, top));
      ctx.clip();
    }
    for (var i = 0; i < count; ++i) this.drawCommand(commands, i * COMMAND_FIELDS);
    ctx.restore();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
  };

  CanvasPainter.prototype.drawCommand = function (c, o) {
    var ctx = this.ctx;
    var alpha = c[o + F.A];
    var w = c[o + F.W], h = c[o + F.H];
    if (alpha <= 0 || w <= 0 || h <= 0) return;
    var flags = c[o + F.FLAGS];
    var radial = (flags & FLAG.RADIAL) !== 0;
    if (radial && c[o + F.FILL] <= 0) return;
    var angle = c[o + F.ANGLE] * Math.PI / 180;
    var cos = Math.cos(angle), sin = Math.sin(angle);
    var sx = flags & FLAG.FLIP_X ? -1 : 1, sy = flags & FLAG.FLIP_Y ? -1 : 1;
    ctx.setTransform(cos * sx, sin * sx, -sin * sy, cos * sy, c[o + F.CX], c[o + F.CY]);
    ctx.globalAlpha = Math.min(1, alpha);
    var clipped = radial && c[o + F.FILL] < 1;
    if (clipped) {
      var s = sectorAngles(c[o + F.FILL], (flags & FLAG.CLOCKWISE) !== 0);
      var reach = Math.sqrt(w * w + h * h);
      ctx.save();
      ctx.beginPath();
      ctx.moveTo(0, 0);
      ctx.arc(0, 0, reach, s.from, s.to, s.anticlockwise);
      ctx.closePath();
      ctx.clip();
    }
    if (c[o + F.KIND] === KIND_TEXTURE) {
      var rw = c[o + F.RW], rh = c[o + F.RH];
      var picture = this.tinted(c[o + F.TEXTURE], c[o + F.R], c[o + F.G], c[o + F.B], c[o + F.RX], c[o + F.RY], rw, rh);
      if (picture && rw > 0 && rh > 0) ctx.drawImage(picture.canvas, picture.x, picture.y, rw, rh, -w / 2, -h / 2, w, h);
    } else {
      ctx.fillStyle = cssColor(c[o + F.R], c[o + F.G], c[o + F.B]);
      ctx.beginPath();
      switch (c[o + F.SHAPE]) {
        case SHAPE.ROUNDED:
          roundedRectPath(ctx, w, h, c[o + F.CORNER]);
          ctx.fill();
          break;
        case SHAPE.ELLIPSE:
          ctx.ellipse(0, 0, w / 2, h / 2, 0, 0, 2 * Math.PI);
          ctx.fill();
          break;
        case SHAPE.RING: {
          var t = Math.min(c[o + F.THICKNESS], w / 2, h / 2);
          ctx.ellipse(0, 0, w / 2, h / 2, 0, 0, 2 * Math.PI);
          if (t < w / 2 && t < h / 2) ctx.ellipse(0, 0, w / 2 - t, h / 2 - t, 0, 0, 2 * Math.PI);
          ctx.fill('evenodd');
          break;
        }
        default:
          ctx.rect(-w / 2, -h / 2, w, h);
          ctx.fill();
      }
    }
    if (clipped) ctx.restore();
  };

  // Forgets a texture and its tinted copies.
  CanvasPainter.prototype.drop = function (id) {
    this.textures.delete(id);
    var prefix = id + ':';
    for (var key of Array.from(this.tints.keys())) if (key.indexOf(prefix) === 0) this.tints.delete(key);
  };

  // ---- sound ------------------------------------------------------------------------------------------

  function AudioVoices(context) {
    this.context = context;
    this.buffers = new Map();  // clip id -> AudioBuffer
    this.voices = new Map();   // voice id -> source node
  }

  AudioVoices.prototype.hasClip = function (clip) {
    return this.buffers.has(clip);
  };

  // Mono 16-bit samples become a one-channel buffer.
  AudioVoices.prototype.addClip = function (clip, rate, samples) {
    var buffer = this.context.createBuffer(1, Math.max(1, samples.length), rate);
    var data = buffer.getChannelData(0);
    for (var i = 0; i < samples.length; ++i) data[i] = samples[i] / 32768;
    this.buffers.set(clip, buffer);
  };

  AudioVoices.prototype.dropClip = function (clip) {
    this.buffers.delete(clip);
  };

  AudioVoices.prototype.play = function (voice, clip, volume) {
    this.stop(voice);
    var buffer = this.buffers.get(clip);
    if (!buffer) return;
    // A context that a page starts without a gesture stays suspended until the first touch resumes it.
    if (this.context.state === 'suspended' && this.context.resume) this.context.resume();
    var source = this.context.createBufferSource();
    source.buffer = buffer;
    var gain = this.context.createGain();
    gain.gain.value = volume;
    source.connect(gain);
    gain.connect(this.context.destination);
    var voices = this.voices;
    source.onended = function () {
      if (voices.get(voice) === source) voices.delete(voice);
    };
    voices.set(voice, source);
    source.start();
  };

  AudioVoices.prototype.stop = function (voice) {
    var source = this.voices.get(voice);
    if (!source) return;
    this.voices.delete(voice);
    try {
      source.stop();
    } catch (e) {
      // already ended
    }
  };

  AudioVoices.prototype.stopAll = function () {
    for (var voice of Array.from(this.voices.keys())) this.stop(voice);
  };

  // ---- storage ----------------------------------------------------------------------------------------

  // The settings document under one key: a single setItem replaces it whole or not at all.
  function SettingsStorage(storage, key) {
    this.storage = storage;
    this.key = key;
  }

  // { kind: 'missing' | 'read' | 'unreadable', text, problem }
  SettingsStorage.prototype.read = function () {
    try {
      var text = this.storage.getItem(this.key);
      return text === null ? { kind: 'missing' } : { kind: 'read', text: text };
    } catch (e) {
      return { kind: 'unreadable', problem: 'the browser storage cannot be read: ' + e.message };
    }
  };

  // { ok, outcome }: the key the document was kept under, or why it could not be.
  SettingsStorage.prototype.setAside = function (stamp) {
    try {
      var text = this.storage.getItem(this.key);
      var aside = this.key + '.corrupt-' + stamp;
      for (var n = 1; this.storage.getItem(aside) !== null && n < 100; ++n) aside = this.key + '.corrupt-' + stamp + '-' + n;
      if (text !== null) this.storage.setItem(aside, text);
      this.storage.removeItem(this.key);
      return { ok: true, outcome: aside };
    } catch (e) {
      return { ok: false, outcome: e.message };
    }
  };

  // '' on success, else the reason (the old document stays: a refused setItem changes nothing).
  SettingsStorage.prototype.write = function (text) {
    try {
      this.storage.setItem(this.key, text);
      return '';
    } catch (e) {
      return 'the browser storage refused the settings: ' + e.message;
    }
  };

  // "<kind>\n<text>" for BrowserSettingsStorage.cpp: the document's state in `storage` under `key`.
  function storageAnswer(storage, key, what, text) {
    var settings = new SettingsStorage(storage, key);
    if (what === 'read') {
      var got = settings.read();
      return got.kind + '\n' + (got.kind === 'read' ? got.text : got.problem || '');
    }
    if (what === 'aside') {
      var stamp = new Date().toISOString().replace(/[-:]/g, '').replace(/\.\d+/, '');
      var done = settings.setAside(stamp);
      return (done.ok ? 'ok' : 'failed') + '\n' + done.outcome;
    }
    return settings.write(text);
  }

  // The page's localStorage, which a browser may refuse to hand out (privacy settings).
  function pageStorage() {
    try {
      return window.localStorage;
    } catch (e) {
      return {
        getItem: function () { throw e; },
        setItem: function () { throw e; },
        removeItem: function () { throw e; },
      };
    }
  }

  // ---- share sheet ------------------------------------------------------------------------------------

  // 2: handed to the system's share sheet, 1: copied to the clipboard, 0: neither could be done.
  function share(title, text) {
    var what = { title: title, text: text };
    if (navigator.share && (!navigator.canShare || navigator.canShare(what))) {
      navigator.share(what).catch(function () {});
      return 2;
    }
    var area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    var copied = false;
    try {
      copied = document.execCommand('copy');
    } catch (e) {
      copied = false;
    }
    document.body.removeChild(area);
    return copied ? 1 : 0;
  }

  // "1\n<value>" when the page's query has `name`, else "0\n".
  function queryAnswer(search, name) {
    var value = new URLSearchParams(search).get(name);
    return value === null ? '0\n' : '1\n' + value;
  }

  // ---- HTTP -------------------------------------------------------------------------------------------

  // One request through `fetchFn` (the page's fetch). `headers` is a list of [name, value] pairs sent
  // besides the form's type; the browser drops an Authorization header on a redirect to another origin.
  // `done(status, body, error, failureBody)` runs once: `body` holds the answer's bytes as they came (a
  // picture is no text), error '' on a 2xx answer within the limits; a non-2xx answer is an error that
  // keeps its body apart, as text (an API's error JSON).
  var NO_BYTES = new Uint8Array(0);

  function httpRequest(fetchFn, method, url, form, headers, timeoutMs, maxBytes, done) {
    var controller = typeof AbortController !== 'undefined' ? new AbortController() : null;
    var finished = false;
    var finish = function (status, body, error, failureBody) {
      if (finished) return;
      finished = true;
      clearTimeout(timer);
      done(status, body, error, failureBody || '');
    };
    var timer = setTimeout(function () {
      if (controller) controller.abort();
      finish(0, NO_BYTES, 'timed out after ' + timeoutMs + ' ms: ' + method + ' ' + url);
    }, timeoutMs);
    var init = { method: method, signal: controller ? controller.signal : undefined, credentials: 'same-origin' };
    var sent = {};
    (headers || []).forEach(function (pair) {
      sent[pair[0]] = pair[1];
    });
    if (method === 'POST') {
      init.body = form;
      sent['Content-Type'] = 'application/x-www-form-urlencoded';
    }
    init.headers = sent;
    var status = 0;
    Promise.resolve()
      .then(function () {
        return fetchFn(url, init);
      })
      .then(function (response) {
        status = response.status;
        return response.arrayBuffer();
      })
      .then(function (buffer) {
        var bytes = new Uint8Array(buffer);
        if (bytes.length > maxBytes) return finish(status, NO_BYTES, 'answer over ' + maxBytes + ' bytes from ' + url);
        if (status < 200 || status > 299)
          return finish(status, NO_BYTES, 'HTTP ' + status + ' from ' + method + ' ' + url, new TextDecoder().decode(bytes));
        finish(status, bytes, '');
      })
      .catch(function (e) {
        finish(status, NO_BYTES, 'cannot reach ' + url + ': ' + (e && e.message ? e.message : String(e)));
      });
  }

  // ---- room sockets ------------------------------------------------------------------------------------

  // One WebSocket to the room service, as the C++ room link sees it (BrowserRoomLink.cpp): binary
  // messages each way and one `ended` report, unless aborted. `SocketClass` is the page's WebSocket.
  // The browser tells a failed connection from a lost one only by whether it had opened, and a close
  // frame from the server only by a clean close.
  //   handlers.opened(), handlers.message(Uint8Array, binary),
  //   handlers.ended({ opened, closeReceived, code, reason, closedByUs, tooLarge, error })
  function RoomSocket(SocketClass, url, maxBytes, handlers) {
    this.handlers = handlers;
    this.opened = false;
    this.closedByUs = false;
    this.done = false;
    var self = this;
    try {
      this.ws = new SocketClass(url);
    } catch (e) {
      this.ws = null;
      setTimeout(function () {
        self.end({ error: 'cannot open ' + url + ': ' + (e && e.message ? e.message : String(e)) });
      }, 0);
      return;
    }
    this.ws.binaryType = 'arraybuffer';
    this.ws.onopen = function () {
      if (self.done) return;
      self.opened = true;
      self.handlers.opened();
    };
    this.ws.onmessage = function (event) {
      if (self.done) return;
      var binary = typeof event.data !== 'string';
      var bytes = binary ? new Uint8Array(event.data) : new TextEncoder().encode(event.data);
      if (bytes.length > maxBytes) {
        self.end({ tooLarge: true, error: 'a message over ' + maxBytes + ' bytes' });
        // 1009 is the protocol's code for it, but a page may close only with 1000 or 3000-4999.
        self.ws.close(1000, 'message too big');
        return;
      }
      self.handlers.message(bytes, binary);
    };
    this.ws.onclose = function (event) {
      if (self.done) return;
      var closeReceived = event.wasClean && event.code !== 1005;
      self.end({
        closeReceived: closeReceived,
        code: closeReceived ? event.code : 0,
        reason: closeReceived ? event.reason : '',
        error: closeReceived ? '' : self.opened ? 'the connection was lost' : 'cannot connect to ' + url,
      });
    };
  }

  RoomSocket.prototype.end = function (what) {
    if (this.done) return;
    this.done = true;
    what.opened = this.opened;
    what.closedByUs = this.closedByUs;
    this.handlers.ended(what);
  };

  RoomSocket.prototype.send = function (bytes) {
    if (this.done || this.closedByUs || !this.ws) return;
    this.ws.send(bytes);
  };

  // A close frame after what was sent; browsers allow only 1000 and 3000-4999, and a reason of up to 123
  // bytes.
  RoomSocket.prototype.close = function (code, reason) {
    if (this.done || this.closedByUs || !this.ws) return;
    if (!this.opened) return this.abort();
    this.closedByUs = true;
    try {
      this.ws.close(code, reason);
    } catch (e) {
      this.ws.close(1000);
    }
  };

  // No report follows.
  RoomSocket.prototype.abort = function () {
    this.done = true;
    if (this.ws && this.ws.readyState < 2) this.ws.close();
  };

  RoomSocket.prototype.buffered = function () {
    return this.ws ? this.ws.bufferedAmount : 0;
  };

  var sockets = new Map();  // the C++ transport's id -> RoomSocket

  // The C++ half's calls (BrowserRoomLink.cpp) and its answers through the module's exports.
  function openRoomSocket(id, url, maxBytes) {
    sockets.set(id, new RoomSocket(WebSocket, url, maxBytes, {
      opened: function () {
        Module._rummy_web_socket_opened(id);
      },
      message: function (bytes, binary) {
        var pointer = _malloc(Math.max(1, bytes.length));
        HEAPU8.set(bytes, pointer);
        Module._rummy_web_socket_message(id, pointer, bytes.length, binary ? 1 : 0);
      },
      ended: function (what) {
        sockets.delete(id);
        Module._rummy_web_socket_ended(id, what.opened ? 1 : 0, what.closeReceived ? 1 : 0, what.code || 0,
                                       toWasmString(what.reason || ''), what.closedByUs ? 1 : 0,
                                       what.tooLarge ? 1 : 0, toWasmString(what.error || ''));
      },
    }));
  }

  function roomSocket(id) {
    return sockets.get(id) || null;
  }

  function forgetRoomSocket(id) {
    var socket = sockets.get(id);
    sockets.delete(id);
    if (socket) socket.abort();
  }

  // ---- text entry --------------------------------------------------------------------------------------

  // The edit that turns `before` into `after`: code points erased from the end, then the text added (a
  // phone keyboard rewrites the word it composes, autocorrect a whole word).
  function textEdit(before, after) {
    var a = Array.from(before), b = Array.from(after);
    var same = 0;
    while (same < a.length && same < b.length && a[same] === b[same]) ++same;
    return { erase: a.length - same, text: b.slice(same).join('') };
  }

  // An invisible input element over the engine's focused text field (PageTextInput.cpp): a phone opens its
  // keyboard only for a focused element, and the browser's typing (composition, autocorrect, paste,
  // a hardware keyboard) comes through it. The engine draws the field; what the element holds follows the
  // field's value. handlers.edit(erase, text), handlers.enter().
  function TextEntry(element, handlers) {
    this.element = element;
    this.handlers = handlers;
    this.shown = '';
    this.place = '';
    var self = this;
    element.addEventListener('input', function () {
      self.changed();
    });
    element.addEventListener('keydown', function (event) {
      if (event.key !== 'Enter' || event.isComposing) return;
      event.preventDefault();
      self.handlers.enter();
    });
  }

  TextEntry.prototype.changed = function () {
    var edit = textEdit(this.shown, this.element.value);
    this.shown = this.element.value;
    if (edit.erase > 0 || edit.text !== '') this.handlers.edit(edit.erase, edit.text);
  };

  // The field's value (what the engine kept of the typing: its length and characters are the field's
  // to limit), whether it takes digits only, and its rectangle in CSS pixels.
  TextEntry.prototype.follow = function (value, digits, left, top, width, height) {
    var e = this.element;
    if (e.value !== value) e.value = value;
    this.shown = value;
    var mode = digits ? 'numeric' : 'text';
    if (e.inputMode !== mode) {
      e.inputMode = mode;
      if (digits) e.setAttribute('pattern', '[0-9]*');
      else e.removeAttribute('pattern');
      e.setAttribute('autocapitalize', digits ? 'off' : 'words');
    }
    var place = left + ',' + top + ',' + width + ',' + height;
    if (place !== this.place) {
      this.place = place;
      e.style.left = left + 'px';
      e.style.top = top + 'px';
      e.style.width = width + 'px';
      e.style.height = height + 'px';
    }
  };

  // `again`: a tap on the field, which also brings back a keyboard the user put away (only a new focus
  // opens it).
  TextEntry.prototype.focus = function (again) {
    var focused = this.element.ownerDocument && this.element.ownerDocument.activeElement === this.element;
    if (focused && !again) return;
    if (focused) this.element.blur();
    this.element.focus();
    var end = this.element.value.length;
    if (this.element.setSelectionRange) this.element.setSelectionRange(end, end);
  };

  TextEntry.prototype.release = function () {
    this.element.blur();
  };

  var pageEntry = null;

  // The page's one entry: its element, made at the first use, never takes a pointer (the canvas gets
  // every touch) and its 16 px text keeps a phone from zooming in on focus.
  function textEntry() {
    if (pageEntry) return pageEntry;
    var element = document.createElement('input');
    element.type = 'text';
    element.id = 'text-entry';
    element.setAttribute('autocomplete', 'off');
    element.setAttribute('autocorrect', 'off');
    element.setAttribute('spellcheck', 'false');
    element.setAttribute('enterkeyhint', 'done');
    element.setAttribute('aria-label', 'Text field');
    element.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;margin:0;padding:0;border:0;' +
                            'opacity:0;font-size:16px;pointer-events:none;background:transparent;color:transparent;' +
                            'caret-color:transparent;outline:none';
    document.body.appendChild(element);
    pageEntry = new TextEntry(element, {
      edit: function (erase, text) {
        Module._rummy_web_text_edit(erase, toWasmString(text));
      },
      enter: function () {
        Module._rummy_web_text_enter();
      },
    });
    return pageEntry;
  }

  // ---- wasm --------------------------------------------------------------------------------------------

  // Copies a string into malloc'ed memory of the module (the C++ side takes it over and frees it).
  function toWasmString(text) {
    var size = lengthBytesUTF8(text) + 1;
    var pointer = _malloc(size);
    stringToUTF8(text, pointer, size);
    return pointer;
  }

  // Copies bytes into malloc'ed memory of the module (the C++ side takes it over and frees it).
  function toWasmBytes(bytes) {
    var pointer = _malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, pointer);
    return pointer;
  }

  // ---- figures and inspection -------------------------------------------------------------------------

  // Frame costs (the engine's step with its drawing), the share of the canvas each painted, and when the
  // first frame was drawn.
  var stats = {
    frames: 0,
    drawn: 0,
    firstDrawAt: null,  // ms since navigation
    recent: [],         // the last RECENT frames that drew, in ms
    painted: [],        // and the share of the canvas each painted
    frameDone: function (ms, drew) {
      ++this.frames;
      if (!drew) return;
      ++this.drawn;
      if (this.firstDrawAt === null) {
        this.firstDrawAt = performance.now();
        if (Module.onFirstFrame) Module.onFirstFrame();
      }
      this.recent.push(ms);
      this.painted.push(RummyWeb.painter ? RummyWeb.painter.painted : 1);
      if (this.recent.length > 600) this.recent.shift();
      if (this.painted.length > 600) this.painted.shift();
    },
  };

  // The page's view of a scene object (WebPage::inspect).
  function inspect(path) {
    var text = toWasmString(path);
    var answer = Module._rummy_web_inspect(text);
    _free(text);
    var json = UTF8ToString(answer);
    _free(answer);
    return JSON.parse(json);
  }

  return {
    stats: stats,
    inspect: inspect,
    COMMAND_FIELDS: COMMAND_FIELDS,
    FIELD: F,
    FLAG: FLAG,
    SHAPE: SHAPE,
    CanvasPainter: CanvasPainter,
    AudioVoices: AudioVoices,
    SettingsStorage: SettingsStorage,
    storageAnswer: storageAnswer,
    pageStorage: pageStorage,
    share: share,
    queryAnswer: queryAnswer,
    httpRequest: httpRequest,
    RoomSocket: RoomSocket,
    openRoomSocket: openRoomSocket,
    roomSocket: roomSocket,
    forgetRoomSocket: forgetRoomSocket,
    toWasmString: toWasmString,
    toWasmBytes: toWasmBytes,
    textEdit: textEdit,
    TextEntry: TextEntry,
    textEntry: textEntry,
    cssColor: cssColor,
    tintKey: tintKey,
    sectorAngles: sectorAngles,
  };
})();

if (typeof module !== 'undefined' && module.exports && typeof Module === 'undefined') module.exports = RummyWeb;
