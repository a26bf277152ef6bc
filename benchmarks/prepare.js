// Writes the benchmark's case list into build/bench/: the fixed cases of
// benchmarks/cases.json, plus, for each sample household, a backtest and a
// what-if of its full plan (the plan comes from the native command).
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const root = path.join(__dirname, '..');
const out = path.join(root, 'build', 'bench');
fs.mkdirSync(out, { recursive: true });
const cli = path.join(root, 'build', 'bin', 'tenrow');
const cases = JSON.parse(fs.readFileSync(path.join(__dirname, 'cases.json'), 'utf8')).map((c) => ({
  ...c,
  request: path.join(__dirname, c.request),
}));
for (const s of ['maria', 'david', 'priya']) {
  const household = JSON.parse(fs.readFileSync(path.join(root, 'tests', 'samples', `${s}.json`), 'utf8'));
  const answer = JSON.parse(
    execFileSync(cli, ['call', 'plan'], { input: JSON.stringify({ household, effort: 'full' }), maxBuffer: 1 << 28 }),
  );
  const write = (name, req) => {
    const file = path.join(out, name);
    fs.writeFileSync(file, JSON.stringify(req));
    return file;
  };
  cases.push({ name: `backtest ${s} (full plan)`, method: 'backtest', reps: 1,
    request: write(`${s}_backtest.json`, { household, plan: answer.plan }) });
  cases.push({ name: `whatif ${s} (+$10,000 in 2027)`, method: 'whatif', reps: 1,
    request: write(`${s}_whatif.json`, { household, plan: answer.plan, year: 2027, delta: 10000, field: 'inh' }) });
}
fs.writeFileSync(path.join(out, 'cases.json'), JSON.stringify(cases, null, 1));
