/* MVPdf: writes the handouts as PDF 1.4 bytes, with no PDF library.
 *
 * Three layers, bottom up:
 *   1. Text and numbers: the Helvetica metrics, normalisation, escaping,
 *      wrapping and fitting, and the number and colour forms of content
 *      streams.
 *   2. The file: numbered objects, the cross-reference table and the trailer
 *      (PDF 1.4 reference, sections 3.4.1-3.4.5), written into one buffer.
 *   3. The layout document: pages held as lists of drawing operations, a
 *      current vertical position `y` that every drawing routine moves down,
 *      and page breaks taken by the routines themselves.
 *
 * US Letter, points, origin at the bottom left. The two faces are the
 * standard Type 1 fonts Helvetica and Helvetica-Bold (section 5.5.1), never
 * embedded, with WinAnsiEncoding (appendix D). The output is deterministic:
 * the same drawing gives the same bytes.
 */
(function (root) {
  'use strict';

  // ---------------------------------------------------------------- geometry

  const PAGE_W = 612;
  const PAGE_H = 792;
  const M = 54;                 // margin on all four sides
  const WIDTH = PAGE_W - 2 * M; // usable width, 504
  const TOP = PAGE_H - M;       // first text position on a new page, 738
  const FLOOR = M + 34;         // lowest position for content, 88

  const COLORS = Object.freeze({
    ink: '#16181d',
    ink2: '#4b5060',
    ink3: '#7a7f8c',
    line: '#dfe2e8',
    soft: '#f4f5f8',
    zebra: '#fafbfc',
    over: '#c8553d',
    accent: '#1f78c8',
    white: '#ffffff',
  });

  // ----------------------------------------------------------------- metrics

  // Advance widths in thousandths of the font size for codes 32 to 126, from
  // Adobe's Core 14 AFM files Helvetica.afm and Helvetica-Bold.afm (version
  // 002.000). Under WinAnsiEncoding code 39 shows quotesingle and code 96
  // shows grave, so those two glyphs' widths stand at 39 and 96.
  const HELVETICA = [
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, // 32-47
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, // 48-63
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778, // 64-79
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556, // 80-95
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, // 96-111
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,      // 112-126
  ];
  const HELVETICA_BOLD = [
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, // 32-47
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, // 48-63
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778, // 64-79
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556, // 80-95
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611, // 96-111
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584,      // 112-126
  ];

  // Characters beyond ASCII that the handouts use: their WinAnsiEncoding code
  // (octal, as written in a string literal) and their widths from the same
  // AFM files.
  const EXTRA = Object.freeze({
    '\u2013': { code: '226', w: 556, wb: 556 },   // en dash
    '\u2014': { code: '227', w: 1000, wb: 1000 }, // em dash
    '\u2018': { code: '221', w: 222, wb: 278 },   // left single quote
    '\u2019': { code: '222', w: 222, wb: 278 },   // right single quote
    '\u201C': { code: '223', w: 333, wb: 500 },   // left double quote
    '\u201D': { code: '224', w: 333, wb: 500 },   // right double quote
    '\u2022': { code: '225', w: 350, wb: 350 },   // bullet
    '\u2026': { code: '205', w: 1000, wb: 1000 }, // ellipsis
    '\u00BD': { code: '275', w: 834, wb: 834 },   // one half
    '\u00B7': { code: '267', w: 278, wb: 278 },   // middle dot
    '\u00A7': { code: '247', w: 556, wb: 556 },   // section sign
    '\u00D7': { code: '327', w: 584, wb: 584 },   // multiplication sign
  });
  const UNKNOWN_WIDTH = 556;
  const ELLIPSIS = '\u2026';

  /** Text as it is measured and written: the arrow as "->", the minus sign
   *  as an en dash, a no-break space as a space. */
  function normalize(s) {
    if (s === null || s === undefined) return '';
    return String(s)
      .replace(/\u2192/g, '->')
      .replace(/\u2212/g, '\u2013')
      .replace(/\u00A0/g, ' ');
  }

  // Width of one character of normalised text, in thousandths.
  function charUnits(ch, bold) {
    const c = ch.charCodeAt(0);
    if (c >= 32 && c <= 126) return (bold ? HELVETICA_BOLD : HELVETICA)[c - 32];
    const x = EXTRA[ch];
    if (x) return bold ? x.wb : x.w;
    return UNKNOWN_WIDTH;
  }

  function units(t, bold) {
    let u = 0;
    for (const ch of t) u += charUnits(ch, bold);
    return u;
  }

  /** Width of a text in points at `size`, regular or bold. */
  function width(s, size, bold) {
    return units(normalize(s), !!bold) * num0(size, 10) / 1000;
  }

  /** A text in a content stream's string literal form, without the
   *  parentheses (PDF 1.4 reference, 3.2.3). */
  function escape(s) {
    let out = '';
    for (const ch of normalize(s)) {
      const c = ch.charCodeAt(0);
      if (ch === '\\' || ch === '(' || ch === ')') out += '\\' + ch;
      else if (c >= 32 && c <= 126) out += ch;
      else if (ch === '\t' || ch === '\n') out += ' ';
      else if (EXTRA[ch]) out += '\\' + EXTRA[ch].code;
      // anything else has no glyph in WinAnsiEncoding here: left out
    }
    return out;
  }

  /** Breaks a text into lines no wider than `max` points. A word wider than
   *  the limit stands alone on its line. An empty text has no lines. */
  function wrap(s, max, size, bold) {
    const words = normalize(s).split(/\s+/).filter(Boolean);
    const lines = [];
    const limit = max * 1000 / num0(size, 10) + 1e-9; // in thousandths
    const space = charUnits(' ', !!bold);
    let cur = '';
    let cu = 0;
    for (const w of words) {
      const wu = units(w, !!bold);
      if (!cur) { cur = w; cu = wu; continue; }
      if (cu + space + wu <= limit) { cur += ' ' + w; cu += space + wu; continue; }
      lines.push(cur);
      cur = w;
      cu = wu;
    }
    if (cur) lines.push(cur);
    return lines;
  }

  /** A text that fits `max` points is kept; otherwise it is cut from its end
   *  until it fits with "…" after it (one character at least is kept). */
  function fit(s, max, size, bold) {
    const t = normalize(s);
    const limit = max * 1000 / num0(size, 10) + 1e-9;
    let u = units(t, !!bold);
    if (u <= limit) return t;
    const chars = Array.from(t);
    const dots = charUnits(ELLIPSIS, !!bold);
    while (chars.length > 1 && u + dots > limit) u -= charUnits(chars.pop(), !!bold);
    return chars.join('').replace(/\s+$/, '') + ELLIPSIS;
  }

  // ------------------------------------------------------- numbers, colours

  function num0(v, d) {
    const n = Number(v);
    return Number.isFinite(n) ? n : d;
  }

  /** A coordinate or length: two decimals at most, no trailing zeros. */
  function fmtNum(v) {
    const n = Math.round(num0(v, 0) * 100) / 100;
    return Object.is(n, -0) ? '0' : String(n);
  }

  /** A font size or line width, as given (float noise removed). */
  function fmtSize(v) {
    return String(+num0(v, 0).toPrecision(12));
  }

  /** Colour components in 0..1 from "#rrggbb", "rrggbb", a text of three
   *  numbers between 0 and 1, or a number taken as a grey level; anything
   *  else is black. */
  function rgb(c) {
    if (typeof c === 'number') {
      const g = Number.isFinite(c) ? Math.min(1, Math.max(0, c)) : 0;
      return [g, g, g];
    }
    if (typeof c !== 'string') return [0, 0, 0];
    const s = c.trim();
    const hex = /^#?([0-9a-fA-F]{6})$/.exec(s);
    if (hex) {
      const v = parseInt(hex[1], 16);
      return [(v >> 16) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255];
    }
    const parts = s.split(/\s+/);
    if (parts.length === 3 && parts.every((p) => /^(\d+(\.\d*)?|\.\d+)$/.test(p))) {
      const v = parts.map(Number);
      if (v.every((x) => x >= 0 && x <= 1)) return v;
    }
    return [0, 0, 0];
  }

  function colorOps(c) {
    return rgb(c).map((x) => x.toFixed(3)).join(' ');
  }

  /** Relative luminance of a fill, to pick dark or white text on it. */
  function luminance(c) {
    const [r, g, b] = rgb(c);
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  }

  /** The axis step that gives about `target` (4) gridlines up to `max`. */
  function niceStep(max, target) {
    const raw = num0(max, 0) / Math.max(1, num0(target, 4));
    if (!(raw > 0)) return 1;
    let p = Math.pow(10, Math.floor(Math.log10(raw)));
    if (p * 10 <= raw) p *= 10; // guard against log10 rounding down
    if (p > raw) p /= 10;
    const m = +(raw / p).toPrecision(12);
    const k = m < 1.5 ? 1 : m < 3 ? 2 : m < 7 ? 5 : 10;
    return +(p * k).toPrecision(12);
  }

  /** Indexes of the category labels to print, given each label's width and
   *  the band width per category: every n-th label, and the last one, which
   *  either fits after the previous label or takes its place. */
  function tickSet(widths, band) {
    const n = widths.length;
    if (!n) return [];
    const w = widths.map((x) => num0(x, 0) + 6);
    const every = band > 0 ? Math.max(1, Math.ceil(Math.max(...w) / band)) : n;
    const idx = [];
    for (let i = 0; i < n; i += every) idx.push(i);
    const last = n - 1;
    const prev = idx[idx.length - 1];
    if (prev !== last) {
      if ((last - prev) * band >= (w[prev] + w[last]) / 2) idx.push(last);
      else if (prev !== 0) idx[idx.length - 1] = last;
    }
    return idx;
  }

  function plain(v) {
    return String(+num0(v, 0).toPrecision(12));
  }

  function dollars(v) {
    const n = Math.round(num0(v, 0));
    const s = Math.abs(n).toString().replace(/\B(?=(\d{3})+(?!\d))/g, ',');
    return (n < 0 ? '-$' : '$') + s;
  }

  // ------------------------------------------------------------------ bytes

  /** Bytes as a text of one character per byte, 8,192 at a time. */
  function bytesToString(bytes) {
    const b = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes || []);
    let out = '';
    for (let i = 0; i < b.length; i += 8192) {
      out += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
    }
    return out;
  }

  /** A text of one character per byte as bytes (the low 8 bits of each). */
  function stringToBytes(s) {
    const out = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i) & 255;
    return out;
  }

  // --------------------------------------------------------------- the file

  const ref = (n) => n + ' 0 R';

  /** Serialises numbered object bodies (object i + 1 is bodies[i], each a
   *  one-byte-per-character text) into a PDF 1.4 file: header, binary
   *  comment, objects, cross-reference table and trailer (3.4.1-3.4.5). */
  function writeFile(bodies, rootNum, infoNum) {
    const parts = ['%PDF-1.4\n%\xE2\xE3\xCF\xD3\n'];
    let at = parts[0].length;
    const offsets = [];
    bodies.forEach((body, i) => {
      offsets.push(at);
      const obj = (i + 1) + ' 0 obj\n' + body + '\nendobj\n';
      parts.push(obj);
      at += obj.length;
    });
    const size = bodies.length + 1;
    let xref = 'xref\n0 ' + size + '\n0000000000 65535 f \n';
    for (const o of offsets) xref += String(o).padStart(10, '0') + ' 00000 n \n';
    parts.push(xref);
    parts.push('trailer\n<< /Size ' + size + ' /Root ' + ref(rootNum) +
      ' /Info ' + ref(infoNum) + ' >>\nstartxref\n' + at + '\n%%EOF\n');
    return stringToBytes(parts.join(''));
  }

  function streamBody(dict, data) {
    return '<< ' + dict + (dict ? ' ' : '') + '/Length ' + data.length + ' >>\nstream\n' +
      data + '\nendstream';
  }

  // --------------------------------------------------------------- drawing

  // Content stream operators (PDF 1.4 reference, 4.4 and 5.3).
  function textOp(s, x, y, size, bold, color) {
    return 'BT /' + (bold ? 'F2' : 'F1') + ' ' + fmtSize(size) + ' Tf ' +
      colorOps(color) + ' rg ' + fmtNum(x) + ' ' + fmtNum(y) + ' Td (' +
      escape(s) + ') Tj ET';
  }

  function rectPath(x, y, w, h) {
    return fmtNum(x) + ' ' + fmtNum(y) + ' ' + fmtNum(w) + ' ' + fmtNum(h) + ' re';
  }

  const pt = (x, y) => fmtNum(x) + ' ' + fmtNum(y);

  // Quarter circles as cubic Bézier curves with control distance 0.5523 r.
  function roundPath(x, y, w, h, r) {
    if (!(r > 0)) return rectPath(x, y, w, h);
    const k = 0.5523 * r;
    const X = x + w;
    const Y = y + h;
    return [
      pt(x + r, y) + ' m',
      pt(X - r, y) + ' l',
      pt(X - r + k, y) + ' ' + pt(X, y + r - k) + ' ' + pt(X, y + r) + ' c',
      pt(X, Y - r) + ' l',
      pt(X, Y - r + k) + ' ' + pt(X - r + k, Y) + ' ' + pt(X - r, Y) + ' c',
      pt(x + r, Y) + ' l',
      pt(x + r - k, Y) + ' ' + pt(x, Y - r + k) + ' ' + pt(x, Y - r) + ' c',
      pt(x, y + r) + ' l',
      pt(x, y + r - k) + ' ' + pt(x + r - k, y) + ' ' + pt(x + r, y) + ' c',
      'h',
    ].join(' ');
  }

  function topRoundPath(x, y, w, h, r) {
    if (!(r > 0)) return rectPath(x, y, w, h);
    const k = 0.5523 * r;
    const X = x + w;
    const Y = y + h;
    return [
      pt(x, y) + ' m',
      pt(X, y) + ' l',
      pt(X, Y - r) + ' l',
      pt(X, Y - r + k) + ' ' + pt(X - r + k, Y) + ' ' + pt(X - r, Y) + ' c',
      pt(x + r, Y) + ' l',
      pt(x + r - k, Y) + ' ' + pt(x, Y - r + k) + ' ' + pt(x, Y - r) + ' c',
      'h',
    ].join(' ');
  }

  const finite = (...v) => v.every((x) => Number.isFinite(x));

  // -------------------------------------------------------------- document

  /**
   * @typedef {Object} PdfOptions
   * @property {string} [title]   document information title ("Report")
   * @property {string} [accent]  hex colour of the bar, headings and marks
   * @property {string} [brand]   name in every footer and the producer
   * @property {string} [footer]  disclosure line printed in every footer
   * @property {{bytes: Uint8Array, width: number, height: number}} [logo] JPEG
   * @property {string} [firm]    name that replaces the brand in the footers
   */

  /** @param {PdfOptions} [options] */
  function create(options) {
    const o = options || {};
    const title = o.title === undefined || o.title === null || o.title === '' ? 'Report' : String(o.title);
    const accent = typeof o.accent === 'string' && o.accent ? o.accent : COLORS.accent;
    const brand = o.brand === undefined || o.brand === null ? '' : String(o.brand);
    const firm = o.firm === undefined || o.firm === null ? '' : String(o.firm);
    const footer = o.footer === undefined || o.footer === null ? '' : String(o.footer);
    const logoBytes = o.logo && (o.logo.bytes || o.logo.data);
    const logo = logoBytes && num0(o.logo.width, 0) > 0 && num0(o.logo.height, 0) > 0
      ? { bytes: logoBytes instanceof Uint8Array ? logoBytes : Uint8Array.from(logoBytes),
          width: Math.round(o.logo.width), height: Math.round(o.logo.height) }
      : null;

    const pages = [];
    let y = TOP;

    function ops() {
      if (!pages.length) doc.page();
      return pages[pages.length - 1];
    }

    // Low-level drawing at explicit positions.
    function put(s, x, yy, size, bold, color, align) {
      const t = normalize(s);
      if (!t || !finite(x, yy)) return;
      const sz = num0(size, 10);
      let xx = x;
      if (align === 'right') xx = x - width(t, sz, bold);
      else if (align === 'center') xx = x - width(t, sz, bold) / 2;
      ops().push(textOp(t, xx, yy, sz, bold, color === undefined || color === null ? COLORS.ink : color));
    }

    function fillRect(x, yy, w, h, fill) {
      if (!finite(x, yy, w, h)) return;
      ops().push(colorOps(fill === undefined || fill === null ? COLORS.soft : fill) + ' rg ' +
        rectPath(x, yy, w, h) + ' f');
    }

    function rule(x1, x2, yy, color, lw) {
      if (!finite(x1, x2, yy)) return;
      ops().push(colorOps(color === undefined || color === null ? COLORS.line : color) + ' RG ' +
        fmtSize(lw === undefined || lw === null ? 0.6 : lw) + ' w ' +
        pt(x1, yy) + ' m ' + pt(x2, yy) + ' l S');
    }

    function vrule(x, y1, y2, color, lw, dash) {
      if (!finite(x, y1, y2)) return;
      const body = colorOps(color) + ' RG ' + fmtSize(lw) + ' w ' +
        pt(x, y1) + ' m ' + pt(x, y2) + ' l S';
      ops().push(dash ? 'q [' + dash.join(' ') + '] 0 d ' + body + ' Q' : body);
    }

    function roundRect(x, yy, w, h, r, fill, stroke) {
      if (!finite(x, yy, w, h) || w <= 0 || h <= 0) return;
      const rr = Math.max(0, Math.min(num0(r, 0), w / 2, h / 2));
      const hasFill = fill !== undefined && fill !== null && fill !== false;
      const hasStroke = stroke !== undefined && stroke !== null && stroke !== false;
      const f = hasFill || !hasStroke ? colorOps(hasFill ? fill : COLORS.soft) + ' rg ' : '';
      const s = hasStroke ? colorOps(stroke) + ' RG 0.8 w ' : '';
      const paint = hasStroke ? (hasFill ? 'B' : 'S') : 'f';
      ops().push(f + s + roundPath(x, yy, w, h, rr) + ' ' + paint);
    }

    function topRoundRect(x, yy, w, h, r, fill) {
      if (!finite(x, yy, w, h) || w <= 0 || h <= 0) return;
      const rr = Math.max(0, Math.min(num0(r, 0), w / 2, h / 2));
      ops().push(colorOps(fill === undefined || fill === null ? accent : fill) + ' rg ' +
        topRoundPath(x, yy, w, h, rr) + ' f');
    }

    // Legend entries left to right from M, wrapping at the right margin:
    // line entries as a 12-long stroke, box entries as a rounded 9 × 9 square.
    function legend(items, ly) {
      let x = M;
      for (const it of items) {
        const name = normalize(it.name);
        const mark = it.line ? 12 : 9;
        const w = mark + 4 + width(name, 8, false);
        if (x > M && x + w > M + WIDTH) { x = M; ly -= 12; }
        if (it.line) {
          ops().push(colorOps(it.color || accent) + ' RG 1.4 w ' + pt(x, ly + 2.8) + ' m ' +
            pt(x + 12, ly + 2.8) + ' l S');
        } else {
          roundRect(x, ly - 1.5, 9, 9, 2, it.color || accent);
        }
        put(name, x + mark + 4, ly, 8, false, COLORS.ink2);
        x += w + 14;
      }
    }

    // The value axis shared by the bar charts: gridlines from 0 to yMax,
    // each labelled right-aligned 6 left of the plot.
    function grid(x0, x1, base, height, yMax, step, fmt, label) {
      const tol = step * 1e-6;
      for (let i = 0; i * step <= yMax + tol; i++) {
        const v = Math.min(i * step, yMax);
        const gy = base + (v / yMax) * height;
        rule(x0, x1, gy, COLORS.line, 0.6);
        put(label(v, fmt), x0 - 6, gy - 3, 7.5, false, COLORS.ink3, 'right');
        if (v >= yMax) break;
      }
    }

    function categoryLabels(cats, x0, band, ly) {
      const labels = cats.map(catLabel);
      const idx = tickSet(labels.map((l) => width(l, 7.5, false)), band);
      for (const i of idx) put(labels[i], x0 + band * (i + 0.5), ly, 7.5, false, COLORS.ink2, 'center');
    }

    const doc = {
      get y() { return y; },
      set y(v) { y = num0(v, y); },

      /** Starts a page: y at the top, the accent bar across the top edge. */
      page() {
        pages.push([]);
        y = TOP;
        fillRect(0, 786, 612, 6, accent);
        return doc;
      },

      /** Starts a page when there is none or `h` does not fit above 88. */
      ensure(h) {
        if (!pages.length || y - num0(h, 0) < FLOOR) doc.page();
        return doc;
      },

      count() { return pages.length; },

      down(d) { y -= num0(d, 0); return doc; },

      text(s, x, size, bold, color) { put(s, num0(x, M), y, size, bold, color); return doc; },
      right(s, x, size, bold, color) { put(s, num0(x, M + WIDTH), y, size, bold, color, 'right'); return doc; },
      center(s, x, size, bold, color) { put(s, num0(x, PAGE_W / 2), y, size, bold, color, 'center'); return doc; },

      line(x1, x2, color, lw) { rule(num0(x1, M), num0(x2, M + WIDTH), y, color, lw); return doc; },

      rect(x, yy, w, h, fill) { fillRect(x, yy, w, h, fill); return doc; },

      round(x, yy, w, h, r, fill, stroke) { roundRect(x, yy, w, h, r, fill, stroke); return doc; },

      topRound(x, yy, w, h, r, fill) { topRoundRect(x, yy, w, h, r, fill); return doc; },

      /** A wrapped paragraph; answers its number of lines. */
      para(s, size, opts) {
        const p = opts || {};
        const sz = num0(size, 10);
        const indent = num0(p.indent, 0);
        const lh = sz * num0(p.lh, 1.42);
        const color = p.colour !== undefined ? p.colour : p.color;
        const lines = wrap(s, num0(p.w, WIDTH) - indent, sz, p.bold);
        for (const l of lines) {
          doc.ensure(lh);
          put(l, M + indent, y, sz, p.bold, color);
          y -= lh;
        }
        return lines.length;
      },

      /** The document title (22 points, down to 18 while too wide, then
       *  wrapped) and an optional subtitle. */
      title(t, sub) {
        let size = 22;
        while (size > 18 && width(t, size, true) > WIDTH) size -= 0.5;
        for (const l of wrap(t, WIDTH, size, true)) {
          doc.ensure(size + 2);
          put(l, M, y, size, true, COLORS.ink);
          y -= size + 2;
        }
        if (sub !== undefined && sub !== null && sub !== '') {
          doc.para(sub, 10.5, { colour: COLORS.ink2 });
        }
        y -= 6;
        return doc;
      },

      /** A section heading; never the last thing on a page. */
      h2(t) {
        doc.ensure(72);
        y -= 10;
        fillRect(M, y - 2, 3, 13, accent);
        put(t, M + 10, y, 12.5, true, COLORS.ink);
        y -= 9;
        rule(M, M + WIDTH, y, COLORS.line, 0.6);
        y -= 15;
        return doc;
      },

      /** A label with a figure right-aligned at the right margin. */
      kv(label, value, bold, size) {
        const sz = num0(size, 10.5);
        doc.ensure(sz + 6);
        const v = normalize(value);
        const fw = width(v, sz, bold);
        const lines = wrap(label, WIDTH - fw - 16, sz, false);
        put(v, M + WIDTH, y, sz, bold, COLORS.ink, 'right');
        lines.forEach((l, i) => {
          if (i > 0) y -= sz * 1.35;
          put(l, M, y, sz, false, COLORS.ink2);
        });
        y -= sz * 1.5;
        return doc;
      },

      bullet(t, size) {
        const sz = num0(size, 10.5);
        doc.ensure(sz * 1.5);
        put('\u2022', M + 2, y, sz, true, accent);
        doc.para(t, sz, { indent: 14 });
        y -= 2;
        return doc;
      },

      /** Numbered steps, each number in an accent circle. */
      steps(items, size) {
        const sz = num0(size, 10.5);
        (items || []).forEach((t, i) => {
          doc.ensure(sz * 2);
          const cy = y + sz * 0.32;
          roundRect(M, cy - 8, 16, 16, 8, accent);
          // Digits are 0.7 em tall: the baseline sits 0.35 em below the centre.
          put(String(i + 1), M + 8, cy - 8.5 * 0.35, 8.5, true, COLORS.white, 'center');
          doc.para(t, sz, { indent: 26 });
          y -= 4;
        });
        return doc;
      },

      /** A row of summary tiles: label, value and an optional note. */
      tiles(items) {
        const list = items || [];
        const n = list.length;
        if (!n) return doc;
        const tw = (WIDTH - 10 * (n - 1)) / n;
        doc.ensure(80);
        const top = y;
        const room = tw - 24;
        list.forEach((it, i) => {
          const x = M + i * (tw + 10);
          roundRect(x, top - 70, tw, 70, 8, COLORS.soft);
          const label = normalize(it.label);
          let ls = 8.5;
          while (ls > 7 && width(label, ls, true) > room) ls -= 0.25;
          put(fit(label, room, ls, true), x + 12, top - 18, ls, true, COLORS.ink3);
          const value = normalize(it.value);
          let vs = 18;
          while (vs > 12 && width(value, vs, true) > room) vs -= 0.5;
          put(fit(value, room, vs, true), x + 12, top - 42, vs, true, it.color || it.colour || COLORS.ink);
          if (it.note) put(fit(it.note, room, 8, false), x + 12, top - 59, 8, false, COLORS.ink3);
        });
        y = top - 84;
        return doc;
      },

      /**
       * A table whose header is drawn again on every page it runs onto.
       * columns: {label, w (weight, 1), align ('left'|'right'), wrap} or a
       * label text; rows: arrays of cells; options: {size (9), zebra (true),
       * bold (row indexes written in bold)}.
       */
      table(columns, rows, options) {
        const opt = options || {};
        const size = num0(opt.size, 9);
        const rh = 1.75 * size;
        const step = 1.25 * size;
        const cols = (columns || []).map((c) => (typeof c === 'object' && c !== null ? c : { label: c }));
        const total = cols.reduce((s, c) => s + Math.max(0, num0(c.w, 1)), 0) || 1;
        let cx = M;
        const geo = cols.map((c) => {
          const w = WIDTH * Math.max(0, num0(c.w, 1)) / total;
          const g = { x: cx, w, right: c.align === 'right', wrap: !!c.wrap };
          cx += w;
          return g;
        });
        const boldSet = new Set(opt.bold instanceof Set ? opt.bold : (opt.bold || []));
        const zebra = opt.zebra !== false;
        const at = (g) => (g.right ? g.x + g.w - 6 : g.x + 6);

        const header = () => {
          doc.ensure(2 * rh);
          fillRect(M, y - 0.35 * rh, WIDTH, rh, COLORS.soft);
          cols.forEach((c, i) => {
            const g = geo[i];
            put(fit(c.label, g.w - 10, size - 0.5, true), at(g), y, size - 0.5, true, COLORS.ink2,
              g.right ? 'right' : undefined);
          });
          y -= rh;
        };

        header();
        (rows || []).forEach((row, r) => {
          const bold = boldSet.has(r);
          const cells = geo.map((g, i) => {
            const v = row ? row[i] : '';
            const t = v === undefined || v === null ? '' : String(v);
            if (g.wrap) {
              const l = wrap(t, g.w - 12, size, bold);
              return l.length ? l : [''];
            }
            return [fit(t, g.w - 10, size, bold)];
          });
          const lines = Math.max(1, ...cells.map((l) => l.length));
          const h = rh + (lines - 1) * step;
          if (y - h < FLOOR) { doc.page(); header(); }
          if (zebra && r % 2 === 1) fillRect(M, y - 0.35 * rh - (lines - 1) * step, WIDTH, h, COLORS.zebra);
          cells.forEach((ls, i) => {
            const g = geo[i];
            ls.forEach((l, j) => put(l, at(g), y - j * step, size, bold, COLORS.ink, g.right ? 'right' : undefined));
          });
          y -= h;
        });
        y -= 6;
        return doc;
      },

      /**
       * Stacked bars. series: {name, color, values, ref}; a series with `ref`
       * is drawn as a step line across each band. options: {height (150),
       * max, fmt, legend (false hides it)}.
       */
      stack(categories, series, options) {
        const opt = options || {};
        const cats = categories || [];
        const all = series || [];
        const parts = all.filter((s) => !s.ref);
        const refs = all.filter((s) => s.ref);
        const height = num0(opt.height, 150);
        doc.ensure(height + 44);
        const top = y;
        const base = top - height;
        const x0 = M + 44;
        const x1 = M + WIDTH;
        const n = Math.max(1, cats.length);
        const band = (x1 - x0) / n;

        let max = Math.max(1, num0(opt.max, 0));
        cats.forEach((_, i) => {
          max = Math.max(max, parts.reduce((s, p) => s + Math.max(0, val(p, i)), 0));
          for (const r of refs) max = Math.max(max, val(r, i));
        });
        const step = niceStep(max);
        const yMax = Math.ceil(max / step - 1e-9) * step;
        const sy = (v) => base + (v / yMax) * height;
        grid(x0, x1, base, height, yMax, step, opt.fmt, axisLabel);

        const bw = Math.min(24, 0.68 * band);
        cats.forEach((_, i) => {
          const bx = x0 + band * i + (band - bw) / 2;
          const drawn = [];
          let cum = 0;
          for (const p of parts) {
            const v = val(p, i);
            if (!(v > 0)) continue;
            const lo = cum;
            cum += v;
            if ((v / yMax) * height < 0.2) continue;
            drawn.push({ lo, hi: cum, color: p.color || accent });
          }
          drawn.forEach((d, k) => {
            const yb = sy(d.lo) + (k > 0 ? 0.7 : 0);
            const h = sy(d.hi) - yb;
            if (!(h > 0)) return;
            if (k === drawn.length - 1) topRoundRect(bx, yb, bw, h, Math.min(3, bw / 2), d.color);
            else fillRect(bx, yb, bw, h, d.color);
          });
        });

        for (const r of refs) stepLine(r, x0, band, cats.length, sy);
        categoryLabels(cats, x0, band, base - 12);
        if (opt.legend !== false) {
          legend(all.filter((s) => s.name).map((s) => ({ name: s.name, color: s.color || (s.ref ? COLORS.ink : accent), line: !!s.ref })),
            base - 28);
        }
        y = top - height - 44;
        return doc;
      },

      /**
       * Grouped bars. series: {name, color, values}; options: {height (150),
       * max, fmt, values (print each value above its bar), legend}.
       */
      bars(categories, series, options) {
        const opt = options || {};
        const cats = categories || [];
        const all = series || [];
        const height = num0(opt.height, 150);
        doc.ensure(height + 44);
        const top = y;
        const base = top - height;
        const x0 = M + 44;
        const x1 = M + WIDTH;
        const n = Math.max(1, cats.length);
        const band = (x1 - x0) / n;

        let max = Math.max(1, num0(opt.max, 0));
        for (const s of all) cats.forEach((_, i) => { max = Math.max(max, val(s, i)); });
        const step = niceStep(max);
        let yMax = Math.ceil(max / step - 1e-9) * step;
        if (opt.values && max > 0.86 * yMax) yMax += step;
        const fmt = typeof opt.fmt === 'function' ? opt.fmt : plain;
        grid(x0, x1, base, height, yMax, step, opt.fmt, axisLabel);

        const k = Math.max(1, all.length);
        const cap = k === 1 && cats.length <= 6 ? 44 : 22;
        const bw = Math.max(0.5, Math.min(cap, (0.72 * band - 2 * (k - 1)) / k));
        const group = k * bw + 2 * (k - 1);
        cats.forEach((_, i) => {
          const gx = x0 + band * i + (band - group) / 2;
          all.forEach((s, j) => {
            const v = val(s, i);
            if (!(v > 0)) return;
            const bx = gx + j * (bw + 2);
            const h = Math.max(1, (Math.min(v, yMax) / yMax) * height);
            topRoundRect(bx, base, bw, h, Math.min(3, bw / 2), s.color || accent);
            if (opt.values) put(fmt(v), bx + bw / 2, base + h + 5, 8.5, true, COLORS.ink, 'center');
          });
        });

        categoryLabels(cats, x0, band, base - 12);
        const showLegend = opt.legend === undefined ? all.length > 1 : !!opt.legend;
        if (showLegend) {
          legend(all.filter((s) => s.name).map((s) => ({ name: s.name, color: s.color || accent })), base - 28);
        }
        y = top - height - (showLegend ? 44 : 26);
        return doc;
      },

      /**
       * Horizontal 100% bars. rows: {label, note, parts: [{name, value,
       * color}]}; options: {labelW (120)}.
       */
      hbar(rows, options) {
        const opt = options || {};
        const list = rows || [];
        const labelW = num0(opt.labelW, 120);
        doc.ensure(list.length * 28 + 30);
        const seen = new Map();
        for (const row of list) {
          // The label's baseline is y; the 18-high bar is centred on its
          // lower-case letters, from y − 5 to y + 13.
          put(fit(row.label, labelW - 8, 9, false), M, y, 9, false, COLORS.ink2);
          let right = M + WIDTH;
          if (row.note) {
            const note = normalize(row.note);
            put(note, right, y, 8, false, COLORS.ink3, 'right');
            right -= width(note, 8, false) + 10;
          }
          const bx = M + labelW;
          const bw = right - bx;
          const parts = (row.parts || []).filter((p) => num0(p.value, 0) > 0);
          const total = parts.reduce((s, p) => s + num0(p.value, 0), 0);
          let x = bx;
          for (const p of parts) {
            const color = p.color || accent;
            if (p.name && !seen.has(p.name)) seen.set(p.name, color);
            const share = (num0(p.value, 0) / total) * bw;
            if (bw > 0 && share > 0.3) {
              const dw = Math.max(0.3, share - 1);
              fillRect(x, y - 5, dw, 18, color);
              const pct = Math.round((num0(p.value, 0) / total) * 100) + '%';
              if (dw > width(pct, 8, true) + 8) {
                put(pct, x + dw / 2, y + 1.2, 8, true, luminance(color) > 0.6 ? COLORS.ink : COLORS.white, 'center');
              }
            }
            x += share;
          }
          y -= 28;
        }
        if (seen.size) legend([...seen].map(([name, color]) => ({ name, color })), y);
        y -= 20;
        return doc;
      },

      /**
       * The next-dollar cost staircase. zones: {start, end, rate, kind,
       * color}; options: {height (150), cap (0.6), colors (by kind), names
       * (legend names by kind), legend ([{name, color, line}]), cliffs
       * (dollars), mark ({at, label}), fmt (dollar labels)}.
       */
      staircase(zones, options) {
        const opt = options || {};
        const list = (zones || []).filter((z) => finite(num0(z.start, NaN), num0(z.end, NaN)));
        const height = num0(opt.height, 150);
        doc.ensure(height + 50);
        const top = y;
        const base = top - height;
        const x0 = M + 36;
        const x1 = M + WIDTH;
        const pw = x1 - x0;
        const fmt = typeof opt.fmt === 'function' ? opt.fmt : dollars;
        const colors = opt.colors || {};
        const colorOf = (z) => z.color || colors[z.kind] || accent;

        const hiRate = list.reduce((m, z) => Math.max(m, num0(z.rate, 0)), 0);
        const scaleTop = Math.min(num0(opt.cap, 0.6), Math.max(0.1, hiRate));
        const step = scaleTop > 0.4 ? 0.1 : 0.05;
        const yMax = Math.max(step, Math.ceil(scaleTop / step - 1e-9) * step);
        grid(x0, x1, base, height, yMax, step, null, (v) => Math.round(v * 100) + '%');

        const end = list.reduce((m, z) => Math.max(m, num0(z.end, 0)), 0);
        const span = end > 0 ? end : 1;
        const sx = (d) => x0 + (Math.min(Math.max(d, 0), span) / span) * pw;
        for (const z of list) {
          const rate = num0(z.rate, 0);
          const xa = sx(num0(z.start, 0));
          const w = sx(num0(z.end, 0)) - xa;
          if (!(w > 0) || !(rate > 0)) continue;
          const dw = Math.max(0.6, w - 0.8);
          const over = rate > yMax + 1e-9;
          const h = over ? height : (rate / yMax) * height;
          topRoundRect(xa, base, dw, h, Math.min(2.5, dw / 2), over ? COLORS.over : colorOf(z));
          if (over && w > 16) {
            put(Math.round(rate * 100) + '%', xa + dw / 2, top - 9, 7, true, COLORS.white, 'center');
          }
        }

        // Dollar labels at every step of the dollar scale.
        const dstep = niceStep(span);
        for (let i = 0; i * dstep <= span * (1 + 1e-9); i++) {
          put(fmt(i * dstep), sx(i * dstep), base - 12, 7.5, false, COLORS.ink2, 'center');
        }

        for (const c of opt.cliffs || []) {
          const d = num0(c, NaN);
          if (d > 0 && d < span) vrule(sx(d), base, top, COLORS.over, 1.1);
        }

        if (opt.mark && Number.isFinite(num0(opt.mark.at, NaN))) {
          const mx = sx(num0(opt.mark.at, 0));
          vrule(mx, base, top + 4, COLORS.ink, 1.2, [3, 2]);
          if (opt.mark.label) {
            const lab = normalize(opt.mark.label);
            const lw = width(lab, 7.5, true);
            const lx = Math.min(Math.max(mx - lw / 2, x0), x1 - lw);
            put(lab, lx, top + 8, 7.5, true, COLORS.ink);
          }
        }

        let items = opt.legend;
        if (!items) {
          const kinds = new Map();
          for (const z of list) {
            const key = z.kind || '';
            if (!kinds.has(key)) kinds.set(key, colorOf(z));
          }
          const names = opt.names || {};
          items = [...kinds].filter(([k]) => names[k] || k).map(([k, c]) => ({ name: names[k] || k, color: c }));
        }
        legend(items, base - 30);
        y = top - height - 46;
        return doc;
      },

      /** The logo at the top right, its top 14 above the top margin line. */
      logo(maxW, maxH) {
        if (!logo) return doc;
        const s = Math.min(num0(maxW, 0) / logo.width, num0(maxH, 0) / logo.height);
        if (!(s > 0)) return doc;
        const w = logo.width * s;
        const h = logo.height * s;
        const x = M + WIDTH - w;
        const yy = TOP + 14 - h;
        ops().push('q ' + fmtNum(w) + ' 0 0 ' + fmtNum(h) + ' ' + pt(x, yy) + ' cm /Logo Do Q');
        return doc;
      },

      /** Footers on every page, then the PDF file as bytes. */
      build() {
        if (!pages.length) doc.page();
        const n = pages.length;
        const name = firm || brand;
        const disclosure = footerLines(footer);
        const contents = pages.map((p, i) => {
          const f = [];
          const lineOp = (yy) => colorOps(COLORS.line) + ' RG 0.5 w ' + pt(M, yy) + ' m ' + pt(M + WIDTH, yy) + ' l S';
          f.push(lineOp(50));
          const count = 'Page ' + (i + 1) + ' of ' + n;
          const cw = width(count, 7.5, false);
          if (name) f.push(textOp(fit(name, WIDTH - cw - 20, 7.5, true), M, 39, 7.5, true, COLORS.ink3));
          f.push(textOp(count, M + WIDTH - cw, 39, 7.5, false, COLORS.ink3));
          disclosure.forEach((l, j) => f.push(textOp(l, M, 29 - 8 * j, 6.3, false, COLORS.ink3)));
          return p.concat(f).join('\n');
        });

        // Object numbers: the fonts, the logo, each page's content stream and
        // page object, then the page tree, the catalog and the information.
        const bodies = [
          '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
          '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>',
        ];
        let logoNum = 0;
        if (logo) {
          bodies.push(streamBody('/Type /XObject /Subtype /Image /Width ' + logo.width +
            ' /Height ' + logo.height + ' /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode',
          bytesToString(logo.bytes)));
          logoNum = bodies.length;
        }
        const treeNum = bodies.length + 1 + 2 * n;
        const resources = '/Resources << /Font << /F1 1 0 R /F2 2 0 R >>' +
          (logo ? ' /XObject << /Logo ' + ref(logoNum) + ' >>' : '') + ' >>';
        const kids = [];
        for (const c of contents) {
          bodies.push(streamBody('', c));
          const contentNum = bodies.length;
          bodies.push('<< /Type /Page /Parent ' + ref(treeNum) + ' /MediaBox [0 0 612 792] ' +
            resources + ' /Contents ' + ref(contentNum) + ' >>');
          kids.push(ref(bodies.length));
        }
        bodies.push('<< /Type /Pages /Kids [' + kids.join(' ') + '] /Count ' + n + ' >>');
        bodies.push('<< /Type /Catalog /Pages ' + ref(treeNum) + ' >>');
        const catalogNum = bodies.length;
        bodies.push('<< /Title (' + escape(title) + ') /Producer (' + escape(brand) + ') >>');
        return writeFile(bodies, catalogNum, bodies.length);
      },
    };
    return doc;

    function val(s, i) {
      const v = s && s.values ? Number(s.values[i]) : NaN;
      return Number.isFinite(v) ? v : 0;
    }

    function stepLine(s, x0, band, n, sy) {
      let path = '';
      let open = false;
      for (let i = 0; i < n; i++) {
        const raw = s.values ? s.values[i] : undefined;
        const v = Number(raw);
        if (raw === null || raw === undefined || !Number.isFinite(v)) { open = false; continue; }
        const yy = sy(Math.max(0, v));
        path += pt(x0 + band * i, yy) + (open ? ' l ' : ' m ') + pt(x0 + band * (i + 1), yy) + ' l ';
        open = true;
      }
      if (path) ops().push(colorOps(s.color || COLORS.ink) + ' RG 1.4 w ' + path + 'S');
    }
  }

  function catLabel(c) {
    if (c !== null && typeof c === 'object') return normalize(c.label);
    return normalize(c);
  }

  function axisLabel(v, fmt) {
    return typeof fmt === 'function' ? fmt(v) : plain(v);
  }

  /** The disclosure wrapped at 6.3 points to the usable width, two lines at
   *  most; a longer one has everything after its first line fitted with an
   *  ellipsis on the second. */
  function footerLines(text) {
    const lines = wrap(text, WIDTH, 6.3, false);
    if (lines.length <= 2) return lines;
    return [lines[0], fit(lines.slice(1).join(' '), WIDTH, 6.3, false)];
  }

  const MVPdf = Object.freeze({
    create,
    width,
    bytesToString,
    wrap,
    fit,
    escape,
    normalize,
    niceStep,
    tickSet,
    COLORS,
    PAGE: Object.freeze({ width: PAGE_W, height: PAGE_H, margin: M, usable: WIDTH, top: TOP, floor: FLOOR }),
  });

  root.MVPdf = MVPdf;
  if (typeof module !== 'undefined' && module.exports) module.exports = MVPdf;
})(typeof globalThis !== 'undefined' ? globalThis : this);
