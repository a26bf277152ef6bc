'use strict';
// The Save and Open dialogs for sealed plan files, through the real engine
// image on the "vault" lane, and the tenrow command on the other side.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const H = require('./harness.js');

const ROOT = path.resolve(__dirname, '../..');
const skipAll = H.why();
const CLI = process.env.TENROW_CLI || path.join(ROOT, 'build/bin/tenrow');
const AXE = path.join(ROOT, 'node_modules/axe-core/axe.min.js');
const PASS = 'correct horse 1';

function cliMissing() {
  if (!fs.existsSync(CLI)) return CLI + ' is missing';
  const help = execFileSync(CLI, ['--help'], { encoding: 'utf8' });
  return /tenrow seal FILE/.test(help) ? '' : CLI + ' has no seal/open commands yet (set TENROW_CLI to a build that has them)';
}

function cli(cmd, file, pass) {
  return execFileSync(CLI, [cmd, file], { encoding: 'utf8', env: { ...process.env, TENROW_PASSPHRASE: pass } });
}

const HOUSEHOLD = {
  state: 'NJ', married: true, spend_month: 9000, cash: 12345, taxable: 250000,
  people: [{ name: 'Ana Ruiz', birth_year: 1966, birth_month: 4, pretax: 400000 }, { name: 'Leo', birth_year: 1968, birth_month: 9 }],
  inherited: [{ owner: 0, balance: 900000, death_year: 2024, after_rbd: true, roth: false, label: 'Mother\u2019s IRA' }],
  ui: { split: 'mine', profit: 'new', ages: [60, 58], note: 'kept <b>as typed</b>' },
};

function seed(arg) {
  if (arg && !sessionStorage.getItem('e2e-seeded')) {
    for (const [k, v] of Object.entries(arg.session || {})) sessionStorage.setItem(k, v);
    for (const [k, v] of Object.entries(arg.local || {})) localStorage.setItem(k, v);
    sessionStorage.setItem('e2e-seeded', '1');
  }
}

test('sealed plan files: the Save and Open dialogs', { skip: skipAll || false, timeout: 600000 }, async (t) => {
  const h = await H.open();
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tenrow-vault-'));
  t.after(async () => { await h.close(); fs.rmSync(tmp, { recursive: true, force: true }); });

  const logs = [];
  async function openPage(hash, arg) {
    const p = await H.page(h, { init: seed, arg });
    logs.push(p.log);
    await p.goto(h.url + '/app/index.html' + (hash || '#/numbers'));
    await p.waitForFunction(() => window.MV_DRAWN === true);
    return p;
  }
  const seeded = () => ({ session: { 'mv-h': JSON.stringify(HOUSEHOLD) } });
  const dialog = (p) => p.locator('.modal[role="dialog"]');
  const message = (p) => dialog(p).locator('.dialog-msg');

  async function saveDialog(p) {
    await p.locator('button.menu-btn').click();
    await p.getByRole('menuitem', { name: 'Save to an encrypted file\u2026' }).click();
    await dialog(p).waitFor();
    assert.equal(await dialog(p).locator('h2').textContent(), 'Save an encrypted file');
  }

  async function openDialog(p) {
    await p.locator('button.menu-btn').click();
    await p.getByRole('menuitem', { name: 'Open an encrypted file\u2026' }).click();
    await dialog(p).waitFor();
    assert.equal(await dialog(p).locator('h2').textContent(), 'Open an encrypted file');
  }

  // Seals the page's household; answers the download's name and text.
  async function sealFromPage(p, pass, remember) {
    await saveDialog(p);
    await p.getByLabel('Passphrase', { exact: true }).fill(pass);
    await p.getByLabel('Type it again').fill(pass);
    const box = dialog(p).locator('input[type=checkbox]');
    if ((await box.isChecked()) !== remember) await box.click();
    const [dl] = await Promise.all([p.waitForEvent('download'), p.getByRole('button', { name: 'Seal and save' }).click()]);
    const file = path.join(tmp, dl.suggestedFilename());
    await dl.saveAs(file);
    await dialog(p).waitFor({ state: 'detached' });
    return { name: dl.suggestedFilename(), file, text: fs.readFileSync(file, 'utf8') };
  }

  async function choose(p, name, text) {
    await dialog(p).locator('input[type=file]').setInputFiles({ name, mimeType: 'text/plain', buffer: Buffer.from(text) });
  }

  async function household(p) {
    return p.evaluate(() => JSON.parse(JSON.stringify(MVApp.core.S.h)));
  }

  await t.test('the save dialog checks the passphrase before any stretching', async () => {
    const p = await openPage('#/numbers', seeded());
    await saveDialog(p);
    const d = dialog(p);
    assert.match(await d.textContent(), /Your numbers are sealed with your passphrase into one \.tenrow file you keep, for example in Documents\. Tenrow opens it again any time, and so can a tax professional who uses Meridane Pro, given the passphrase\./);
    assert.match(await d.textContent(), /At least 8 characters\. Nobody can recover it for you, not even us: write it down somewhere safe\./);
    assert.match(await d.textContent(), /Sealed with AES-256-GCM\. The passphrase is stretched with Argon2id, which makes guessing it very slow\./);
    const first = p.getByLabel('Passphrase', { exact: true });
    const second = p.getByLabel('Type it again');
    for (const f of [first, second]) {
      assert.equal(await f.getAttribute('type'), 'password');
      assert.equal(await f.getAttribute('autocomplete'), 'new-password');
      assert.match(await f.getAttribute('id'), /^mv-pass-\d+$/);
    }
    // Show / Hide switches the box and its spoken label.
    const show = d.getByRole('button', { name: 'Show passphrase' }).first();
    await show.click();
    assert.equal(await first.getAttribute('type'), 'text');
    assert.equal(await d.getByRole('button', { name: 'Hide passphrase' }).textContent(), 'Hide');
    await d.getByRole('button', { name: 'Hide passphrase' }).click();
    assert.equal(await first.getAttribute('type'), 'password');

    const cases = [
      { a: '1234567', b: '1234567', msg: 'Use at least 8 characters.', focus: 'first' },
      { a: 'abcdefgh', b: 'abcdefgx', msg: 'The two passphrases don\'t match.', focus: 'second' },
    ];
    for (const c of cases) {
      await first.fill(c.a);
      await first.press('Enter');
      assert.equal(await p.evaluate(() => document.activeElement.autocomplete), 'new-password', 'Enter moves on');
      await second.fill(c.b);
      await second.press('Enter');
      assert.equal(await message(p).textContent(), c.msg);
      const state = await p.evaluate(() => {
        const a = document.activeElement;
        return { id: a.id, sel: [a.selectionStart, a.selectionEnd], len: a.value.length };
      });
      assert.equal(state.id, await (c.focus === 'first' ? first : second).getAttribute('id'));
      if (c.focus === 'second') assert.deepEqual(state.sel, [0, state.len], 'the second field is selected');
    }
    assert.equal(await p.evaluate(() => MVLanes.laneState('vault')), null, 'the sealing lane was never asked');
    assert.equal(await p.evaluate(() => localStorage.getItem('mv-remember')), null, 'the remember choice is unchanged');
    await p.keyboard.press('Escape');
    await p.close();
  });

  let saved = null;
  await t.test('seal and open round trip restores the household exactly, ui included', async () => {
    const p = await openPage('#/numbers', seeded());
    const before = await household(p);
    saved = await sealFromPage(p, PASS, false);
    assert.match(saved.name, /^Tenrow \d{4}-\d{2}-\d{2}\.tenrow$/);
    const today = await p.evaluate(() => { const d = new Date(); return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0'); });
    assert.equal(saved.name, 'Tenrow ' + today + '.tenrow');
    const lines = saved.text.split('\n');
    assert.equal(lines[0], 'MOVARA-1');
    assert.match(lines[1], /^\{"kdf":"argon2id","m":65536,"t":3,"p":1,"salt":"[A-Za-z0-9+/]{22}==","nonce":"[A-Za-z0-9+/]{16}"\}$/);
    assert.equal(await p.locator('.toast').textContent(), 'Downloaded ' + saved.name);
    await p.close();

    const q = await openPage('#/start');
    await openDialog(q);
    assert.equal(await dialog(q).locator('.pick-name').textContent(), 'No file chosen yet');
    await q.getByRole('button', { name: 'Open', exact: true }).click();
    assert.equal(await message(q).textContent(), 'Choose your .tenrow file first.');
    await choose(q, saved.name, saved.text);
    assert.equal(await dialog(q).locator('.pick-name').textContent(), saved.name);
    assert.equal(await message(q).textContent(), '');
    await q.getByRole('button', { name: 'Open', exact: true }).click();
    assert.equal(await message(q).textContent(), 'Enter the passphrase the file was saved with.');
    await q.getByLabel('Passphrase', { exact: true }).fill(PASS);
    await q.getByLabel('Passphrase', { exact: true }).press('Enter');
    await dialog(q).waitFor({ state: 'detached', timeout: 30000 });
    await q.waitForFunction(() => location.hash === '#/plan');
    assert.deepEqual(await household(q), before);
    await q.close();
  });

  await t.test('a wrong passphrase shows the engine\u2019s message and selects the field', async () => {
    const p = await openPage('#/start');
    await openDialog(p);
    await choose(p, saved.name, saved.text);
    await p.getByLabel('Passphrase', { exact: true }).fill('not the passphrase');
    await p.getByRole('button', { name: 'Open', exact: true }).click();
    await p.waitForFunction(() => document.querySelector('.dialog-msg').textContent !== '', null, { timeout: 30000 });
    assert.equal(await message(p).textContent(), 'That passphrase doesn\'t open this file (or the file was changed).');
    const sel = await p.evaluate(() => { const a = document.activeElement; return [a.type, a.selectionStart, a.selectionEnd, a.value.length]; });
    assert.deepEqual(sel, ['password', 0, 18, 18]);
    assert.equal(await p.getByRole('button', { name: 'Open', exact: true }).isEnabled(), true, 'the button is usable again');
    // A text that is not a sealed file at all.
    await choose(p, 'notes.txt', '%PDF-1.4 not a plan');
    assert.equal(await message(p).textContent(), 'That doesn\'t look like a .tenrow file, but it can be tried.');
    await p.getByRole('button', { name: 'Open', exact: true }).click();
    await p.waitForFunction(() => /encrypted plan file/.test(document.querySelector('.dialog-msg').textContent));
    assert.equal(await message(p).textContent(), 'This isn\'t an encrypted plan file.');
    await p.close();
  });

  await t.test('file-name endings: accepted in any case, others warned and still tried', async () => {
    const p = await openPage('#/start');
    await openDialog(p);
    const table = [
      ['plan.TENROW', ''], ['old.movara', ''], ['C:\\Users\\ana\\Documents\\x.Legatia', ''],
      ['plan.txt', 'That doesn\'t look like a .tenrow file, but it can be tried.'],
      ['tenrow', 'That doesn\'t look like a .tenrow file, but it can be tried.'],
    ];
    for (const [name, msg] of table) {
      await choose(p, name, saved.text);
      assert.equal(await message(p).textContent(), msg, name);
      assert.equal(await dialog(p).locator('.pick-name').textContent(), name.split('\\').pop());
    }
    await p.getByLabel('Passphrase', { exact: true }).fill(PASS);
    await p.getByLabel('Passphrase', { exact: true }).press('Enter');
    await dialog(p).waitFor({ state: 'detached', timeout: 30000 });
    assert.equal(await p.evaluate(() => MVApp.core.S.h.cash), 12345, 'a plan file under another name still opens');
    await p.close();
  });

  await t.test('the tenrow command and the page open each other\u2019s files', { skip: cliMissing() || false }, async () => {
    // The page's file opens with tenrow open.
    const rec = JSON.parse(cli('open', saved.file, PASS));
    assert.deepEqual(Object.keys(rec), ['v', 'app', 'saved', 'household']);
    assert.equal(rec.v, 1);
    assert.equal(rec.app, 'legatia');
    assert.match(rec.saved, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.equal(rec.household.ui.note, 'kept <b>as typed</b>');
    // A sibling's file sealed by tenrow seal loads into this planner.
    const plain = path.join(tmp, 'sibling.json');
    fs.writeFileSync(plain, JSON.stringify({ v: 1, app: 'quinlet', saved: '2026-01-02T03:04:05.678Z', household: { state: 'WA', spend_month: 4321, married: false, inherited: [{ balance: 50000, death_year: 2022 }] } }));
    const sealed = cli('seal', plain, 'sibling pass');
    const p = await openPage('#/start');
    await openDialog(p);
    await choose(p, 'Vantrell 2026-01-02.vantrell', sealed);
    assert.equal(await message(p).textContent(), '');
    await p.getByLabel('Passphrase', { exact: true }).fill('sibling pass');
    await p.getByLabel('Passphrase', { exact: true }).press('Enter');
    await dialog(p).waitFor({ state: 'detached', timeout: 30000 });
    await p.waitForFunction(() => location.hash === '#/plan');
    const got = await household(p);
    assert.equal(got.state, 'WA');
    assert.equal(got.spend_month, 4321);
    assert.equal(got.married, false);
    assert.equal(got.people.length, 2, 'laid over a blank household');
    await p.close();
  });

  await t.test('in the desktop window "Choose\u2026" asks the host for a file', async () => {
    // A stand-in bridge: answers in turn a cancel, a failure, then a file.
    const bridge = (text) => {
      const answers = [null, 'fail', ['C:\\Users\\ana\\Documents\\Tenrow 2026-03-05.tenrow', text]];
      window.__asked = [];
      window.tenrowHost = {
        invoke: (cmd, args) => {
          if (cmd === 'start_files') return Promise.resolve([]);  // no file named at start
          window.__asked.push([cmd, args]);
          const a = answers.shift();
          return a === 'fail' ? Promise.reject('Couldn\'t read it: denied') : Promise.resolve(a);
        },
      };
    };
    const p = await H.page(h, { init: bridge, arg: saved.text });
    await p.goto(h.url + '/app/index.html#/start');
    await p.waitForFunction(() => window.MV_DRAWN === true);
    await openDialog(p);
    const choose = dialog(p).getByRole('button', { name: 'Choose\u2026' });
    for (let i = 0; i < 2; i++) {
      await choose.click();
      await p.waitForTimeout(100);
      assert.equal(await dialog(p).locator('.pick-name').textContent(), 'No file chosen yet');
      assert.equal(await message(p).textContent(), '', 'a cancelled or failed dialog says nothing');
    }
    await choose.click();
    await p.waitForFunction(() => document.querySelector('.pick-name').textContent === 'Tenrow 2026-03-05.tenrow');
    assert.deepEqual(await p.evaluate(() => window.__asked[0]),
      ['open_text', { extensions: ['vantrell', 'tenrow', 'ostrel', 'brisane', 'palvera', 'meridane', 'legatia', 'movara'] }]);
    await p.getByLabel('Passphrase', { exact: true }).fill(PASS);
    await p.getByLabel('Passphrase', { exact: true }).press('Enter');
    await dialog(p).waitFor({ state: 'detached', timeout: 30000 });
    assert.equal(await p.evaluate(() => MVApp.core.S.h.cash), 12345);
    await p.close();
  });

  await t.test('files named to the desktop program open in the Open dialog', async () => {
    // What the host's start_files answers for the files a file manager passed.
    const bridge = (files) => {
      window.tenrowHost = { invoke: (cmd) => Promise.resolve(cmd === 'start_files' ? files : null) };
    };
    const cases = [
      // [the files, the name shown, the message line]
      [[{ name: 'notes.txt', text: 'x' }, { name: 'Plan.TENROW', text: saved.text }, { name: 'b.tenrow', text: 'y' }],
        'Plan.TENROW', ''],
      [[{ name: 'plan.txt', text: saved.text }], 'plan.txt', 'That doesn\'t look like a .tenrow file, but it can be tried.'],
      [[{ name: 'big.tenrow', error: 'That file is too large.' }], 'No file chosen yet', 'big.tenrow: That file is too large.'],
    ];
    for (const [files, shown, said] of cases) {
      const p = await H.page(h, { init: bridge, arg: files });
      await p.goto(h.url + '/app/index.html#/start');
      await dialog(p).waitFor();
      await p.waitForFunction(([name, text]) => document.querySelector('.dialog-msg').textContent === text &&
        document.querySelector('.pick-name').textContent === name, [shown, said], { timeout: 5000 }).catch(() => {});
      assert.equal(await dialog(p).locator('.pick-name').textContent(), shown, shown);
      assert.equal(await message(p).textContent(), said, shown);
      if (shown === 'Plan.TENROW') {
        // Only the passphrase is asked for; the file opens as if chosen.
        assert.equal(await p.evaluate(() => document.activeElement.type), 'password');
        await p.getByLabel('Passphrase', { exact: true }).fill(PASS);
        await p.getByLabel('Passphrase', { exact: true }).press('Enter');
        await dialog(p).waitFor({ state: 'detached', timeout: 30000 });
        assert.equal(await p.evaluate(() => MVApp.core.S.h.cash), 12345);
      }
      await p.close();
    }
    // Nothing named: no dialog.
    const p = await H.page(h, { init: bridge, arg: [] });
    await p.goto(h.url + '/app/index.html#/start');
    await p.waitForFunction(() => window.MV_DRAWN === true);
    await p.waitForTimeout(200);
    assert.equal(await dialog(p).count(), 0);
    await p.close();
  });

  await t.test('dropped files: the first plan file opens the dialog and nothing else is read', async () => {
    const p = await openPage('#/numbers', seeded());
    const drop = (files) => p.evaluate((list) => {
      window.__read = [];
      MVDocs.dropAnywhere = (fs) => window.__read.push(fs.map((f) => f.name));
      const dt = new DataTransfer();
      for (const [name, text] of list) dt.items.add(new File([text], name));
      document.querySelector('h1').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
      return window.__read;
    }, files);
    assert.deepEqual(await drop([['return.pdf', '%PDF-1.4'], ['b.tenrow', saved.text], ['c.ostrel', 'x']]), []);
    await dialog(p).waitFor();
    assert.equal(await dialog(p).locator('h2').textContent(), 'Open an encrypted file');
    await p.waitForFunction(() => document.querySelector('.pick-name').textContent === 'b.tenrow');
    assert.equal(await p.evaluate(() => document.activeElement.autocomplete), 'current-password', 'the passphrase field takes focus');
    // While a dialog is open the window ignores drops.
    assert.deepEqual(await drop([['d.tenrow', 'x'], ['e.pdf', 'y']]), []);
    assert.equal(await dialog(p).locator('.pick-name').textContent(), 'b.tenrow');
    await p.keyboard.press('Escape');
    await dialog(p).waitFor({ state: 'detached' });
    // Documents alone go to the document reader.
    assert.deepEqual(await drop([['return.pdf', '%PDF-1.4']]), [['return.pdf']]);
    assert.equal(await dialog(p).count(), 0);
    await p.close();
  });

  await t.test('the remember box keeps the household between visits only when ticked', async () => {
    const p = await openPage('#/numbers', seeded());
    await sealFromPage(p, PASS, true);
    assert.equal(await p.evaluate(() => localStorage.getItem('mv-remember')), '1');
    await p.close();
    // A new tab starts with empty session storage: only the device's copy remains.
    const q = await openPage('#/numbers');
    assert.equal(await q.evaluate(() => MVApp.core.S.h.cash), 12345);
    await saveDialog(q);
    assert.equal(await dialog(q).locator('input[type=checkbox]').isChecked(), true, 'ticked while the choice is on');
    await q.keyboard.press('Escape');
    await sealFromPage(q, PASS, false);
    assert.equal(await q.evaluate(() => [localStorage.getItem('mv-remember'), localStorage.getItem('mv-h')]).then(String), ',');
    await q.close();
    const r = await openPage('#/numbers');
    assert.equal(await r.evaluate(() => MVApp.core.S.h.cash), 0, 'nothing kept on the device');
    await r.close();
  });

  await t.test('the vault lane\u2019s key cache: a second open with the same passphrase', async () => {
    const p = await openPage('#/start');
    const ms = await p.evaluate(async ([file, pass]) => {
      const t0 = performance.now();
      await MVLanes.open(file, pass);
      const t1 = performance.now();
      await MVLanes.open(file, pass);
      const t2 = performance.now();
      return [t1 - t0, t2 - t1];
    }, [saved.text, PASS]);
    t.diagnostic('vault_open first ' + ms[0].toFixed(0) + ' ms, second ' + ms[1].toFixed(1) + ' ms (' + (ms[0] / ms[1]).toFixed(0) + 'x)');
    assert.ok(ms[1] < ms[0], 'the second open is served from the cache');
    await p.close();
  });

  await t.test('accessibility and the keyboard: both dialogs in both themes', async () => {
    const axe = fs.readFileSync(AXE, 'utf8');
    for (const theme of ['light', 'dark']) {
      const p = await openPage('#/numbers', { session: { 'mv-h': JSON.stringify(HOUSEHOLD) }, local: { 'mv-theme': theme } });
      await p.evaluate(axe);
      for (const open of [saveDialog, openDialog]) {
        await open(p);
        await p.evaluate(() => Promise.all(document.getAnimations()
          .filter((x) => x.effect && x.effect.getComputedTiming().endTime !== Infinity).map((x) => x.finished.catch(() => {}))));
        await H.settled(p);
        const bad = await p.evaluate(() => axe.run(document.querySelector('.modal-back')).then((r) =>
          r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id + ': ' + v.nodes.map((n) => n.target).join(' '))));
        assert.deepEqual(bad, [], theme + ' ' + open.name);
        t.diagnostic(theme + ' ' + open.name + ': no serious or critical violation');
        // The keyboard alone reaches every control of the dialog, and stays in it.
        assert.deepEqual(await H.unreached(p, '.modal'), [], theme + ' ' + open.name + ': keyboard');
        assert.ok(await p.evaluate(() => !!document.activeElement.closest('.modal')), 'focus stays in the dialog');
        await p.keyboard.press('Escape');
      }
      await p.close();
    }
  });

  await t.test('sealing, opening and refusing leave the console clean', () => {
    assert.deepEqual(logs.flatMap((l) => l.errors), [], 'no console error');
    assert.deepEqual(logs.flatMap((l) => l.warnings), [], 'no console warning');
  });
});
