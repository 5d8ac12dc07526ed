// Browser tests of the mock exams and the root-bottleneck diagnostic in headless Chromium, against the
// local study server: the N5 setup with its task chips; a practice paper answered (its first picks by
// keyboard, which keep the focus), submitted by moving past the last question, its result, the review and back; an exam-mode paper of 10 with marks, a jump
// through the question sheet, the running timer, the confirmation and the tilted result seal; the retake
// of the wrong questions with no server call; after a restart the history and the retake count; the
// diagnostic from the progress screen to its result, its score on one line; a paper's header showing
// the task's whole name where it has room. The tab bar stays away while a paper is taken.
// Screenshots (--screenshots DIR): the setup, exam mode with the question sheet open, the result seal,
// the review and the diagnostic result, at phone and desktop widths, light and dark.
// Exits non-zero when a check fails.
// Usage: node tests/browser/exam.mjs <build folder> [--screenshots DIR]
import {
  checker, endRun, faintTexts, launchChromium, pageErrorsOf, pageSteps, phoneAndDesktop, runFolders, screenshots, signIn, startServerAndApp, stopProgram,
  notInView, shortWindows, suiteArguments, until,
} from './harness.mjs';

// The phone held sideways, the largest first.
const sideways = [[844, 390], ...shortWindows];

const { shots, appPath, serverPath } = suiteArguments('exam.mjs <build folder> [--screenshots DIR]');
const { check, assert, finish, noPageErrors } = checker('exam browser tests');

const folders = runFolders('exam');
let server, app, context;
try {
  let startApp;
  ({ server, app, startApp } = await startServerAndApp({ serverPath, appPath }, folders));

  context = await launchChromium(folders.profile);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, text, waitText, openSection } = pageSteps(page);
  const generated = [];
  const shot = (name, sizes = phoneAndDesktop) => screenshots(page, shots, name, sizes);
  const tabBarShown = () => page.locator('nav.tabbar:visible').count();
  // The picker's segment with this text.
  const segment = (picker, label) => byId(picker).getByText(label, { exact: true });
  // Answers the shown question with the option at `position` (0 = A).
  const choose = (position) => byId(`exam-opt-${position}`).first().click();
  const position = () => text('exam-position');
  const focusedOption = () => page.evaluate(() => document.activeElement?.closest('[data-testid^="exam-opt-"]')?.dataset.testid);
  // In practice mode a pick is judged at once: the options take no more picks, yet the focus stays on
  // the one picked and the others are still reached by Tab.
  const pickByKeyKeepingFocus = async (key) => {
    await page.keyboard.press('Tab');  // a keyboard's focus, as the learner's would be
    await byId('exam-opt-0').first().evaluate((e) => (e.matches('button') ? e : e.querySelector('button')).focus());
    await page.keyboard.press(key);
    await byId('exam-explanation').waitFor();
    assert(await focusedOption() === 'exam-opt-0', `after ${key} the focus is on ${await focusedOption() || 'the page'}`);
    const states = await page.locator('[data-testid^="exam-opt-"]').evaluateAll((options) => options.map((o) => {
      const button = o.matches('button') ? o : o.querySelector('button');
      return `${button.disabled}/${button.getAttribute('aria-disabled')}`;
    }));
    assert(states.every((s) => s === 'false/true'), `answered options are ${states.join(', ')}`);
    await page.keyboard.press('Tab');
    assert(await focusedOption() === 'exam-opt-1', `Tab from the pick reaches ${await focusedOption() || 'the page'}`);
  };

  await check('the N5 setup lists its task types with counts, modes and question counts', async () => {
    await page.goto(app.match[1]);
    await signIn(page, { name: 'Lê Thu', email: 'thu@velmarin.app', password: 'matkhau-321' });
    await byId('study-start').waitFor();
    await openSection('Luyện thi', 'exam');
    await byId('exam-setup').waitFor();
    await byId('exam-task-kanji_writing').waitFor();
    for (const id of ['exam-task-all', 'exam-task-kanji_reading', 'exam-task-vocab_context', 'exam-task-grammar_form', 'exam-task-reading_short'])
      assert(await byId(id).count() === 1, `${id} missing`);
    assert((await text('exam-task-kanji_writing')).includes('7'), 'the chip counts its questions');
    assert(await page.getByText('Mỗi câu chấm ngay — đáp án khóa sau khi chọn.').count() === 1, 'practice note');
    assert(await tabBarShown() === 1, 'the tab bar is there during the setup');
    await shot('exam-setup');
  });

  await check('a practice paper: judged at once, submitted from the last question, reviewed', async () => {
    page.on('request', (request) => { if (request.url().includes('exam/generate')) generated.push(request.url()); });
    await segment('exam-count', '10').click();
    await byId('exam-start').click();
    await byId('exam-taking').waitFor();
    assert(await tabBarShown() === 0, 'no tab bar while taking');
    await waitText('exam-position', 'CÂU 1 / 10');
    for (let i = 0; i < 10; ++i) {
      if (i < 2) await pickByKeyKeepingFocus(i === 0 ? 'Space' : 'Enter');
      else await choose(0);
      await byId('exam-explanation').waitFor();
      await byId('exam-next').click();
      if (i < 9) await waitText('exam-position', `CÂU ${i + 2} / 10`);
    }
    await byId('exam-result').waitFor();
    assert(await tabBarShown() === 1, 'the tab bar is back on the result');
    const seal = await text('exam-seal');
    assert(/^\d+\/10$/.test(seal), `seal ${seal}`);
    await byId('exam-review').click();
    await byId('exam-reviewing').waitFor();
    await waitText('exam-position', 'CÂU 1 / 10');
    await byId('exam-explanation').waitFor();
    await shot('exam-review');
    // The review's buttons ("Câu tiếp theo", then "Kết quả") read in both schemes.
    const faint = await faintTexts(page);
    await byId('exam-sheet').click();
    await byId('exam-cell-9').click();
    await waitText('exam-review-next', 'Kết quả');
    faint.push(...await faintTexts(page));
    assert(faint.length === 0, `texts under their contrast: ${faint.slice(0, 6).join('; ')}`);
    await byId('exam-review-next').click();
    await byId('exam-result').waitFor();
    await page.getByText('Làm đề mới').click();
    await byId('exam-setup').waitFor();
    await page.locator('[data-testid^="exam-history-"]').first().waitFor();
  });

  let wrongCount = 0;
  await check('an exam-mode paper: marks, a jump through the sheet, the timer, the confirmation, the seal', async () => {
    await segment('exam-mode', 'Nộp cả bài').click();
    await page.getByText('Tô phiếu tới cuối rồi nộp — đổi đáp án tự do, đúng nhịp phòng thi.').waitFor();
    // By keyboard: return is the set-up's default action, from anywhere a control does not take it.
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    await page.keyboard.press('Enter');
    await byId('exam-taking').waitFor();
    // Space and return on a focused option pick it, and the focus stays on it.
    for (const [position, key] of [[1, 'Space'], [2, 'Enter']]) {
      const option = byId(`exam-opt-${position}`).first();
      const before = await option.innerHTML();
      await page.keyboard.press('Tab');  // a keyboard's focus, as the learner's would be
      await option.evaluate((e) => (e.matches('button') ? e : e.querySelector('button')).focus());
      await page.keyboard.press(key);
      await page.waitForFunction(([id, html]) => {
        const element = document.querySelector(`[data-testid="${id}"]`);
        return element && element.innerHTML !== html;
      }, [`exam-opt-${position}`, before]).catch(() => { throw new Error(`${key} did not pick option ${position}`); });
      const focused = await page.evaluate(() => document.activeElement && document.activeElement.closest('[data-testid^="exam-opt-"]')?.dataset.testid);
      assert(focused === `exam-opt-${position}`, `after ${key} the focus is on ${focused || 'the page'}`);
    }
    await choose(1);
    await choose(2);
    await page.waitForFunction(() => document.querySelectorAll('[data-testid^="exam-opt-"]').length === 4);
    assert(await byId('exam-explanation').count() === 0, 'an exam shows no explanation while taken');
    const timerBefore = await text('exam-timer');
    await page.waitForTimeout(2200);
    const timerAfter = await text('exam-timer');
    assert(timerBefore !== timerAfter, `the timer runs: ${timerBefore} then ${timerAfter}`);
    await byId('exam-sheet').click();
    await byId('exam-question-sheet').waitFor();
    await page.getByText('Đã chọn').waitFor();
    await shot('exam-sheet-open');
    await byId('exam-cell-6').click();
    await waitText('exam-position', 'CÂU 7 / 10');
    assert(await byId('exam-question-sheet').count() === 0, 'the sheet closed on its question');
    await choose(0);
    await byId('exam-sheet').click();
    await byId('exam-cell-9').click();
    await waitText('exam-next', 'Nộp bài');
    await byId('exam-next').click();
    await page.getByText('Còn 8 câu chưa trả lời — tính sai. Nộp luôn?').waitFor();
    await byId('exam-submit-cancel').click();
    assert(await byId('exam-taking').count() === 1, '"Làm tiếp" keeps the paper');
    await byId('exam-next').click();
    await byId('exam-submit').click();
    await byId('exam-result').waitFor();
    // The identifier names the seal's outermost box (its padding); the turn is on the seal inside it.
    const tilted = await byId('exam-seal').evaluate((e) => [e, ...e.querySelectorAll('[style]')]
      .some((el) => (el.getAttribute('style') || '').includes('rotate(-5deg)')));
    assert(tilted, 'the seal is tilted');
    const retake = page.locator('[data-testid="exam-retake-wrong"]');
    wrongCount = Number(((await retake.textContent()).match(/(\d+) câu sai/) || [])[1]);
    assert(wrongCount >= 8, `retake count ${wrongCount}`);
    const faint = await faintTexts(page);
    assert(faint.length === 0, `texts under their contrast: ${faint.slice(0, 6).join('; ')}`);
    await shot('exam-result-seal');
  });

  await check('the wrong ones are taken again with no server call', async () => {
    const before = generated.length;
    await byId('exam-retake-wrong').click();
    await byId('exam-retake-chip').waitFor();
    await waitText('exam-position', `CÂU 1 / ${wrongCount}`);
    assert(generated.length === before, 'a retake asks the server nothing');
    await shot('exam-retake', [[390, 844]]);
  });

  await check('after a restart the history and the wrong-answer book hold the results', async () => {
    await stopProgram(app);
    app = await startApp();
    await page.goto(app.match[1]);
    // A start signs nobody in: the learner signs in again, to the same account.
    await signIn(page, { email: 'thu@velmarin.app', password: 'matkhau-321' });
    await byId('study-start').waitFor();
    await openSection('Luyện thi', 'exam');
    await byId('exam-setup').waitFor();
    await page.locator('[data-testid^="exam-history-"]').nth(1).waitFor();
    await byId('exam-record').waitFor();
    assert((await text('exam-retake-wrong')).includes(' câu'), 'the retake shows its count');
  });

  await check('the diagnostic from the progress screen to its result', async () => {
    await openSection('Tiến độ', 'progress');
    await byId('stats-diagnostic').click();
    await byId('diag-quiz').waitFor();
    for (let i = 0; i < 4; ++i) {
      await byId('diag-opt-0').first().click();
      await byId('diag-next').click();
    }
    await byId('diag-result').waitFor();
    await waitText('diag-score', '/4');
    // The score reads on one line at every width, the caption beside it wrapping instead.
    for (const [width, height] of [[390, 844], [844, 390], [1280, 800]]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(400);
      const score = await byId('diag-score').evaluate((element) => ({
        height: element.getBoundingClientRect().height, line: parseFloat(getComputedStyle(element).lineHeight) }));
      assert(score.height < 1.5 * score.line, `the score is ${score.height} px tall at ${width} (a line is ${score.line})`);
    }
    await page.setViewportSize({ width: 390, height: 844 });
    await shot('diagnostic-result');
    await byId('diag-retry').click();
    await waitText('diag-position', 'Câu 1/4');
  });

  await check('the task\'s name in a paper\'s header is whole, a phone\'s width included', async () => {
    await openSection('Luyện thi', 'exam');
    await byId('exam-setup').waitFor();
    await byId('exam-task-vocab_context').click();  // the longest name: "Từ vựng theo ngữ cảnh"
    await byId('exam-start').click();
    await byId('exam-taking').waitFor();
    for (const [width, height] of [[390, 844], [844, 390], [1280, 800]]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(400);
      const chip = await byId('exam-task-label').evaluate((element) => {
        const name = element.querySelector('.t');
        let row = element.parentElement;
        while (row && !row.querySelector(':scope > .sp')) row = row.parentElement;
        const spacer = row.querySelector(':scope > .sp');
        return { whole: name.scrollHeight <= name.clientHeight + 1 && name.scrollWidth <= name.clientWidth + 1, text: name.textContent,
                 spare: spacer.getBoundingClientRect().width };
      });
      assert(chip.text === 'Từ vựng theo ngữ cảnh', `the task is "${chip.text}"`);
      assert(chip.whole, `"${chip.text}" cut short at ${width} with ${chip.spare} px to spare`);
    }
    await shot('exam-header', [[390, 844], [844, 390], [1280, 800]]);
    await page.setViewportSize({ width: 390, height: 844 });
  });

  // What must stand whole in view in a short window: before an answer, the question, its options and the
  // bottom bar's button; after one, the verdict, the explanation and the button on.
  const questionParts = ['[data-testid="exam-question"]', ...[0, 1, 2, 3].map((i) => `[data-testid="exam-opt-${i}"]`), '[data-testid="exam-prev"]'];
  const answerParts = (next) => ['[data-testid="exam-verdict"]', '[data-testid="exam-explanation"]', `[data-testid="${next}"]`];
  // The problems of `wanted` in view, once the page has had the time to bring them in.
  const inView = async (wanted) => {
    await until(async () => (await notInView(page, wanted)).length === 0);
    return notInView(page, wanted);
  };

  await check('phones held sideways: a question and its four options stand whole in view, above the bottom bar', async () => {
    const wanted = questionParts;
    const problems = [];
    // Every question of the paper: the server draws them in an order of its own, and one that stands in
    // view only where it is short would pass or fail by the draw.
    const total = Number((await text('exam-position')).split('/')[1]);
    assert(total >= 2, `a paper of ${total}`);
    for (let question = 1; question <= total; ++question) {
      if (question > 1) {
        await byId('exam-sheet').click();
        await byId(`exam-cell-${question - 1}`).click();
        await waitText('exam-position', `CÂU ${question} /`);
      }
      try {
        for (const [width, height] of sideways) {
          await page.setViewportSize({ width, height });
          await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
          for (const problem of await inView(wanted)) problems.push(`question ${question} at ${width}×${height}: ${problem}`);
        }
      } finally {
        await page.setViewportSize({ width: 390, height: 844 });
      }
    }
    assert(problems.length === 0, problems.join('; '));
    await shot('exam-sideways', [...shortWindows, [844, 390]]);
  });

  // A short reading (its instruction, passage and sentence beside the options) at each level, answered in
  // practice in each short window: the paper is begun there, so each part comes into view as it appears.
  await check('phones held sideways: a reading question, its verdict and explanation in view, answered and in review', async () => {
    const problems = [];
    const leaveForSetup = async () => {
      if (await byId('exam-taking').count()) {
        await byId('exam-sheet').click();
        await byId(`exam-cell-${Number((await text('exam-position')).split('/')[1]) - 1}`).click();
        if (!(await byId('exam-next').count())) await choose(0);  // in practice the way on comes with an answer
        await byId('exam-next').click();  // past the last question; in exam mode, asked to confirm
        await page.locator('[data-testid="exam-result"], [data-testid="exam-submit"]').first().waitFor();
        if (await byId('exam-submit').count()) await byId('exam-submit').click();
        await byId('exam-result').waitFor();
      }
      if (await byId('exam-reviewing').count()) await page.locator('button.back').first().click();
      if (!(await byId('exam-setup').count())) await page.getByText('Làm đề mới').click();
      await byId('exam-setup').waitFor();
    };
    try {
      for (const level of ['N4', 'N5']) {
        for (const [width, height] of sideways) {
          await leaveForSetup();
          await page.setViewportSize({ width: 390, height: 844 });
          await segment('exam-level', level).click();
          await byId('exam-task-reading_short').click();
          await segment('exam-mode', 'Chấm ngay').click();
          await segment('exam-count', '10').click();
          await page.setViewportSize({ width, height });
          await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
          await byId('exam-start').click();
          await byId('exam-taking').waitFor();
          const total = Number((await text('exam-position')).split('/')[1]);
          const at = (question) => `${level} reading ${question}/${total} at ${width}×${height}`;
          for (let question = 1; question <= total; ++question) {
            await waitText('exam-position', `CÂU ${question} /`);
            await waitText('exam-task-label', 'Đọc hiểu ngắn');
            for (const problem of await inView(questionParts)) problems.push(`${at(question)}: ${problem}`);
            if (question === 1) await shot(`exam-reading-${level}`, [[width, height]]);
            await choose(0);
            await byId('exam-explanation').waitFor();
            for (const problem of await inView(answerParts('exam-next'))) problems.push(`${at(question)}, answered: ${problem}`);
            if (question === 1) await shot(`exam-reading-answered-${level}`, [[width, height]]);
            await byId('exam-next').click();
          }
          await byId('exam-result').waitFor();
          await byId('exam-review').click();
          for (let question = 1; question <= total; ++question) {
            await waitText('exam-position', `CÂU ${question} /`);
            await byId('exam-explanation').waitFor();
            for (const problem of await inView(answerParts('exam-review-next'))) problems.push(`${at(question)}, in review: ${problem}`);
            if (question === 1) await shot(`exam-reading-review-${level}`, [[width, height]]);
            await byId('exam-review-next').click();
          }
          await byId('exam-result').waitFor();
        }
      }
    } finally {
      await page.setViewportSize({ width: 390, height: 844 });
    }
    assert(problems.length === 0, problems.join('; '));
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun({ context, app, server }, folders);
}

finish();
