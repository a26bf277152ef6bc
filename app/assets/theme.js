/* Runs in the page head, before the first paint: marks the page as scripted,
 * applies the stored light/dark choice, and arms the loading watchdog that
 * replaces a page that never finished starting. */
(function (root) {
  'use strict';

  const KEY = 'mv-theme';
  const COLORS = { dark: '#0b0b0b', light: '#ffffff' };
  const WATCHDOG_MS = 6000;

  function storedTheme(storage) {
    try {
      return storage && storage.getItem(KEY) === 'dark' ? 'dark' : 'light';
    } catch (e) {
      return 'light';
    }
  }

  function persistent() {
    try { return root.localStorage; } catch (e) { return null; }
  }

  function isDark() {
    return typeof document !== 'undefined' && document.documentElement.getAttribute('data-theme') === 'dark';
  }

  function paintMeta(dark) {
    const metas = document.querySelectorAll('meta[name="theme-color"]');
    for (const m of metas) m.setAttribute('content', dark ? COLORS.dark : COLORS.light);
  }

  function apply(theme) {
    const el = document.documentElement;
    const dark = theme === 'dark' && !el.classList.contains('light-only');
    if (dark) el.setAttribute('data-theme', 'dark');
    else el.removeAttribute('data-theme');
    paintMeta(dark);
  }

  // Flips the theme now and remembers the choice; a storage failure only
  // means the choice is not remembered.
  function toggle() {
    const next = isDark() ? 'light' : 'dark';
    apply(next);
    try {
      const s = persistent();
      if (s) s.setItem(KEY, next);
    } catch (e) { /* not remembered */ }
    return next;
  }

  // The product's name for the watchdog heading: the last " · " part of the title.
  function appName(title) {
    const parts = String(title || '').split(' · ').map((s) => s.trim()).filter(Boolean);
    return parts.length ? parts[parts.length - 1] : 'The app';
  }

  function stalled() {
    const box = document.getElementById('app') || document.body;
    if (!box) return;
    const card = document.createElement('div');
    card.className = 'stalled';
    card.setAttribute('role', 'alert');
    const h = document.createElement('h1');
    h.textContent = appName(document.title) + ' didn\u2019t finish loading';
    const p = document.createElement('p');
    p.textContent = 'Part of it didn\u2019t arrive, which usually means the connection dropped while it was downloading. ' +
      'Reload to try again: numbers already entered stay on this device.';
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'btn primary';
    b.textContent = 'Reload';
    b.addEventListener('click', () => root.location.reload());
    card.append(h, p, b);
    box.replaceChildren(card);
  }

  function armWatchdog() {
    const start = () => setTimeout(() => { if (!root.MV_DRAWN) stalled(); }, WATCHDOG_MS);
    if (document.readyState === 'complete') start();
    else root.addEventListener('load', start, { once: true });
  }

  const MVTheme = { KEY, COLORS, storedTheme, apply, toggle, isDark, appName, WATCHDOG_MS };
  root.MVTheme = MVTheme;

  if (typeof document !== 'undefined') {
    document.documentElement.classList.add('js');
    apply(storedTheme(persistent()));
    armWatchdog();
  }
  if (typeof module !== 'undefined' && module.exports) module.exports = MVTheme;
})(typeof globalThis !== 'undefined' ? globalThis : this);
