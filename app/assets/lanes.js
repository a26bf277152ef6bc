/* Engine lanes: named queues, each served by its own worker thread with its
 * own engine instance. Searches use "latest wins": a newer request of the
 * same method drops an older one still waiting in the same lane.
 *
 * Worker protocol. To the worker: { id, method, input, args }. Back:
 * { id, ok: true, out, ms } or { id, ok: false, error }; a worker that could
 * not load the engine answers { id, load: true, ok: false, error }. */
(function (root) {
  'use strict';

  const VERSION = '26e6acf381';
  const DID_NOT_LOAD = 'The planning engine didn\u2019t load, perhaps because the connection dropped. Try again.';
  const UNREADABLE = 'The engine sent back something unreadable.';
  const STOPPED = 'The engine stopped.';

  /** @typedef {{ post(msg: object): void, stop(): void }} LaneWorker */
  /** @typedef {{ message(msg: object): void, fail(text: string): void }} WorkerHooks */

  function superseded() {
    const e = new Error('superseded');
    e.superseded = true;
    return e;
  }

  function isSuperseded(e) {
    return !!(e && e.superseded);
  }

  function failure(text) {
    return new Error(text);
  }

  // The lane of the compiling warm-up (see warmUp).
  const WARM_LANE = 'warm';

  // At most this many lanes share one plan search, and this many wherever
  // there is more than one processor (see partsFor).
  const MAX_PARTS = 8;
  const MIN_PARTS = 4;

  function partLane(i) {
    return i === 0 ? 'main' : 'main' + (i + 1);
  }

  // The better of two part answers: the higher search score, then the lower
  // start. An answer without a search record loses to one with it, and a
  // part that had no starts of its own (start -1) to one that searched.
  function betterPart(a, b) {
    const sa = a && a.search, sb = b && b.search;
    if (!sb) return !!sa;
    if (!sa) return false;
    const searchedA = sa.start >= 0, searchedB = sb.start >= 0;
    if (searchedA !== searchedB) return searchedA;
    if (sa.score !== sb.score) return sa.score > sb.score;
    return sa.start < sb.start;
  }

  // A part's answer of a search's first round (see secondRound).
  function isFirstRound(a) {
    return !!a && typeof a === 'object' && Array.isArray(a.searched);
  }

  function bestPart(answers) {
    let best = answers[0];
    let ms = 0;
    for (const a of answers) {
      if (betterPart(a, best)) best = a;
      if (a && typeof a.__ms === 'number' && a.__ms > ms) ms = a.__ms;
    }
    if (best && typeof best === 'object' && !Array.isArray(best)) best.__ms = ms;
    return best;
  }

  // The simulated years (`steps`) of the longest of a round's answers.
  function mostYears(answers) {
    let most = 0;
    for (const a of answers) if (a && typeof a.steps === 'number' && a.steps > most) most = a.steps;
    return most;
  }

  // How many lanes a plan search is split over: one lane a processor, from
  // MIN_PARTS to MAX_PARTS, wherever there is more than one processor (or
  // the browser does not say), one on a single processor. A cold search's
  // first round has up to eight distinct starts, dealt out over the parts in
  // turn, and a part left without one answers at once, so with a processor
  // for each start the round waits for one start's search only; with more
  // parts than processors the processors share the parts, so no processor
  // waits on another's second start while the other has none left. The
  // second round takes four lanes, full's third up to eight.
  function partsFor(cores) {
    const c = Math.floor(Number(cores));
    if (c === 1) return 1;
    return c > MIN_PARTS ? Math.min(c, MAX_PARTS) : MIN_PARTS;
  }

  // Page workers behind the small LaneWorker face. Errors a worker cannot
  // report itself (its script did not arrive) come through the error event.
  //
  // One compiled engine serves every lane: the first worker is told to
  // compile the engine image ({ engine: null }) and sends the compiled module
  // back ({ compiled }); every later worker is handed that module
  // ({ engine: module }) and only instantiates it, so a new lane (or a lane
  // restarted after a stopped search) is ready in moments instead of
  // compiling the image again beside the searches. Workers started while the
  // first one compiles wait for its module; if that worker fails or is
  // stopped first, the next waiting one compiles instead.
  function browserSpawn(url, WorkerClass) {
    const Ctor = WorkerClass || root.Worker;
    let compiled = null;
    let compiler = null;
    const waiting = [];

    function give(w) {
      if (compiled) {
        try {
          w.postMessage({ engine: compiled });
          return;
        } catch (e) {
          // A host that cannot pass the module on: each worker compiles.
          compiled = null;
        }
      }
      if (!compiler) {
        compiler = w;
        w.postMessage({ engine: null });
      } else {
        waiting.push(w);
      }
    }

    function gone(w) {
      const i = waiting.indexOf(w);
      if (i >= 0) waiting.splice(i, 1);
      if (compiler === w) {
        compiler = null;
        const next = waiting.shift();
        if (next) give(next);
      }
    }

    function arrived(w, module) {
      if (compiler === w) compiler = null;
      if (!compiled) compiled = module;
      const ws = waiting.splice(0);
      for (const x of ws) give(x);
    }

    return function spawn(name, hooks) {
      let w;
      try {
        w = new Ctor(url, { name: 'lane-' + name });
      } catch (e) {
        setTimeout(() => hooks.fail((e && e.message) || ''), 0);
        return { post() {}, stop() {} };
      }
      w.onmessage = (ev) => {
        const m = ev.data || {};
        if (m.compiled) arrived(w, m.compiled);
        else if (m.load) {
          gone(w);
          hooks.fail(m.error || '');
        } else hooks.message(m);
      };
      w.onerror = (ev) => {
        if (ev && ev.preventDefault) ev.preventDefault();
        gone(w);
        hooks.fail('');
      };
      give(w);
      return {
        post(msg) { w.postMessage(msg); },
        stop() {
          gone(w);
          w.onmessage = null;
          w.onerror = null;
          w.terminate();
        },
      };
    };
  }

  function browserRand(n) {
    const out = new Uint8Array(n);
    root.crypto.getRandomValues(out);
    return out;
  }

  /**
   * @param {{ spawn: (name: string, hooks: WorkerHooks) => LaneWorker, rand?: (n: number) => Uint8Array }} env
   */
  function createLanes(env) {
    const spawn = env.spawn;
    const rand = env.rand || browserRand;
    const lanes = new Map();
    let lastId = 0;
    let splits = true;
    // Counts split searches, so a second round knows a newer one started.
    let splitGen = 0;

    function startWorker(lane) {
      const hooks = {
        message(msg) { if (lane.worker === w) completed(lane, msg); },
        fail(text) { if (lane.worker === w) loadFailed(lane, text); },
      };
      const w = spawn(lane.name, hooks);
      lane.worker = w;
    }

    function dropWorker(lane) {
      const w = lane.worker;
      lane.worker = null;
      if (w) {
        try { w.stop(); } catch (e) { /* already gone */ }
      }
    }

    function laneNamed(name) {
      let lane = lanes.get(name);
      if (!lane) {
        lane = { name, worker: null, busy: null, queue: [] };
        lanes.set(name, lane);
        startWorker(lane);
      }
      return lane;
    }

    function pump(lane) {
      if (lane.busy || lane.queue.length === 0) return;
      if (!lane.worker) startWorker(lane);
      const job = lane.queue.shift();
      lane.busy = job;
      const msg = { id: job.id, method: job.method, input: job.input };
      if (job.args) msg.args = job.args;
      lane.worker.post(msg);
    }

    function settleAnswer(job, msg) {
      if (!job.parse) return job.resolve(msg.out);
      let ans;
      try {
        ans = JSON.parse(msg.out);
      } catch (e) {
        return job.reject(failure(UNREADABLE));
      }
      if (ans && typeof ans === 'object' && typeof ans.error === 'string' && ans.error !== '') {
        return job.reject(failure(ans.error));
      }
      if (ans && typeof ans === 'object' && !Array.isArray(ans)) ans.__ms = msg.ms;
      job.resolve(ans);
    }

    function completed(lane, msg) {
      const job = lane.busy;
      lane.busy = null;
      if (job && job.id === msg.id) {
        if (msg.ok) settleAnswer(job, msg);
        else job.reject(failure(msg.error || STOPPED));
      }
      if (!msg.ok) {
        // A failure inside the engine can leave its instance unusable.
        dropWorker(lane);
        startWorker(lane);
      }
      pump(lane);
    }

    function loadFailed(lane, text) {
      const err = text || DID_NOT_LOAD;
      const jobs = (lane.busy ? [lane.busy] : []).concat(lane.queue);
      lane.busy = null;
      lane.queue = [];
      dropWorker(lane);
      for (const j of jobs) j.reject(failure(err));
    }

    /**
     * @param {string} method
     * @param {object} [payload]
     * @param {{ lane?: string, replace?: boolean, parse?: boolean, args?: object, stoppable?: boolean, warming?: boolean }} [options]
     */
    function call(method, payload, options) {
      const o = options || {};
      // A search a person waits on ends the warm-up: it must not share the
      // processors with it.
      if ((method === 'plan' || method === 'compare') && !o.warming) stopWarm();
      const lane = laneNamed(o.lane || 'aux');
      return new Promise((resolve, reject) => {
        const job = {
          id: ++lastId,
          method,
          input: payload === undefined || payload === null ? '{}' : JSON.stringify(payload),
          args: o.args || null,
          parse: o.parse !== false,
          stoppable: !!o.stoppable,
          resolve,
          reject,
        };
        if (o.replace) {
          const kept = [];
          for (const w of lane.queue) {
            if (w.method === method) w.reject(superseded());
            else kept.push(w);
          }
          lane.queue = kept;
        }
        lane.queue.push(job);
        pump(lane);
      });
    }

    /**
     * A plan search split over `n` lanes: part i runs on its own lane ("main",
     * then "main2", "main3", ...) and searches the distinct starts of rank r
     * with r mod n == i.
     * The answer kept is the part with the highest `search.score`, ties going
     * to the lowest `search.start`: the plan a single call would choose. Its
     * `__ms` is the slowest part's, the time the person waited; a search in
     * rounds also gives `__years`, each round's simulated years on its
     * busiest lane (what the rounds' waits are made of).
     * @param {object} household
     * @param {object} [warm]
     * @param {string} effort
     * @param {number} [n]
     */
    function planParts(household, warm, effort, n) {
      const of = Math.max(1, Math.min(MAX_PARTS, Math.floor(Number(n) || 1)));
      if (of === 1 || !splits) return call('plan', { household, warm, effort }, { lane: 'main', replace: true, stoppable: true });
      const gen = ++splitGen;
      const calls = [];
      for (let i = 0; i < of; i++) {
        calls.push(call('plan', { household, warm, effort, part: { index: i, of } },
          { lane: partLane(i), replace: true, stoppable: true }));
      }
      return Promise.all(calls).then((answers) => {
        if (answers.every(isFirstRound)) return secondRound(household, warm, effort, answers, gen, of);
        // An engine that answers without a search record searched every
        // start in every part: later searches are not split.
        if (!answers.some((a) => a && typeof a === 'object' && a.search)) splits = false;
        return bestPart(answers);
      });
    }

    // A search in two rounds: every part answered its starts' first
    // searches ({ searched: [{ start, score, plan }], continued: k }); the k
    // best of all (the highest score, ties to the lowest start) are taken
    // further, one per lane, and the better answer is kept as bestPart keeps
    // it: the plan a single call chooses. With `third: n` (n > 0) a third
    // round follows (thirdRound), with `switches: m` more calls in it. The
    // time is the rounds' slowest parts. A newer split search started
    // meanwhile supersedes this one. `of`: the lanes the search is split over.
    function secondRound(household, warm, effort, answers, gen, of) {
      if (gen !== splitGen) return Promise.reject(superseded());
      const all = [];
      let ms = 0;
      for (const a of answers) {
        for (const x of a.searched) all.push(x);
        if (typeof a.__ms === 'number' && a.__ms > ms) ms = a.__ms;
      }
      all.sort((a, b) => (a.score !== b.score ? b.score - a.score : a.start - b.start));
      const k = Math.max(1, Math.min(MAX_PARTS, Math.floor(Number(answers[0].continued) || 1)));
      const picked = all.slice(0, k);
      if (picked.length === 0) return Promise.reject(failure(UNREADABLE));
      // Each later one goes with the one ranked just above it as `cut_of`:
      // the engine continues that one's line cut in its place when it has one.
      const sent = (x) => ({ start: x.start, score: x.score, plan: x.plan });
      const calls = picked.map((x, i) => {
        const req = { household, warm, effort, resume: sent(x) };
        if (i > 0) req.cut_of = sent(picked[i - 1]);
        return call('plan', req, { lane: partLane(i), replace: true, stoppable: true });
      });
      const n3 = Math.max(0, Math.min(MAX_PARTS, Math.floor(Number(answers[0].third) || 0)));
      const m3 = Math.max(0, Math.min(MAX_PARTS, Math.floor(Number(answers[0].switches) || 0)));
      const years = mostYears(answers);
      return Promise.all(calls).then((second) => {
        const best = n3 > 0 ? thirdRound(household, warm, effort, second, n3, m3, gen, of) : bestPart(second);
        return Promise.resolve(best).then((b) => {
          if (b && typeof b === 'object' && typeof b.__ms === 'number') b.__ms += ms;
          if (b && typeof b === 'object') {
            b.__years = [years, mostYears(second)].concat(n3 > 0 && Array.isArray(b.__years) ? b.__years : []);
          }
          return b;
        });
      });
    }

    // The third round: the n best second-round answers (as bestPart ranks
    // them) taken further again by their search records, each itself and
    // with `cut_of` itself (its own line cut, where it has one), then the
    // best of them with `switch` 1 to m (under its m most promising other
    // settings of the brokerage switches), a call a lane in turn over the
    // search's `of` lanes; the best of all the answers, the second round's
    // first, then the third's in that order, is kept: the plan a single call
    // chooses. Its time, the busiest lane's, is added to the second's.
    function thirdRound(household, warm, effort, second, n, m, gen, of) {
      if (gen !== splitGen) return Promise.reject(superseded());
      const ranked = second.filter((a) => a && a.search && a.search.plan)
        .map((a, i) => [a, i])
        .sort(([a, i], [b, j]) => (betterPart(a, b) ? -1 : betterPart(b, a) ? 1 : i - j))
        .slice(0, n);
      if (ranked.length === 0) return bestPart(second);
      const reqs = [];
      const recs = ranked.map(([a]) => ({ start: a.search.start, score: a.search.score, plan: a.search.plan }));
      recs.forEach((rec) => {
        reqs.push({ household, warm, effort, resume: rec, round: 3 });
        reqs.push({ household, warm, effort, resume: rec, cut_of: rec, round: 3 });
      });
      for (let k = 1; k <= m; k++) reqs.push({ household, warm, effort, resume: recs[0], round: 3, switch: k });
      const lanesOf = Math.max(1, Math.floor(Number(of) || 1));
      const calls = reqs.map((req, i) => call('plan', req,
        { lane: partLane(i % lanesOf), replace: false, stoppable: true }));
      return Promise.all(calls).then((third) => {
        // A lane with more than one call runs them one after the other.
        // (Read before bestPart, which sets the winner's time.)
        const busy = new Array(lanesOf).fill(0);
        const busyYears = new Array(lanesOf).fill(0);
        third.forEach((a, i) => {
          if (a && typeof a.__ms === 'number') busy[i % lanesOf] += a.__ms;
          if (a && typeof a.steps === 'number') busyYears[i % lanesOf] += a.steps;
        });
        const secondMs = bestPart(second).__ms || 0;
        const best = bestPart(second.concat(third));
        if (best && typeof best === 'object') {
          best.__ms = secondMs + Math.max(...busy);
          best.__years = [Math.max(...busyYears)];
        }
        return best;
      });
    }

    // The warm-started quick search: one start, on a lane of its own that
    // never waits behind a full search.
    function planQuick(household, warm) {
      return call('plan', { household, warm, effort: 'quick' }, { lane: 'quick', replace: true });
    }

    // Ends the compiling warm-up, whether it answered or not: its worker is
    // stopped (what it got compiled stays compiled) and its lane forgotten.
    function stopWarm() {
      const lane = lanes.get(WARM_LANE);
      if (!lane) return;
      lanes.delete(WARM_LANE);
      const jobs = (lane.busy ? [lane.busy] : []).concat(lane.queue);
      lane.busy = null;
      lane.queue = [];
      dropWorker(lane);
      for (const j of jobs) j.reject(superseded());
    }

    /**
     * Stops the plan searches running on the search lanes: each is settled
     * "superseded" and its worker replaced by a fresh one, so a newer search
     * starts at once instead of waiting for an answer nobody will read. Their
     * calls still waiting behind a running one (a round with more calls than
     * lanes) are settled "superseded" too, instead of starting on the fresh
     * workers.
     */
    function stopSearch() {
      for (const lane of lanes.values()) {
        const kept = [];
        for (const w of lane.queue) {
          if (w.stoppable) w.reject(superseded());
          else kept.push(w);
        }
        lane.queue = kept;
        const job = lane.busy;
        if (!job || !job.stoppable) continue;
        lane.busy = null;
        dropWorker(lane);
        startWorker(lane);
        job.reject(superseded());
        pump(lane);
      }
    }

    return {
      call,
      rand,
      // `how`: { parts: n } splits the search over n lanes (planParts);
      // { lane: name } runs it as one call on that lane (the quick lane, or
      // the first lane of the provisional answers).
      plan: (household, warm, effort, how) => {
        if (how && how.lane) return call('plan', { household, warm, effort }, { lane: how.lane, replace: true });
        if (how && how.parts) return planParts(household, warm, effort, how.parts);
        return call('plan', { household, warm, effort }, { lane: 'main', replace: true });
      },
      planParts,
      planQuick,
      stopSearch,
      backtest: (household, plan) => call('backtest', { household, plan }, { lane: 'hist', replace: true }),
      forms: (household, plan, year, who) => call('forms', { household, plan, year, who }, { lane: 'aux' }),
      whatif: (household, plan, year, delta, field) =>
        call('whatif', { household, plan, year, delta, field: field || 'draw' }, { lane: 'aux', replace: true }),
      compare: (variants, effort, key) =>
        call('compare', { variants, effort: effort || 'quick' }, { lane: key || 'cmp', replace: true }),
      lumpsum: (lump) => call('lumpsum', { lump }, { lane: 'aux' }),
      guardrails: (household, plan) => call('guardrails', { household, plan }, { lane: 'hist2', replace: true }),
      map: (household, plan, year, who) => call('map', { household, plan, year, who }, { lane: 'aux', replace: true }),
      states: () => call('states', undefined, { lane: 'aux' }),
      seal: (plain, pass, salt) => call('vault_seal', undefined, {
        lane: 'vault', args: { plain, pass, salt: salt || rand(16), nonce: rand(12) },
      }),
      forget: () => call('vault_forget', undefined, { lane: 'vault' }),
      open: (file, pass) => call('vault_open', undefined, { lane: 'vault', args: { file, pass } }),
      // Starts the named lanes' workers ahead of their first job, so the
      // engine is compiled and ready when the first plan is asked for. The
      // first lane also answers one small plan, so the planning code is
      // compiled before a person waits on it (a plan asked for meanwhile
      // replaces it if it has not started).
      // With a household, a lane of its own also runs one quick search of it:
      // engines that compile in tiers (the desktop's web view first runs the
      // image in an interpreter, then in two compilers one after the other)
      // then run the search code at its fastest by the time a person's first
      // search starts, instead of compiling it during that search. Every
      // lane shares the one compiled engine, so what the warm-up compiled is
      // theirs too. The warm-up ends when it answers, or at once when a plan
      // or a comparison is asked for.
      warmUp: (names, household) => {
        names.forEach((name, i) => {
          if (i > 0) laneNamed(name);
          else call('plan', { effort: 'first' }, { lane: name, replace: true, parse: false, warming: true }).catch(() => {});
        });
        // Settles true once the warm-up search answered, false when there was
        // none, it was stopped or the engine refused it.
        if (!household) return Promise.resolve(false);
        return call('plan', { household, effort: 'quick' }, { lane: WARM_LANE, warming: true })
          .then(() => { stopWarm(); return true; }, () => { stopWarm(); return false; });
      },
      // For inspection by the page's own tests and diagnostics.
      laneState: (name) => {
        const l = lanes.get(name);
        return l ? { busy: l.busy ? l.busy.id : 0, waiting: l.queue.map((j) => j.id), worker: !!l.worker } : null;
      },
    };
  }

  const api = { createLanes, browserSpawn, isSuperseded, bestPart, partsFor, partLane, MIN_PARTS, MAX_PARTS, DID_NOT_LOAD, UNREADABLE, STOPPED, VERSION };
  root.MVLanesKit = api;
  if (typeof root.Worker === 'function' && typeof document !== 'undefined') {
    root.MVLanes = createLanes({ spawn: browserSpawn('../assets/worker.js?v=' + VERSION) });
  }
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
