// Times the same engine calls in the engine image under node and prints the
// table beside the native figures (read as JSON lines on standard input).
'use strict';
const fs = require('fs');
const path = require('path');

async function main() {
  const dir = __dirname;
  const root = path.join(dir, '..');
  const cases = JSON.parse(fs.readFileSync(path.join(root, 'build', 'bench', 'cases.json'), 'utf8'));
  const native = new Map();
  const steps = new Map();
  const cpu = new Map();
  for (const line of fs.readFileSync(0, 'utf8').split('\n')) {
    if (line.trim()) {
      const row = JSON.parse(line);
      native.set(row.name, row.ms);
      if (row.steps) steps.set(row.name, row.steps);
      if (typeof row.cpu_ms === 'number') cpu.set(row.name, row.cpu_ms);
    }
  }
  const factory = require(path.join(root, 'build', 'wasm', 'engine.js'));
  const engine = await factory();
  const rows = [];
  for (const c of cases) {
    const input = fs.readFileSync(c.request, 'utf8');
    const rounds = [];
    for (let round = 0; round < 5; round++) {
      const t0 = process.hrtime.bigint();
      for (let k = 0; k < c.reps; k++) engine.call(c.method, input);
      rounds.push(Number(process.hrtime.bigint() - t0) / 1e6 / c.reps);
    }
    rounds.sort((a, b) => a - b);
    rows.push([c.name, native.get(c.name), rounds[2]]);
  }
  // Sealing and opening, as the vault lane does it.
  const plain = fs.readFileSync(path.join(dir, 'cases', 'large_household.json'), 'utf8');
  const salt = Uint8Array.from({ length: 16 }, (_, i) => i + 1);
  const nonce = Uint8Array.from([9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2]);
  const median = (f) => {
    const t = [];
    for (let round = 0; round < 5; round++) {
      const t0 = process.hrtime.bigint();
      f();
      t.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
    return t.sort((a, b) => a - b)[2];
  };
  let sealed = '';
  const sealName = 'seal a plan file (64 MiB, 3 passes)';
  const openName = 'open a plan file (key not cached)';
  rows.push([sealName, native.get(sealName), median(() => {
    engine.vault_forget();
    sealed = JSON.parse(engine.vault_seal(plain, 'bench passphrase', salt, nonce)).file;
  })]);
  rows.push([openName, native.get(openName), median(() => {
    engine.vault_forget();
    engine.vault_open(sealed, 'bench passphrase');
  })]);

  const fmt = (ms) => (ms === undefined ? '—' : ms < 1 ? (ms * 1000).toFixed(1) + ' µs' : ms.toFixed(2) + ' ms');
  const w = Math.max(...rows.map((r) => r[0].length), 4);
  console.log(`${'what'.padEnd(w)}  ${'native'.padStart(10)}  ${'image'.padStart(10)}  ${'ratio'.padStart(6)}  simulated years/s (native, image)`);
  let simN = 0, simMs = 0, simMsI = 0, simCpu = 0;
  for (const [name, n, i] of rows) {
    const ratio = n ? (i / n).toFixed(2) + '×' : '—';
    const st = steps.get(name);
    let rate = '';
    if (st && n && i) {
      rate = `${Math.round(st / (n / 1000)).toLocaleString('en-US')}, ${Math.round(st / (i / 1000)).toLocaleString('en-US')}`;
      simN += st; simMs += n; simMsI += i;
      simCpu += cpu.get(name) || 0;
    }
    console.log(`${name.padEnd(w)}  ${fmt(n).padStart(10)}  ${fmt(i).padStart(10)}  ${ratio.padStart(6)}  ${rate}`);
  }
  if (simMs > 0) {
    console.log(`\nSimulation throughput over the plan answers: ${Math.round(simN / (simMs / 1000)).toLocaleString('en-US')} simulated years/s natively, ` +
      `${Math.round(simN / (simMsI / 1000)).toLocaleString('en-US')} in the engine image (image/native time ${(simMsI / simMs).toFixed(2)}×).`);
    // The native searches run their starts on every core and the image on
    // one, so the per-processor figure is the one to set beside the image's.
    if (simCpu > 0) {
      console.log(`Per processor: ${Math.round(simN / (simCpu / 1000)).toLocaleString('en-US')} simulated years per second of processor time natively, ` +
        `${Math.round(simN / (simMsI / 1000)).toLocaleString('en-US')} in the engine image (image time / native processor time ${(simMsI / simCpu).toFixed(2)}×).`);
    }
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
