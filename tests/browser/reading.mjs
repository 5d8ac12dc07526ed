// Browser tests of the reading, listening and Kaiwa sections in headless Chromium, against the local
// study server, on a phone's width (the sections through "Thêm"): "Đọc hiểu" lists the N5 passages under
// its genre chips, "Văn dài" falls back to the N4 passage, a passage's questions are all answered and
// the banner scores them, "Dịch" shows the translation; "Tra từ" opens the sheet with furigana chips, a
// chip opens its detail card and the word is saved; "Kaiwa" groups its conversations by category and
// draws the turns left and right, a turn's speaker filled until its speech ends; "Nghe hiểu" plays a
// script ("Nghe" → "Dừng" → "Nghe" once it has been spoken, at once where speech is silent, as on a
// machine without a sound device), and a pick opens the script card. Held sideways (844×390, 667×375,
// 568×320), the look-up's entry, the listening's controls and options, and after a pick its right answer
// and explanation stand whole in view. Screenshots (--screenshots DIR) of each screen at phone and desktop widths, light and dark.
// Exits non-zero when a check fails.
// Usage: node tests/browser/reading.mjs <build folder> [--screenshots DIR]
import {
  checker, endRun, launchChromium, notInView, pageErrorsOf, pageSteps, phoneAndDesktop, runFolders, screenshots, shortWindows, signIn,
  startServerAndApp, stopProgram, suiteArguments, until,
} from './harness.mjs';

const { shots, appPath, serverPath } = suiteArguments('reading.mjs <build folder> [--screenshots DIR]');

const { check, assert, finish, noPageErrors } = checker('reading browser tests');

const folders = runFolders('reading');
let server, app, context;
try {
  ({ server, app } = await startServerAndApp({ serverPath, appPath }, folders));
  const url = app.match[1];

  context = await launchChromium(folders.profile);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, openSection, waitText } = pageSteps(page);
  // A sheet is shot at the phone's width only: a wide window lays the shell out anew.
  const shot = (name, sizes = phoneAndDesktop) => screenshots(page, shots, name, sizes);
  const back = () => page.locator('button.back').first().click();
  const box = async (id) => byId(id).first().boundingBox();
  // Every state an element passes through from now on: its text, and "(nói)" while it shows the filled
  // speaker. Silent speech ends at once, so a state may last only a few frames: a poll could miss it.
  const watch = (id) => page.evaluate((testId) => {
    const seen = [];
    const read = () => {
      const element = document.querySelector(`[data-testid="${testId}"]`);
      if (!element) return;
      const state = element.textContent.trim() + (element.querySelector('use[href$="speaker.wave.2.fill"]') ? ' (nói)' : '');
      if (seen.at(-1) !== state) seen.push(state);
    };
    read();
    new MutationObserver(read).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    window.watched = { ...window.watched, [testId]: seen };
  }, id);
  // Waits until the element has shown `during` and then `after`; says what it showed when it never does.
  const passesThrough = (id, during, after) => page.waitForFunction(([testId, a, b]) => {
    const seen = window.watched[testId];
    const at = seen.indexOf(a);
    return at >= 0 && seen.slice(at + 1).includes(b);
  }, [id, during, after]).catch(async () => {
    throw new Error(`${id} showed ${JSON.stringify(await page.evaluate((testId) => window.watched[testId], id))}, not "${during}" then "${after}"`);
  });

  await check('"Đọc hiểu" lists the N5 passages under its genre chips; "Văn dài" falls back to every level', async () => {
    await page.setViewportSize({ width: 390, height: 844 });
    await page.goto(url);
    await signIn(page, { name: 'Phạm Đọc', email: 'doc@velmarin.app', password: 'matkhau-321' });
    await byId('study-start').waitFor();
    await openSection('Đọc hiểu');
    await byId('reader-r-n5-sunday').waitFor();
    for (const label of ['Tất cả', 'Văn ngắn', 'Văn vừa', 'Văn dài', 'Tra cứu tin']) await page.getByText(label, { exact: true }).first().waitFor();
    assert(await byId('reader-r-n4-apology').count() === 0, 'an N4 passage among the N5 ones');
    await waitText('reader-r-n5-sunday', 'Văn ngắn');
    await waitText('reader-r-n5-essay', 'Văn ngắn');
    await shot('reader-list');
    await byId('reader-genre-long').click();
    await byId('reader-r-n4-hometown').waitFor();
    await waitText('reader-r-n4-hometown', 'N4');
    assert(await byId('reader-r-n5-sunday').count() === 0, 'the chip did not filter');
    await byId('reader-genre-all').click();
    await byId('reader-r-n5-sunday').waitFor();
  });

  // A pushed screen takes the focus, as on the platform, whether a tap or the keyboard pushed it: the
  // next Tab reaches its back button, not the status line and the tab bar; a tap shows no focus ring.
  await check('a pushed passage takes the focus: the first Tab reaches its back button', async () => {
    const firstTab = async (how) => {
      await byId('reader-passage').waitFor();
      const ring = await page.evaluate(() => document.querySelector(':focus-visible')?.outerHTML.slice(0, 80) ?? null);
      if (how === 'tap') assert(ring === null, `after a tap, a focus ring on ${ring}`);
      await page.keyboard.press('Tab');
      const reached = await page.evaluate(() => (document.activeElement.matches('button.back[data-back]') ? 'back'
                                                 : document.activeElement.outerHTML.slice(0, 120)));
      assert(reached === 'back', `pushed by ${how}, the first Tab reaches ${reached}`);
      await back();
      await byId('reader-r-n5-sunday').waitFor();
    };
    await byId('reader-r-n5-sunday').click();
    await firstTab('tap');
    await page.keyboard.press('Tab');  // the keyboard in use, then on the row
    await byId('reader-r-n5-sunday').focus();
    await page.keyboard.press('Enter');
    await firstTab('the keyboard');
  });

  await check('a passage: "Dịch", every question answered once, the banner scores them', async () => {
    await byId('reader-r-n5-sunday').click();
    await byId('reader-passage').waitFor();
    await byId('reader-translate').click();
    await byId('reader-vi').waitFor();
    await waitText('reader-translate', 'Ẩn dịch');
    assert(await byId('reader-summary').count() === 0, 'the banner before any answer');
    await byId('reader-q1-opt1').locator('button').first().click();  // right
    await byId('reader-q1-explain').waitFor();
    await byId('reader-q2-opt0').locator('button').first().click();  // wrong
    await byId('reader-summary').waitFor();
    await waitText('reader-summary', 'Đúng 1/2 câu');
    await byId('reader-q1-opt2').locator('button').first().click({ force: true });  // final: changes nothing
    await waitText('reader-summary', 'Đúng 1/2 câu');
    await shot('reader-passage');
    await page.evaluate(() => { for (const e of document.querySelectorAll('.scr')) e.scrollTop = e.scrollHeight; });
    await shot('reader-passage-end');
  });

  await check('"Tra từ": furigana chips, a detail card, the word saved', async () => {
    await byId('reader-annotate').click();
    await byId('anno-sheet').waitFor();
    await byId('anno-token-0').waitFor();
    await waitText('anno-token-0', 'にちようび');
    await waitText('anno-token-0', '日曜日');
    await waitText('anno-count', 'từ');
    await byId('anno-token-0').click();
    await byId('anno-detail').waitFor();
    await waitText('anno-detail', 'Hán-Việt: NHẬT DIỆU NHẬT');
    await waitText('anno-detail', 'chủ nhật');
    await byId('anno-save').click();
    await page.waitForFunction(() => document.querySelector('[data-testid="anno-save"]').getAttribute('aria-label') === 'Bỏ lưu 日曜日',
      null);
    await shot('reader-lookup', [[390, 844]]);
    await page.keyboard.press('Escape');
    await byId('anno-sheet').waitFor({ state: 'detached' });
    await back();
    await openSection('Đã lưu');
    await page.locator('[data-testid="saved-item-vocab:日曜日"]').waitFor();
  });

  await check('"Kaiwa": conversations by category, bubbles left and right, a speaker filled until its turn is spoken', async () => {
    await openSection('Kaiwa');
    await byId('kaiwa-c-n5-konbini').waitFor();
    const headers = await page.locator('[data-testid="kaiwa-list"] h3, [data-testid="kaiwa-list"] header').allTextContents();
    await shot('kaiwa-list');
    await byId('kaiwa-c-n5-konbini').click();
    await byId('kaiwa-turn-1').waitFor();
    const [left, right] = [await box('kaiwa-turn-0'), await box('kaiwa-turn-1')];
    const [leftBubble, rightBubble] = [await byId('kaiwa-turn-0').locator('.glass, [class*="glass"]').first().boundingBox(),
                                       await byId('kaiwa-turn-1').locator('.glass, [class*="glass"]').first().boundingBox()];
    assert(left && right, 'turns drawn');
    if (leftBubble && rightBubble) assert(leftBubble.x < rightBubble.x, `bubbles at ${leftBubble.x} and ${rightBubble.x}`);
    await watch('kaiwa-tts-1');
    await byId('kaiwa-tts-1').click();
    await passesThrough('kaiwa-tts-1', ' (nói)', '');
    await byId('kaiwa-culture').waitFor();
    await shot('kaiwa-detail');
    await page.evaluate(() => { for (const e of document.querySelectorAll('.scr')) e.scrollTop = e.scrollHeight; });
    await shot('kaiwa-detail-end');
    await back();
    assert(headers.length === 0 || headers.join('|').includes('Mua sắm'), `headers ${headers}`);
  });

  await check('"Nghe hiểu": "Nghe" turns to "Dừng" and back once the script is spoken; a pick opens the script card', async () => {
    await openSection('Nghe hiểu');
    await byId('listening-l-n5-meeting').waitFor();
    await shot('listening-list');
    await byId('listening-l-n5-meeting').click();
    await byId('listening-play').waitFor();
    await waitText('listening-play', 'Nghe');
    await watch('listening-play');
    await byId('listening-play').click();
    await passesThrough('listening-play', 'Dừng', 'Nghe');
    assert(await byId('listening-script-card').count() === 0, 'the script shown before a pick');
    await byId('listening-opt1').locator('button').first().click();  // wrong: 十時
    await byId('listening-script-card').waitFor();
    await waitText('listening-play', 'Nghe');
    await waitText('listening-script', 'Ẩn lời thoại');
    await byId('listening-explain').waitFor();
    await shot('listening-detail');
    await page.evaluate(() => { for (const e of document.querySelectorAll('.scr')) e.scrollTop = e.scrollHeight; });
    await shot('listening-detail-end');
  });

  // A phone held sideways: what a learner reads and presses stands whole in view, and what a tap makes
  // appear below the fold (the look-up's entry, the right answer and the explanation) is brought in.
  await check('phones held sideways: the look-up\'s entry, the listening\'s controls, options, right answer and explanation in view', async () => {
    const problems = [];
    const inView = async (wanted, where) => {
      await until(async () => (await notInView(page, wanted)).length === 0);
      for (const problem of await notInView(page, wanted)) problems.push(`${where}: ${problem}`);
    };
    try {
      for (const [width, height] of [[844, 390], ...shortWindows]) {
        const at = `${width}×${height}`;
        await page.setViewportSize({ width, height });
        await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
        await openSection('Đọc hiểu', 'reader');
        await byId('reader-r-n5-sunday').click();
        await byId('reader-annotate').click();
        await byId('anno-token-0').waitFor();
        const friend = (await page.locator('[data-testid^="anno-token-"]').allTextContents()).findIndex((token) => token.includes('友達'));
        assert(friend >= 0, 'no 友達 among the tokens');
        await byId(`anno-token-${friend}`).click();
        await waitText('anno-detail', 'ともだち');
        await inView(['[data-testid="anno-detail"]', '[data-testid="anno-speak"]', '[data-testid="anno-save"]'], `the look-up at ${at}`);
        await shot('reader-lookup-sideways', [[width, height]]);
        await page.keyboard.press('Escape');
        await byId('anno-sheet').waitFor({ state: 'detached' });
        await back();
        await openSection('Nghe hiểu', 'comprehension');
        // The passage the check before left open, shown again.
        await page.locator('[data-testid="listening-detail"], [data-testid="listening-l-n5-meeting"]').first().waitFor();
        if (await byId('listening-detail').count()) await back();
        await byId('listening-l-n5-meeting').click();
        await byId('listening-play').waitFor();
        const options = [0, 1, 2, 3].map((i) => `[data-testid="listening-opt${i}"]`);
        await inView(['[data-testid="listening-play"]', '[data-testid="listening-script"]', ...options], `listening at ${at}`);
        await shot('listening-sideways', [[width, height]]);
        await byId('listening-opt1').locator('button').first().click();  // wrong: 十時
        await byId('listening-explain').waitFor();
        await inView(['[data-testid="listening-opt2"]', '[data-testid="listening-explain"]'], `listening answered at ${at}`);
        await shot('listening-answered-sideways', [[width, height]]);
        await back();
      }
    } finally {
      await page.setViewportSize({ width: 390, height: 844 });
    }
    assert(problems.length === 0, problems.join('; '));
  });

  // With the study server stopped, every failure reads in Vietnamese: the transfer library's own words
  // ("Failed to connect", "Couldn't connect to server", the port) stay in the log.
  await check('the study server stopped: "Đọc hiểu" and "Luyện thi" say so in Vietnamese', async () => {
    await stopProgram(server);
    server = null;
    const english = /Failed|connect to|Couldn't|port \d|[Ss]erver\b|timed out/;
    const readFailure = async (id) => {
      // The screen stands before its load fails, and a second load (the chip's) may show its progress
      // after the first has failed: the text is read in the page the moment it shows the failure. If it
      // never does, the asserts below say what the learner saw instead.
      const failure = await page.waitForFunction((testId) => {
        const text = document.querySelector(`[data-testid="${testId}"]`)?.innerText ?? '';
        return text.includes('Lỗi kết nối') ? text : null;
      }, id).then((handle) => handle.jsonValue()).catch(() => null);
      const shown = (failure ?? await byId(id).first().innerText()).trim();
      assert(!english.test(shown), `English reaches the learner: ${shown}`);
      assert(shown.includes('Lỗi kết nối: Không kết nối được máy chủ.'), `the failure: ${shown}`);
      return shown;
    };
    await openSection('Đọc hiểu');
    await byId('reader-genre-short').click();  // a load now, against no server
    await readFailure('reader-screen');
    await shot('reader-offline');
    await openSection('Luyện thi', 'exam');
    await byId('exam-start').waitFor();
    await byId('exam-start').click();
    await readFailure('exam-failed');
    await shot('exam-offline');
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun({ context, app, server }, folders);
}

finish();
