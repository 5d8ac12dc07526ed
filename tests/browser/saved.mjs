// Browser tests of the saved-items and progress sections in headless Chromium, against the local study
// server: two words saved from the study screen (both rated "Quên") appear under "Đã lưu" with their
// counts; a note is written in the alert; the context menu shares a row as a downloaded line of text;
// a blank "Lưu" removes the note, here and on the server; a full swipe removes a row and every count
// follows; the skim opens over the saved words, where every "↓" marks. The progress screen then shows
// today's bar, the forecast and the weak items; shown again after marks made in the rapid review it
// counts them; its figures say what each counts (study.mjs reads the footer's); a wheel pull refreshes
// it, and "Ôn <n> từ hay sai" opens the study titled "Từ hay sai", whose rating shows on coming back. Measures a chip tap's round trip on
// the saved list. Screenshots of both screens, light and dark, at phone and desktop widths
// (--screenshots DIR). Exits non-zero when a check fails.
// Usage: node tests/browser/saved.mjs <build folder> [--screenshots DIR]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  checker, endRun, launchChromium, median, pageErrorsOf, pageSteps, runFolders, signIn, startServerAndApp, suiteArguments, typeJapanese,
  until,
} from './harness.mjs';

const { shots, appPath, serverPath } = suiteArguments('saved.mjs <build folder> [--screenshots DIR]');

const { check, assert, finish, noPageErrors } = checker('saved and progress browser tests');

const folders = runFolders('saved');
let server, app, context;
try {
  let apiBase;
  ({ server, app, apiBase } = await startServerAndApp({ serverPath, appPath }, folders));
  const url = app.match[1];

  context = await launchChromium(folders.profile);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, openSection } = pageSteps(page);
  const rows = () => page.locator('[data-testid^="saved-item-"]');
  const chip = (index) => byId(`saved-filter-${index}`);
  // A presentation (an alert, a menu) is shot at the phone's width only: a wide window lays the shell
  // out anew, which closes it.
  const shot = async (name, { phoneOnly = false } = {}) => {
    if (!shots) return;
    for (const [width, height] of phoneOnly ? [[390, 844]] : [[390, 844], [1280, 800]]) {
      await page.setViewportSize({ width, height });
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await page.waitForTimeout(400);
        if (name.endsWith('-end')) await page.evaluate(() => {
          for (const element of document.querySelectorAll('.scr')) element.scrollTop = element.scrollHeight;
          window.scrollTo(0, document.body.scrollHeight);
        });
        await page.screenshot({ path: join(shots, `${name}-${width}-${scheme}.png`) });
      }
    }
    await page.emulateMedia({ colorScheme: 'light' });
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForTimeout(300);
  };
  const saved = [];

  await check('two words saved from the study screen, each rated "Quên"', async () => {
    await page.goto(url);
    await signIn(page, { name: 'Lê Thu', email: 'thu@velmarin.app', password: 'matkhau-456' });
    await byId('study-start').waitFor();
    await byId('study-start').click();
    await byId('study-card').waitFor();
    for (let i = 0; i < 2; ++i) {
      await page.keyboard.press('Space');
      await byId('card-save').waitFor();
      saved.push(await page.evaluate(() => document.querySelector('[data-testid="card-front"] [data-testid="card-expression"]').textContent));
      await byId('card-save').click();
      await byId('card-save').filter({ hasText: 'Đã lưu' }).first().waitFor();
      await page.keyboard.press('1');
      await page.waitForFunction(() => !document.querySelector('[data-testid="rating-1"]'), null);
    }
    assert(saved.length === 2 && saved[0] !== saved[1], `saved ${saved}`);
    // A lapse is a "Quên" on a card already reviewed: the two words come round again and are forgotten
    // once more; the other cards are rated "Dễ".
    const forgotten = new Set();
    for (let guard = 0; guard < 400 && forgotten.size < 2; ++guard) {
      if (await byId('summary-done').count()) break;
      await page.keyboard.press('Space');
      await byId('rating-1').waitFor();
      const word = await page.evaluate(() => document.querySelector('[data-testid="card-front"] [data-testid="card-expression"]').textContent);
      if (saved.includes(word)) forgotten.add(word);
      await page.keyboard.press(saved.includes(word) ? '1' : '4');
      await page.waitForFunction(() => !document.querySelector('[data-testid="rating-1"]'), null);
    }
    assert(forgotten.size === 2, `forgotten again: ${[...forgotten]}`);
  });

  await check('"Đã lưu" lists both, newest first, with the counts on the chips', async () => {
    await openSection('Đã lưu');
    await rows().first().waitFor();
    assert(await rows().count() === 2, `rows ${await rows().count()}`);
    assert((await rows().first().textContent()).includes(saved[1]), 'the newest first');
    assert((await chip(0).textContent()).trim() === 'Tất cả · 2', await chip(0).textContent());
    assert((await chip(1).textContent()).trim() === 'Từ vựng · 2', await chip(1).textContent());
    assert((await chip(2).textContent()).trim() === 'Kanji · 0', await chip(2).textContent());
    assert((await chip(3).textContent()).trim() === 'Ngữ pháp · 0', await chip(3).textContent());
    for (const target of await page.locator('[data-testid^="saved-item-"] button, [data-testid^="saved-filter-"]').all()) {
      const box = await target.boundingBox();
      assert(box.height >= 44 && box.width >= 44, `a target is ${box.width}×${box.height}`);
    }
  });

  await check('a kind without items keeps the chips and shows the empty state; the skim is off', async () => {
    await chip(2).click();
    await page.getByText('Chưa lưu mục nào').waitFor();
    assert(await rows().count() === 0, 'no rows');
    assert(await page.locator('[aria-label="Lướt nhanh từ đã lưu"]').isDisabled(), 'the skim is disabled');
    const times = [];
    for (let i = 0; i < 10; ++i) {
      const target = i % 2 ? 2 : 0;
      const elapsed = await page.evaluate((index) => new Promise((resolve) => {
        const start = performance.now();
        const done = () => { window.removeEventListener('vl-rendered', done); resolve(performance.now() - start); };
        window.addEventListener('vl-rendered', done);
        document.querySelector(`[data-testid="saved-filter-${index}"]`).click();
      }), target);
      times.push(elapsed);
    }
    console.log(`  chip tap round trip: median ${median(times).toFixed(1)} ms`);
    await chip(0).click();
    await rows().nth(1).waitFor();
  });

  const note = 'Nhớ <b>"kỹ"</b>\ntrước kỳ thi';
  await check('the note editor saves a note, shown as text under the row', async () => {
    await rows().first().locator('[aria-label="Thêm ghi chú"]').click();
    const field = page.locator('.alert textarea');
    await field.waitFor();
    assert(await page.getByText('Ghi chú', { exact: true }).count() === 1, 'the alert title');
    await typeJapanese(page, field);
    await field.fill(note);
    await shot('note-editor', { phoneOnly: true });
    await page.locator('.alert button', { hasText: 'Lưu' }).click();
    await page.locator('.alert').waitFor({ state: 'detached' });
    await page.locator('[aria-label^="Ghi chú: "]').waitFor();
    const shown = await page.locator('[aria-label^="Ghi chú: "]').first().textContent();
    assert(shown.includes('<b>"kỹ"</b>'), `the note as text: ${shown}`);
    assert(await rows().first().locator('[aria-label="Sửa ghi chú"]').count() === 1, 'the button says "Sửa ghi chú"');
    await shot('saved');
  });

  await check('"Chia sẻ" in the context menu hands over the row as one line (a download here)', async () => {
    await rows().first().click({ button: 'right' });
    await page.locator('.menu button', { hasText: 'Chia sẻ' }).waitFor();
    await shot('context-menu', { phoneOnly: true });
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.locator('.menu button', { hasText: 'Chia sẻ' }).click(),
    ]);
    const text = readFileSync(await download.path(), 'utf8');
    assert(text.startsWith(saved[1]) && text.endsWith(`— ${note.trim()}`), `shared ${JSON.stringify(text)}`);
    assert(await page.locator('.menu').count() === 0, 'the menu closed');
    const dragged = await rows().first().evaluate((row) => row.closest('[data-drag-text]').dataset.dragText);
    assert(dragged === text, `the drag carries the same line: ${JSON.stringify(dragged)}`);
  });

  await check('a blank "Lưu" removes the note, on the page and on the server', async () => {
    const id = (await rows().first().getAttribute('data-testid')).slice('saved-item-'.length);
    const serverNote = async () => {
      const response = await fetch(`${apiBase}/saved?user_id=${encodeURIComponent('thu@velmarin.app')}`);
      const body = await response.json();
      const item = (body.items || body).find((entry) => entry.id === id);
      return item ? item.note : 'absent';
    };
    await until(async () => (await serverNote()) === note.trim());
    assert((await serverNote()) === note.trim(), `the server's note before: ${await serverNote()}`);
    await rows().first().locator('[aria-label="Sửa ghi chú"]').click();
    const field = page.locator('.alert textarea');
    await field.waitFor();
    await field.fill('\u3000 \n');
    await page.locator('.alert button', { hasText: 'Lưu' }).click();
    await page.locator('.alert').waitFor({ state: 'detached' });
    await rows().first().locator('[aria-label="Thêm ghi chú"]').waitFor();
    assert(await page.locator('[aria-label^="Ghi chú: "]').count() === 0, 'no note under the row');
    await until(async () => (await serverNote()) === undefined);
    assert((await serverNote()) === undefined, `the server's note after: ${await serverNote()}`);
    await page.waitForTimeout(500);  // a later exchange with the server does not bring it back
    assert(await page.locator('[aria-label^="Ghi chú: "]').count() === 0, 'still no note');
  });

  await check('a full swipe to the left removes the row; every count follows', async () => {
    const row = rows().nth(1);
    const box = await row.boundingBox();
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + box.width - 20, y);
    await page.mouse.down();
    for (let step = 1; step <= 12; ++step) await page.mouse.move(box.x + box.width - 20 - step * 30, y);
    await page.mouse.up();
    await page.waitForFunction(() => document.querySelectorAll('[data-testid^="saved-item-"]').length === 1, null);
    assert((await chip(0).textContent()).trim() === 'Tất cả · 1', await chip(0).textContent());
    assert((await chip(1).textContent()).trim() === 'Từ vựng · 1', await chip(1).textContent());
    assert((await rows().first().textContent()).includes(saved[1]), 'the other row stays');
  });

  await check('"Lướt nhanh từ đã lưu" skims the saved word', async () => {
    await page.locator('[aria-label="Lướt nhanh từ đã lưu"]').click();
    await byId('skim-card').waitFor();
    assert((await byId('skim-deck-title').textContent()).trim() === 'Đã lưu', 'the deck title');
    assert((await byId('skim-counter').textContent()).trim().endsWith('/1'), await byId('skim-counter').textContent());
    await page.locator('.back').first().click();
    await rows().first().waitFor();
  });

  await check('the progress screen shows today, the forecast and the weak words', async () => {
    await openSection('Tiến độ');
    await byId('weak-review').waitFor();
    const bars = byId('stats-activity').locator('.shp');
    assert(await bars.count() === 14, `activity bars ${await bars.count()}`);
    const todayBar = await bars.last().boundingBox();
    assert(todayBar.height > 60, `today's bar ${todayBar.height}`);
    assert(await byId('stats-forecast').getByText('nay', { exact: true }).count() === 1, 'the forecast starts with "nay"');
    assert((await byId('weak-review').textContent()).trim() === 'Ôn 2 từ hay sai', await byId('weak-review').textContent());
    for (const word of saved) assert(await page.locator('[data-testid^="weak-item-"]', { hasText: word }).count() === 1, `weak ${word}`);
    await shot('progress');
    const scrollAll = (to) => page.evaluate((end) => {
      for (const element of document.querySelectorAll('.scr')) element.scrollTop = end ? element.scrollHeight : 0;
      window.scrollTo(0, end ? document.body.scrollHeight : 0);
    }, to);
    await scrollAll(true);
    await shot('progress-end');
    await scrollAll(false);
  });

  // The figures of the footer and of the progress screen, each labelled with what it counts: the footer
  // the cards of the level's deck, "KHO THẺ" the cards of the store due now, the forecast those due
  // by the end of today.
  const figures = async () => {
    const store = (await page.locator('[data-testid="stats-store-header"]').textContent()).trim();
    const match = store.match(/^(\d+)\/(\d+) đã học · (\d+) đến hạn$/);
    assert(match, `the store's header "${store}"`);
    const today = (await page.getByText(/^hôm nay \d+$/).textContent()).trim();
    return { learned: Number(match[1]), total: Number(match[2]), dueNow: Number(match[3]), today: Number(today.split(' ')[2]) };
  };

  // What the panels of the last refresh read: the store's header and every weak word's row.
  const refreshedRows = () => page.evaluate(() => [
    document.querySelector('[data-testid="stats-store-header"]').textContent.trim(),
    ...[...document.querySelectorAll('[data-testid^="weak-item-"]')].map((row) => row.getAttribute('aria-label')),
  ].join(' | '));

  await check('shown again after marks in the rapid review, the progress screen counts them', async () => {
    const before = await figures();
    const rowsBefore = await refreshedRows();
    assert(before.dueNow <= before.today, `due now ${before.dueNow}, today ${before.today}`);
    await openSection('Lướt nhanh');
    await byId('skim-card').waitFor();
    const word = (await byId('skim-expression').textContent()).trim();
    await byId('skim-counter').click();
    await page.keyboard.press('Space');  // paused: the marks stay on one card
    for (let i = 1; i <= 3; ++i) {
      await page.keyboard.press('ArrowDown');
      await page.waitForFunction((n) => document.querySelector('[data-testid="skim-marked"]')?.textContent.trim() === String(n), i);
    }
    // The footer shows the session of the study section here; study.mjs reads its deck count.
    await openSection('Tiến độ');
    await page.waitForFunction((earlier) => {
      const header = document.querySelector('[data-testid="stats-store-header"]');
      if (!header) return false;
      const now = [header.textContent.trim(),
        ...[...document.querySelectorAll('[data-testid^="weak-item-"]')].map((row) => row.getAttribute('aria-label'))].join(' | ');
      return now !== earlier;
    }, rowsBefore);
    const rowsAfter = await refreshedRows();
    assert(rowsAfter.includes(word) || (await figures()).learned === before.learned + 1,
      `the marks on ${word} show: ${rowsBefore} → ${rowsAfter}`);
    const after = await figures();
    assert(after.dueNow <= after.today, `due now ${after.dueNow}, today ${after.today}`);
  });

  await check('a wheel pulled past the top refreshes the progress screen', async () => {
    await page.evaluate(() => {
      window.spinnerSeen = false;
      new MutationObserver(() => { if (document.querySelector('.ptr')) window.spinnerSeen = true; })
        .observe(document.getElementById('vl-root'), { subtree: true, childList: true });
    });
    // The refresh is answered quickly now that the core counts the figures: the spinner may come and
    // go between two pushed pages, so the refresh's answer counts as much as a spinner seen.
    const answered = page.waitForResponse((response) => {
      const request = response.request();
      return request.method() === 'POST' && (request.postData() || '').includes('"type":"refresh"') && response.ok();
    }, { timeout: 3000 }).then(() => true, () => false);
    await page.mouse.move(195, 300);
    for (let i = 0; i < 6; ++i) await page.mouse.wheel(0, -80);
    const refreshed = await answered;
    assert(refreshed || await page.evaluate(() => window.spinnerSeen), 'no refresh was posted and answered, and no spinner shown');
    await page.waitForSelector('.ptr', { state: 'detached' });
  });

  await check('"Ôn 2 từ hay sai" opens the study titled "Từ hay sai"; back from it, its rating shows', async () => {
    const rowsBefore = await refreshedRows();
    await byId('weak-review').click();
    await byId('study-card').waitFor();
    assert(await page.locator('header.bar h2', { hasText: 'Từ hay sai' }).count() >= 1, 'the title');
    await page.keyboard.press('Space');
    await byId('rating-3').waitFor();
    await page.keyboard.press('3');  // "Nhớ"
    await page.waitForFunction(() => !document.querySelector('[data-testid="rating-3"]'), null);
    await page.locator('.back').first().click();
    await byId('weak-review').waitFor();
    await page.waitForFunction((earlier) => {
      const now = [document.querySelector('[data-testid="stats-store-header"]').textContent.trim(),
        ...[...document.querySelectorAll('[data-testid^="weak-item-"]')].map((row) => row.getAttribute('aria-label'))].join(' | ');
      return now !== earlier;
    }, rowsBefore);
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun({ context, app, server }, folders);
}

// A second run: an account whose server holds 1,000 saved items. The list builds only the rows in view,
// scrolling reaches the last row, and a chip tap's round trip is measured on the long list.
const manyFolders = runFolders('saved-many');
let many = {};
try {
  let apiBase;
  ({ server: many.server, app: many.app, apiBase } = await startServerAndApp({ serverPath, appPath }, manyFolders));
  const email = 'nhieu@velmarin.app';
  const postJson = async (path, body) => {
    const response = await fetch(`${apiBase}/${path}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
    assert(response.ok, `${path}: ${response.status} ${await response.text()}`);
  };
  await postJson('auth/register', { email, password: 'matkhau-789', name: 'Nhiều Mục', target_level: 'N5' });
  const start = Date.parse('2026-01-01T00:00:00Z');
  const items = Array.from({ length: 1000 }, (_, i) => ({
    id: `vocab:${i}`, kind: i % 3 ? 'vocab' : 'kanji', key: String(i), title: `学校${i}`, subtitle: 'がっこう',
    meaning: `trường học ${i}`, level: 'N5', addedAt: new Date(start - i * 60000).toISOString(),
  }));
  for (const item of items) if (item.kind === 'kanji') item.id = `kanji:${item.key}`;
  await postJson('saved', { userId: email, items });

  many.context = await launchChromium(manyFolders.profile);
  const page = many.context.pages()[0] || await many.context.newPage();
  await page.setViewportSize({ width: 390, height: 844 });
  const { byId, openSection } = pageSteps(page);
  const rowCount = () => page.locator('[data-testid^="saved-item-"]').count();

  await check('1,000 saved items: the list builds the rows in view, and scrolling reaches the last', async () => {
    await page.goto(many.app.match[1]);
    await byId('auth-email').fill(email);
    await byId('auth-password').fill('matkhau-789');
    await byId('auth-submit').click();
    await page.locator('nav.tabbar:visible button', { hasText: 'Thêm' }).or(page.locator('nav.tabbar:visible button', { hasText: 'Đã lưu' })).first().waitFor();
    await openSection('Đã lưu');
    await byId('saved-filter-0').waitFor();
    await page.waitForFunction(() => document.querySelector('[data-testid="saved-filter-0"]').textContent.includes('1000'), null);
    const built = await rowCount();
    assert(built > 0 && built <= 60, `rows built at the top: ${built}`);
    const list = page.locator('.list.lazy');
    const height = await list.evaluate((element) => element.scrollHeight);
    assert(height > 1000 * 40, `the list keeps the whole list's height: ${height}`);
    // Scroll in steps, as a learner does, to the end: every step's rows come.
    for (let step = 0; step < 40; ++step) {
      await list.evaluate((element) => { element.scrollTop += element.clientHeight * 3; });
      await page.waitForTimeout(30);
    }
    await list.evaluate((element) => { element.scrollTop = element.scrollHeight; });
    await byId('saved-item-kanji:999').waitFor();
    assert(await byId('saved-item-kanji:999').isVisible(), 'the last row is in view');
    assert(await byId('saved-item-vocab:1').count() === 0, 'the first rows are no longer built');
    assert(await rowCount() <= 60, `rows built at the end: ${await rowCount()}`);
    await list.evaluate((element) => { element.scrollTop = 0; });
    await byId('saved-item-vocab:1').waitFor();
  });

  await check('a chip tap on the list of 1,000 comes back', async () => {
    const times = [];
    // Chip 0 is selected: the first tap goes to chip 1, so every tap changes the page.
    for (let i = 0; i < 20; ++i) {
      const target = i % 2 ? 0 : 1;
      times.push(await page.evaluate((index) => new Promise((resolve) => {
        const start = performance.now();
        const done = () => { window.removeEventListener('vl-rendered', done); resolve(performance.now() - start); };
        window.addEventListener('vl-rendered', done);
        document.querySelector(`[data-testid="saved-filter-${index}"]`).click();
      }), target));
    }
    console.log(`  chip tap round trip, 1,000 items: median ${median(times).toFixed(1)} ms (max ${Math.max(...times).toFixed(1)} ms)`);
    await page.waitForFunction(() => document.querySelector('[data-testid="saved-filter-0"]').textContent.includes('1000'));
  });
} finally {
  await endRun(many, manyFolders);
}

finish();
