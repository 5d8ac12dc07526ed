// Passive learning in a real browser, against the local study server whose content has 100 N5 words
// with pictures: sign in and load the deck → the widget snapshot holds 64 cards, 12 pictures are
// cached and the widget reload generation moves; the tab is hidden → the snapshot is written again,
// the notifications are rescheduled from the whole due queue and a background refresh is requested.
// (The refresh firing at its date is shown on the manual clock by tests/app/shell/PassiveEndToEndTest.)
// Exits non-zero when a check fails.
// Usage: node tests/browser/passive.mjs <build folder>
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { checker, launchChromium, signIn, startProgram, stopProgram } from './harness.mjs';

const build = process.argv[2];
if (!build) { console.error('usage: passive.mjs <build folder>'); process.exit(2); }
const appPath = join(build, 'app/velmarin');
const serverPath = join(build, 'tools/study-server/velmarin-study-server');
const source = join(dirname(fileURLToPath(import.meta.url)), '../..');

const { check, assert, finish } = checker('passive browser tests');

const home = mkdtempSync(join(tmpdir(), 'velmarin-passive-home-'));
const data = mkdtempSync(join(tmpdir(), 'velmarin-passive-data-'));
const content = mkdtempSync(join(tmpdir(), 'velmarin-passive-content-'));
const profile = mkdtempSync(join(tmpdir(), 'velmarin-chromium-'));
const group = join(home, 'velmarin/group');

// The sample content with 100 N5 words, each with a picture the server draws.
cpSync(join(source, 'tools/study-server/content'), content, { recursive: true });
writeFileSync(join(content, 'vocab.json'), JSON.stringify(Array.from({ length: 100 }, (_, i) => ({
  id: 1000 + i, expression: `語${i}`, reading: 'ご', gloss_vi: [`từ ${i}`], gloss_en: [`word ${i}`], levels: ['N5'],
  image_urls: [`/img/vocab/${1000 + i}.png`],
}))));

// The application with its debug log kept, since the background requests are visible only there.
const startApp = (env) => new Promise((resolve, reject) => {
  const child = spawn(appPath, ['--no-browser', '--port', '0'], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  const app = { child, log: '' };
  let out = '';
  const timer = setTimeout(() => reject(new Error('velmarin did not start')), 20000);
  child.stderr.on('data', (chunk) => { app.log += chunk; });
  child.stdout.on('data', (chunk) => {
    out += chunk;
    const match = out.match(/Velmarin: (\S+)/);
    if (match) { clearTimeout(timer); resolve({ ...app, url: match[1], get text() { return app.log; } }); }
  });
  child.on('exit', (code) => reject(new Error(`velmarin exited with ${code}`)));
});

// Polls a condition on the files the application writes, for at most `ms`.
const until = async (condition, ms, what) => {
  const end = Date.now() + ms;
  for (;;) {
    const value = condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
};
const readJson = (file) => { try { return JSON.parse(readFileSync(file, 'utf8')); } catch { return undefined; } };
// Velmarin writes the cards with the account they are for.
const snapshot = () => readJson(join(group, 'passive_snapshot.json'))?.cards;
const pictures = () => (existsSync(join(group, 'images')) ? readdirSync(join(group, 'images')).length : 0);
const reloads = () => readJson(join(group, 'widget_reload.json'))?.all ?? 0;

let server, app, context;
try {
  server = await startProgram(serverPath, ['--port', '0', '--data', data, '--content', content], { VELMARIN_HOME: home }, /port (\d+)/);
  const apiBase = `http://127.0.0.1:${server.match[1]}/api/v1`;
  app = await startApp({ VELMARIN_HOME: home, VELMARIN_SERVER_URL: apiBase, VELMARIN_LOG_LEVEL: 'debug' });

  context = await launchChromium(profile);
  const page = context.pages()[0] || await context.newPage();
  const byId = (id) => page.locator(`[data-testid="${id}"]`);

  await check('the loaded deck fills the snapshot (64), the pictures (12) and moves the reload generation', async () => {
    await page.goto(app.url);
    await signIn(page, { name: 'Lê Thu', email: 'thu@velmarin.app', password: 'matkhau-123' });
    await byId('study-start').waitFor();
    const before = reloads();
    await byId('study-start').click();
    await byId('study-card').waitFor();
    await until(() => snapshot()?.length === 64, 8000, 'a snapshot of 64 cards');
    assert(snapshot()[0].itemKey === 'vocab:1000', `first card ${snapshot()[0].itemKey}`);
    await until(() => pictures() === 12, 8000, '12 pictures');
    await until(() => reloads() > before, 8000, 'a reload');
    await until(() => app.text.includes('reschedule: 100 cards, enabled=true'), 8000, 'the reschedule');
  });

  await check('a hidden tab writes the snapshot again and asks for a background refresh', async () => {
    const written = statSync(join(group, 'passive_snapshot.json')).mtimeMs;
    const reloadsBefore = reloads();
    const reschedules = app.text.split('reschedule: 100 cards').length;
    assert(!app.text.includes('passiveRefresh requested'), 'no refresh before the first background entry');
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await until(() => app.text.includes('app.velmarin.passiveRefresh requested, not before'), 8000, 'the refresh request');
    await until(() => statSync(join(group, 'passive_snapshot.json')).mtimeMs > written, 8000, 'the snapshot written again');
    assert(snapshot().length === 64, `snapshot ${snapshot().length}`);
    await until(() => app.text.split('reschedule: 100 cards').length > reschedules, 8000, 'a reschedule from the due queue');
    assert(reloads() === reloadsBefore, 'no reload at background entry');
  });
} catch (error) {
  console.log(`  FAIL setup: ${error.message}`);
  process.exitCode = 1;
} finally {
  if (context) await context.close();
  if (app) await stopProgram(app);
  if (server) await stopProgram(server);
  for (const folder of [home, data, content, profile]) rmSync(folder, { recursive: true, force: true });
}
if (!process.exitCode) finish();
