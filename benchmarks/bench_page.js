// The page's path, timed side by side against the engine image of an earlier
// commit: the plans of each sample household as the planner page asks for
// them, through its own lanes code (app/assets/lanes.js) on worker threads.
//
// This build: the quick plan without a previous answer and the full plan
// warm-started from it, each split over the search lanes as the page splits
// it (one part per processor, four to eight); then, after a change, the first
// answer (the full answer's plan scored for the changed household) and the
// quick plan warm-started from the full answer, each on its own lane: with
// the page's 40 ms pause, the times from the last keystroke to those answers.
// The earlier build: the same two plans as its page asked for them, one call
// each on one lane. Rounds alternate between the builds; medians are shown.
//
// Usage: node benchmarks/bench_page.js <earlier engine.js> [rounds]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Worker } = require('worker_threads');
const { performance } = require('perf_hooks');

const root = path.join(__dirname, '..');
const Lanes = require(path.join(root, 'app', 'assets', 'lanes.js'));
const Core = require(path.join(root, 'app', 'assets', 'core.js'));

function lanesFor(image) {
  const workers = [];
  const spawn = (name, hooks) => {
    const w = new Worker(path.join(__dirname, 'bench_worker.js'), { workerData: { image } });
    w.on('message', (m) => hooks.message(m));
    w.on('error', (e) => hooks.fail(String(e && e.message)));
    workers.push(w);
    return { post: (m) => w.postMessage(m), stop: () => w.terminate() };
  };
  const lanes = Lanes.createLanes({ spawn, rand: (n) => new Uint8Array(n) });
  lanes.close = () => Promise.all(workers.map((w) => w.terminate()));
  return lanes;
}

async function timed(f) {
  const t0 = performance.now();
  const v = await f();
  return [performance.now() - t0, v];
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => (x >= 1000 ? (x / 1000).toFixed(2) + ' s' : x.toFixed(0) + ' ms');

async function main() {
  const baseImage = process.argv[2];
  const rounds = Number(process.argv[3]) || 3;
  const image = path.join(root, 'build', 'wasm', 'engine.js');
  const cores = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
  const parts = Lanes.partsFor(cores);
  const now = lanesFor(image);
  const base = lanesFor(baseImage);
  // Every lane loads its engine before the clock starts.
  const names = ['first', 'quick'].concat(Array.from({ length: parts }, (_, i) => Lanes.partLane(i)));
  await Promise.all(names.map((lane) => now.call('law', undefined, { lane })).concat([base.call('law', undefined, { lane: 'main' })]));

  console.log(`The page's path in the engine image, this build against the earlier one (${baseImage}), ` +
    `side by side; the search split over ${parts} lane${parts === 1 ? '' : 's'} (${cores} processor${cores === 1 ? '' : 's'}), medians of ${rounds} rounds.`);
  const head = ['sample', 'quick earlier', 'quick now', 'ratio', 'full earlier', 'full now', 'ratio', 'first answer', 'quick answer', 'same plan'];
  const rows = [];
  const paths = [];
  for (const s of ['maria', 'david', 'priya']) {
    const h = JSON.parse(fs.readFileSync(path.join(root, 'tests', 'samples', `${s}.json`), 'utf8'));
    const changed = Object.assign({}, h, { spend_month: (Number(h.spend_month) || 0) + 100 });
    const t = { bq: [], bf: [], q: [], f: [], first: [], again: [] };
    let quick = null, full = null;
    for (let r = 0; r < rounds; r++) {
      const [bq, q0] = await timed(() => base.plan(h, undefined, 'quick'));
      const [bf] = await timed(() => base.plan(h, q0.plan, 'full'));
      const [q, q1] = await timed(() => now.plan(h, undefined, 'quick', { parts }));
      const [f, f1] = await timed(() => now.plan(h, q1.plan, 'full', { parts }));
      const [first] = await timed(() => now.plan(changed, f1.plan, 'first', { lane: 'first' }));
      const [again] = await timed(() => now.plan(changed, f1.plan, 'quick', { lane: 'quick' }));
      t.bq.push(bq); t.bf.push(bf); t.q.push(q); t.f.push(f);
      t.first.push(first + Core.REPLAN_MS); t.again.push(again + Core.REPLAN_MS);
      quick = q1;
      full = f1;
    }
    // The split answers against one call of this build searching every start.
    const oneQuick = await now.call('plan', { household: h, effort: 'quick' }, { lane: 'main' });
    const oneFull = await now.call('plan', { household: h, warm: quick.plan, effort: 'full' }, { lane: 'main' });
    const same = JSON.stringify(oneQuick.plan) === JSON.stringify(quick.plan) &&
      JSON.stringify(oneFull.plan) === JSON.stringify(full.plan);
    const bq = median(t.bq), bf = median(t.bf), q = median(t.q), f = median(t.f);
    rows.push([s, ms(bq), ms(q), (q / bq).toFixed(2) + '×', ms(bf), ms(f), (f / bf).toFixed(2) + '×', ms(median(t.first)), ms(median(t.again)), same ? 'yes' : 'NO']);
    // The split search's least time here: each round waits for its busiest
    // lane, so the rounds' busiest simulated years, summed, at the rate of
    // one call searching every start alone on a lane.
    const pathOf = (a, one, earlier) => {
      const years = (a.__years || []).reduce((x, y) => x + y, 0);
      const rate = one.steps / one.__ms;
      return [(a.__years || []).map((y) => Math.round(y / 1000) + 'k').join(' + ') + ' = ' + Math.round(years / 1000) + 'k',
        Math.round(rate) + 'k/s', ms(years / rate), ms(0.4 * earlier)];
    };
    paths.push([s].concat(pathOf(quick, oneQuick, bq), pathOf(full, oneFull, bf)));
  }
  const w = head.map((x, i) => Math.max(x.length, ...rows.map((r) => r[i].length)));
  const line = (r) => r.map((x, i) => (i === 0 ? x.padEnd(w[i]) : x.padStart(w[i]))).join('  ');
  console.log(line(head));
  for (const r of rows) console.log(line(r));
  console.log('first answer, quick answer: the page\'s ' + Core.REPLAN_MS + ' ms pause after the last change plus the first answer ' +
    '(the last plan scored, provisional), or the warm-started quick plan, of the changed household.');
  console.log('same plan: the quick and full plans split over the lanes equal one call\'s plans of this build.');
  console.log('');
  console.log('The split search\'s least time on this machine: each round waits for its busiest lane, so the');
  console.log('rounds\' busiest simulated years, summed (the critical path), at this build\'s rate on one lane alone');
  console.log('(one call searching every start), against four tenths of the earlier build\'s time.');
  const ph = ['sample', 'quick path', 'rate', 'least', '0.4× earlier', 'full path', 'rate', 'least', '0.4× earlier'];
  const pw = ph.map((x, i) => Math.max(x.length, ...paths.map((r) => r[i].length)));
  const pline = (r) => r.map((x, i) => (i === 0 ? x.padEnd(pw[i]) : x.padStart(pw[i]))).join('  ');
  console.log(pline(ph));
  for (const r of paths) console.log(pline(r));
  await now.close();
  await base.close();
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
