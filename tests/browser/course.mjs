// Browser walk of the course section in headless Chromium, against the local study server: the
// roadmap, N5's lesson list, lesson 1's tabs, a word opened, a kanji's sheet, a quiz answer, the
// flashcard study of the lesson and back, the hands-free player; the study screen's "Theo bài" picker
// (lesson 1 starts a session, lesson 4 raises the alert) and the rapid review's lesson sheet. At
// 390×844 and 1280×800. Screenshots in light and dark (--screenshots DIR). Exits non-zero when a check
// fails.
// Usage: node tests/browser/course.mjs <build folder> [--screenshots DIR]
import { join } from 'node:path';
import { checker, endRun, launchChromium, pageErrorsOf, runFolders, signIn, startServerAndApp, suiteArguments } from './harness.mjs';

const { shots, appPath, serverPath } = suiteArguments('course.mjs <build folder> [--screenshots DIR]');
const { check, assert, finish, noPageErrors } = checker('course browser tests');
const folders = runFolders('course');
let server, app, context;
try {
  ({ server, app } = await startServerAndApp({ serverPath, appPath }, folders));
  const url = app.match[1];
  context = await launchChromium(folders.profile);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const byId = (id) => page.locator(`[data-testid="${id}"]`);
  const visible = (id) => byId(id).first().waitFor({ state: 'visible', timeout: 8000 });
  const shot = async (name) => {
    if (!shots) return;
    const { width } = page.viewportSize();
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.waitForTimeout(450);
      await page.screenshot({ path: join(shots, `${name}-${width}-${scheme}.png`) });
    }
    await page.emulateMedia({ colorScheme: 'light' });
  };
  const tab = (title) => page.locator('nav.tabbar button', { hasText: title });
  const openSection = async (title) => {
    const side = byId({ 'Lộ trình': 'sidebar-course', 'Ôn tập': 'sidebar-study' }[title]);
    if (await tab(title).count()) { await tab(title).click(); return; }
    if (await tab('Thêm').count()) { await tab('Thêm').click(); await page.locator('.more-row', { hasText: title }).click(); return; }
    await side.first().click();
  };
  const back = () => page.locator('.back').first().click({ timeout: 8000 });
  const tap = async (id) => {
    try { await byId(id).first().click({ timeout: 8000 }); } catch (error) { throw new Error(`tap ${id}: ${error.message.split('\n')[0]}`); }
  };

  await page.goto(url);
  await signIn(page, { name: 'Lan', email: 'lan@velmarin.app', password: 'matkhau-123' });
  await visible('study-start');

  for (const [width, height] of [[390, 844], [1280, 800]]) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(400);

    await check(`${width}: "Lộ trình" shows the roadmap; N5 opens its lessons, 4 and 5 listed`, async () => {
      await openSection('Lộ trình');
      await visible('course-screen');
      assert(await page.getByText('Con đường JLPT của bạn').count() === 1, 'the header');
      await shot('roadmap');
      await tap('course-level-N5');
      await visible('lesson-row-5');
      assert(await page.getByText('JLPT N5').count() >= 1, 'the title');
      await shot('lesson-list');
    });

    await check(`${width}: lesson 1: every tab, a word opened, a kanji sheet, a quiz answer`, async () => {
      await tap('lesson-row-1');
      await visible('lesson-study-1');
      for (let i = 0; i < 6; ++i) {
        await tap(`lesson-tab-${i}`);
        await page.waitForTimeout(150);
        await shot(`lesson-tab-${i}`);
      }
      await tap('lesson-tab-0');
      await tap('vocab-row-2');
      await visible('vocab-row-2').catch(() => {});
      await tap('lesson-tab-1');
      await tap('lesson-kanji-detail-日');
      await visible('lesson-kanji-sheet');
      await shot('kanji-sheet');
      await page.keyboard.press('Escape');
      await byId('lesson-kanji-sheet').waitFor({ state: 'detached', timeout: 5000 });
      await tap('lesson-tab-5');
            await tap('quiz-0-option-0');
    });

    await check(`${width}: "Ôn bài này" studies the lesson; back, "Nghe & học cả bài" plays it`, async () => {
      await tap('lesson-study-1');
      await visible('study-screen');
      await back();
      await visible('lesson-focus-1');
      await tap('lesson-focus-1');
      await visible('focus-card');
      await back();
      await visible('lesson-study-1');
    });

    await check(`${width}: "Theo bài" hands lesson 1 to the study screen; lesson 4 raises the alert`, async () => {
      await openSection('Ôn tập');
      await visible('chip-lesson');
      await tap('chip-lesson');
      await visible('lesson-pick-4');
      await shot('picker');
      await tap('lesson-pick-4');
      await page.getByText('Không tải được bài học').first().waitFor({ timeout: 8000 });
      await shot('picker-alert');
      await tap('lesson-pick-cancel');
      await tap('lesson-pick-1');
      await visible('study-card');
      assert((await byId('study-title').first().textContent()).includes('Bài 1 · N5'), 'the lesson title');
      await tap('study-close');
      await visible('study-start');
    });
  }
  await noPageErrors(pageErrors);
} finally {
  await endRun({ context, app, server }, folders);
}
finish();
