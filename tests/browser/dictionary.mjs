// Browser tests of the dictionary and the kanji screen in headless Chromium, against the local study
// server: "Kanji" mode, a search for 日, its card opening the kanji screen, whose strokes appear one by
// one in order and are drawn again by "Vẽ lại"; a Japanese-only kanji (駅) draws too, and the next one
// opened (火) shows its own stroke guide, not 駅's; the sample drawing
// of 火 carries a script and outside references that never run nor are fetched; a word expands with its
// pitch line and collocations and is saved; with the study server stopped a search says so in
// Vietnamese with "Thử lại", and an emptied field shows the idle screen. Screenshots (--screenshots DIR):
// the kanji screen at 0.2 s, 1 s, 3 s and after "Vẽ lại", an expanded word card, the search list, the
// failed search, at phone and desktop widths, light and dark. Exits non-zero when a check fails.
// Usage: node tests/browser/dictionary.mjs <build folder> [--screenshots DIR]
import { join } from 'node:path';
import {
  checker, endRun, pageSteps, runFolders, screenshots, startSignedIn, stopProgram, suiteArguments, typeJapanese, until,
} from './harness.mjs';

const { shots, appPath, serverPath } = suiteArguments('dictionary.mjs <build folder> [--screenshots DIR]');

const { check, assert, finish, noPageErrors } = checker('dictionary browser tests');

const folders = runFolders('dictionary');
const run = {};
try {
  await startSignedIn({ serverPath, appPath }, folders, run, { name: 'Trần Minh', email: 'minh@velmarin.app', password: 'matkhau-789' });
  const { page, pageErrors } = run;
  const requested = [];
  page.on('request', (request) => requested.push(request.url()));
  const { byId, openSection } = pageSteps(page);
  const shot = (name, sizes = [[390, 844], [1280, 800]]) => screenshots(page, shots, name, sizes);
  // Which strokes the page shows drawn: a stroke's dash covers its whole length and it is not transparent.
  const drawnStrokes = () => page.evaluate(() => [...document.querySelectorAll('[data-testid^="stroke-"]')]
    .sort((a, b) => Number(a.dataset.testid.slice(7)) - Number(b.dataset.testid.slice(7)))
    .map((svg) => {
      const path = svg.querySelector('path');
      const dash = getComputedStyle(path).strokeDasharray.split(/[ ,]+/)[0];
      return parseFloat(dash) > 0.99 && Number(getComputedStyle(svg).opacity) > 0.99;
    }));
  const searchField = () => byId('dict-search').locator('input').or(page.locator('input[data-testid="dict-search"]')).first();
  const search = async (text) => {
    await searchField().fill(text);
    await searchField().press('Enter');
  };

  await check('"Kanji" mode, a search for 日 lists its card', async () => {
    await byId('study-start').waitFor();
    await openSection('Tra cứu');
    await byId('dict-screen').waitFor();
    await page.getByText('Tra cứu Velmarin').waitFor();
    await page.locator('[data-testid="dict-mode"]').getByText('Kanji').click();
    await typeJapanese(page, searchField());
    await search('日');
    await byId('dict-kanji-日').waitFor();
    await shot('dictionary-kanji-list');
  });

  await check('the kanji screen draws its strokes one by one, in order, and again after "Vẽ lại"', async () => {
    // The moment the strokes reach the page, taken in the page, is when the drawing has loaded.
    await page.evaluate(() => {
      window.__strokesAt = undefined;
      const seen = () => { if (window.__strokesAt === undefined && document.querySelector('[data-testid="stroke-0"]')) window.__strokesAt = performance.now(); };
      new MutationObserver(seen).observe(document.body, { childList: true, subtree: true });
    });
    await byId('dict-kanji-日').click();
    await byId('kanji-screen').waitFor();
    await page.waitForFunction(() => window.__strokesAt !== undefined, null);
    const at = (ms) => page.evaluate((wait) => new Promise((resolve) => setTimeout(resolve, Math.max(0, window.__strokesAt + wait - performance.now()))), ms);
    await at(200);
    const early = await drawnStrokes();
    if (shots) await page.screenshot({ path: join(shots, 'kanji-0.2s.png') });
    await at(1000);
    const middle = await drawnStrokes();
    if (shots) await page.screenshot({ path: join(shots, 'kanji-1s.png') });
    await at(3000);
    const done = await drawnStrokes();
    if (shots) await page.screenshot({ path: join(shots, 'kanji-3s.png') });
    assert(early.every((d) => !d), `at 0.2 s: ${early}`);
    // In order: whatever is drawn at 1 s is a run from the first stroke.
    assert(middle[0] && middle.indexOf(false) !== -1 && middle.slice(middle.indexOf(false)).every((d) => !d), `at 1 s: ${middle}`);
    assert(done.length === 4 && done.every((d) => d), `at 3 s: ${done}`);
    await byId('kanji-stroke-replay').click();
    await page.waitForFunction(() => ![...document.querySelectorAll('[data-testid^="stroke-"]')]
      .some((svg) => Number(getComputedStyle(svg).opacity) > 0.5), null);
    // The first stroke starts 0.38 s after the replay and is whole 0.32 s later; the last starts at 1.52 s:
    // read as soon as the first is whole, the last is not yet.
    await until(async () => (await drawnStrokes())[0]);
    if (shots) await page.screenshot({ path: join(shots, 'kanji-replay-0.9s.png') });
    const replaying = await drawnStrokes();
    assert(replaying[0] && !replaying[3], `after "Vẽ lại": ${replaying}`);
    await until(async () => (await drawnStrokes()).every((d) => d));
    assert((await drawnStrokes()).every((d) => d), 'drawn again');
    await shot('kanji-detail');
    await page.evaluate(() => { for (const e of document.querySelectorAll('.scr')) e.scrollTop = e.scrollHeight; });
    await shot('kanji-detail-end');
    await page.locator('button.back').first().click();
  });

  // The stroke guide (the drawing's outlines and numbers) as the page shows it: its address and a digest
  // of its pixels, once it has loaded.
  const guide = () => page.evaluate(() => {
    const image = [...document.querySelectorAll('[data-testid="kanji-screen"] img')].find((i) => i.getAttribute('src')?.startsWith('image?'));
    if (!image || !image.complete || !image.naturalWidth) return null;
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    let digest = 0;
    for (const value of context.getImageData(0, 0, canvas.width, canvas.height).data) digest = (digest * 31 + value) >>> 0;
    return { src: image.getAttribute('src'), digest };
  });
  const guides = {};

  await check('a Japanese-only kanji draws; the sample drawing\'s script never runs', async () => {
    for (const [ch, count] of [['駅', 14], ['火', 4]]) {
      await search(ch);
      await byId(`dict-kanji-${ch}`).waitFor();
      await byId(`dict-kanji-${ch}`).click();
      await byId(`stroke-${count - 1}`).waitFor({ state: 'attached' });
      await until(async () => { const drawn = await drawnStrokes(); return drawn.length === count && drawn.every((d) => d); });
      const strokes = await drawnStrokes();
      assert(strokes.length === count && strokes.every((d) => d), `${ch}: ${strokes}`);
      await until(async () => (guides[ch] = await guide()) !== null);
      if (ch === '駅') await shot('kanji-eki', [[390, 844]]);
      await page.locator('button.back').first().click();
    }
    assert(await page.evaluate(() => window.__strokeScriptRan === undefined), 'the script ran');
    // The second kanji's guide stands where the first's stood: it must not be the first's picture.
    assert(guides['駅'] && guides['火'], `a guide did not load: ${JSON.stringify(guides)}`);
    assert(guides['駅'].src !== guides['火'].src && guides['駅'].digest !== guides['火'].digest,
      `火 shows 駅's guide: ${JSON.stringify(guides)}`);
    assert(!requested.some((u) => u.includes('sample-script-ran') || u.includes('sample-image-fetched') || u.includes('/assets/kanji/')),
      `the page fetched: ${requested.filter((u) => u.includes('sample') || u.includes('/assets/'))}`);
  });

  await check('a word expands with its pitch line and collocations and is saved', async () => {
    await page.locator('[data-testid="dict-mode"]').getByText('Từ vựng').click();
    await search('先生');
    await byId('dict-vocab-1').waitFor();
    await byId('dict-vocab-1').click({ position: { x: 20, y: 20 } });
    await byId('dict-pitch-1').waitFor();
    await page.getByText('CỤM TỪ HAY DÙNG').waitFor();
    await page.getByText('先生に聞く').waitFor();
    await byId('dict-save-vocab-先生').click();
    await page.waitForFunction(() => document.querySelector('[data-testid="dict-save-vocab-先生"]').getAttribute('aria-label') === 'Bỏ lưu 先生',
      null);
    await shot('dictionary-word-expanded');
    await openSection('Đã lưu');
    await page.locator('[data-testid="saved-item-vocab:先生"]').waitFor();
  });

  // The study server stopped: a search says it failed, in Vietnamese, and "Thử lại" asks again; an
  // emptied field is the idle screen again.
  await check('the study server stopped: a search fails in Vietnamese with "Thử lại"; an empty query is idle', async () => {
    await openSection('Tra cứu');
    await stopProgram(run.server);
    run.server = null;
    await search('nước');
    await byId('dict-failed').waitFor();
    const shown = await byId('dict-failed').innerText();
    assert(shown.includes('Không tra cứu được') && shown.includes('Lỗi kết nối: Không kết nối được máy chủ.'), `the failure: ${shown}`);
    assert(!/Failed|connect to|Couldn't|port \d/.test(shown), `English reaches the learner: ${shown}`);
    assert(await page.getByText('Tra cứu Velmarin').count() === 0, 'the idle screen over the failure');
    await shot('dictionary-offline');
    await byId('dict-retry').click();
    await byId('dict-failed').waitFor();
    await search('');
    await byId('dict-failed').waitFor({ state: 'detached' });
    await page.getByText('Tra cứu Velmarin').waitFor();
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun(run, folders);
}

finish();
