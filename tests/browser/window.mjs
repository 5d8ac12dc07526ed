// Browser tests of the window seen through pages of their own sizes, in headless Chromium against the
// local study server: two tabs open at once, 390 and 1280 wide, each with the handwriting board and the
// worksheet preview built for its own width, whichever tab measured last; at a short landscape window
// (844×390) the frame compacts so the turned card's meaning stands above the rating strip, the exam's
// options above its bottom bar and the lesson's rows under a short pinned header (and at 667×375 and
// 568×320 the tab bar stands as a rail beside the section); each section opens at its top or where the learner left that same
// section, and a kanji screen opened again opens at its top. Screenshots (--screenshots DIR): the two
// tabs, the turned card and the exam at 390×844, 844×390 and 1280×800, light and dark.
// Usage: node tests/browser/window.mjs <build folder> [--screenshots DIR]
import { join } from 'node:path';
import {
  checker, endRun, launchChromium, pageErrorsOf, pageSteps, runFolders, screenshots, shortWindows, signIn, startServerAndApp, suiteArguments, until,
} from './harness.mjs';

const { shots, appPath, serverPath } = suiteArguments('window.mjs <build folder> [--screenshots DIR]');
const { check, assert, finish, noPageErrors } = checker('window browser tests');
const threeSizes = [[390, 844], [844, 390], [1280, 800]];

// In the page: a box by test id (the first shown one), in the window's coordinates.
const boxOf = (page, id) => page.evaluate((i) => {
  const shown = [...document.querySelectorAll(`[data-testid="${i}"]`)].find((e) => e.getClientRects().length);
  if (!shown) return null;
  const b = shown.getBoundingClientRect();
  return { left: b.left, right: b.right, top: b.top, bottom: b.bottom, width: b.width, height: b.height };
}, id);
// Where every vertical scroll view shown stands: its identity's scroll offset and how far it could go.
const scrolled = (page) => page.evaluate(() => [...document.querySelectorAll('.scr:not(.scr-h)')]
  .filter((e) => e.getClientRects().length && e.scrollHeight > e.clientHeight + 1)
  .map((e) => ({ top: Math.round(e.scrollTop), most: e.scrollHeight - e.clientHeight })));

// Screenshots of both tabs as they stand, light and dark.
async function shootTabs(name, narrow, wide) {
  if (!shots) return;
  for (const scheme of ['light', 'dark']) {
    for (const [page, width] of [[narrow, 'narrow'], [wide, 'wide']]) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.waitForTimeout(300);
      await page.screenshot({ path: join(shots, `two-tabs-${name}-${width}-${scheme}.png`) });
      await page.emulateMedia({ colorScheme: 'light' });
    }
  }
}

const folders = runFolders('window');
let server, app, context;
try {
  ({ server, app } = await startServerAndApp({ serverPath, appPath }, folders));
  const url = app.match[1];
  context = await launchChromium(folders.profile);
  const narrow = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(narrow);
  const steps = pageSteps(narrow);

  await check('two tabs at 390 and 1280: the handwriting board lies inside each, built for its own width', async () => {
    await narrow.setViewportSize({ width: 390, height: 844 });
    await narrow.goto(url);
    await signIn(narrow, { name: 'Phạm Lan', email: 'lan@velmarin.app', password: 'matkhau-246' });
    await steps.byId('study-start').waitFor();
    const wide = await context.newPage();
    await wide.setViewportSize({ width: 1280, height: 800 });
    await wide.goto(url);
    const wideSteps = pageSteps(wide);
    await wideSteps.openSection('Luyện viết', 'writer');
    await wideSteps.byId('writer-kanji-口').click();
    await wide.locator('[data-testid="writer-square"]:visible').waitFor();
    await narrow.locator('[data-testid="writer-square"]:visible').waitFor();
    // Each tab reports its width again, the narrow one last, then the wide one last: neither decides for the other.
    for (const last of [narrow, wide]) {
      const size = last.viewportSize();
      await last.setViewportSize({ width: size.width - 10, height: size.height });
      await last.setViewportSize(size);
      await last.waitForTimeout(300);
      await until(async () => {
        const [n, w] = [await boxOf(narrow, 'writer-square'), await boxOf(wide, 'writer-square')];
        return n && w && Math.abs(n.width - 358) < 1 && w.width > 358 + 1;
      }).catch(() => {});
      const n = await boxOf(narrow, 'writer-square');
      const w = await boxOf(wide, 'writer-square');
      const column = await boxOf(wide, 'writer-screen');
      assert(n && n.left >= 15 && n.right <= 390 - 15 && Math.abs(n.width - 358) < 1,
        `after the ${last === narrow ? 'narrow' : 'wide'} tab reported: the narrow board spans ${n && n.left}–${n && n.right} of 390`);
      assert(w && column && w.left >= column.left && w.right <= column.right + 0.5 && w.width > 358 + 1,
        `the wide board spans ${w && w.left}–${w && w.right}, its column ${column && column.left}–${column && column.right}`);
    }
    await shootTabs('writer', narrow, wide);

    await wideSteps.openSection('Bài tập', 'worksheet');
    const preview = (p) => p.evaluate(() => {
      const image = [...document.querySelectorAll('[data-testid="worksheet-preview"] img')].find((e) => e.getClientRects().length);
      if (!image || !image.complete || !image.naturalWidth) return null;
      const b = image.getBoundingClientRect();
      return { left: b.left, right: b.right, width: b.width };
    });
    await until(async () => {
      const [n, w] = [await preview(narrow), await preview(wide)];
      return n && w && Math.abs(n.width - 358) < 2 && w.width > 400;
    }).catch(() => {});
    const n = await preview(narrow);
    const w = await preview(wide);
    const column = await boxOf(wide, 'worksheet');
    assert(n && n.left >= 15 && n.right <= 390 - 15 && Math.abs(n.width - 358) < 2,
      `the narrow preview spans ${n && n.left}–${n && n.right} of 390`);
    assert(w && column && Math.abs(w.width - (column.width - 32)) < 2 && w.left >= column.left,
      `the wide preview spans ${w && w.left}–${w && w.right} in a column ${column && column.left}–${column && column.right}`);
    await shootTabs('worksheet', narrow, wide);
    await wide.close();
  });

  await check('the section last left scrolled does not scroll the next; a section shown again is where it was left', async () => {
    await narrow.setViewportSize({ width: 390, height: 844 });
    await steps.openSection('Tiến độ', 'progress');
    await steps.byId('stats-screen').waitFor();
    await narrow.waitForTimeout(500);
    const progressScroller = await narrow.evaluate(() => {
      const s = [...document.querySelectorAll('.scr:not(.scr-h)')].find((e) => e.getClientRects().length && e.scrollHeight > e.clientHeight + 1);
      if (!s) return null;
      s.scrollTop = s.scrollHeight;
      return Math.round(s.scrollTop);
    });
    assert(progressScroller > 0, 'the progress screen scrolls at 390×844');
    await narrow.waitForTimeout(300);
    await steps.openSection('Lộ trình', 'course');
    await steps.byId('course-screen').waitFor();
    await narrow.waitForTimeout(300);
    const course = await scrolled(narrow);
    // No scroller found is a failure too: then nothing here was checked.
    assert(course.length > 0 && course.every((s) => s.top === 0), `"Lộ trình" opens scrolled, or shows no scroller: ${JSON.stringify(course)}`);
    await steps.openSection('Tiến độ', 'progress');
    await steps.byId('stats-screen').waitFor();
    await narrow.waitForTimeout(300);
    const back = await scrolled(narrow);
    assert(back.some((s) => Math.abs(s.top - progressScroller) <= 1), `"Tiến độ" shown again stands at ${JSON.stringify(back)}, left at ${progressScroller}`);
  });

  await check('a kanji screen opened again opens at its top', async () => {
    const search = async (text) => {
      const field = steps.byId('dict-search').locator('input').or(narrow.locator('input[data-testid="dict-search"]'));
      await field.first().fill(text);
      await field.first().press('Enter');
    };
    await steps.openSection('Tra cứu', 'dictionary');
    await steps.byId('dict-screen').waitFor();
    await narrow.locator('[data-testid="dict-mode"]').getByText('Kanji').click();
    await search('日');
    await steps.byId('dict-kanji-日').click();
    await steps.byId('kanji-screen').waitFor();
    await narrow.waitForTimeout(500);
    await narrow.evaluate(() => { const s = document.querySelector('[data-testid="kanji-screen"]'); s.scrollTop = s.scrollHeight; });
    await narrow.waitForTimeout(300);
    assert(await narrow.evaluate(() => document.querySelector('[data-testid="kanji-screen"]').scrollTop) > 0, 'the kanji screen scrolls');
    await narrow.locator('button.back:visible').first().click();
    await steps.byId('dict-kanji-日').click();
    await steps.byId('kanji-screen').waitFor();
    await narrow.waitForTimeout(300);
    const top = await narrow.evaluate(() => document.querySelector('[data-testid="kanji-screen"]').scrollTop);
    assert(top === 0, `the kanji screen opens scrolled by ${top}`);
  });

  await check('844×390: the lesson workspace\'s pinned header leaves the lesson most of the window', async () => {
    await narrow.setViewportSize({ width: 844, height: 390 });
    await steps.openSection('Lộ trình', 'course');
    await steps.byId('course-level-N5').first().click();
    await steps.byId('lesson-row-1').first().evaluate((e) => e.scrollIntoView({ block: 'center' }));
    await steps.byId('lesson-row-1').first().click();
    await steps.byId('lesson-study-1').first().waitFor();
    await narrow.waitForTimeout(400);
    // The lesson's rows scroll under the header: the header is everything above their scroll view.
    const top = await narrow.evaluate(() => {
      const workspace = [...document.querySelectorAll('[data-testid="lesson-workspace"]')].find((e) => e.getClientRects().length);
      const scroller = [...workspace.querySelectorAll('.scr:not(.scr-h)')].find((e) => e.getClientRects().length);
      return scroller.getBoundingClientRect().top;
    });
    await screenshots(narrow, shots, 'lesson-workspace', [[844, 390]]);
    assert(390 - top >= 390 * 0.6, `the lesson's rows start at ${top} of 390: the header takes ${Math.round(top / 3.9)}%`);
    for (let i = 0; i < 3; ++i) await narrow.locator('button.back:visible').first().click().catch(() => {});
  });

  await check('844×390: the turned card shows its meaning above the rating strip', async () => {
    await narrow.setViewportSize({ width: 844, height: 390 });
    await steps.openSection('Ôn tập', 'study');
    await steps.byId('study-start').click();
    await steps.byId('study-card').waitFor();
    await narrow.keyboard.press('Space');
    await steps.byId('rating-1').waitFor();
    await narrow.waitForTimeout(600);
    const layout = await narrow.evaluate(() => {
      const box = (selector) => { const e = document.querySelector(selector); return e && e.getBoundingClientRect(); };
      const meaning = box('[data-testid="card-back-face"] [data-testid="card-meaning"]');
      const region = box('[data-testid="study-card-region"]');
      const strip = box('[data-testid="rating-1"]');
      return { meaning: meaning && [meaning.top, meaning.bottom], regionBottom: region && region.bottom, stripTop: strip && strip.top };
    });
    // Clear of the fade at the foot of the card's scroll view (28 points) too.
    assert(layout.meaning && layout.meaning[1] <= Math.min(layout.regionBottom - 28, layout.stripTop) + 0.5,
      `the meaning at ${layout.meaning}, the card's region ends at ${layout.regionBottom}, the strip starts at ${layout.stripTop}`);
    await screenshots(narrow, shots, 'turned-card', threeSizes);
    // A phone's short landscape window too narrow for the sidebar has the tab bar: it stands as a rail at the
    // leading edge, every tab a 44-point target, and the section beside it has the window's whole height.
    for (const [width, height] of shortWindows) {
      await narrow.setViewportSize({ width, height });
      await narrow.waitForTimeout(300);
      const frame = await narrow.evaluate(() => {
        const box = (selector) => [...document.querySelectorAll(selector)].find((e) => e.getClientRects().length)?.getBoundingClientRect();
        const [bar, content] = [box('nav.tabbar'), box('.tabs > .tab-content')];
        const tabs = [...document.querySelectorAll('nav.tabbar button')].filter((b) => b.getClientRects().length).map((b) => b.getBoundingClientRect());
        return bar && content && { bar: [bar.left, bar.right, bar.top, bar.bottom], content: [content.left, content.top, content.bottom],
                                   tabs: tabs.map((t) => [Math.round(t.width), Math.round(t.height), Math.round(t.bottom)]),
                                   status: !!box('[data-testid="status-accessory"]') };
      });
      assert(frame && frame.bar[0] === 0 && frame.content[0] >= frame.bar[1] - 0.5 && frame.content[1] <= 0.5 && frame.content[2] >= height - 0.5,
        `at ${width}×${height} the tab bar and the section stand at ${JSON.stringify(frame)}`);
      assert(frame.tabs.length === 5 && frame.tabs.every(([w, h, bottom]) => w >= 44 && h >= 44 && bottom <= height + 0.5),
        `at ${width}×${height} the tabs are ${JSON.stringify(frame.tabs)}`);
    }
    await narrow.setViewportSize({ width: 844, height: 390 });
    await steps.byId('study-close').click();
  });

  await check('844×390: the exam shows its options above the bottom bar', async () => {
    await steps.openSection('Luyện thi', 'exam');
    await steps.byId('exam-setup').waitFor();
    await steps.byId('exam-start').click();
    await steps.byId('exam-taking').waitFor();
    await narrow.waitForTimeout(600);
    const measure = () => narrow.evaluate(() => {
      const options = [...document.querySelectorAll('[data-testid^="exam-opt-"]')]
        .map((o) => (o.matches('button') ? o : o.querySelector('button'))).filter((e) => e && e.getClientRects().length);
      const bar = document.querySelector('[data-testid="exam-prev"]');
      const limit = bar ? bar.getBoundingClientRect().top : innerHeight;
      const area = options[0]?.closest('.scr');
      return { limit, area: area ? Math.round(area.getBoundingClientRect().bottom) : null, options: options.map((o) => Math.round(o.getBoundingClientRect().bottom)) };
    });
    // The papers are drawn at random: a question of two lines leaves the last row of options at the end of the
    // question's scroll area, which ends above the bar and scrolls to them.
    let layout = await measure();
    assert(layout.area !== null && layout.area <= layout.limit + 0.5, `the question's scroll area ends at ${layout.area}, the bottom bar from ${layout.limit}`);
    if (layout.options.some((bottom) => bottom > layout.limit + 0.5)) {
      await steps.byId('exam-opt-0').first().evaluate((option) => { option.closest('.scr').scrollTop = option.closest('.scr').scrollHeight; });
      layout = await measure();
    }
    const inView = layout.options.filter((bottom) => bottom <= layout.limit + 0.5);
    assert(layout.options.length === 4 && inView.length === 4, `options ending at ${layout.options.join(', ')}, the bottom bar from ${layout.limit}`);
    await screenshots(narrow, shots, 'exam', threeSizes);
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun({ context, app, server }, folders);
}

finish();
