// The lesson pieces in headless Chromium, on the gallery's cases over N5 lesson 1: the focus player
// plays and pauses by space without scrolling the page, steps by the arrows, keeps its card while a
// pointer holds it and ends on its finish view; a vocabulary row opens into its card face and steps,
// the word it steps to coming to the middle of the list while a spinner turns in it;
// a quiz question takes one answer. At 390×844 and 1280×800, light and dark. Held sideways (844×390,
// 667×375, 568×320) every card of the player stands whole in view with its six controls, and the finish
// view with its restart. Exits non-zero when a check fails.
// Usage: node tests/browser/lesson.mjs <velmarin_ui_gallery> [--screenshots DIR]
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  checker, evaluateWithColours, galleryCases, launchChromium, measurePage, notInView, pageErrorsOf, profileFolder, shortWindows, startGallery,
  stopProgram, waitBound,
} from './harness.mjs';

const galleryPath = process.argv[2];
if (!galleryPath) { console.error('usage: lesson.mjs <velmarin_ui_gallery> [--screenshots DIR]'); process.exit(2); }
const shotsAt = process.argv.indexOf('--screenshots');
const shots = shotsAt > 0 ? process.argv[shotsAt + 1] : undefined;
if (shots) mkdirSync(shots, { recursive: true });

const { check, assert, noPageErrors, finish } = checker('lesson');
const gallery = await startGallery(galleryPath);
const folder = profileFolder('lesson');
let context;
try {
  context = await launchChromium(folder.profile);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const byId = (id) => page.locator(`[data-testid="${id}"]`);
  const text = async (id) => (await byId(id).first().innerText()).trim();
  const label = (id) => byId(id).first().getAttribute('aria-label');
  const waitFor = async (what, test) => {
    const until = Date.now() + waitBound;
    for (;;) {
      if (await test()) return;
      if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
      await page.waitForTimeout(50);
    }
  };
  const { openCase, leaveCase } = galleryCases(page);
  const shot = async (name) => {
    if (!shots) return;
    const { width } = page.viewportSize();
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.waitForTimeout(500);
      await page.screenshot({ path: join(shots, `${name}-${width}-${scheme}.png`) });
    }
    await page.emulateMedia({ colorScheme: 'light' });
  };

  await page.goto(gallery.url);
  await byId('case-stack').waitFor();

  await check('phones held sideways: every card of the player stands whole in view with its six controls', async () => {
    const controls = ['focus-previous', 'focus-play', 'focus-next', 'focus-loop', 'focus-example', 'focus-mute'];
    const problems = [];
    try {
      for (const [width, height] of [[844, 390], ...shortWindows]) {
        await page.setViewportSize({ width, height });
        await openCase('focus');
        await byId('focus-card').waitFor();
        for (let card = 1; card <= 18; ++card) {
          await waitFor(`card ${card}`, async () => (await text('focus-progress')) === `${card}/18`);
          // The card slides in: its place is read once it has come to rest.
          await page.waitForFunction(() => !document.getAnimations().some((a) => a.playState === 'running'), null);
          const wanted = ['focus-card', 'focus-expression', ...controls].map((id) => `[data-testid="${id}"]`);
          for (const problem of await notInView(page, wanted)) problems.push(`card ${card} at ${width}×${height}: ${problem}`);
          if (card === 1) await shot(`focus-sideways-${height}`);
          await byId('focus-next').click();
        }
        await byId('focus-finish').waitFor();
        for (const problem of await notInView(page, ['[data-testid="focus-finish-text"]', '[data-testid="focus-restart"]']))
          problems.push(`the finish at ${width}×${height}: ${problem}`);
        await leaveCase();
      }
    } finally {
      await page.setViewportSize({ width: 390, height: 844 });
    }
    assert(problems.length === 0, problems.join('; '));
  });

  for (const [width, height] of [[390, 844], [1280, 800]]) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(400);

    await check(`${width}: the player opens paused on the first card; space plays and pauses without scrolling`, async () => {
      await openCase('focus');
      await byId('focus-card').waitFor();
      assert((await text('focus-progress')) === '1/18', `progress ${await text('focus-progress')}`);
      assert((await label('focus-play')) === 'Phát hết bài', 'opens paused');
      await shot('focus-card');
      // The card's texts (meaning, reading, example and its translation) read at 4.5:1 at night too.
      await page.emulateMedia({ colorScheme: 'dark' });
      await page.waitForTimeout(300);
      const cardTexts = (await byId('focus-card').first().innerText()).split('\n').map((t) => t.trim().slice(0, 24)).filter(Boolean);
      const { texts } = await evaluateWithColours(page, measurePage);
      await page.emulateMedia({ colorScheme: 'light' });
      const faint = texts.filter((t) => cardTexts.includes(t.text) && t.ratio < (t.large ? 3 : 4.5));
      assert(cardTexts.length >= 4 && faint.length === 0, `dark card texts under 4.5:1: ${JSON.stringify(faint)}`);
      const scrolled = () => page.evaluate(() => [window.scrollY, ...[...document.querySelectorAll('.scr')].map((s) => s.scrollTop)].join());
      const before = await scrolled();
      await page.keyboard.press('Space');
      await waitFor('playing', async () => (await label('focus-play')) === 'Tạm dừng');
      // The silent synthesiser reports each text at once: the player moves on by itself.
      await waitFor('the next card', async () => (await text('focus-progress')) !== '1/18');
      await page.keyboard.press('Space');
      await waitFor('paused', async () => (await label('focus-play')) === 'Phát hết bài');
      assert((await scrolled()) === before, `the page scrolled: ${before} → ${await scrolled()}`);
    });

    await check(`${width}: the arrows step`, async () => {
      const at = Number((await text('focus-progress')).split('/')[0]);
      await page.keyboard.press('ArrowRight');
      await waitFor('a step forward', async () => (await text('focus-progress')) === `${at + 1}/18`);
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('ArrowLeft');
      await waitFor('two steps back', async () => (await text('focus-progress')) === `${at - 1}/18`);
    });

    await check(`${width}: a held pointer keeps the card; the release lets it go on`, async () => {
      await page.keyboard.press('Space');
      await waitFor('playing', async () => (await label('focus-play')) === 'Tạm dừng');
      const card = await byId('focus-card').first().boundingBox();
      await page.mouse.move(card.x + card.width / 2, card.y + 40);
      await page.mouse.down();
      await waitFor('the hold', async () => (await label('focus-play')) === 'Phát hết bài');
      const held = await text('focus-progress');
      await page.waitForTimeout(2500);
      assert((await text('focus-progress')) === held, `moved while held: ${held} → ${await text('focus-progress')}`);
      await page.mouse.up();
      await waitFor('playing again', async () => (await label('focus-play')) === 'Tạm dừng');
      await waitFor('the next card', async () => (await text('focus-progress')) !== held);
      await page.keyboard.press('Space');
      await waitFor('paused', async () => (await label('focus-play')) === 'Phát hết bài');
    });

    await check(`${width}: past the last card the finish view counts the lesson and plays it again`, async () => {
      for (let i = 0; i < 20 && !(await byId('focus-finish').count()); i++) await page.keyboard.press('ArrowRight');
      await byId('focus-finish').waitFor();
      assert((await text('focus-finish-text')) === 'Hết bài — đã nghe 18 mục', await text('focus-finish-text'));
      assert((await text('focus-progress')) === '18/18', 'the header reads the whole lesson');
      await shot('focus-finish');
      await byId('focus-restart').click();
      await waitFor('the first card, playing', async () => (await label('focus-play')) === 'Tạm dừng');
      await page.keyboard.press('Space');
      await leaveCase();
    });

    await check(`${width}: a vocabulary row opens into its card face and steps to the next word`, async () => {
      await openCase('vocab');
      await byId('vocab-open-1').waitFor();
      await shot('vocab-compact');
      await byId('vocab-expr-3').click();
      await byId('vocab-focus-3').waitFor();
      assert((await text('vocab-position-3')) === '3/12', await text('vocab-position-3'));
      await page.waitForTimeout(500);
      await shot('vocab-expanded');
      await byId('vocab-next-3').click();
      await byId('vocab-focus-4').waitFor();
      // The word the step opened comes to the middle of the list once the word that was open has closed,
      // though the list's spinner never stops turning.
      const placement = () => page.evaluate(() => {
        const row = document.querySelector('[data-testid="vocab-focus-4"]').closest('[data-id]');
        const view = document.querySelector('[data-testid="vocab-case"]');
        const r = row.getBoundingClientRect(), v = view.getBoundingClientRect();
        const ending = document.getAnimations().some((a) => a.playState === 'running' && Number.isFinite(a.effect?.getComputedTiming().endTime));
        return { ending, scrolled: view.scrollTop, off: r.height > v.height ? r.top - v.top : r.top + r.height / 2 - (v.top + v.height / 2) };
      });
      let last = null;
      await waitFor('the list to come to rest', async () => {
        const now = await placement();
        const still = last && !now.ending && now.scrolled === last.scrolled;
        last = now;
        return still && Math.abs(now.off) <= 3;
      }).catch(() => {});
      assert(Math.abs(last.off) <= 3, `the opened word stands ${last.off.toFixed(1)} pt off the list's middle`);
      await byId('vocab-close-4').click();
      await byId('vocab-open-4').waitFor();
      await leaveCase();
    });

    await check(`${width}: a quiz question takes one answer`, async () => {
      await openCase('quiz');
      const note = await text('quiz-note');
      assert(note === '10/11 câu — làm lại để bốc bộ câu khác', note);
      // The quiz's own rows: no lettered answer-sheet bubble.
      assert(await byId('quiz-0').locator('[data-testid^="omr-option-"]').count() === 0, 'the exam\'s answer-sheet row in the quiz');
      const option = (i) => page.locator(`button[data-testid="quiz-0-option-${i}"], [data-testid="quiz-0-option-${i}"] button`).first();
      await option(1).click();  // wrong: the right one is the first
      await byId('quiz-0-explain').waitFor();
      for (let i = 0; i < 4; ++i) assert(await option(i).isDisabled(), `option ${i} still enabled`);
      await shot('quiz-answered');
      await leaveCase();
    });
  }

  await noPageErrors(pageErrors);
} finally {
  if (context) await context.close();
  await stopProgram(gallery);
  folder.remove();
}

finish();
