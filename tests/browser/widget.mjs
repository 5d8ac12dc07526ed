// Browser tests of the widget board (`velmarin-widget`) in headless Chromium: the due-card widget in
// its five families over a snapshot with a cached picture, the rapid review's live activity as its file
// comes, changes and goes, "Nhớ" on the medium widget queuing the rating and showing the next card,
// previews that take no tap, the empty state after the snapshot is spoiled and reloaded, every text on
// the board at 4.5:1 or more in both schemes (with a card and empty), no script or console error (no
// address of the board's that answers 404); with Velmarin running on the same
// home (and the local study server), the control switches it to the rapid review, a rating on the board
// reaches the study server once when Velmarin's tab becomes active, one given while Velmarin is closed
// reaches it at the sign-in, and with Velmarin closed the control starts it on the rapid review.
// Exits non-zero when a check fails.
// Usage: node tests/browser/widget.mjs <build folder> [--screenshots DIR] [--report file.json]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { crc32, deflateSync } from 'node:zlib';
import {
  checker, evaluateWithColours, launchChromium, measurePage, median, pageErrorsOf, screenshots, signIn, startProgram, stopProgram, until,
} from './harness.mjs';

const args = process.argv.slice(2);
const build = args[0];
const option = (name) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : undefined; };
if (!build) { console.error('usage: widget.mjs <build folder> [--screenshots DIR] [--report file.json]'); process.exit(2); }
const widgetPath = join(build, 'widget/velmarin-widget');
const shots = option('--screenshots');
if (shots) mkdirSync(shots, { recursive: true });

const { check, assert, finish, noPageErrors } = checker('widget board browser tests');

const home = mkdtempSync(join(tmpdir(), 'velmarin-widget-home-'));
const group = join(home, 'velmarin/group');
mkdirSync(join(group, 'images'), { recursive: true });
const words = [['勉強', 'べんきょう', 'học tập'], ['食べる', 'たべる', 'ăn'], ['ねこ', 'ねこ', 'con mèo']];
const card = ([expression, reading, meaning], i) => ({
  itemKey: `vocab:${i + 1}`, kind: 'vocab', expression, reading, meaning, glossI18n: {}, level: i ? 'N4' : 'N5',
  ...(i === 0 ? { imagePath: '/img/vocab/1.png' } : {}),
  memory: { stability: 0, difficulty: 0, reps: 0, lapses: 0, fsrsState: 0, due: 0 },
});
const writeSnapshot = (text) => writeFileSync(join(group, 'passive_snapshot.json'), text);
writeSnapshot(JSON.stringify(words.map(card)));
// A 96 × 64 PNG (a warm gradient) as the first card's cached picture.
const png = (width, height) => {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4); length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type), data])));
    return Buffer.concat([length, Buffer.from(type), data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0); header.writeUInt32BE(height, 4); header[8] = 8; header[9] = 2;
  const rows = [];
  for (let y = 0; y < height; y++) {
    rows.push(0);
    for (let x = 0; x < width; x++) rows.push(200, 60 + Math.floor(120 * x / width), 40 + Math.floor(100 * y / height));
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                        chunk('IDAT', deflateSync(Buffer.from(rows))), chunk('IEND', Buffer.alloc(0))]);
};
writeFileSync(join(group, 'images/vocab-1.png'), png(96, 64));
const queue = () => existsSync(join(group, 'widget_reviews.json')) ? JSON.parse(readFileSync(join(group, 'widget_reviews.json'), 'utf8')) : [];

const profile = mkdtempSync(join(tmpdir(), 'velmarin-chromium-'));
let board, app, server, context, spawned;
// The process the board started for a link: its arguments and this suite's own home tell it apart.
const findStarted = (wanted) => {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const argv = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').slice(1, -1);
      const environment = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      if (argv.join(' ') === wanted.join(' ') && environment.includes(`VELMARIN_HOME=${home}`)) return Number(pid);
    } catch { /* gone, or not ours to read */ }
  }
  return undefined;
};
const appPath = join(build, 'app/velmarin');
const serverPath = join(build, 'tools/study-server/velmarin-study-server');
const data = mkdtempSync(join(tmpdir(), 'velmarin-widget-data-'));
const report = {};
try {
  server = await startProgram(serverPath, ['--port', '0', '--data', data], { VELMARIN_HOME: home }, /port (\d+)/);
  const apiBase = `http://127.0.0.1:${server.match[1]}/api/v1`;
  // The board hands the study server on to a Velmarin it starts for a link.
  board = await startProgram(widgetPath, ['--no-browser', '--port', '0'], { VELMARIN_HOME: home, VELMARIN_SERVER_URL: apiBase },
    /Velmarin widgets: (\S+)/);
  context = await launchChromium(profile, { width: 1280, height: 1000 });
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page, { consoleErrors: true });
  const widget = (id) => page.locator(`[data-testid="${id}"]`);
  const shot = async (name) => { if (shots) await page.screenshot({ path: join(shots, `${name}.png`), fullPage: true }); };
  await page.goto(board.match[1]);
  await widget('DueCardWidget/systemSmall').waitFor();

  await check('the five families show the first card; the expression is set in a serif face', async () => {
    const texts = {};
    for (const family of ['systemSmall', 'systemMedium', 'accessoryCircular', 'accessoryRectangular', 'accessoryInline'])
      texts[family] = (await widget(`DueCardWidget/${family}`).innerText()).replace(/\s+/g, ' ').trim();
    assert(texts.systemSmall.includes('べんきょう') && texts.systemSmall.includes('勉強') && texts.systemSmall.includes('N5'), texts.systemSmall);
    assert(texts.systemMedium.includes('học tập') && texts.systemMedium.includes('Quên') && texts.systemMedium.includes('Nhớ'), texts.systemMedium);
    assert(texts.accessoryCircular === '勉', texts.accessoryCircular);
    assert(texts.accessoryRectangular.includes('勉強 · べんきょう'), texts.accessoryRectangular);
    assert(texts.accessoryInline === '勉強 — học tập', texts.accessoryInline);
    const family = await widget('DueCardWidget/systemSmall').getByText('勉強', { exact: true }).evaluate((e) => getComputedStyle(e).fontFamily);
    assert(/serif/i.test(family) && !/sans-serif$/i.test(family.split(',')[0]), `font ${family}`);
  });

  // Each widget is named for the learner under it, in Vietnamese, on one line and centred on it; the
  // families' code names stay in the identifiers only.
  await check('each family is labelled in Vietnamese under its widget, on one line, in both schemes', async () => {
    const labels = {
      systemSmall: 'Nhỏ', systemMedium: 'Vừa', accessoryCircular: 'Tròn · màn hình khóa',
      accessoryRectangular: 'Chữ nhật · màn hình khóa', accessoryInline: 'Một dòng · màn hình khóa',
    };
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      const shown = await page.locator('body').innerText();
      for (const name of Object.keys(labels)) assert(!shown.includes(name), `${scheme}: "${name}" is shown on the board`);
      for (const [family, label] of Object.entries(labels)) {
        const placed = await page.evaluate(([id, text]) => {
          const widget = document.querySelector(`[data-testid="${id}"]`).getBoundingClientRect();
          const caption = [...document.querySelectorAll('.t')].find((e) => e.textContent.trim() === text &&
            Math.abs(e.getBoundingClientRect().top - widget.bottom) < 12);
          if (!caption) return null;
          const c = caption.getBoundingClientRect();
          const lineHeight = parseFloat(getComputedStyle(caption).lineHeight) || c.height;
          return { lines: Math.round(c.height / lineHeight), offCentre: Math.abs((c.left + c.right) / 2 - (widget.left + widget.right) / 2) };
        }, [`DueCardWidget/${family}`, label]);
        assert(placed, `${scheme}: no "${label}" under ${family}`);
        assert(placed.lines === 1 && placed.offCentre < 1.5, `${scheme}: "${label}" ${JSON.stringify(placed)}`);
      }
    }
    await page.emulateMedia({ colorScheme: 'light' });
    await screenshots(page, shots, 'widget-board-labels', [[568, 320], [667, 375], [844, 390], [390, 844], [1280, 800]]);
    await page.setViewportSize({ width: 1280, height: 1000 });
  });

  await check('the cached picture shows in small and medium', async () => {
    for (const family of ['systemSmall', 'systemMedium']) {
      const loaded = await widget(`DueCardWidget/${family}`).locator('img').evaluate((img) => img.complete && img.naturalWidth > 0);
      assert(loaded, `${family}: the picture did not load`);
    }
  });
  await shot('widget-board');

  // Every text on the board against what is painted under it, in both schemes, as the frame suite reads
  // the application's screens (3:1 for large text); the window tall enough for the whole board.
  const lowContrast = async () => {
    const low = [];
    const size = page.viewportSize();
    await page.setViewportSize({ width: 1280, height: 2400 });
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.waitForTimeout(300);
      const { texts } = await evaluateWithColours(page, measurePage);
      assert(texts.length > 10, `${scheme}: ${texts.length} texts read`);
      for (const t of texts) if (t.ratio < (t.large ? 3 : 4.5)) low.push(`${scheme}: "${t.text}" ${t.ratio.toFixed(2)}:1`);
    }
    await page.emulateMedia({ colorScheme: 'light' });
    await page.setViewportSize(size);
    return low;
  };
  await check('every text on the board reads at 4.5:1 or more in both schemes', async () => {
    const low = await lowContrast();
    assert(low.length === 0, `${low.length} below: ${low.join('; ')}`);
  });

  await check("the rapid review's live activity shows, changes and leaves with its file; a spoiled one is not drawn", async () => {
    const activities = join(group, 'activities');
    mkdirSync(activities, { recursive: true });
    // Written the way the application writes it: whole, then renamed into place.
    const put = (id, content, sequence) => {
      const file = join(activities, `${id}.json`);
      writeFileSync(`${file}.tmp`, JSON.stringify({ id, type: 'RapidReviewAttributes', attributes: { deckTitle: 'N5 Từ vựng' },
        content, state: 'active', sequence }));
      renameSync(`${file}.tmp`, file);
    };
    const state = { expression: '食べる', reading: 'たべる', meaning: 'ăn', index: 2, total: 20, marked: 3, paused: true };
    put('spoiled', { ...state, total: -1 }, 1);
    put('run', state, 1);
    const lockScreen = widget('activity/RapidReviewAttributes/lockScreen');
    await page.waitForFunction(() => document.querySelector('[data-testid="activity/RapidReviewAttributes/lockScreen"]')?.textContent.includes('3/20'),
      null);
    assert(await lockScreen.count() === 1, `${await lockScreen.count()} lock-screen panels`);
    const expanded = (await widget('activity/RapidReviewAttributes/expanded').innerText()).replace(/\s+/g, ' ');
    assert(expanded.includes('N5 Từ vựng') && expanded.includes('3') && expanded.includes('食べる'), expanded);
    await shot('widget-activity');
    put('run', { ...state, index: 3, paused: false }, 2);
    await page.waitForFunction(() => document.querySelector('[data-testid="activity/RapidReviewAttributes/compact"]')?.textContent.includes('4/20'),
      null);
    rmSync(join(activities, 'run.json'));
    rmSync(join(activities, 'spoiled.json'));
    await lockScreen.waitFor({ state: 'detached' });
  });

  await check('"Nhớ" queues the rating and the board shows the next card', async () => {
    const medium = widget('DueCardWidget/systemMedium');
    const started = performance.now();
    await medium.getByRole('button', { name: 'Nhớ' }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="DueCardWidget/systemMedium"]').textContent.includes('食べる'),
      null);
    report.rateToNextCardMs = performance.now() - started;
    const queued = queue();
    assert(queued.length === 1 && queued[0].itemKey === 'vocab:1' && queued[0].rating === 3, JSON.stringify(queued));
    const snapshot = JSON.parse(readFileSync(join(group, 'passive_snapshot.json'), 'utf8'));  // the board's own file: a bare list
    assert(snapshot.map((c) => c.itemKey).join() === 'vocab:2,vocab:3,vocab:1', 'the rated card went to the back');
  });

  // The time from a tap to the next card is reported (docs/performance.md), not judged: it is mostly
  // the two files' synchronous writes, which a busy disk stretches.
  await check('five ratings in a row each show the next card', async () => {
    const times = [];
    for (let i = 0; i < 5; i++) {
      const medium = widget('DueCardWidget/systemMedium');
      const before = (await medium.innerText()).replace(/\s+/g, ' ');
      const started = performance.now();
      await medium.getByRole('button', { name: 'Quên' }).click();
      await page.waitForFunction((b) => document.querySelector('[data-testid="DueCardWidget/systemMedium"]').innerText.replace(/\s+/g, ' ') !== b,
        before);
      times.push(performance.now() - started);
    }
    report.rateToNextCardMedianMs = median(times);
    report.rateToNextCardMaxMs = Math.max(...times);
  });

  await check('previews take no tap', async () => {
    const before = queue().length;
    const preview = widget('preview/DueCardWidget/systemMedium').getByRole('button', { name: 'Nhớ' });
    assert(await preview.isDisabled(), 'the preview\'s button is enabled');
    await preview.click({ force: true });
    await page.waitForTimeout(300);
    assert(queue().length === before, 'a preview queued a rating');
  });

  await check('a spoiled snapshot shows the empty state after the next reload', async () => {
    writeSnapshot('[{"itemKey":');
    const before = queue().length;
    await widget('DueCardWidget/systemMedium').getByRole('button', { name: 'Nhớ' }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="DueCardWidget/systemMedium"]').textContent.includes('Không có thẻ đến hạn'),
      null);
    assert(queue().length === before + 1, 'the rating was still queued');
    await shot('widget-board-empty');
    const low = await lowContrast();
    assert(low.length === 0, `the empty state: ${low.length} below: ${low.join('; ')}`);
  });

  await noPageErrors(pageErrors, 'no script or console errors (no address of the board answers 404)');

  // Two processes: Velmarin running on the same home, signed in on another section; the control on
  // the board switches it to the rapid review.
  app = await startProgram(appPath, ['--no-browser', '--port', '0'], { VELMARIN_HOME: home, VELMARIN_SERVER_URL: apiBase },
    /Velmarin: (\S+)/);
  const appPage = await context.newPage();
  const byId = (id) => appPage.locator(`[data-testid="${id}"]`);
  const signInAs = (register) =>
    signIn(appPage, { name: register ? 'Nguyễn Thị Hoa' : undefined, email: 'hoa@velmarin.app', password: 'matkhau-123' });
  // The learner's review logs of one card on the study server, which keeps them by id.
  const logsOf = (itemKey) => {
    try {
      const rows = execFileSync('sqlite3', ['-readonly', join(data, 'study.sqlite'),
        `SELECT log FROM review_logs WHERE user_id = 'hoa@velmarin.app' AND item_key = '${itemKey}'`], { encoding: 'utf8' });
      return rows.split('\n').filter((line) => line.trim()).map((line) => JSON.parse(line));
    } catch { return []; }
  };
  await check('with Velmarin open, the control switches it to the rapid review', async () => {
    await appPage.goto(app.match[1]);
    await signInAs(true);
    assert(await byId('skim-card').count() === 0, 'the rapid review is already shown');
    await page.bringToFront();
    await page.getByRole('button', { name: 'Lướt nhanh' }).click();
    await byId('skim-card').waitFor();
  });

  await check('"Nhớ" on the board is synced once, when Velmarin\'s tab becomes active', async () => {
    // A fresh board over a snapshot of one card of the sample content, as Velmarin would leave it.
    await stopProgram(board);
    writeSnapshot(JSON.stringify([{ ...card(['学生', 'がくせい', 'học sinh'], 3), itemKey: 'vocab:4' }]));
    board = await startProgram(widgetPath, ['--no-browser', '--port', '0'], { VELMARIN_HOME: home, VELMARIN_SERVER_URL: apiBase },
      /Velmarin widgets: (\S+)/);
    await page.goto(board.match[1]);
    await widget('DueCardWidget/systemMedium').getByRole('button', { name: 'Nhớ' }).click();
    await until(async () => queue().some((r) => r.itemKey === 'vocab:4'));
    assert(queue().some((r) => r.itemKey === 'vocab:4' && r.rating === 3), 'the rating was not queued');
    await appPage.bringToFront();
    await appPage.reload();  // the tab becomes active: Velmarin drains the queue and syncs
    // The study server keeps the learner's review logs by id: the rating arrives, and arrives once.
    const logs = () => logsOf('vocab:4');
    await until(async () => logs().length > 0);
    await appPage.reload();  // active again: nothing is left to send
    await appPage.waitForTimeout(1000);
    const sent = logs();
    assert(sent.length === 1 && sent[0].rating === 'good', `logs of vocab:4: ${JSON.stringify(sent)}`);
    assert(!queue().some((r) => r.itemKey === 'vocab:4'), 'the rating is still queued');
  });

  await check('a deck change in Velmarin shows its first card on the board', async () => {
    const small = () => widget('DueCardWidget/systemSmall').textContent();
    const before = await small();
    await appPage.bringToFront();
    await appPage.setViewportSize({ width: 390, height: 844 });  // the phone's tab bar
    const tab = (title) => appPage.locator('nav.tabbar:visible button', { hasText: title });
    await tab('Ôn tập').click();
    await appPage.locator('[data-testid="level-picker"] button', { hasText: 'N4' }).click();
    await byId('study-start').click();  // the N4 deck loads: Velmarin writes the snapshot and asks for a reload
    await byId('study-card').waitFor();
    const first = () => {
      // Velmarin writes the cards with the account they are for.
      try { return JSON.parse(readFileSync(join(group, 'passive_snapshot.json'), 'utf8')).cards[0]; } catch { return undefined; }
    };
    await until(async () => first()?.level === 'N4');
    assert(first()?.level === 'N4', `the snapshot holds ${JSON.stringify(first())}`);
    await page.waitForFunction((expression) =>
      document.querySelector('[data-testid="DueCardWidget/systemSmall"]').textContent.includes(expression),
      first().expression);
    assert((await small()) !== before, 'the board still shows the card it had');
    await byId('study-close').click();
  });

  await check('"Nhớ" given while Velmarin is closed reaches the study server at the sign-in, the tab never hidden', async () => {
    await stopProgram(app);
    app = undefined;
    await page.bringToFront();
    await page.reload();
    const rated = JSON.parse(readFileSync(join(group, 'passive_snapshot.json'), 'utf8')).cards[0].itemKey;
    assert(logsOf(rated).length === 0, `${rated} was rated before`);
    await widget('DueCardWidget/systemMedium').getByRole('button', { name: 'Nhớ' }).click();
    await until(async () => queue().some((r) => r.itemKey === rated));
    app = await startProgram(appPath, ['--no-browser', '--port', '0'], { VELMARIN_HOME: home, VELMARIN_SERVER_URL: apiBase },
      /Velmarin: (\S+)/);
    await appPage.goto(app.match[1]);
    await signInAs(false);
    await until(async () => logsOf(rated).length > 0);
    assert(logsOf(rated).length === 1, `logs of ${rated}: ${JSON.stringify(logsOf(rated))}`);
    assert(!queue().some((r) => r.itemKey === rated), 'the rating is still queued');
  });

  await check('with Velmarin closed, the control starts it on the rapid review', async () => {
    await stopProgram(app);
    app = undefined;
    // The board starts `velmarin open velmarin://rapid`, which prints its address on the board's output.
    const started = new Promise((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error('Velmarin did not start')), 20000);
      board.child.stdout.on('data', (chunk) => {
        out += chunk;
        const match = out.match(/Velmarin: (\S+)/);
        if (match) { clearTimeout(timer); resolve(match[1]); }
      });
    });
    await page.getByRole('button', { name: 'Lướt nhanh' }).click();
    const address = await started;
    spawned = findStarted(['open', 'velmarin://rapid']);
    assert(spawned, 'no velmarin open velmarin://rapid on this home');
    await appPage.goto(address);
    await signInAs(false);
    await byId('skim-card').waitFor();
  });
} finally {
  if (context) await context.close();
  if (app) await stopProgram(app);
  if (spawned) process.kill(spawned, 'SIGTERM');
  if (server) await stopProgram(server);
  if (board) await stopProgram(board);
}
if (option('--report')) writeFileSync(option('--report'), JSON.stringify(report, null, 2));
console.log(JSON.stringify(report));
finish();
