// Browser walk of the course section in headless Chromium, against the local study server, as a learner
// takes it at 390×844 and at 1280×800: the roadmap (only passed and current levels open), N5's lesson
// list, lesson 1's workspace with each tab, a word opened and brought to the middle, a step to the next
// word, a kanji's sheet with the kanji screen, a quiz answer and a redo drawing the eleventh question,
// the flashcard study of the lesson and back, the hands-free player and back; the list loading again
// back from a lesson (placeholders while the study server was stopped give way to the lessons); the study screen's "Lộ trình" chip; its "Theo bài" picker (lesson 4, with the study
// server stopped, raises the alert, "Thử lại" asks again, the toolbar's "Đóng" closes the sheet, lesson
// 1 starts a session); the rapid review's lesson sheet. Every sheet is tall enough to show its content,
// every control a 44-point target. Screenshots of each screen, light and dark (--screenshots DIR). Exits
// non-zero when a check fails.
// Usage: node tests/browser/course.mjs <build folder> [--screenshots DIR]
import { checker, endRun, faintTexts, pageSteps, runFolders, screenshots, startSignedIn, stopProgram, suiteArguments, until } from './harness.mjs';

const { shots, appPath, serverPath } = suiteArguments('course.mjs <build folder> [--screenshots DIR]');
const { check, assert, finish, noPageErrors } = checker('course browser tests');
const folders = runFolders('course');
const run = {};
// The program's log, kept as well as shown: what it asked of the study server while the page showed nothing new.
let appLog = '';
try {
  await startSignedIn({ serverPath, appPath }, folders, run, { name: 'Lan', email: 'lan@velmarin.app', password: 'matkhau-123' },
                      undefined, (chunk) => { appLog += chunk; process.stderr.write(chunk); });
  const { page, pageErrors } = run;
  const { byId, text, openSection } = pageSteps(page);
  const shot = (name) => screenshots(page, shots, name);
  const visible = (id) => byId(id).first().waitFor({ state: 'visible' })
    .catch((error) => { throw new Error(`${id} not shown: ${error.message.split('\n')[0]}`); });
  const gone = (id) => byId(id).first().waitFor({ state: 'detached' });
  const tap = async (id) => {
    try {
      // Into the middle of its scroll view first: a row at the bottom edge lies under the status line.
      await byId(id).first().evaluate((e) => e.scrollIntoView({ block: 'center' }), null);
      await byId(id).first().click();
    } catch (error) { if (process.env.FULLERR) console.log(error.message); throw new Error(`tap ${id}: ${error.message.split('\n')[0]}`); }
  };
  const back = () => page.locator('button.back:visible').first().click();
  // The box of an element, and whether it is a 44-point target (a sheet still settling measures a hair under).
  const box = (id) => byId(id).first().boundingBox();
  const isTarget = async (id) => {
    const b = await box(id);
    if (!b || b.width < 43.5 || b.height < 43.5) throw new Error(`${id} is ${b ? `${b.width}×${b.height}` : 'not shown'}`);
    return true;
  };
  const studyTitle = () => page.locator('[data-testid="study-title"]:visible').first().textContent();
  // How far the middle of `id` is from the middle of the scroll view holding it, and how far that view
  // could still scroll each way (a row near an end cannot come to the middle).
  const offCentre = (id) => page.evaluate((wanted) => {
    const row = document.querySelector(`[data-id="${CSS.escape(wanted)}"]`);
    let scroller = row.parentElement;
    while (scroller && !scroller.classList.contains('scr')) scroller = scroller.parentElement;
    // The row is a component, drawn without a box of its own: its content's box.
    const range = document.createRange();
    range.selectNodeContents(row);
    const r = range.getBoundingClientRect();
    const v = scroller.getBoundingClientRect();
    return { off: (r.top + r.height / 2) - (v.top + v.height / 2), top: scroller.scrollTop, tall: r.height > v.height, fromTop: r.top - v.top,
             room: scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop };
  }, id);
  // A sheet shows its content: its scrolling screen is at least `min` points high.
  const sheetHeight = () => page.evaluate(() => {
    const screen = document.querySelector('.sheet .screen');
    return screen ? screen.getBoundingClientRect().height : 0;
  });
  await visible('study-start');

  for (const [width, height] of [[390, 844], [1280, 800]]) {
    await page.setViewportSize({ width, height });
    // Each width starts from a fresh page with nothing presented, so a failure leaves nothing open.
    for (let i = 0; i < 3; ++i) await page.keyboard.press('Escape');
    await page.goto(run.app.match[1]);
    await visible('study-start');

    await check(`${width}: "Lộ trình" shows the roadmap; only the current level opens; N5 lists its lessons`, async () => {
      await openSection('Lộ trình', 'course');
      await visible('course-screen');
      assert(await page.getByText('Con đường JLPT của bạn').count() === 1, 'the header');
      assert(await page.getByText('Đang học').count() === 1, 'one current level');
      const tag = await byId('course-level-N4').first().evaluate((e) => e.tagName);
      assert(tag !== 'BUTTON' && tag !== 'A', `an upcoming level is ${tag}`);
      assert(await isTarget('course-level-N5'), 'the N5 card is a target');
      await shot('roadmap');
      await tap('course-level-N5');
      await visible('lesson-row-5');
      assert(await page.locator('.bar h2:visible', { hasText: 'JLPT N5' }).count() >= 1, 'the title');
      assert((await text('lesson-row-3')).includes('Ôn tập khối'), 'lesson 3 is a review block');
      assert((await text('lesson-row-1')).includes('12 từ · 4 kanji · 2 ngữ pháp'), await text('lesson-row-1'));
      await shot('lesson-list');
    });

    await check(`${width}: lesson 1: each tab; a word opened comes to the middle (a tall one shows its top), the next one too`, async () => {
      const selected = (i) => page.waitForFunction((id) => {
        const pressed = [...document.querySelectorAll('[data-testid^="lesson-tab-"][aria-pressed="true"]')];
        return pressed.length === 1 && pressed[0].dataset.testid === id;
      }, `lesson-tab-${i}`).catch(() => { throw new Error(`tab ${i} is not the one selected`); });
      await tap('lesson-row-1');
      await visible('lesson-study-1');
      assert(await page.locator('.bar h2:visible', { hasText: 'Bài 1 · N5' }).count() >= 1, 'the title');
      const names = ['Từ vựng', 'Kanji', 'Ngữ pháp', 'Mẫu câu', 'Đọc hiểu', 'Quiz'];
      // Every tab's texts read in both schemes: the tabs' counts, selected and not, and the cards' own
      // (the kanji drawn in their tiles among them).
      const faint = [];
      for (let i = 0; i < names.length; ++i) {
        await tap(`lesson-tab-${i}`);
        assert((await text(`lesson-tab-${i}`)).startsWith(names[i]), `tab ${i}: ${await text(`lesson-tab-${i}`)}`);
        await selected(i);
        await page.waitForTimeout(150);
        await shot(`lesson-tab-${i}`);
        for (const f of await faintTexts(page)) faint.push(`${names[i]} ${f}`);
      }
      assert(faint.length === 0, `texts under their contrast: ${faint.slice(0, 6).join('; ')}`);
      // The words' rows take a tap once their tab is the one shown.
      await tap('lesson-tab-0');
      await selected(0);
      await tap('vocab-open-8');
      await visible('vocab-example-8');
      await page.waitForTimeout(900);
      const opened = await offCentre('vocab-8');
      // A word taller than the list shows its top row instead: its title and its own buttons.
      const placed = (at) => (at.tall ? Math.abs(at.fromTop) < 4 : Math.abs(at.off) < 24) || at.room < 2;
      assert(placed(opened) || opened.top === 0, `word 8 is ${opened.off.toFixed(0)} pt off the middle, ${opened.fromTop.toFixed(0)} from the top`);
      await shot('lesson-word');
      await tap('vocab-next-8');
      await visible('vocab-example-30');
      await page.waitForTimeout(900);
      const next = await offCentre('vocab-30');
      assert(placed(next), `word 30 is ${next.off.toFixed(0)} pt off the middle, ${next.fromTop.toFixed(0)} from the top`);
      // The opened word's top row is its own at its buttons' centres: the pinned links and chips above
      // the scroll view lie over none of it.
      for (const id of ['vocab-close-30', 'vocab-position-30', 'vocab-previous-30', 'vocab-next-30']) {
        const hit = await page.evaluate((wanted) => {
          const element = document.querySelector(`[data-testid="${wanted}"]`);
          const r = element.getBoundingClientRect();
          const under = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
          return { own: !!under && element.contains(under), under: under ? (under.closest('[data-testid]')?.dataset.testid || under.className) : 'nothing' };
        }, id);
        assert(hit.own, `${id}: ${hit.under} lies over its centre`);
      }
    });

    await check(`${width}: a kanji's look-up opens the kanji screen in a sheet; a quiz answer is graded; "Làm lại" draws question 11`, async () => {
      await tap('lesson-tab-1');
      assert(await isTarget('lesson-kanji-detail-日'), 'the look-up is a target');
      await tap('lesson-kanji-detail-日');
      await visible('lesson-kanji-sheet');
      await visible('kanji-screen');
      await until(async () => (await sheetHeight()) >= 300);  // the sheet rises to its height
      assert(await sheetHeight() >= 300, `the sheet's screen is ${await sheetHeight()} pt high`);
      await shot('kanji-sheet');
      await page.keyboard.press('Escape');
      await gone('lesson-kanji-sheet');
      await tap('lesson-tab-5');
      await tap('quiz-0-option-0');
      await visible('quiz-0-explain');
      await shot('lesson-quiz-answered');
      // Lesson 1 has eleven questions: a redo shows the one left out, every question open again.
      await tap('quiz-redo');
      await gone('quiz-0-explain');
      await page.getByText('田中さんは先生（　）。').first().waitFor();
      assert((await text('quiz-note')).startsWith('10/11 câu'), await text('quiz-note'));
      await page.waitForTimeout(600);
      await shot('lesson-quiz-redrawn');
    });

    await check(`${width}: "Ôn bài này" studies the lesson; closing the session returns to the lesson`, async () => {
      await tap('lesson-study-1');
      await visible('study-card');
      await tap('study-close');
      await visible('lesson-study-1');
      assert(await byId('study-start').count() === 0, 'no deck picker under the lesson\'s title');
      assert(await page.locator('.bar h2:visible', { hasText: 'Bài 1 · N5' }).count() >= 1, 'the lesson\'s own title');
    });

    await check(`${width}: "Ôn bài này" studies the lesson; back, "Nghe & học cả bài" plays it; back to the list`, async () => {
      await tap('lesson-study-1');
      await visible('study-card');
      await back();
      await visible('lesson-focus-1');
      await tap('lesson-focus-1');
      await visible('focus-card');
      await back();
      await visible('lesson-study-1');
      await back();
      await visible('lesson-row-1');
      await back();
      await visible('course-screen');
    });

    await check(`${width}: back from a lesson the list loads again: placeholders left by a stopped server give way to the lessons`, async () => {
      const port = run.server.match[1];
      await stopProgram(run.server);
      await tap('course-level-N5');
      await visible('lesson-row-2');
      const counts = () => text('lesson-row-1');
      assert(await until(async () => (await counts()).includes('0 từ · 0 kanji · 0 ngữ pháp')), `placeholders: ${await counts()}`);
      await tap('lesson-row-2');
      await visible('lesson-failed');
      run.server = await run.startServer(port);
      await back();
      assert(await until(async () => (await counts()).includes('12 từ · 4 kanji · 2 ngữ pháp')), `after the return: ${await counts()}`);
      await back();
      await visible('course-screen');
    });

    await check(`${width}: the study screen's "Lộ trình" chip lists the selected level's lessons`, async () => {
      await openSection('Ôn tập', 'study');
      await visible('chip-roadmap');
      await tap('chip-roadmap');
      await visible('lesson-row-1');
      await back();
      await visible('chip-lesson');
    });

    await check(`${width}: "Theo bài": lesson 4 unreachable raises the alert, "Thử lại" asks again, "Đóng" closes; lesson 1 is studied`, async () => {
      await tap('chip-lesson');
      await visible('lesson-pick-5');
      // The list came; the lesson's own cards cannot while the study server is down.
      const port = run.server.match[1];
      await stopProgram(run.server);
      assert(await sheetHeight() >= 300, `the picker's screen is ${await sheetHeight()} pt high`);
      assert(await page.locator('.sheet .bar h2', { hasText: 'Chọn bài · N5' }).count() === 1, 'the title');
      assert(await isTarget('lesson-pick-1') && await isTarget('lesson-picker-close'), 'rows and "Đóng" are targets');
      await shot('picker');
      await tap('lesson-pick-4');
      await page.getByText('Không tải được bài học').first().waitFor();
      assert(await page.getByText('Kiểm tra kết nối rồi thử lại.').count() === 1, 'the message');
      await shot('picker-alert');
      // "Thử lại" loads lesson 4 again, then the alert comes back. The program says each load that
      // failed; the row's spinner is not asked for: a refused connection fails within the render that
      // started it, and the page is sent only the render after.
      const failedLoads = () => appLog.split('lesson jlpt-n5/4 not loaded').length - 1;
      const before = failedLoads();
      await tap('lesson-pick-retry');
      const alertShown = async () => await page.locator('[data-testid="lesson-pick-cancel"]').count() > 0;
      if (!(await until(async () => failedLoads() > before && await alertShown())))
        throw new Error(`"Thử lại" did not load lesson 4 again (${JSON.stringify({ loadsFailed: failedLoads() - before, alert: await alertShown() })})`);
      await tap('lesson-pick-cancel');
      await page.getByText('Không tải được bài học').first().waitFor({ state: 'detached' });
      run.server = await run.startServer(port);
      await tap('lesson-picker-close');
      await gone('lesson-picker');
      await tap('chip-lesson');
      await visible('lesson-pick-1');
      // The rows stand in from the sheet's edges as far as "Đóng" stands in from its own.
      const insets = await page.evaluate(() => {
        const sheet = document.querySelector('.sheet .screen').getBoundingClientRect();
        const row = document.querySelector('[data-testid="lesson-pick-1"]').getBoundingClientRect();
        const close = document.querySelector('[data-testid="lesson-picker-close"]').getBoundingClientRect();
        return { left: row.left - sheet.left, right: sheet.right - row.right, close: close.left - document.querySelector('.sheet').getBoundingClientRect().left };
      });
      assert(insets.left >= 15.5 && Math.abs(insets.left - insets.right) < 1 && Math.abs(insets.left - insets.close) < 1,
        `the rows stand ${insets.left.toFixed(1)}/${insets.right.toFixed(1)} pt in, "Đóng" ${insets.close.toFixed(1)}`);
      const faint = await faintTexts(page);
      assert(faint.length === 0, `texts under their contrast: ${faint.slice(0, 6).join('; ')}`);
      await tap('lesson-pick-1');
      await visible('study-card');
      assert((await studyTitle()).includes('Bài 1 · N5'), await studyTitle());
      await tap('study-close');
      await visible('study-start');
    });

    await check(`${width}: the rapid review's lesson sheet runs a lesson`, async () => {
      await openSection('Lướt nhanh', 'skim');
      await visible('skim-lesson-picker');
      await tap('skim-lesson-picker');
      await visible('lesson-pick-1');
      await tap('lesson-pick-1');
      await gone('lesson-picker');
      await page.waitForFunction(() => document.querySelector('[data-testid="skim-deck-title"]')?.textContent.includes('Bài 1 · N5'), null);
      await openSection('Ôn tập', 'study');
    });
  }
  await noPageErrors(pageErrors);
} finally {
  await endRun(run, folders);
}
finish();
