// Rewrites the golden answers in tests/golden/ from the native command. A
// changed golden file is reviewed like code: run this only when an answer is
// meant to change, and say why in the commit.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const root = path.join(__dirname, '..');
const dir = path.join(root, 'tests', 'golden');
const cli = path.join(root, 'build', 'bin', 'tenrow');
const cases = JSON.parse(fs.readFileSync(path.join(dir, 'cases.json'), 'utf8'));
for (const c of cases) {
  const request = { ...c.request };
  if (c.sample) {
    request.household = JSON.parse(fs.readFileSync(path.join(root, 'tests', 'samples', `${c.sample}.json`), 'utf8'));
  }
  // A raw request reaches the engine exactly as written (bad input included).
  const input = c.raw !== undefined ? c.raw : JSON.stringify(request);
  const answer = execFileSync(cli, ['call', c.method], { input, maxBuffer: 1 << 28 }).toString();
  fs.writeFileSync(path.join(dir, `${c.name}.json`), answer);
  console.log(`${c.name}: ${answer.length} bytes`);
}
