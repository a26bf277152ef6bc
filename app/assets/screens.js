/* The shell around the screens: routing, top bar with tabs and menu, the busy
 * toast, dialogs, notices, saving files, banners, start-up, and the shared
 * input controls and result widgets the screens are built from. */
(function (root) {
  'use strict';

  const Core = root.MVCore || (typeof require === 'function' ? require('./core.js') : null);
  const money = Core.money;
  const YEAR = Core.YEAR;

  // ---- states ----------------------------------------------------------

  const STATES = [
    ['AL', 'Alabama'], ['AK', 'Alaska'], ['AZ', 'Arizona'], ['AR', 'Arkansas'], ['CA', 'California'],
    ['CO', 'Colorado'], ['CT', 'Connecticut'], ['DE', 'Delaware'], ['DC', 'District of Columbia'],
    ['FL', 'Florida'], ['GA', 'Georgia'], ['HI', 'Hawaii'], ['ID', 'Idaho'], ['IL', 'Illinois'],
    ['IN', 'Indiana'], ['IA', 'Iowa'], ['KS', 'Kansas'], ['KY', 'Kentucky'], ['LA', 'Louisiana'],
    ['ME', 'Maine'], ['MD', 'Maryland'], ['MA', 'Massachusetts'], ['MI', 'Michigan'], ['MN', 'Minnesota'],
    ['MS', 'Mississippi'], ['MO', 'Missouri'], ['MT', 'Montana'], ['NE', 'Nebraska'], ['NV', 'Nevada'],
    ['NH', 'New Hampshire'], ['NJ', 'New Jersey'], ['NM', 'New Mexico'], ['NY', 'New York'],
    ['NC', 'North Carolina'], ['ND', 'North Dakota'], ['OH', 'Ohio'], ['OK', 'Oklahoma'], ['OR', 'Oregon'],
    ['PA', 'Pennsylvania'], ['RI', 'Rhode Island'], ['SC', 'South Carolina'], ['SD', 'South Dakota'],
    ['TN', 'Tennessee'], ['TX', 'Texas'], ['UT', 'Utah'], ['VT', 'Vermont'], ['VA', 'Virginia'],
    ['WA', 'Washington'], ['WV', 'West Virginia'], ['WI', 'Wisconsin'], ['WY', 'Wyoming'],
  ];
  const NO_STATE_RETURN = ['AK', 'FL', 'NV', 'NH', 'SD', 'TN', 'TX', 'WY'];

  function stateName(code) {
    const hit = STATES.find((s) => s[0] === code);
    return hit ? hit[1] : code;
  }

  function noStateReturn(code) {
    return NO_STATE_RETURN.includes(code);
  }

  function formsLine(code) {
    const name = stateName(code);
    return noStateReturn(code)
      ? 'a line-by-line Form 1040 (' + name + ' has no income tax)'
      : 'a line-by-line Form 1040 and ' + name + ' return';
  }

  // ---- pure helpers ----------------------------------------------------

  // Reads typed money the way it was meant: "$1,200,000", "1.2m", "250k",
  // "(5,000)" and "-5,000".
  function parseMoney(text) {
    const t = String(text === undefined || text === null ? '' : text).trim().toLowerCase();
    const neg = /^\(.*\)$/.test(t) || /^[$\s]*-/.test(t);
    let mult = 1;
    if (/\d\s*(k|thousand)\b/.test(t)) mult = 1e3;
    else if (/\d\s*(mm|m|mil|million)\b/.test(t)) mult = 1e6;
    else if (/\d\s*(bn|b|billion)\b/.test(t)) mult = 1e9;
    const digits = t.replace(/[^\d.]/g, '');
    const n = parseFloat(digits);
    if (!isFinite(n)) return 0;
    const v = Math.round(n * mult * 100) / 100;
    return neg ? -v : v;
  }

  function moneyText(v) {
    if (typeof v !== 'number' || !isFinite(v) || Math.round(v) === 0) return '';
    return Math.round(v).toLocaleString('en-US');
  }

  const FREE_ROUTES = ['numbers', 'solve', 'start'];
  const FIRST_ROUTE = 'start';

  function parseFragment(hash) {
    const f = String(hash || '').replace(/^#\/?/, '');
    const parts = f.split('/');
    return { route: parts[0] || '', section: parts[1] || '', third: parts[2] || '' };
  }

  function chooseRoute(route, ready, has, home) {
    let r = route || (ready ? home : FIRST_ROUTE);
    if (!ready && !FREE_ROUTES.includes(r)) r = FIRST_ROUTE;
    if (!has(r)) r = ready ? home : FIRST_ROUTE;
    return r;
  }

  function windowTitle(r, brand) {
    const tab = brand.app.tabs.find((t) => t.id === r);
    const name = tab ? tab.name : r === 'start' ? 'Start' : r === 'proof' ? 'Form 1040 proof' : 'Your numbers';
    return name + ' \u00b7 ' + brand.name;
  }

  // Wide enough for one line of segmented buttons?
  function segClasses(labels) {
    const chars = labels.reduce((n, t) => n + String(t).length, 0);
    const cls = ['seg'];
    if (chars * 8.5 + 24 * labels.length > 330) {
      cls.push('seg-long');
      if (labels.length === 3) cls.push('seg-3');
    }
    return cls;
  }

  // The first three inherited accounts with what year y takes from each.
  function inhAccounts(h, y) {
    const list = ((h && h.inherited) || []).slice(0, 3);
    let labels = list.map((a, j) => (a && a.label ? String(a.label) : 'inherited IRA ' + (j + 1)));
    if (new Set(labels).size !== labels.length) labels = list.map((a, j) => 'inherited IRA ' + (j + 1));
    const each = (y && y.inherited_each) || [];
    const req = (y && y.inherited_req_each) || [];
    return list.map((a, j) => ({ label: labels[j], take: +each[j] || 0, req: +req[j] || 0 })).filter((a) => a.take > 0.5);
  }

  function fromInherited(h, y, total) {
    const acc = inhAccounts(h, y);
    if (acc.length < 2) {
      const t = total === undefined ? y && y.inherited : total;
      return money(t) + ' from the inherited IRA';
    }
    const parts = acc.map((a) => money(a.take) + ' from ' + a.label);
    return parts.length === 2 ? parts.join(' and ') : parts.join(', ');
  }

  function inhBreakdownText(h, y) {
    const acc = inhAccounts(h, y);
    if (acc.length < 2) return '';
    return acc.map((a) => a.label + ': ' + money(a.take) + (a.req > 1 ? ' (' + money(a.req) + ' of it required)' : '')).join('; ') + '.';
  }

  function outOfDateText(brandName) {
    const Y = YEAR;
    return 'This version plans tax year ' + Y + ' under ' + Y + ' law. ' + (Y + 1) + ' brings new brackets and limits: ' +
      'download the ' + (Y + 1) + ' version from the ' + brandName + ' website once it is out.';
  }

  function toBase64(bytes) {
    let out = '';
    for (let i = 0; i < bytes.length; i += 8192) {
      out += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return (root.btoa || ((s) => Buffer.from(s, 'binary').toString('base64')))(out);
  }

  // ---- icons -----------------------------------------------------------

  const ICONS = {
    clock: ['M12 3a9 9 0 1 1 0 18a9 9 0 1 1 0-18z', 'M12 7v5l3 2'],
    life: ['M4 20V10', 'M10 20V4', 'M16 20v-7', 'M22 20H2'],
    proof: ['M7 3h7l5 5v13H7z', 'M14 3v5h5', 'M10 13h6', 'M10 17h6'],
    check: ['M4 12l5 5L20 6'],
    numbers: ['M4 9h16', 'M4 15h16', 'M10 4L8 20', 'M16 4l-2 16'],
    dots: ['M5 12h.01', 'M12 12h.01', 'M19 12h.01'],
    shield: ['M12 3.5l7 3v5c0 4.3-2.9 7.6-7 9-4.1-1.4-7-4.7-7-9v-5z'],
    wifi: ['M2 9a15 15 0 0 1 20 0', 'M5 12.5a10 10 0 0 1 14 0', 'M8.5 16a5 5 0 0 1 7 0', 'M12 19.5h.01'],
    info: ['M12 3a9 9 0 1 1 0 18a9 9 0 1 1 0-18z', 'M12 11v5', 'M12 8h.01'],
    ok: ['M12 3a9 9 0 1 1 0 18a9 9 0 1 1 0-18z', 'M8 12l3 3 5-6'],
    warn: ['M12 3L2 20h20z', 'M12 10v4', 'M12 17h.01'],
    arrow: ['M5 12h14', 'M13 6l6 6-6 6'],
    back: ['M19 12H5', 'M11 6l-6 6 6 6'],
    x: ['M6 6l12 12', 'M18 6L6 18'],
    sun: ['M12 8a4 4 0 1 1 0 8a4 4 0 1 1 0-8z', 'M12 2v2', 'M12 20v2', 'M2 12h2', 'M20 12h2', 'M4.9 4.9l1.4 1.4', 'M17.7 17.7l1.4 1.4', 'M4.9 19.1l1.4-1.4', 'M17.7 6.3l1.4-1.4'],
    moon: ['M20 14.5A8 8 0 0 1 9.5 4a8 8 0 1 0 10.5 10.5z'],
    down: ['M12 4v12', 'M6 11l6 6 6-6', 'M4 20h16'],
    file: ['M7 3h7l5 5v13H7z', 'M14 3v5h5'],
    vault: ['M5 11h14v10H5z', 'M8 11V8a4 4 0 0 1 8 0v3', 'M12 15v2'],
    spark: ['M12 3l2 6 6 2-6 2-2 6-2-6-6-2 6-2z'],
  };

  function svgPaths(paths, width, cls) {
    const NS = 'http://www.w3.org/2000/svg';
    const s = document.createElementNS(NS, 'svg');
    s.setAttribute('viewBox', '0 0 24 24');
    s.setAttribute('class', cls);
    s.setAttribute('aria-hidden', 'true');
    s.setAttribute('focusable', 'false');
    s.setAttribute('fill', 'none');
    s.setAttribute('stroke', 'currentColor');
    s.setAttribute('stroke-width', String(width));
    s.setAttribute('stroke-linecap', 'round');
    s.setAttribute('stroke-linejoin', 'round');
    for (const d of paths) {
      const p = document.createElementNS(NS, 'path');
      p.setAttribute('d', d);
      s.appendChild(p);
    }
    return s;
  }

  function icon(name) {
    return svgPaths(ICONS[name] || ICONS.info, 2, 'icon icon-' + name);
  }

  function brandMark(brand) {
    const paths = brand.mark && brand.mark.length ? brand.mark : [root.SHIELD_MARK || ICONS.shield[0]];
    return svgPaths(paths, 2.2, 'mark');
  }

  // ---- DOM helper ------------------------------------------------------

  // el('a', { href: '#/', class: 'x', onclick: f }, 'text', node…). Text is
  // always set as text, never parsed as markup.
  function el(tag, attrs, ...kids) {
    const e = document.createElement(tag);
    if (attrs) {
      for (const k of Object.keys(attrs)) {
        const v = attrs[k];
        if (v === undefined || v === null || v === false) continue;
        if (k.startsWith('on') && typeof v === 'function') e.addEventListener(k.slice(2), v);
        else if (k === 'class') e.className = v;
        else if (k === 'text') e.textContent = v;
        else e.setAttribute(k, v === true ? '' : String(v));
      }
    }
    for (const kid of kids.flat()) {
      if (kid === undefined || kid === null || kid === false) continue;
      e.appendChild(typeof kid === 'string' || typeof kid === 'number' ? document.createTextNode(String(kid)) : kid);
    }
    return e;
  }

  let uid = 0;
  function nextId(prefix) {
    return (prefix || 'f') + '-' + ++uid;
  }

  // ---- the shell -------------------------------------------------------

  const screens = {};
  // Menu actions that other modules provide (sealed files, handouts, documents).
  const actions = {};
  const hooks = { beforeStart: [], afterDraw: [] };
  let core = null;
  let brand = null;
  let S = null;
  let app = null;
  let main = null;
  let busyEl = null;
  let toastEl = null;
  let toastTimer = 0;
  let closeOpenModal = null;
  let closeMenu = null;

  function bridge() {
    const b = root.tenrowHost;
    return b && typeof b.invoke === 'function' ? b : null;
  }

  function isDesktop() {
    return !!bridge();
  }

  function go(route) {
    const target = '#/' + route;
    if (root.location.hash === target) render();
    else root.location.hash = target;
  }

  function busyPlaceholderShown() {
    return !!(main && main.querySelector('[aria-busy="true"]'));
  }

  function paintBusy() {
    if (!busyEl) return;
    busyEl.hidden = !(S.busy && !busyPlaceholderShown());
  }

  function privacyLabel() {
    if (isDesktop()) return 'Air-gapped: no network';
    return S.online ? 'Private: no connections' : 'Offline: still working';
  }

  function tabLink(t, short) {
    const current = S.route === t.id;
    return el('a', { href: '#/' + t.id, class: current ? 'tab current' : 'tab', 'aria-current': current ? 'page' : null },
      short ? null : icon(t.icon), el('span', { class: 'tab-name' }, short ? t.short : t.name));
  }

  function menuItems() {
    const dark = root.MVTheme && root.MVTheme.isDark();
    const items = [];
    const act = (name, label, ic) => { if (actions[name]) items.push({ label, icon: ic, run: actions[name] }); };
    act('save', 'Save to an encrypted file\u2026', 'vault');
    act('open', 'Open an encrypted file\u2026', 'file');
    act('schedule', 'Download the schedule and CPA brief', 'down');
    if (items.length) items.push({ sep: true });
    items.push({ label: 'Try a sample', icon: 'spark', run: () => go('start') });
    items.push({ label: 'Start over with my own numbers', icon: 'numbers', run: startOver });
    items.push({ sep: true });
    items.push({ label: dark ? 'Light theme' : 'Dark theme', icon: dark ? 'sun' : 'moon', run: switchTheme });
    items.push({ label: 'How privacy works here', icon: 'shield', run: privacyDialog });
    items.push({ label: brand.name + ' home', icon: 'back', href: '/' });
    return items;
  }

  function startOver() {
    ask('Start over?', 'This clears the numbers in this window. Any encrypted file you saved is not affected.', 'Clear and start over', () => {
      core.store.clear('mv-h');
      core.load(Core.blank());
      go('start');
    });
  }

  function switchTheme() {
    if (root.MVTheme) root.MVTheme.toggle();
    render();
  }

  function openMenu(button, fromKeyboard) {
    if (closeMenu) { closeMenu(); return; }
    const pop = el('div', { class: 'menu', role: 'menu', 'aria-label': 'Menu' });
    const entries = [];
    for (const it of menuItems()) {
      if (it.sep) { pop.appendChild(el('div', { class: 'menu-sep', role: 'separator' })); continue; }
      const node = it.href
        ? el('a', { href: it.href, role: 'menuitem', tabindex: '-1', class: 'menu-item' }, icon(it.icon), el('span', null, it.label))
        : el('button', { type: 'button', role: 'menuitem', tabindex: '-1', class: 'menu-item' }, icon(it.icon), el('span', null, it.label));
      node.addEventListener('click', (ev) => {
        if (!it.href) ev.preventDefault();
        close(false);
        if (it.run) it.run();
      });
      entries.push(node);
      pop.appendChild(node);
    }
    const focusAt = (i) => { const n = entries.length; entries[((i % n) + n) % n].focus(); };
    const onKey = (ev) => {
      const i = entries.indexOf(document.activeElement);
      if (ev.key === 'ArrowDown') { ev.preventDefault(); focusAt(i < 0 ? 0 : i + 1); }
      else if (ev.key === 'ArrowUp') { ev.preventDefault(); focusAt(i < 0 ? entries.length - 1 : i - 1); }
      else if (ev.key === 'Home') { ev.preventDefault(); focusAt(0); }
      else if (ev.key === 'End') { ev.preventDefault(); focusAt(entries.length - 1); }
      else if (ev.key === 'Escape' || ev.key === 'Esc' || ev.keyCode === 27) { ev.preventDefault(); ev.stopPropagation(); close(true); }
      else if (ev.key === 'Tab') { ev.preventDefault(); close(true); }
    };
    const onPress = (ev) => {
      if (!pop.contains(ev.target) && !button.contains(ev.target)) close(false);
    };
    function close(refocus) {
      document.removeEventListener('keydown', onKey, true);
      document.removeEventListener('pointerdown', onPress, true);
      pop.remove();
      button.setAttribute('aria-expanded', 'false');
      closeMenu = null;
      if (refocus) button.focus();
    }
    closeMenu = () => close(false);
    button.setAttribute('aria-expanded', 'true');
    button.parentNode.appendChild(pop);
    document.addEventListener('keydown', onKey, true);
    document.addEventListener('pointerdown', onPress, true);
    if (fromKeyboard) focusAt(0);
  }

  function menuButton() {
    const b = el('button', { type: 'button', class: 'icon-btn menu-btn', 'aria-label': 'Menu', 'aria-haspopup': 'menu', 'aria-expanded': 'false' }, icon('dots'));
    let keyOpen = false;
    b.addEventListener('keydown', (ev) => {
      if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') {
        ev.preventDefault();
        if (!closeMenu) openMenu(b, true);
      } else if (ev.key === 'Enter' || ev.key === ' ') {
        keyOpen = true;
      }
    });
    b.addEventListener('click', (ev) => {
      const fromKeyboard = keyOpen || ev.detail === 0;
      keyOpen = false;
      openMenu(b, fromKeyboard);
    });
    return b;
  }

  function drawShell(ready) {
    if (closeMenu) closeMenu();
    const tabs = brand.app.tabs;
    const top = el('header', { class: 'top' },
      el('div', { class: 'top-row' },
        el('a', { href: '#/' + brand.app.home, class: 'brand' }, brandMark(brand), el('span', { class: 'brand-name' }, brand.name)),
        ready ? el('nav', { class: 'tabs', 'aria-label': 'Screens' }, tabs.map((t) => tabLink(t, false))) : el('span', { class: 'spacer' }),
        el('div', { class: 'top-right' },
          el('button', { type: 'button', class: 'privacy-btn' + (S.online ? '' : ' offline'), title: 'How your numbers stay on this device', onclick: privacyDialog },
            el('span', { class: 'dot', 'aria-hidden': 'true' }), el('span', { class: 'privacy-label' }, privacyLabel())),
          ready ? el('a', { href: '#/numbers', class: 'numbers-btn' }, icon('numbers'), el('span', { class: 'numbers-label' }, 'Your numbers')) : null,
          el('div', { class: 'menu-wrap' }, menuButton()))));
    main = el('main', { id: 'main', class: 'main', tabindex: '-1' });
    const bottom = ready ? el('nav', { class: 'bottom-tabs', 'aria-label': 'Screens' }, tabs.map((t) => tabLink(t, true))) : null;
    busyEl = el('div', { class: 'busy-toast', role: 'status' }, el('span', { class: 'spinner', 'aria-hidden': 'true' }), 'Solving and checking every year\u2026');
    busyEl.hidden = true;
    toastEl = el('div', { class: 'toast', role: 'status', 'aria-live': 'polite' });
    toastEl.hidden = true;
    app.replaceChildren(top, main, bottom || '', busyEl, toastEl);
    fitTopBar();
  }

  function fitTopBar() {
    const row = app && app.querySelector('.top-row');
    if (!row) return;
    row.classList.remove('tight', 'tighter');
    if (row.scrollWidth - row.clientWidth >= 1) row.classList.add('tight');
    if (row.scrollWidth - row.clientWidth >= 1) row.classList.add('tighter');
  }

  function banner(kind, ...kids) {
    const ic = kind === 'warn' ? 'warn' : kind === 'bad' ? 'warn' : 'info';
    return el('div', { class: 'banner banner-' + kind, role: kind === 'bad' ? 'alert' : 'note' }, icon(ic), el('div', { class: 'banner-text' }, kids));
  }

  function addBanners() {
    if (!main) return;
    const now = currentYear();
    if (now > YEAR) main.prepend(banner('warn', outOfDateText(brand.name)));
    if (core.isSample() && core.ownStash()) {
      main.prepend(banner('info', 'This is a hypothetical sample. Your own numbers are kept aside. ',
        el('button', { type: 'button', class: 'btn small', onclick: () => core.backToOwn(brand.app.home) }, 'Back to my numbers')));
    }
    const rep = S.rep;
    const runsOut = rep && rep.summary && rep.summary.runs_out;
    if (runsOut && !['numbers', 'start', 'solve', 'clients', 'settings'].includes(S.route)) {
      main.prepend(banner('bad',
        'At ' + money(S.h.spend_month) + '/month the savings run out in ' + runsOut + ', even with steady markets, and the figures below include that shortfall. ',
        el('a', { href: '#/numbers/spending' }, 'Lower the monthly spending'), ' to see a plan that lasts.'));
    }
  }

  function currentYear() {
    return new Date().getFullYear();
  }

  function drawScreen(section) {
    const fn = screens[S.route];
    S.view = (fn && fn(main, section)) || {};
    root.MV_DRAWN = true;
  }

  function render() {
    if (!core) return;
    const f = parseFragment(root.location.hash);
    if (f.route === 'sample') {
      if (root.MVSamples) root.MVSamples.loadSample(f.section, f.third);
      return;
    }
    const ready = core.ready();
    const r = chooseRoute(f.route, ready, (x) => typeof screens[x] === 'function', brand.app.home);
    const moved = r !== S.route || busyPlaceholderShown();
    const same = !moved && f.section === S.sub;
    const oldScroll = root.scrollY || 0;
    S.route = r;
    S.sub = f.section;
    if (S.view && S.view.destroy) S.view.destroy();
    S.view = null;
    drawShell(ready);
    if (moved) main.classList.add('enter');
    drawScreen(f.section);
    addBanners();
    paintBusy();
    for (const fn of hooks.afterDraw) fn(S.route);
    if (S.view.refresh) S.view.refresh();
    root.scrollTo(0, same ? oldScroll : 0);
    document.title = windowTitle(r, brand);
  }

  function rerender() {
    if (!main) return;
    const y = root.scrollY || 0;
    if (S.view && S.view.destroy) S.view.destroy();
    main.replaceChildren();
    drawScreen(S.sub);
    addBanners();
    paintBusy();
    root.scrollTo(0, y);
  }

  // ---- dialogs and notices ----------------------------------------------

  function isTouch() {
    return !!(root.matchMedia && root.matchMedia('(hover: none) and (pointer: coarse)').matches);
  }

  function focusables(box) {
    return Array.from(box.querySelectorAll('a[href], button, input, select, textarea, [tabindex]'))
      .filter((n) => !n.disabled && n.tabIndex >= 0 && !n.closest('[hidden]') && n.getClientRects().length > 0);
  }

  function modal(title, body, actionsFn, onClose) {
    if (closeOpenModal) closeOpenModal();
    const back = el('div', { class: 'modal-back' });
    const titleId = nextId('dlg');
    const closeBtn = el('button', { type: 'button', class: 'icon-btn', 'aria-label': 'Close' }, icon('x'));
    const box = el('div', { class: 'modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': titleId, tabindex: '-1' });
    const bodyEl = el('div', { class: 'modal-body' });
    if (typeof body === 'string') bodyEl.appendChild(el('p', null, body));
    else if (body) bodyEl.appendChild(body);
    let closed = false;
    const prev = document.activeElement;
    function close() {
      if (closed) return;
      closed = true;
      root.removeEventListener('keydown', onKey, true);
      back.remove();
      if (closeOpenModal === close) closeOpenModal = null;
      if (prev && prev.focus && document.contains(prev)) prev.focus({ preventScroll: true });
      if (onClose) onClose();
    }
    function onKey(ev) {
      if (ev.key === 'Escape' || ev.key === 'Esc' || ev.keyCode === 27) {
        ev.preventDefault();
        ev.stopPropagation();
        close();
        return;
      }
      if (ev.key === 'Tab') {
        const f = focusables(box);
        if (!f.length) { ev.preventDefault(); box.focus(); return; }
        const first = f[0];
        const last = f[f.length - 1];
        const at = document.activeElement;
        if (ev.shiftKey && (at === first || !box.contains(at))) { ev.preventDefault(); last.focus(); }
        else if (!ev.shiftKey && (at === last || !box.contains(at))) { ev.preventDefault(); first.focus(); }
      }
    }
    closeBtn.addEventListener('click', close);
    back.addEventListener('pointerdown', (ev) => { if (ev.target === back) close(); });
    const buttons = actionsFn ? actionsFn(close) || [] : [];
    box.append(el('div', { class: 'modal-head' }, el('h2', { id: titleId }, title), closeBtn), bodyEl,
      buttons.length ? el('div', { class: 'modal-actions' }, buttons) : '');
    back.appendChild(box);
    document.body.appendChild(back);
    root.addEventListener('keydown', onKey, true);
    closeOpenModal = close;
    setTimeout(() => {
      if (closed) return;
      if (isTouch()) box.focus({ preventScroll: true });
      else {
        const target = box.querySelector('input:not([type=hidden]):not([disabled]), select:not([disabled]), textarea:not([disabled])') ||
          box.querySelector('.btn:not([disabled])');
        (target || box).focus({ preventScroll: true });
      }
      box.scrollTop = 0;
    }, 30);
    return close;
  }

  function ask(title, text, okLabel, onOk) {
    return modal(title, text, (close) => [
      el('button', { type: 'button', class: 'btn primary', onclick: () => { close(); onOk(); } }, okLabel),
      el('button', { type: 'button', class: 'btn', onclick: close }, 'Cancel'),
    ]);
  }

  function privacyDialog() {
    const data = 'your numbers';
    const body = el('div', { class: 'privacy' },
      el('p', null, 'Everything ' + brand.name + ' calculates runs inside this app, on your computer\u2019s own processor. ' +
        'The app\u2019s window is locked so it cannot open any network connection: no account, no server holding ' + data + ', no bank link.'),
      el('p', null, 'This page is also locked by your browser: it is served with a security rule (', el('code', null, 'connect-src \'none\''),
        ') that blocks it from opening any network connection at all. Even if someone wanted it to send ' + data + ' somewhere, the browser would refuse.'),
      S.online
        ? el('div', { class: 'banner banner-good' }, icon('wifi'), el('div', { class: 'banner-text' },
          'Try it: turn off your Wi-Fi now. Everything keeps working, because nothing needed the internet in the first place.'))
        : el('div', { class: 'banner banner-info' }, icon('wifi'), el('div', { class: 'banner-text' }, 'You are offline right now, and everything is still working.')),
      el('p', { class: 'small' }, 'Your numbers are kept in this window only. To keep them, save an encrypted file (menu, top right): ' +
        'it is locked with your passphrase (AES-256-GCM, key stretched with Argon2id) and stays wherever you put it.'));
    return modal('Your numbers never leave this device', body, (close) => [el('button', { type: 'button', class: 'btn primary', onclick: close }, 'Got it')]);
  }

  function toast(message) {
    if (!toastEl || !document.contains(toastEl)) {
      toastEl = el('div', { class: 'toast', role: 'status', 'aria-live': 'polite' });
      document.body.appendChild(toastEl);
    }
    toastEl.textContent = message;
    toastEl.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { toastEl.hidden = true; }, 4200);
  }

  // Saves a file the planner made: through the host's Save dialog in the
  // desktop window, as a browser download elsewhere.
  async function download(name, data, type) {
    const isText = typeof data === 'string';
    const b = bridge();
    if (b) {
      try {
        const path = isText
          ? await b.invoke('save_text', { name, text: data })
          : await b.invoke('save_b64', { name, b64: toBase64(data instanceof Uint8Array ? data : new Uint8Array(data)) });
        toast('Saved to ' + path);
        return path;
      } catch (e) {
        const text = typeof e === 'string' ? e : (e && e.message) || String(e);
        if (text !== 'cancelled') toast(text);
        return null;
      }
    }
    const blob = new Blob([data], { type: type || (isText ? 'text/plain' : 'application/octet-stream') });
    const url = URL.createObjectURL(blob);
    const a = el('a', { href: url, download: name, class: 'sr-only' });
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
    toast('Downloaded ' + name);
    return name;
  }

  // ---- shared controls ---------------------------------------------------

  function affix(text, cls) {
    return text ? el('span', { class: cls, 'aria-hidden': 'true' }, text) : null;
  }

  function moneyInput(value, onChange, options) {
    const o = options || {};
    const inp = el('input', { type: 'text', inputmode: 'decimal', placeholder: '0', autocomplete: 'off', 'aria-label': o.label || null, id: o.id || null });
    inp.value = moneyText(value);
    inp.addEventListener('input', () => onChange(parseMoney(inp.value), inp.value));
    inp.addEventListener('blur', () => { if (inp.value.trim() !== '') inp.value = moneyText(parseMoney(inp.value)); });
    inp.addEventListener('focus', () => inp.select());
    return el('span', { class: 'input money-input' }, affix('$', 'pre'), inp, affix(o.suffix, 'suf'));
  }

  function numInput(value, onChange, options) {
    const o = options || {};
    let last = typeof value === 'number' && isFinite(value) ? value : undefined;
    const inp = el('input', { type: 'text', inputmode: 'decimal', autocomplete: 'off', 'aria-label': o.label || null, id: o.id || null });
    inp.value = last === undefined ? '' : String(last);
    const read = () => parseFloat(inp.value.replace(/[^\d.-]/g, ''));
    inp.addEventListener('input', () => {
      const n = read();
      if (isFinite(n)) { last = n; onChange(n); }
    });
    inp.addEventListener('blur', () => { if (!isFinite(read())) inp.value = last === undefined ? '' : String(last); });
    return el('span', { class: 'input num-input' }, affix(o.prefix, 'pre'), inp, affix(o.suffix, 'suf'));
  }

  function seg(options, value, onChange, label) {
    const g = el('div', { role: 'group', 'aria-label': label || null, class: segClasses(options.map((x) => x[1])).join(' ') });
    const buttons = options.map(([v, text]) => {
      const b = el('button', { type: 'button', class: 'seg-btn', 'aria-pressed': String(v === value) }, text);
      b.addEventListener('click', () => {
        for (const o of buttons) o.setAttribute('aria-pressed', String(o === b));
        onChange(v);
      });
      return b;
    });
    g.append(...buttons);
    return g;
  }

  function field(label, control, help) {
    const wrap = el('div', { class: 'field' });
    const input = control.matches && control.matches('input, select, textarea') ? control : control.querySelector('input, select, textarea');
    const lab = el('label', { class: 'field-label' }, label);
    if (input) {
      if (!input.id) input.id = nextId('in');
      lab.setAttribute('for', input.id);
    }
    wrap.append(lab, control);
    if (help) {
      const hid = nextId('help');
      wrap.appendChild(el('p', { class: 'help', id: hid }, help));
      if (input) input.setAttribute('aria-describedby', hid);
    }
    return wrap;
  }

  function selectInput(options, value, onChange, label) {
    const s = el('select', { 'aria-label': label || null });
    for (const [v, text] of options) {
      const o = el('option', { value: String(v) }, text);
      if (String(v) === String(value)) o.selected = true;
      s.appendChild(o);
    }
    s.addEventListener('change', () => onChange(s.value));
    return s;
  }

  function topicChips(text) {
    return el('div', { class: 'topics' }, String(text).split(' \u00b7 ').map((t) => el('span', { class: 'topic' }, t)));
  }

  // ---- shared result widgets ------------------------------------------

  const WAIT_BARS = [38, 62, 50, 74, 58, 86, 66, 48, 70, 54, 80, 60];

  function waiting(mainEl, text) {
    if (S.error) {
      mainEl.appendChild(el('div', { class: 'card alert', role: 'alert' }, icon('warn'),
        el('h2', null, 'The plan could not be worked out'),
        el('p', { class: 'error-text' }, S.error),
        el('div', { class: 'row' },
          el('button', { type: 'button', class: 'btn primary', onclick: () => core.plan() }, 'Try again'),
          el('a', { href: '#/numbers', class: 'btn link' }, 'Check your numbers'))));
      return;
    }
    const bars = el('div', { class: 'ph-bars', 'aria-hidden': 'true' });
    for (const pct of WAIT_BARS) {
      const b = el('span', { class: 'ph-bar' });
      b.style.height = pct + '%';
      bars.appendChild(b);
    }
    mainEl.appendChild(el('div', { class: 'waiting', 'aria-busy': 'true' },
      el('div', { class: 'ph-head', 'aria-hidden': 'true' }, el('span', { class: 'ph-line wide' }), el('span', { class: 'ph-line' })),
      el('div', { class: 'ph-cards', 'aria-hidden': 'true' }, [1, 2, 3].map(() => el('div', { class: 'card ph-card' }, el('span', { class: 'ph-line' })))),
      el('div', { class: 'card ph-chart' },
        el('p', { class: 'ph-status' }, el('span', { class: 'spinner', 'aria-hidden': 'true' }), text || 'Finding your best plan\u2026'),
        bars)));
  }

  function verifiedChip(report) {
    const v = report && report.verify;
    if (!v) return null;
    if (v.ok) {
      return el('a', { href: '#/proof', class: 'chip good', title: 'Re-run from scratch: ' + v.years + ' years, largest difference ' + money(v.max_diff) },
        icon('shield'), 'Verified line by line on Form 1040', icon('arrow'));
    }
    return el('span', { class: 'chip warn' }, icon('warn'), 'Re-check found a difference: numbers shown are the re-run\u2019s');
  }

  function stateChip(report) {
    const code = S.h.state;
    const name = stateName(code);
    if (report && report.state_override) return el('span', { class: 'chip' }, icon('ok'), name + ': your own flat rate');
    if (noStateReturn(code)) return el('span', { class: 'chip' }, icon('ok'), 'No ' + name + ' income tax');
    if (report && report.state_exact) return el('span', { class: 'chip' }, icon('ok'), name + ' modeled exactly');
    return el('a', { href: '#/numbers/stateov', class: 'chip warn' }, icon('warn'), name + ' estimated: set your own rate');
  }

  function showPicked(bar) {
    const picked = bar.querySelector('[aria-pressed="true"]');
    const mark = () => bar.classList.toggle('scrolled', bar.scrollLeft > 4);
    if (!bar.dataset.watch) {
      bar.dataset.watch = '1';
      bar.addEventListener('scroll', mark, { passive: true });
    }
    if (picked && bar.scrollWidth > bar.clientWidth) {
      const target = picked.offsetLeft - (bar.clientWidth - picked.offsetWidth) / 2;
      bar.scrollLeft = Math.max(0, Math.min(target, bar.scrollWidth - bar.clientWidth));
    }
    mark();
  }

  function inhBreakdown(y) {
    const t = inhBreakdownText(S.h, y);
    return t ? el('p', { class: 'inh-breakdown' }, t) : null;
  }

  // ---- start-up --------------------------------------------------------

  function guardDrops() {
    let depth = 0;
    const hasFiles = (ev) => ev.dataTransfer && Array.from(ev.dataTransfer.types || []).includes('Files');
    root.addEventListener('dragenter', (ev) => {
      if (!hasFiles(ev)) return;
      depth++;
      document.body.classList.add('dragging-file');
    });
    root.addEventListener('dragleave', (ev) => {
      if (!hasFiles(ev)) return;
      depth = Math.max(0, depth - 1);
      if (!depth) document.body.classList.remove('dragging-file');
    });
    root.addEventListener('dragover', (ev) => { if (hasFiles(ev)) ev.preventDefault(); });
    root.addEventListener('drop', (ev) => {
      ev.preventDefault();
      depth = 0;
      document.body.classList.remove('dragging-file');
      const t = ev.target;
      const inBox = t && t.closest && (t.closest('.drop-box') || t.closest('.modal-back'));
      const files = ev.dataTransfer && ev.dataTransfer.files;
      if (!inBox && !closeOpenModal && files && files.length && root.MVDocs && root.MVDocs.dropAnywhere) {
        root.MVDocs.dropAnywhere(Array.from(files));
      }
    });
  }

  function desktopLinks() {
    if (!isDesktop()) return;
    document.documentElement.classList.add('desktop');
    document.addEventListener('click', (ev) => {
      const a = ev.target && ev.target.closest && ev.target.closest('a[href]');
      if (!a) return;
      const href = a.getAttribute('href');
      if (!href.startsWith('/') || href.startsWith('/app/') || href.startsWith('/assets/')) return;
      ev.preventDefault();
      Promise.resolve(bridge().invoke('open_site', { path: href })).catch(() => {});
    });
  }

  function boot(theCore, theBrand, appEl) {
    core = theCore;
    brand = theBrand;
    S = core.S;
    app = appEl;
    core.hooks.redraw = () => {
      if (S.view && S.view.live) rerender();
      else if (S.view && S.view.refresh) S.view.refresh();
    };
    core.hooks.busy = paintBusy;
    core.hooks.go = go;
    const refit = Core.debounce(fitTopBar, 120);
    root.addEventListener('resize', refit);
    if (document.fonts && document.fonts.ready) document.fonts.ready.then(fitTopBar);
    core.restore();
    root.addEventListener('hashchange', () => {
      const first = parseFragment(root.location.hash).route;
      if (first !== S.route && closeOpenModal) closeOpenModal();
      render();
    });
    guardDrops();
    S.online = root.navigator ? root.navigator.onLine !== false : true;
    const onNet = () => { S.online = root.navigator.onLine !== false; const l = app.querySelector('.privacy-label'); if (l) l.textContent = privacyLabel(); };
    root.addEventListener('online', onNet);
    root.addEventListener('offline', onNet);
    desktopLinks();
    for (const f of hooks.beforeStart) f(S.h);
    render();
    if (core.ready() && S.gen === 0) core.plan();
  }

  const MVShell = {
    STATES, NO_STATE_RETURN, FREE_ROUTES, ICONS,
    stateName, noStateReturn, formsLine, parseMoney, moneyText, parseFragment, chooseRoute, windowTitle, segClasses,
    inhAccountsOf: inhAccounts, fromInheritedOf: fromInherited, inhBreakdownText, outOfDateText, toBase64,
    screens, actions, hooks,
    el, icon, brandMark, go, render, rerender, modal, ask, toast, download, privacyDialog, boot,
    field, moneyInput, numInput, seg, selectInput, topicChips,
    waiting, verifiedChip, stateChip, showPicked, inhBreakdown,
    inhAccounts: (y) => inhAccounts(S.h, y),
    fromInherited: (y, total) => fromInherited(S.h, y, total),
    isModalOpen: () => !!closeOpenModal,
  };
  root.MVShell = MVShell;
  if (typeof module !== 'undefined' && module.exports) module.exports = MVShell;
})(typeof globalThis !== 'undefined' ? globalThis : this);
