// Browser tests of the study section in headless Chromium, against the local study server: sign in,
// start a flashcard session on N5, turn the card with space, rate by the digit keys and by a mouse
// drag, reach the summary and go back to the deck picker; then a quiz answered by digit. Screenshots
// of the picker, the front, the back and the summary in light and dark (--screenshots DIR). Measures
// the round trip of a rating key press: keydown → the next card's expression in the DOM.
// Exits non-zero when a check fails.
// Usage: node tests/browser/study.mjs <build folder> [--screenshots DIR] [--rounds N] [--report file.json]
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { checker, launchChromium, median, startProgram } from './harness.mjs';

const args = process.argv.slice(2);
const build = args[0];
const option = (name) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : undefined; };
if (!build) { console.error('usage: study.mjs <build folder> [--screenshots DIR] [--rounds N] [--report file.json]'); process.exit(2); }
const appPath = join(build, 'app/velmarin');
const serverPath = join(build, 'tools/study-server/velmarin-study-server');
const shots = option('--screenshots');
if (shots) mkdirSync(shots, { recursive: true });
const rounds = Number(option('--rounds') || 20);

const { check, assert, finish } = checker('study browser tests');



const home = mkdtempSync(join(tmpdir(), 'velmarin-study-home-'));
const data = mkdtempSync(join(tmpdir(), 'velmarin-study-data-'));
const profile = mkdtempSync(join(tmpdir(), 'velmarin-chromium-'));
const env = { VELMARIN_HOME: home };
let server, app, context;
const report = {};
try {
  server = await startProgram(serverPath, ['--port', '0', '--data', data], env, /port (\d+)/);
  const apiBase = `http://127.0.0.1:${server.match[1]}/api/v1`;
  app = await startProgram(appPath, ['--no-browser', '--port', '0'], { ...env, VELMARIN_SERVER_URL: apiBase }, /Velmarin: (\S+)/);
  const url = app.match[1];

  context = await launchChromium(profile);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  const byId = (id) => page.locator(`[data-testid="${id}"]`);
  const shot = async (name) => {
    if (!shots) return;
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.waitForTimeout(450);  // the page follows the scheme; let the turn and the entrances settle
      await page.screenshot({ path: join(shots, `${name}-${scheme}.png`), fullPage: false });
    }
    await page.emulateMedia({ colorScheme: 'light' });
  };
  const text = async (id) => (await byId(id).first().textContent()).trim();
  const waitText = (id, expected) => page.waitForFunction(([i, t]) => {
    const element = document.querySelector(`[data-testid="${i}"]`);
    return element && element.textContent.trim() === t;
  }, [id, expected], { timeout: 5000 });
  // The face the turn shows: the one whose opacity is 1 (the other is transparent).
  const visibleFace = () => page.evaluate(() => {
    const opaque = (id) => {
      const element = document.querySelector(`[data-testid="${id}"]`);
      return element && getComputedStyle(element).opacity === '1';
    };
    return opaque('card-back-face') ? 'back' : opaque('card-front') ? 'front' : 'none';
  });
  const count = () => text('study-count');
  const expression = () => page.evaluate(() => document.querySelector('[data-testid="card-front"] [data-testid="card-expression"]').textContent);

  await check('sign in lands on the deck picker', async () => {
    await page.goto(url);
    await byId('auth-mode').click();
    await byId('auth-name').fill('Trần Minh');
    await byId('auth-email').fill('minh@velmarin.app');
    await byId('auth-password').fill('matkhau-123');
    await byId('auth-submit').click();
    await byId('study-start').waitFor({ timeout: 8000 });
    assert(await page.getByText('道', { exact: true }).count() >= 1, 'the name mark');
    assert(await page.getByText('Thẻ đến hạn được ưu tiên theo FSRS — sắp quên nhất lên đầu.').count() === 1, 'the caption');
    await waitText('status-text', 'Sẵn sàng ôn tập');
    await shot('picker');
  });

  await check('"Bắt đầu ôn tập" on N5 loads the deck and shows the first card front up', async () => {
    await byId('study-start').click();
    await byId('study-card').waitFor({ timeout: 8000 });
    assert(/^0\/\d+ thẻ$/.test(await count()), `count ${await count()}`);
    assert(await text('study-title') === 'JLPT N5 • Từ vựng', 'the level title');
    assert(await visibleFace() === 'front', 'front up');
    assert(await page.getByText('Chạm để lật').count() >= 1, 'the hint');
    assert(/thẻ$/.test(await text('status-text')), 'the status line follows the session');
    await shot('front');
  });

  await check('space turns the card; the back shows and the rating bar comes', async () => {
    await page.keyboard.press('Space');
    await byId('rating-1').waitFor({ timeout: 3000 });
    await page.waitForFunction(() => getComputedStyle(document.querySelector('[data-testid="card-back-face"]')).opacity === '1');
    assert(await visibleFace() === 'back', 'the back');
    await page.waitForTimeout(500);  // the turn's spring
    const box = await byId('card-back-face').boundingBox();
    assert(box && box.width > 200 && box.height >= 380, `the back is drawn (${JSON.stringify(box)})`);
    await shot('back');
  });

  await check('the digit keys rate: "3" then, on the next card, "1"', async () => {
    const total = Number((await count()).split('/')[1].split(' ')[0]);
    const first = await expression();
    await page.keyboard.press('3');
    await waitText('study-count', `1/${total} thẻ`);
    assert(await expression() !== first, 'the next card');
    assert(await visibleFace() === 'front', 'the next card arrives front up');
    await page.keyboard.press('Space');
    await byId('rating-1').waitFor({ timeout: 3000 });
    await page.keyboard.press('1');
    await waitText('study-count', `2/${total + 1} thẻ`);  // "Quên" queues the card once more
  });

  await check('a mouse drag to the right rates a revealed card "Dễ"', async () => {
    const before = await count();
    await page.keyboard.press('Space');
    await byId('rating-1').waitFor({ timeout: 3000 });
    const box = await byId('study-card').boundingBox();
    const x = box.x + box.width / 2, y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let step = 1; step <= 8; ++step) await page.mouse.move(x + step * 20, y + 4);
    await page.mouse.up();
    const [done, total] = before.split(' ')[0].split('/').map(Number);
    await waitText('study-count', `${done + 1}/${total} thẻ`);
  });

  await check(`rating round trip (${rounds} key presses)`, async () => {
    const times = [];
    for (let i = 0; i < rounds; ++i) {
      await page.keyboard.press('Space');
      await byId('rating-3').waitFor({ timeout: 3000 });
      const before = await expression();
      const elapsed = await page.evaluate((old) => new Promise((resolve) => {
        const start = performance.now();
        const observer = new MutationObserver(() => {
          const now = document.querySelector('[data-testid="card-front"] [data-testid="card-expression"]');
          const summary = document.querySelector('[data-testid="summary-done"]');
          if ((now && now.textContent !== old) || summary) { observer.disconnect(); resolve(performance.now() - start); }
        });
        observer.observe(document.getElementById('vl-root'), { subtree: true, childList: true, characterData: true });
        document.dispatchEvent(new KeyboardEvent('keydown', { key: '3', bubbles: true }));
      }), before);
      times.push(elapsed);
      if (await byId('summary-done').count()) break;
    }
    report.ratingRoundTripMedianMs = Number(median(times).toFixed(1));
    report.ratingRoundTripMaxMs = Number(Math.max(...times).toFixed(1));
    console.log(`  rating round trip: median ${report.ratingRoundTripMedianMs} ms, max ${report.ratingRoundTripMaxMs} ms over ${times.length}`);
  });

  await check('rating the rest of the deck shows the summary', async () => {
    for (let guard = 0; guard < 400 && !(await byId('summary-done').count()); ++guard) {
      await page.keyboard.press('Space');
      await byId('rating-4').waitFor({ timeout: 3000 });
      await page.keyboard.press('4');
      await page.waitForFunction(() => !document.querySelector('[data-testid="rating-4"]') ||
                                       document.querySelector('[data-testid="summary-done"]'), null, { timeout: 3000 });
    }
    await byId('summary-done').waitFor({ timeout: 3000 });
    assert(Number((await text('summary-done')).match(/^\d+/)[0]) > 3, 'cards done');
    assert(/^\d+%/.test(await text('summary-accuracy')), `accuracy ${await text('summary-accuracy')}`);
    assert(await page.getByText('Hoàn thành phiên ôn tập').count() === 1, 'the title');
    assert(await page.getByText('完了').count() === 1, 'the stamp');
    await shot('summary');
  });

  await check('"Về trang chủ" returns to the deck picker', async () => {
    await byId('summary-home').click();
    await byId('study-start').waitFor({ timeout: 3000 });
    assert(/thẻ đến hạn$/.test(await text('status-text')), `status ${await text('status-text')}`);
  });

  await check('a "Trắc nghiệm" session answered by digit', async () => {
    await page.locator('[data-testid="mode-picker"] button', { hasText: 'Trắc nghiệm' }).click();
    await byId('study-start').click();
    await byId('quiz-option-0').waitFor({ timeout: 8000 });
    assert(await byId('study-card').count() === 0, 'no flashcard');
    const [, total] = (await count()).split(' ')[0].split('/').map(Number);
    await page.keyboard.press('2');
    // The pick shows at once; the grade follows 0.85 s later with the next question.
    await page.waitForFunction(() => document.querySelector('[data-testid="omr-option-1"]').disabled, null, { timeout: 3000 });
    await page.waitForFunction((t) => {
      const c = document.querySelector('[data-testid="study-count"]');
      return c && /^1\//.test(c.textContent.trim());
    }, total, { timeout: 4000 });
    await shot('quiz');
    await byId('study-close').click();
    await byId('study-start').waitFor({ timeout: 3000 });
  });

  await check('no errors in the page', async () => {
    assert(pageErrors.length === 0, pageErrors.join('; '));
  });
} finally {
  if (context) await context.close();
  if (app) app.child.kill('SIGTERM');
  if (server) server.child.kill('SIGTERM');
  rmSync(profile, { recursive: true, force: true });
  rmSync(data, { recursive: true, force: true });
  rmSync(home, { recursive: true, force: true });
}

const reportPath = option('--report');
if (reportPath) writeFileSync(reportPath, JSON.stringify(report));
finish();
