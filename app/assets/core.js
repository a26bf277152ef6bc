/* Planner core: the one household being planned, the latest plan report,
 * device storage, cleaning into the engine's input, the re-planning cycle
 * (quick, full, history test) and the formatting every screen uses. */
(function (root) {
  'use strict';

  const YEAR = 2026;
  // The first answer follows a short pause after the last change, so it is on
  // the screen within moments of the last keystroke. The full search starts
  // only once the person has paused for FULL_QUIET_MS: typing does not start
  // (and stop) a long search at every keystroke.
  const REPLAN_MS = 40;
  const FULL_QUIET_MS = 380;
  const Charts = root.Charts || (typeof require === 'function' ? require('./charts.js') : null);
  const LanesKit = root.MVLanesKit || (typeof require === 'function' ? require('./lanes.js') : null);

  // ---- templates -------------------------------------------------------

  /** A person of the given age, with any extra fields laid over. */
  function person(age, extra) {
    const p = {
      name: '', birth_year: YEAR - age, birth_month: 6,
      pretax: 0, basis: 0, roth: 0, pia: 0, ss_now: 0, claim: 0, wages: 0, retire_age: 0,
      live_to: 95,
    };
    return extra ? Object.assign(p, extra) : p;
  }

  function blank() {
    return {
      start_year: YEAR, state: '', married: true, people: [person(63), person(61)],
      spend_month: 0, giving: 0, cash: 0, taxable: 0, gain_share: 0.5, lots: [],
      st_carry: 0, lt_carry: 0, muni: 0, pensions: [], events: [],
      health: { pre65: 'aca', aca_month: 0, employer_month: 0, medigap_month: 180, part_d_month: 40 },
      prior: { magi1: 0, magi2: 0, tax1: 0, agi1: 0, paid: 0 },
      assume: {
        inflation: 0.025, ret: 0.06, stocks: 0.6, yield_: 0.018, qualified: 0.85,
        cash_rate: 0.035, health_infl: 0.05, heir_rate: 0.30,
      },
      opts: { widow: false, widow_age: 75, qcd: true, ssa44: true, property_tax: 0, mortgage: 0, medical: 0 },
      ui: { split: 'even', profit: 'half', ages: [63, 61] },
    };
  }

  // ---- cleaning --------------------------------------------------------

  function clone(x) {
    return x === undefined ? undefined : JSON.parse(JSON.stringify(x));
  }

  function isObj(x) {
    return x !== null && typeof x === 'object' && !Array.isArray(x);
  }

  // A finite number stays; text loses "$", commas and white space and is read
  // by its leading number part; anything else gives d.
  function tidyNum(v, d) {
    if (typeof v === 'number') return isFinite(v) ? v : d;
    if (typeof v === 'string') {
      const n = parseFloat(v.replace(/[$,\s]/g, ''));
      return isFinite(n) ? n : d;
    }
    return d;
  }

  function tidyLike(x, t) {
    for (const k of Object.keys(t)) {
      const tv = t[k];
      if (x[k] === undefined || x[k] === null && typeof tv !== 'string') {
        x[k] = clone(tv);
        continue;
      }
      const v = x[k];
      if (typeof tv === 'number') x[k] = tidyNum(v, tv);
      else if (typeof tv === 'boolean') {
        if (typeof v !== 'boolean') x[k] = v === 'true' || v === 1;
      } else if (typeof tv === 'string') {
        if (v === null) x[k] = tv;
        else if (typeof v !== 'string') x[k] = String(v);
      } else if (Array.isArray(tv)) {
        if (!Array.isArray(v)) x[k] = clone(tv);
      } else if (isObj(tv)) {
        if (!isObj(v)) x[k] = clone(tv);
        else tidyLike(v, tv);
      }
    }
    return x;
  }

  function whole(v) {
    return Math.round(tidyNum(v, 0));
  }

  const LISTS = {
    lots: { nums: ['value', 'basis', 'er'], whole: [] },
    inherited: { nums: ['balance', 'taken'], whole: ['owner', 'death_year', 'owner_birth_year'] },
    pensions: { nums: ['amount', 'start_age', 'cola', 'survivor', 'taxable'], whole: ['owner'] },
    events: { nums: ['amount'], whole: ['year', 'years'] },
    property: { nums: ['value', 'basis', 'depreciation', 'dep_year', 'rent', 'growth', 'sale_cost'], whole: ['owner', 'sell_year'] },
  };

  /** Brings any household (stored, opened from a file, older) to the blank household's shape. */
  function tidy(h) {
    if (!isObj(h)) return blank();
    const kept = Array.isArray(h.people) ? h.people.filter(isObj) : null;
    tidyLike(h, blank());
    h.people = kept && kept.length ? kept : blank().people;
    const tp = person(60);
    for (const p of h.people) {
      tidyLike(p, tp);
      p.birth_year = whole(p.birth_year);
      p.birth_month = whole(p.birth_month);
      p.claim = whole(p.claim);
      // Optional answers: a figure that isn't a number is no answer.
      for (const k of ['employer_plan', 'left_employer']) {
        if (!(k in p)) continue;
        const n = tidyNum(p[k], NaN);
        if (isFinite(n)) p[k] = k === 'left_employer' ? Math.round(n) : n;
        else delete p[k];
      }
    }
    h.start_year = whole(h.start_year);
    if (isObj(h.advisor)) {
      const a = h.advisor;
      if ('years' in a) a.years = whole(a.years);
      for (const k of ['fee', 'er_old', 'er_new']) if (k in a) a[k] = tidyNum(a[k], 0);
    }
    for (const name of Object.keys(LISTS)) {
      if (!(name in h)) continue;
      const kinds = LISTS[name];
      const list = Array.isArray(h[name]) ? h[name].filter(isObj) : [];
      for (const e of list) {
        for (const k of kinds.nums) if (k in e) e[k] = tidyNum(e[k], 0);
        for (const k of kinds.whole) if (k in e) e[k] = whole(e[k]);
      }
      h[name] = list;
    }
    // A Roth IRA owner never has required withdrawals. The eligible-beneficiary mark is true only as a
    // boolean true (or the text "true" or the number 1, as tidyLike reads them), so the engine always reads a boolean.
    for (const a of h.inherited || []) {
      if (a.roth === true) a.after_rbd = false;
      if ('edb' in a) a.edb = a.edb === true || a.edb === 'true' || a.edb === 1;
    }
    return h;
  }

  /** The household as the engine receives it: tidied, without page state, one person when single. */
  function engineInput(h) {
    const x = tidy(clone(h));
    delete x.ui;
    if (x.married === false) x.people = x.people.slice(0, 1);
    return x;
  }

  /** Whether the household can be planned: a state, an inherited balance and spending. */
  function ready(h) {
    if (!isObj(h)) return false;
    const state = typeof h.state === 'string' && h.state.trim() !== '';
    const inh = Array.isArray(h.inherited) && h.inherited.some((a) => isObj(a) && tidyNum(a.balance, 0) > 0);
    return state && inh && tidyNum(h.spend_month, 0) > 0;
  }

  // The person's sentence for an engine failure.
  function readFailure(message) {
    const msg = String(message || '');
    if (!msg.startsWith('Couldn\'t read the input')) return msg;
    const m = /invalid type: string "([^"]{0,40})"/.exec(msg);
    const part = m ? ' ("' + m[1] + '" isn\'t a number)' : '';
    return 'One of the figures couldn\'t be read' + part + '. Check your numbers and correct it; everything else is kept.';
  }

  // ---- formats ---------------------------------------------------------

  function money(x) {
    if (typeof x !== 'number' || !isFinite(x)) return '\u2014';
    const r = Math.floor(Math.abs(x) + 0.5);
    return (x < 0 && r !== 0 ? '-$' : '$') + r.toLocaleString('en-US');
  }

  function signed(x) {
    if (typeof x !== 'number' || !isFinite(x)) return '\u2014';
    return (x >= 0 ? '+' : '\u2212') + money(Math.abs(x));
  }

  function compact(x) {
    return Charts.compact(x);
  }

  function pct(x, d) {
    if (typeof x !== 'number' || !isFinite(x)) return '\u2014';
    return (x * 100).toFixed(d === undefined ? 1 : d) + '%';
  }

  function plural(n, one, many) {
    const count = typeof n === 'number' ? n.toLocaleString('en-US') : String(n);
    return count + ' ' + (n === 1 ? one : many === undefined ? one + 's' : many);
  }

  function ageText(m) {
    const y = Math.floor(m / 12);
    const mo = m - y * 12;
    return mo === 0 ? String(y) : y + ' and ' + plural(mo, 'month');
  }

  function shortName(s) {
    const t = String(s || '').trim();
    return t.length > 20 && /\s/.test(t) ? t.split(/\s+/)[0] : t;
  }

  const PLACEHOLDER_NAMES = ['You', 'Your spouse', 'Client', 'Spouse'];
  function nameList(names) {
    return (names || []).filter((n) => n && String(n).trim() !== '' && !PLACEHOLDER_NAMES.includes(String(n).trim()));
  }

  function cap(t) {
    const s = String(t || '');
    return s.charAt(0).toUpperCase() + s.slice(1);
  }

  function debounce(fn, ms, timers) {
    const T = timers || root;
    let t = 0;
    return function () {
      const args = arguments;
      T.clearTimeout(t);
      t = T.setTimeout(() => fn.apply(null, args), ms);
    };
  }

  // ---- device storage --------------------------------------------------

  // Session first, then persistent; every failure is ignored so the planner
  // keeps working in memory.
  function makeStore(session, local) {
    const tryDo = (f, d) => { try { return f(); } catch (e) { return d; } };
    const parse = (t) => {
      if (t === null || t === undefined) return undefined;
      try { return JSON.parse(t); } catch (e) { return undefined; }
    };
    return {
      get(key) {
        const s = parse(tryDo(() => session && session.getItem(key), null));
        if (s !== undefined && s !== null) return s;
        const p = parse(tryDo(() => local && local.getItem(key), null));
        return p === null ? undefined : p;
      },
      set(key, value, remember) {
        const text = JSON.stringify(value);
        tryDo(() => session && session.setItem(key, text));
        if (remember) tryDo(() => local && local.setItem(key, text));
        else tryDo(() => local && local.removeItem(key));
      },
      raw(key) {
        const v = tryDo(() => local && local.getItem(key), null);
        return v === null ? undefined : v;
      },
      put(key, text) {
        if (text === null || text === undefined) tryDo(() => local && local.removeItem(key));
        else tryDo(() => local && local.setItem(key, String(text)));
      },
      clear(key) {
        tryDo(() => session && session.removeItem(key));
        tryDo(() => local && local.removeItem(key));
      },
    };
  }

  // ---- the planner -----------------------------------------------------

  /**
   * @param {{ lanes: object, store: object, timers?: object }} env
   */
  function createCore(env) {
    const lanes = env.lanes;
    const store = env.store;
    const timers = env.timers || root;
    const S = {
      h: blank(), rep: null, full: false, bt: null, gen: 0, busy: false, error: '',
      remember: false, route: '', sub: '', view: null, proofYear: YEAR, online: true,
    };
    const callbacks = [];
    // The shell fills these in: redraw the live screen, repaint the busy toast, route.
    const hooks = { redraw() {}, busy() {}, go() {} };

    function changed() {
      for (const f of callbacks.slice()) {
        try { f(S); } catch (e) { if (root.console) root.console.error(e); }
      }
    }

    function notify() {
      changed();
      hooks.redraw();
      hooks.busy();
    }

    function save() {
      store.set('mv-h', S.h, S.remember);
    }

    // The household copies: the household itself and the figures put aside
    // while a sample is shown. Both live only as long as remembering says.
    const HOUSEHOLD_KEYS = ['mv-h', 'mv-own'];

    // Reads `remember` and the stored household. With remembering off, any
    // household copy left in persistent storage (by an older version, or a
    // window closed mid-change) is removed before anything is read.
    function restore() {
      S.remember = store.raw('mv-remember') === '1';
      if (!S.remember) for (const k of HOUSEHOLD_KEYS) store.put(k, null);
      const stored = store.get('mv-h');
      S.h = isObj(stored) ? tidy(Object.assign(blank(), stored)) : blank();
    }

    // Turning remembering off removes every household copy from persistent
    // storage (the put-aside own figures too, which would otherwise stay there
    // in the clear); turning it on stores them there as well.
    function setRemember(on) {
      S.remember = !!on;
      store.put('mv-remember', on ? '1' : null);
      save();
      const own = store.get('mv-own');
      if (own !== undefined) store.set('mv-own', own, S.remember);
      else store.put('mv-own', null);
    }

    // The quiet gate: open once FULL_QUIET_MS have passed since the last
    // change. A full search waits for it.
    let quiet = true;
    let quietTimer = 0;
    let quietWaiters = [];
    function changedNow() {
      quiet = false;
      timers.clearTimeout(quietTimer);
      quietTimer = timers.setTimeout(() => {
        quiet = true;
        const w = quietWaiters;
        quietWaiters = [];
        for (const f of w) f();
      }, FULL_QUIET_MS);
    }
    function whenQuiet() {
      return quiet ? Promise.resolve() : new Promise((r) => quietWaiters.push(r));
    }

    // How many lanes a search is split over, from the processors the
    // browser reports.
    const parts = LanesKit && LanesKit.partsFor
      ? LanesKit.partsFor(env.cores !== undefined ? env.cores : root.navigator && root.navigator.hardwareConcurrency)
      : 1;

    // The quick search warm-started from the last answer has one start and
    // runs on its own lane, which never waits behind a full search. Without a
    // warm plan, and for the full search, the starts are split over lanes.
    function search(input, warm, effort) {
      return lanes.plan(input, warm, effort, effort === 'quick' && warm ? { lane: 'quick' } : { parts });
    }

    async function plan() {
      if (!ready(S.h)) return;
      const g = ++S.gen;
      const input = engineInput(S.h);
      const warm = S.rep ? S.rep.plan : undefined;
      S.busy = true;
      S.error = '';
      hooks.busy();
      // A full search of an older cycle would only hold the lanes and the
      // processors: it is stopped.
      if (lanes.stopSearch) lanes.stopSearch();
      try {
        // The first answer, in moments: the last plan (or, for a new
        // household, the best standard start) worked out for the household as
        // it is now, without a search, on a lane that only ever answers these.
        // Provisional, like the quick answer that follows it.
        const first = await lanes.plan(input, warm, 'first', { lane: 'first' });
        if (S.gen !== g) return;
        S.rep = first;
        S.full = false;
        S.bt = null;
        notify();
        const quick = await search(input, warm, 'quick');
        if (S.gen !== g) return;
        S.rep = quick;
        notify();
        await whenQuiet();
        if (S.gen !== g) return;
        const full = await search(input, quick.plan, 'full');
        if (S.gen !== g) return;
        S.rep = full;
        S.full = true;
        S.busy = false;
        notify();
        const bt = await lanes.backtest(input, full.plan);
        if (S.gen !== g) return;
        S.bt = bt;
        notify();
      } catch (e) {
        if (LanesKit.isSuperseded(e) || S.gen !== g) return;
        S.error = readFailure(e && e.message);
        S.busy = false;
        notify();
      } finally {
        if (S.gen === g) S.busy = false;
      }
    }

    const replan = debounce(() => { plan(); }, REPLAN_MS, timers);

    /**
     * Applies a change: a function that edits the household, or fields to lay over it.
     * @param {Function|object} change
     * @param {{ replan?: boolean }} [options]
     */
    function update(change, options) {
      if (typeof change === 'function') change(S.h);
      else if (isObj(change)) Object.assign(S.h, change);
      // An edited sample becomes the person's own.
      if (isObj(S.h.ui)) S.h.ui.sample = false;
      save();
      if (!options || options.replan !== false) {
        changedNow();
        replan();
      }
      changed();
    }

    function load(h) {
      S.h = tidy(h);
      S.rep = null;
      S.bt = null;
      S.full = false;
      S.error = '';
      // Answers still on their way belong to the household being replaced.
      S.gen++;
      S.busy = false;
      if (!(isObj(S.h.ui) && S.h.ui.sample)) store.clear('mv-own');
      save();
      plan();
      changed();
    }

    function isSample() {
      return isObj(S.h.ui) && S.h.ui.sample === true;
    }

    function stashOwn() {
      if (ready(S.h) && !isSample()) store.set('mv-own', S.h, S.remember);
    }

    function ownStash() {
      const o = store.get('mv-own');
      return isObj(o) && ready(tidy(clone(o))) ? o : undefined;
    }

    function backToOwn(home) {
      const o = ownStash();
      if (!o) return false;
      load(Object.assign(blank(), o));
      hooks.go(home);
      return true;
    }

    return {
      S, hooks, store,
      // How many lanes a search is split over.
      parts,
      onChange(f) { callbacks.push(f); },
      restore, setRemember, save, plan, replan, update, load, notify,
      stashOwn, ownStash, backToOwn, isSample,
      ready: () => ready(S.h),
      input: () => engineInput(S.h),
    };
  }

  const MVCore = {
    YEAR, REPLAN_MS, FULL_QUIET_MS, person, blank, tidyNum, tidyLike, tidy, engineInput, ready, readFailure,
    money, signed, compact, pct, ageText, shortName, nameList, plural, cap, debounce, clone,
    makeStore, createCore,
  };
  root.MVCore = MVCore;
  if (typeof module !== 'undefined' && module.exports) module.exports = MVCore;
})(typeof globalThis !== 'undefined' ? globalThis : this);
