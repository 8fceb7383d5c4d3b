// The browser half of the web backend, linked in front of the generated module (--pre-js).
// The C++ side calls these through small EM_JS helpers; everything here is plain ES2017.
//
// ArenaWeb.canvas replays one frame's draw list from a float buffer and a string table (see
// canvas_replay.cpp for the layout: both sides must agree on the opcodes and field counts).
// ArenaWeb.audio plays the synthesised sound effects through WebAudio; the AudioContext is
// made on the first user gesture, as browsers require. ArenaWeb.storage wraps localStorage,
// which may be missing or throw (private modes, blocked cookies, a full quota). ArenaWeb.host
// calls the page's functions and evaluates its script texts; ArenaWeb.textField is the page's
// text field behind the game's text inputs.
var ArenaWeb = (function () {
  'use strict';

  var OP_PASS = 1, OP_SPRITE = 2, OP_RECT = 3, OP_TEXT = 4, OP_LINE = 5, OP_TARGET = 6,
      OP_CLIP = 7;
  var FONT_FAMILY = '"DejaVu Sans", Verdana, Arial, sans-serif';
  var TINT_CACHE_LIMIT = 1024; // pre-tinted sprite canvases kept at most (then all are dropped)
  var TARGET_IDLE_REPLAYS = 120; // render targets not drawn for this long are freed

  function makeCanvas(w, h) {
    var c = document.createElement('canvas');
    c.width = Math.max(1, w | 0);
    c.height = Math.max(1, h | 0);
    return c;
  }

  function channel(v) {
    return Math.round(Math.min(1, Math.max(0, v)) * 255);
  }

  function rgba(r, g, b, a) {
    return 'rgba(' + channel(r) + ',' + channel(g) + ',' + channel(b) + ',' +
        Math.min(1, Math.max(0, a)) + ')';
  }

  function roundedPath(ctx, x, y, w, h, r) {
    ctx.beginPath();
    ctx.moveTo(x + r, y);
    ctx.arcTo(x + w, y, x + w, y + h, r);
    ctx.arcTo(x + w, y + h, x, y + h, r);
    ctx.arcTo(x, y + h, x, y, r);
    ctx.arcTo(x, y, x + w, y, r);
    ctx.closePath();
  }

  var canvas = {
    element: null,
    screen: null,          // 2D context of the page's canvas
    sprites: [],           // id -> canvas holding the sprite's pixels (null: none)
    tinted: new Map(),     // (id, rgb) -> pre-tinted canvas
    targets: new Map(),    // render target id -> {canvas, ctx, w, h, lastUsed}
    scratch: null,         // for tinting a render target's picture
    measureCtx: null,
    decoder: null,
    replays: 0,
    ctx: null,
    fonts: new WeakMap(),  // context -> font string last set (setting a font is not free)

    attach: function (id) {
      this.element = document.getElementById(id);
      if (!this.element) {
        return false;
      }
      this.screen = this.element.getContext('2d', {alpha: false});
      this.measureCtx = makeCanvas(1, 1).getContext('2d');
      this.decoder = typeof TextDecoder !== 'undefined' ? new TextDecoder('utf-8') : null;
      return !!this.screen;
    },

    // Sizes the backing store to the element's CSS size times the device pixel ratio and
    // writes [cssLeft, cssTop, cssWidth, cssHeight, pixelWidth, pixelHeight] at `out`.
    sync: function (out) {
      var c = this.element;
      var f = out >> 2;
      if (!c) {
        HEAPF32[f + 2] = 0;
        return;
      }
      var r = c.getBoundingClientRect();
      var dpr = window.devicePixelRatio || 1;
      var w = Math.max(1, Math.round(r.width * dpr));
      var h = Math.max(1, Math.round(r.height * dpr));
      if (c.width !== w || c.height !== h) {
        c.width = w;
        c.height = h;
        this.fonts = new WeakMap(); // resizing resets the context state
      }
      HEAPF32[f] = r.left;
      HEAPF32[f + 1] = r.top;
      HEAPF32[f + 2] = r.width;
      HEAPF32[f + 3] = r.height;
      HEAPF32[f + 4] = w;
      HEAPF32[f + 5] = h;
    },

    defineSprite: function (id, ptr, w, h) {
      var c = makeCanvas(w, h);
      var g = c.getContext('2d');
      var pixels = new Uint8ClampedArray(HEAPU8.buffer.slice(ptr, ptr + w * h * 4));
      g.putImageData(new ImageData(pixels, w, h), 0, 0);
      this.sprites[id] = c;
    },

    tint: function (id, img, r, g, b) {
      var r8 = channel(r), g8 = channel(g), b8 = channel(b);
      if (r8 === 255 && g8 === 255 && b8 === 255) {
        return img;
      }
      // Six bits per channel: colour fades of particles would otherwise make a canvas a frame.
      var key = id * 262144 + (r8 >> 2) * 4096 + (g8 >> 2) * 64 + (b8 >> 2);
      var c = this.tinted.get(key);
      if (c) {
        return c;
      }
      if (this.tinted.size >= TINT_CACHE_LIMIT) {
        this.tinted.clear();
      }
      c = makeCanvas(img.width, img.height);
      var t = c.getContext('2d');
      t.drawImage(img, 0, 0);
      t.globalCompositeOperation = 'multiply';
      t.fillStyle = 'rgb(' + r8 + ',' + g8 + ',' + b8 + ')';
      t.fillRect(0, 0, c.width, c.height);
      t.globalCompositeOperation = 'destination-in';
      t.drawImage(img, 0, 0);
      this.tinted.set(key, c);
      return c;
    },

    setFont: function (ctx, font) {
      if (this.fonts.get(ctx) !== font) {
        ctx.font = font;
        this.fonts.set(ctx, font);
      }
    },

    // Width of `text` at a font size of 100 pixels.
    measure: function (ptr, len, bold) {
      var text = this.decode(ptr, len);
      this.setFont(this.measureCtx, (bold ? 'bold ' : '') + '100px ' + FONT_FAMILY);
      return this.measureCtx.measureText(text).width;
    },

    decode: function (ptr, len) {
      if (len <= 0) {
        return '';
      }
      if (this.decoder) {
        return this.decoder.decode(HEAPU8.subarray(ptr, ptr + len));
      }
      return UTF8ToString(ptr, len);
    },

    replay: function (fptr, count, sptr, slen) {
      if (!this.screen) {
        return;
      }
      ++this.replays;
      var f = HEAPF32.subarray(fptr >> 2, (fptr >> 2) + count);
      var strings = slen > 0 ? this.decode(sptr, slen).split('\0') : [];
      var i = 0;
      var ctx = null, depth = 0, currentTarget = 0;
      var clips = [];
      var empty = false;
      var fonts = this.fonts;

      // A restore also puts back the font set before the matching save: forget the one
      // remembered for the context, or the next text of that font string keeps the old font.
      function restore() {
        ctx.restore();
        fonts.delete(ctx);
      }
      function endPass() {
        while (depth > 0) {
          restore();
          --depth;
        }
      }
      function pushClip(x0, y0, x1, y1) {
        clips.push([x0, y0, x1, y1]);
        empty = x1 <= x0 || y1 <= y0;
        ctx.save();
        ++depth;
        if (!empty) {
          ctx.beginPath();
          ctx.rect(x0, y0, x1 - x0, y1 - y0);
          ctx.clip();
        }
      }

      while (i < count) {
        var op = f[i];
        if (op === OP_PASS) {
          if (ctx) {
            endPass();
          }
          var id = f[i + 1], pw = f[i + 2], ph = f[i + 3];
          var W, H;
          currentTarget = id;
          if (id === 0) {
            ctx = this.screen;
            W = this.element.width;
            H = this.element.height;
          } else {
            var t = this.targets.get(id);
            if (!t || t.w !== pw || t.h !== ph || f[i + 9] !== 0) {
              var tc = makeCanvas(pw, ph);
              t = {canvas: tc, ctx: tc.getContext('2d'), w: pw, h: ph, lastUsed: 0};
              this.targets.set(id, t);
            }
            t.lastUsed = this.replays;
            ctx = t.ctx;
            W = pw;
            H = ph;
          }
          this.ctx = ctx;
          ctx.setTransform(1, 0, 0, 1, 0, 0);
          ctx.globalAlpha = 1;
          ctx.globalCompositeOperation = 'source-over';
          ctx.imageSmoothingEnabled = true;
          clips = [];
          var x0 = 0, y0 = 0, x1 = W, y1 = H;
          if (f[i + 12] > 0 && f[i + 13] > 0) {
            x0 = Math.max(0, f[i + 10]);
            y0 = Math.max(0, f[i + 11]);
            x1 = Math.min(W, f[i + 10] + f[i + 12]);
            y1 = Math.min(H, f[i + 11] + f[i + 13]);
          }
          pushClip(x0, y0, x1, y1);
          if (f[i + 8] !== 0 && !empty) {
            ctx.clearRect(x0, y0, x1 - x0, y1 - y0);
            if (f[i + 7] > 0) {
              ctx.fillStyle = rgba(f[i + 4], f[i + 5], f[i + 6], f[i + 7]);
              ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
            }
          }
          i += 14;
        } else if (op === OP_SPRITE) {
          var img = this.sprites[f[i + 1]];
          var sw = f[i + 4], sh = f[i + 5];
          if (img && !empty && sw !== 0 && sh !== 0 && f[i + 10] > 0) {
            var w = Math.abs(sw), h = Math.abs(sh);
            if (f[i + 11] !== 0) {
              var s = Math.min(w / img.width, h / img.height);
              w = img.width * s;
              h = img.height * s;
            }
            var src = this.tint(f[i + 1], img, f[i + 7], f[i + 8], f[i + 9]);
            ctx.globalAlpha = Math.min(1, f[i + 10]);
            var rot = f[i + 6];
            if (rot === 0 && sw > 0 && sh > 0) {
              ctx.drawImage(src, f[i + 2] - w / 2, f[i + 3] - h / 2, w, h);
            } else {
              ctx.setTransform(1, 0, 0, 1, f[i + 2], f[i + 3]);
              ctx.rotate(rot);
              ctx.scale(sw < 0 ? -1 : 1, sh < 0 ? -1 : 1);
              ctx.drawImage(src, -w / 2, -h / 2, w, h);
              ctx.setTransform(1, 0, 0, 1, 0, 0);
            }
            ctx.globalAlpha = 1;
          }
          i += 12;
        } else if (op === OP_RECT) {
          var rx = f[i + 1], ry = f[i + 2], rw = f[i + 3], rh = f[i + 4];
          if (!empty && rw > 0 && rh > 0) {
            var half = Math.min(rw, rh) / 2;
            var radius = Math.min(Math.max(f[i + 9], 0), half);
            var outline = f[i + 10];
            var style = rgba(f[i + 5], f[i + 6], f[i + 7], f[i + 8]);
            if (outline <= 0 || outline >= half) {
              ctx.fillStyle = style;
              if (radius < 0.5) {
                ctx.fillRect(rx, ry, rw, rh);
              } else {
                roundedPath(ctx, rx, ry, rw, rh, radius);
                ctx.fill();
              }
            } else {
              ctx.strokeStyle = style;
              ctx.lineWidth = outline;
              var o = outline / 2;
              if (radius < 0.5) {
                ctx.strokeRect(rx + o, ry + o, rw - outline, rh - outline);
              } else {
                roundedPath(ctx, rx + o, ry + o, rw - outline, rh - outline,
                            Math.max(0, radius - o));
                ctx.stroke();
              }
            }
          }
          i += 11;
        } else if (op === OP_TEXT) {
          var text = strings[f[i + 1]] || '';
          if (!empty && text.length > 0) {
            var size = Math.max(1, f[i + 6]);
            this.setFont(ctx, (f[i + 12] !== 0 ? 'bold ' : '') + size + 'px ' + FONT_FAMILY);
            ctx.fillStyle = rgba(f[i + 7], f[i + 8], f[i + 9], f[i + 10]);
            var align = f[i + 11];
            var tx = f[i + 2];
            if (align === 1) {
              ctx.textAlign = 'center';
              tx += f[i + 4] / 2;
            } else if (align === 2) {
              ctx.textAlign = 'right';
              tx += f[i + 4];
            } else {
              ctx.textAlign = 'left';
            }
            if (f[i + 5] > 0) {
              ctx.textBaseline = 'middle';
              ctx.fillText(text, tx, f[i + 3] + f[i + 5] / 2);
            } else {
              ctx.textBaseline = 'top';
              ctx.fillText(text, tx, f[i + 3]);
            }
          }
          i += 13;
        } else if (op === OP_LINE) {
          var n = f[i + 1];
          if (!empty && n >= 2) {
            var p = i + 7;
            ctx.beginPath();
            ctx.moveTo(f[p], f[p + 1]);
            for (var k = 1; k < n; ++k) {
              ctx.lineTo(f[p + 2 * k], f[p + 2 * k + 1]);
            }
            ctx.lineWidth = Math.max(1, f[i + 2]);
            ctx.lineJoin = 'miter';
            ctx.miterLimit = 2;
            ctx.lineCap = 'butt';
            ctx.strokeStyle = rgba(f[i + 3], f[i + 4], f[i + 5], f[i + 6]);
            ctx.stroke();
          }
          i += 7 + 2 * n;
        } else if (op === OP_TARGET) {
          var shown = this.targets.get(f[i + 1]);
          if (!empty && shown && f[i + 1] !== currentTarget && f[i + 4] > 0 && f[i + 5] > 0 &&
              f[i + 9] > 0) {
            var pic = shown.canvas;
            if (channel(f[i + 6]) !== 255 || channel(f[i + 7]) !== 255 ||
                channel(f[i + 8]) !== 255) {
              if (!this.scratch || this.scratch.width !== pic.width ||
                  this.scratch.height !== pic.height) {
                this.scratch = makeCanvas(pic.width, pic.height);
              }
              var sc = this.scratch.getContext('2d');
              sc.globalCompositeOperation = 'copy';
              sc.drawImage(pic, 0, 0);
              sc.globalCompositeOperation = 'multiply';
              sc.fillStyle = rgba(f[i + 6], f[i + 7], f[i + 8], 1);
              sc.fillRect(0, 0, pic.width, pic.height);
              sc.globalCompositeOperation = 'destination-in';
              sc.drawImage(pic, 0, 0);
              pic = this.scratch;
            }
            ctx.globalAlpha = Math.min(1, f[i + 9]);
            ctx.drawImage(pic, f[i + 2], f[i + 3], f[i + 4], f[i + 5]);
            ctx.globalAlpha = 1;
          }
          i += 10;
        } else if (op === OP_CLIP) {
          if (f[i + 1] !== 0) {
            var top = clips[clips.length - 1];
            pushClip(Math.max(top[0], f[i + 2]), Math.max(top[1], f[i + 3]),
                     Math.min(top[2], f[i + 2] + f[i + 4]), Math.min(top[3], f[i + 3] + f[i + 5]));
          } else if (clips.length > 1) { // the pass's own rectangle is never popped
            clips.pop();
            restore();
            --depth;
            var now = clips[clips.length - 1];
            empty = now[2] <= now[0] || now[3] <= now[1];
          }
          i += 6;
        } else {
          console.error('render: unknown draw opcode ' + op + ' at ' + i);
          break;
        }
      }
      if (ctx) {
        endPass();
      }
      var replays = this.replays;
      this.targets.forEach(function (t, key, map) {
        if (replays - t.lastUsed > TARGET_IDLE_REPLAYS) {
          map.delete(key);
        }
      });
    }
  };

  var audio = {
    ctx: null,
    master: null,
    samples: {}, // name -> {data: Float32Array, rate}
    buffers: {},
    voices: [],
    volume: 1,
    maxVoices: 16,
    listening: false,

    defineSound: function (name, ptr, count, rate) {
      this.samples[name] = {data: HEAPF32.slice(ptr >> 2, (ptr >> 2) + count), rate: rate};
    },

    // Browsers only let a page start sound from a user gesture: the context is made then.
    listen: function () {
      if (this.listening) {
        return;
      }
      this.listening = true;
      var self = this;
      var events = ['pointerdown', 'touchend', 'keydown', 'mousedown'];
      function unlock() {
        if (self.start()) {
          events.forEach(function (e) {
            window.removeEventListener(e, unlock, true);
          });
        }
      }
      events.forEach(function (e) {
        window.addEventListener(e, unlock, {capture: true, passive: true});
      });
    },

    start: function () {
      try {
        if (!this.ctx) {
          var Ctor = window.AudioContext || window.webkitAudioContext;
          if (!Ctor) {
            return true; // no WebAudio: stay silent, stop listening
          }
          this.ctx = new Ctor();
          this.master = this.ctx.createGain();
          this.master.gain.value = this.volume;
          this.master.connect(this.ctx.destination);
          for (var name in this.samples) {
            var s = this.samples[name];
            if (s.data.length === 0) {
              continue;
            }
            var b = this.ctx.createBuffer(1, s.data.length, s.rate);
            b.getChannelData(0).set(s.data);
            this.buffers[name] = b;
          }
        }
        if (this.ctx.state === 'suspended') {
          this.ctx.resume();
        }
        return true;
      } catch (e) {
        console.warn('audio: cannot start WebAudio (' + e + '); no sound');
        return true;
      }
    },

    setVolume: function (v) {
      this.volume = v;
      if (this.master) {
        this.master.gain.value = v;
      }
    },

    play: function (name) {
      var b = this.buffers[name];
      if (!this.ctx || !b || this.ctx.state !== 'running' || this.volume <= 0) {
        return;
      }
      try {
        var src = this.ctx.createBufferSource();
        src.buffer = b;
        src.connect(this.master);
        var voices = this.voices;
        if (voices.length >= this.maxVoices) {
          voices.shift().stop(); // the oldest is the one nearest its end
        }
        voices.push(src);
        src.onended = function () {
          var k = voices.indexOf(src);
          if (k >= 0) {
            voices.splice(k, 1);
          }
        };
        src.start();
      } catch (e) {
        // A sound that cannot start is skipped; the game never waits for audio.
      }
    }
  };

  var storage = {
    get: function (key) {
      try {
        return window.localStorage.getItem(key);
      } catch (e) {
        return undefined; // no storage at all
      }
    },
    // For the module: the value as malloc'd UTF-8 (0 when there is none) and, at `status`,
    // 0 for a value, 1 for no such key, 2 for no storage.
    getForWasm: function (key, status) {
      var v = this.get(key);
      HEAP32[status >> 2] = v === undefined ? 2 : v === null ? 1 : 0;
      return toWasm(v);
    },
    set: function (key, value) {
      try {
        window.localStorage.setItem(key, value);
        return true;
      } catch (e) {
        console.warn('settings: localStorage refused "' + key + '" (' + e + ')');
        return false;
      }
    },
    // Removes every key that starts with `prefix`, except `keep`.
    removeWithPrefix: function (prefix, keep) {
      try {
        var doomed = [];
        for (var i = 0; i < window.localStorage.length; ++i) {
          var k = window.localStorage.key(i);
          if (k !== keep && k.indexOf(prefix) === 0) {
            doomed.push(k);
          }
        }
        doomed.forEach(function (k) { window.localStorage.removeItem(k); });
      } catch (e) {
        console.warn('settings: localStorage refused to remove old copies (' + e + ')');
      }
    }
  };

  var device = {
    userAgent: function () {
      return (typeof navigator !== 'undefined' && navigator.userAgent) || '';
    },
    touchPoints: function () {
      return (typeof navigator !== 'undefined' && navigator.maxTouchPoints) | 0;
    },
    online: function () {
      return typeof navigator === 'undefined' || navigator.onLine !== false;
    },
    open: function (url) {
      try {
        window.open(url, '_blank', 'noopener,noreferrer');
      } catch (e) {
        console.warn('device: cannot open a window (' + e + ')');
      }
    },
    // The random id kept under `key`, made on first use; null without storage.
    id: function (key) {
      var id = storage.get(key);
      if (id === undefined) {
        return null;
      }
      if (!id || !/^[0-9a-f]{32}$/.test(id)) {
        var bytes = new Uint8Array(16);
        if (typeof crypto !== 'undefined' && crypto.getRandomValues) {
          crypto.getRandomValues(bytes);
        } else {
          for (var i = 0; i < 16; ++i) {
            bytes[i] = Math.floor(Math.random() * 256);
          }
        }
        id = Array.prototype.map.call(bytes, function (b) {
          return (b + 256).toString(16).slice(1);
        }).join('');
        if (!storage.set(key, id)) {
          return null;
        }
      }
      return id;
    }
  };

  // A string as malloc'd UTF-8 for the module (which frees it); 0 for null or undefined.
  function toWasm(text) {
    if (text === null || text === undefined) {
      return 0;
    }
    var n = lengthBytesUTF8(text) + 1;
    var p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
  }

  function log(level, line) {
    if (level === 2) {
      console.error(line);
    } else if (level === 1) {
      console.warn(line);
    } else {
      // The game's own lines: shown only when the console is asked for every level.
      console.debug(line);
    }
  }

  // Calls the page's Module[name]() when the page defines it.
  function page(name) {
    if (typeof Module !== 'undefined' && typeof Module[name] === 'function') {
      try {
        Module[name]();
      } catch (e) {
        console.error('page: ' + name + ' failed: ' + e);
      }
    }
  }


  // The host page bridge: the page's global functions by name, script texts to evaluate.
  var host = {
    call: function (name, arg) {
      var f = typeof window !== 'undefined' ? window[name] : undefined;
      if (typeof f !== 'function') {
        console.warn('page: the page has no function ' + name);
        return;
      }
      try {
        f(arg);
      } catch (e) {
        console.error('page: ' + name + ' failed: ' + e);
      }
    },
    evaluate: function (script) {
      try {
        (0, eval)(script);
      } catch (e) {
        console.error('page: evaluating ' + script + ' failed: ' + e);
      }
    }
  };

  // The page's text field behind the game's text inputs (see web_text_field.h).
  var textField = {
    element: null,
    limit: 0,           // code points; 0: none
    changed: false,     // a text or caret the game has not taken yet
    lostFocus: false,   // the field lost the focus by itself
    moving: false,      // we move the focus ourselves

    create: function () {
      if (this.element || typeof document === 'undefined') {
        return this.element;
      }
      var e = document.createElement('input');
      e.type = 'text';
      e.id = 'arena-text-field';
      ['autocomplete', 'autocorrect', 'autocapitalize'].forEach(function (a) {
        e.setAttribute(a, 'off');
      });
      e.setAttribute('spellcheck', 'false');
      e.setAttribute('enterkeyhint', 'done');
      e.setAttribute('aria-label', 'Name');
      // Invisible, over the game's field, 16 px so that a phone does not zoom in on it.
      var s = e.style;
      s.position = 'fixed';
      s.left = '0';
      s.top = '0';
      s.width = '1px';
      s.height = '1px';
      s.margin = '0';
      s.padding = '0';
      s.border = '0';
      s.opacity = '0';
      s.fontSize = '16px';
      s.background = 'transparent';
      s.color = 'transparent';
      s.caretColor = 'transparent';
      s.pointerEvents = 'none';
      var self = this;
      e.addEventListener('input', function () {
        var v = self.clean(e.value);
        if (v !== e.value) {
          e.value = v;
          e.setSelectionRange(v.length, v.length);
        }
        self.changed = true;
      });
      // Caret moves (arrow keys, a tap inside the text) come as key-ups and selection changes.
      e.addEventListener('keyup', function () { self.changed = true; });
      document.addEventListener('selectionchange', function () {
        if (document.activeElement === e) {
          self.changed = true;
        }
      });
      e.addEventListener('blur', function () {
        if (!self.moving) {
          self.lostFocus = true;
        }
      });
      document.body.appendChild(e);
      this.element = e;
      return e;
    },

    // No control characters (C0, DEL, C1) nor line or paragraph separators, at most `limit`
    // code points: what the game's name field keeps, so that both fields hold the same text.
    clean: function (text) {
      var points =
          Array.from(String(text).replace(/[\u0000-\u001f\u007f-\u009f\u2028\u2029]/g, ''));
      if (this.limit > 0 && points.length > this.limit) {
        points = points.slice(0, this.limit);
      }
      return points.join('');
    },

    focus: function (text, limit, left, top, width, height) {
      var e = this.create();
      if (!e) {
        return;
      }
      this.limit = limit;
      e.style.left = left + 'px';
      e.style.top = top + 'px';
      e.style.width = Math.max(1, width) + 'px';
      e.style.height = Math.max(1, height) + 'px';
      e.value = this.clean(text);
      this.moving = true;
      try {
        e.focus({preventScroll: true});
      } finally {
        this.moving = false;
      }
      e.setSelectionRange(e.value.length, e.value.length);
      this.changed = false;
      this.lostFocus = false;
    },

    blur: function () {
      var e = this.element;
      if (e && document.activeElement === e) {
        this.moving = true;
        try {
          e.blur();
        } finally {
          this.moving = false;
        }
      }
      this.changed = false;
      this.lostFocus = false;
    },

    active: function () {
      return !!this.element && document.activeElement === this.element;
    },

    // For the module: the text as malloc'd UTF-8 when it changed since the last take (0 when
    // not), and the caret in code points at `caret`.
    take: function (caret) {
      if (!this.changed || !this.active()) {
        return 0;
      }
      this.changed = false;
      var e = this.element;
      var at = e.selectionStart === null ? e.value.length : e.selectionStart;
      HEAP32[caret >> 2] = Array.from(e.value.slice(0, at)).length;
      return toWasm(e.value);
    },

    takeLostFocus: function () {
      var lost = this.lostFocus;
      this.lostFocus = false;
      return lost;
    }
  };

  return {canvas: canvas, audio: audio, storage: storage, device: device, toWasm: toWasm,
          log: log, page: page, host: host, textField: textField};
})();

// The page's messages to the game: Module.sendMessage('Connect_Lobby', 'videocompleted') runs
// that method of that entity in the game's next frame, if it is one the page may call.
if (typeof Module !== 'undefined') {
  Module.sendMessage = function (entity, method) {
    try {
      ccall('arena_page_message', null, ['string', 'string'], [String(entity), String(method)]);
    } catch (e) {
      console.warn('page: the game cannot take a message yet (' + e + ')');
    }
  };
}

// The deployment settings of the web build: the host page's config object
// (window.arenaConfig, see web/config.js) carries the same ARENA_* names the desktop game reads
// from its environment; they become the program's environment before main() runs.
(function () {
  'use strict';
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    if (typeof ENV === 'undefined') {
      return; // a program that reads no environment
    }
    var config = (typeof window !== 'undefined' && window.arenaConfig) || {};
    for (var name in config) {
      if (/^ARENA_[A-Z0-9_]+$/.test(name) && typeof config[name] === 'string') {
        ENV[name] = config[name];
      }
    }
  });
})();
