// Browser tests of the window as a frame, in headless Chromium against the local study server, at
// 390×844 and 1280×800 in the light and the dark scheme: no box of a screen's content crosses the tab
// bar, the sidebar or the status line (a turned verb card, the rapid review with a picture, the
// progress screen, the saved list); a long card scrolls inside its screen while the bars hold still;
// a rapid review keeps its card and count across 390 → 1280 → 390 and takes keys before any click; a
// study session survives switching sections in the wide layout; "Lộ trình" shows the course and
// "Luyện thi" its setup; the games hub, kanji connect and karuta; "Phát âm" with its own-text card. On every screen, in both schemes: the contrast of every text against what is painted
// under it (4.5:1, 3:1 for large text), every button a 44-point target, and axe-core with no serious or
// critical violation. Last, stopping the program shows its notice, and starting it again reconnects
// the same tab at the same address. Exits non-zero when a check fails.
// Usage: node tests/browser/frame.mjs <build folder> [--screenshots DIR]
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import {
  checker, endRun, evaluateWithColours, frontExpression, launchChromium, measurePage, pageErrorsOf, pageSteps, rateUntilFront, runFolders,
  signIn, startServerAndApp, stopProgram, suiteArguments,
} from './harness.mjs';

const { shots, appPath, serverPath } = suiteArguments('frame.mjs <build folder> [--screenshots DIR]');
const { check, assert, finish, noPageErrors } = checker('frame browser tests');
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const narrow = { width: 390, height: 844 };
const wide = { width: 1280, height: 800 };

// In the page: the content boxes that cross a part of the frame (tab bar, sidebar, status line), each
// content box clipped by the scroll views around it first.
function frameOverlaps() {
  const parts = [...document.querySelectorAll('nav.tabbar, .tabs > aside, [data-testid="status-accessory"]')]
    .map((element) => ({ element, box: element.getBoundingClientRect() }));
  const clip = (element) => {
    let box = element.getBoundingClientRect();
    box = { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
    for (let e = element.parentElement; e; e = e.parentElement) {
      const style = getComputedStyle(e);
      if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
      const c = e.getBoundingClientRect();
      box = { left: Math.max(box.left, c.left), top: Math.max(box.top, c.top), right: Math.min(box.right, c.right), bottom: Math.min(box.bottom, c.bottom) };
    }
    return box;
  };
  const found = [];
  for (const element of document.querySelectorAll('.tab-content .screen *')) {
    if (parts.some((part) => part.element.contains(element)) || element.closest('svg')) continue;
    const box = clip(element);
    if (box.right - box.left < 1 || box.bottom - box.top < 1) continue;
    for (const part of parts) {
      const p = part.box;
      const w = Math.min(box.right, p.right) - Math.max(box.left, p.left);
      const h = Math.min(box.bottom, p.bottom) - Math.max(box.top, p.top);
      if (w > 0.5 && h > 0.5) found.push(`${element.className || element.tagName} over ${part.element.className || part.element.dataset.testid}`);
    }
  }
  return found;
}

const folders = runFolders('frame');
let server, app, context;
try {
  let startApp;
  ({ server, app, startApp } = await startServerAndApp({ serverPath, appPath }, folders));
  const address = app.match[1];

  context = await launchChromium(folders.profile, narrow);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, text, openSection } = pageSteps(page);
  const resize = async (size) => {
    await page.setViewportSize(size);
    // The page chooses its layout by its own width.
    await page.waitForFunction((wanted) => document.querySelector('.tabs > aside')?.checkVisibility() === wanted, size.width >= 700);
  };
  const settle = () => page.waitForTimeout(700);  // entrances and turns

  // Every screen read: its name, width and scheme, the texts below their bar, the buttons too small.
  const findings = { contrast: [], small: [], axe: [], measured: 0, screens: [] };
  const inspect = async (name) => {
    const width = page.viewportSize().width;
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await settle();
      const where = `${name} ${width} ${scheme}`;
      findings.screens.push(where);
      // Read at the top, then again with every scroll view at its end: texts below the fold count too.
      const { texts, small } = await evaluateWithColours(page, measurePage);
      await page.evaluate(() => { for (const s of document.querySelectorAll('.screen, .scr:not(.scr-h)')) s.scrollTop = s.scrollHeight; });
      await page.waitForTimeout(150);
      texts.push(...(await evaluateWithColours(page, measurePage)).texts);
      await page.evaluate(() => { for (const s of document.querySelectorAll('.screen, .scr:not(.scr-h)')) s.scrollTop = 0; });
      findings.measured += texts.length;
      for (const t of texts) if (t.ratio < (t.large ? 3 : 4.5)) findings.contrast.push(`${where}: "${t.text}" ${t.ratio.toFixed(2)}:1`);
      for (const s of small) findings.small.push(`${where}: ${s}`);
      await page.evaluate(axeSource + '\n;0');
      const violations = await page.evaluate(async () => {
        const result = await window.axe.run(document, { resultTypes: ['violations'] });
        return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
          .map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
      });
      for (const v of violations) findings.axe.push(`${where}: ${v}`);
      if (shots) await page.screenshot({ path: join(shots, `${name}-${width}-${scheme}.png`) });
    }
    await page.emulateMedia({ colorScheme: 'light' });
  };
  const noOverlap = async (name) => {
    const overlaps = await page.evaluate(frameOverlaps);
    assert(overlaps.length === 0, `${name}: ${overlaps.slice(0, 4).join('; ')}`);
  };
  const expression = () => frontExpression(page);

  await check('the sign-in screen, then a new account on the study section', async () => {
    await page.goto(address);
    await byId('auth-submit').waitFor();
    await inspect('signin');
    await signIn(page, { name: 'Lê Văn An', email: 'an@velmarin.app', password: 'matkhau-123' });
    await byId('study-start').waitFor();
    await inspect('study-picker');
  });

  await check('a turned verb card: the rating strip above the status line, the card scrolling under fixed bars', async () => {
    await byId('study-start').click();
    await byId('study-card').waitFor();
    await inspect('study-front');
    await rateUntilFront(page, '食べる');
    assert(await expression() === '食べる', 'reached 食べる');
    await page.keyboard.press('Space');
    await byId('rating-1').waitFor();
    await settle();
    await noOverlap('turned card 390');
    const strip = await byId('rating-1').boundingBox();
    const footer = await byId('status-accessory').boundingBox();
    assert(strip.y + strip.height <= footer.y + 0.5, `the rating strip ends at ${strip.y + strip.height}, the status line starts at ${footer.y}`);
    assert(strip.height >= 44, `a rating button is ${strip.height} px tall`);
    await inspect('study-back');
    // The conjugation grid lies below the fold: the card scrolls, the page does not.
    await page.locator('[data-testid="card-back-face"] [data-testid="card-conjugation"]').scrollIntoViewIfNeeded();
    await page.waitForTimeout(300);
    const frame = await page.evaluate(() => ({
      pageScroll: document.scrollingElement.scrollTop,
      tabbarBottom: document.querySelector('nav.tabbar').getBoundingClientRect().bottom,
      closeTop: document.querySelector('[data-testid="study-close"]').getBoundingClientRect().top,
      countTop: document.querySelector('[data-testid="study-count"]').getBoundingClientRect().top,
      height: innerHeight,
    }));
    assert(frame.pageScroll === 0, `the page itself scrolled by ${frame.pageScroll}`);
    assert(Math.abs(frame.tabbarBottom - frame.height) < 1, `the tab bar ends at ${frame.tabbarBottom} of ${frame.height}`);
    assert(frame.closeTop >= 0 && frame.closeTop < 120 && frame.countTop >= 0 && frame.countTop < 120,
      `the header stands at ${frame.closeTop}/${frame.countTop}`);
    await noOverlap('scrolled card 390');
    if (shots) await page.screenshot({ path: join(shots, 'study-back-scrolled-390-light.png') });
  });

  await check('the wide layout: the same card, no box over the sidebar; the session survives other sections', async () => {
    const card = await expression();
    const count = await text('study-count');
    await resize(wide);
    await byId('sidebar-study').waitFor();
    assert(await expression() === card && await text('study-count') === count, 'the session went on through the resize');
    await noOverlap('turned card 1280');
    await inspect('study-back');
    await byId('sidebar-saved').click();
    await byId('saved-screen').waitFor();
    await byId('sidebar-study').click();
    await byId('study-count').waitFor();
    assert(await expression() === card && await text('study-count') === count, `back on ${await expression()} at ${await text('study-count')}`);
    await byId('study-close').click();
    await byId('study-start').waitFor();
    await inspect('study-picker');
  });

  await check('a rapid review takes keys at once, and keeps its card and count across 1280 → 390 → 1280', async () => {
    await openSection('Lướt nhanh', 'skim');
    await byId('skim-card').waitFor();
    await page.keyboard.press('Space');  // no click first: the screen has the keys
    await page.waitForFunction(() => document.querySelector('[data-testid="skim-play"]').getAttribute('aria-label') === 'Tiếp tục',
      null);
    // A card with a picture: each card is revealed by a tap, the next one by the right arrow.
    for (let guard = 0; guard < 50; ++guard) {
      if (!(await byId('skim-meaning').count())) await byId('skim-card').click({ position: { x: 40, y: 120 } });
      await byId('skim-meaning').waitFor();
      const pictured = await page.waitForFunction(() => {
        const img = document.querySelector('[data-testid="skim-picture"] img:not([hidden])');
        return img && img.complete && img.naturalWidth > 0;
      }, null, { timeout: 800 }).then(() => true, () => false);
      if (pictured) break;
      await page.keyboard.press('ArrowRight');
      await page.waitForTimeout(150);
    }
    assert(await byId('skim-picture').count(), 'a card with a picture');
    await settle();
    const counter = await text('skim-counter');
    const shown = await text('skim-expression');
    await noOverlap('rapid review 1280');
    await inspect('rapid-picture');
    for (const size of [narrow, wide, narrow]) {
      await resize(size);
      await byId('skim-card').waitFor();
      assert(await text('skim-counter') === counter && await text('skim-expression') === shown,
        `${size.width}: ${await text('skim-counter')} ${await text('skim-expression')}, not ${counter} ${shown}`);
    }
    await settle();
    await noOverlap('rapid review 390');
    const pressed = await page.evaluate(() => [...document.querySelectorAll('[data-testid^="skim-tempo-"]')].map((chip) => chip.getAttribute('aria-pressed')));
    assert(pressed.filter((p) => p === 'true').length === 1 && pressed.every((p) => p === 'true' || p === 'false'), `the chips say ${pressed}`);
    const row = await page.evaluate(() => {
      const scroller = document.querySelector('[data-testid="skim-tempo-1s"]').closest('.scr-h');
      return { overflows: scroller.scrollWidth > scroller.clientWidth, marked: scroller.classList.contains('more-end') };
    });
    assert(!row.overflows || row.marked, 'a chip row wider than the window shows that it scrolls');
    await inspect('rapid-picture');
  });

  await check('the progress screen and the saved list keep clear of the frame at both widths', async () => {
    for (const size of [narrow, wide]) {
      await resize(size);
      await openSection('Tiến độ', 'progress');
      await byId('stats-screen').waitFor();
      const ring = await byId('stats-goal-ring').boundingBox();
      assert(Math.abs(ring.width - ring.height) < 1, `the goal ring is ${ring.width}×${ring.height}`);
      await noOverlap(`progress ${size.width}`);
      await inspect('progress');
      await openSection('Đã lưu', 'saved');
      await byId('saved-screen').waitFor();
      await noOverlap(`saved ${size.width}`);
      await inspect('saved');
    }
  });

  await check('"Lộ trình" shows the course, "Luyện thi" its setup; settings read at both widths', async () => {
    for (const size of [wide, narrow]) {
      await resize(size);
      await openSection('Lộ trình', 'course');
      await byId('course-header').waitFor();
      await inspect('course-header');
      await openSection('Luyện thi', 'exam');
      await byId('exam-setup').waitFor();
      assert(!(await byId('stats-screen').count()), 'not the progress screen');
      await inspect('exam-setup');
      await openSection('Cài đặt', 'settings');
      await byId('sign-out').waitFor();
      await inspect('settings');
    }
  });

  await check('"Đọc hiểu" with a passage answered, "Kaiwa" and "Nghe hiểu" read at both widths', async () => {
    const back = () => page.locator('button.back').first().click();
    for (const size of [wide, narrow]) {
      await resize(size);
      await openSection('Đọc hiểu', 'reader');
      await byId('reader-r-n5-sunday').waitFor();
      await inspect('reader-list');
      await byId('reader-r-n5-sunday').click();
      await byId('reader-q1-opt1').waitFor();
      await byId('reader-translate').click();
      await byId('reader-q1-opt1').locator('button').first().click();
      await byId('reader-q1-explain').waitFor();
      await inspect('reader-passage');
      await back();
      await openSection('Kaiwa', 'dialogue');
      await byId('kaiwa-c-n5-konbini').waitFor();
      await inspect('kaiwa-list');
      await byId('kaiwa-c-n5-konbini').click();
      await byId('kaiwa-turn-0').waitFor();
      await inspect('kaiwa-detail');
      await back();
      await openSection('Nghe hiểu', 'comprehension');
      await byId('listening-l-n5-meeting').waitFor();
      await byId('listening-l-n5-meeting').click();
      await byId('listening-opt0').locator('button').first().click();
      await byId('listening-script-card').waitFor();
      await inspect('listening-detail');
      await back();
    }
  });

  await check('the games hub, kanji connect and karuta keep clear of the frame and read at both widths', async () => {
    for (const size of [narrow, wide]) {
      await resize(size);
      await openSection('Trò chơi', 'games');
      await byId('games-screen').waitFor();
      await inspect('games');
      for (const [row, ready, name] of [['game-KanjiConnect', 'connect-matched', 'connect'], ['game-Karuta', 'karuta-hear', 'karuta']]) {
        await byId(row).click();
        await byId(ready).waitFor();
        await noOverlap(`${name} ${size.width}`);
        await inspect(name);
        await page.locator('button.back').first().click();
        await byId('games-screen').waitFor();
      }
    }
  });

  await check('"Phát âm" and its own-text card with the recogniser\'s sentence keep clear of the frame and read at both widths', async () => {
    for (const size of [narrow, wide]) {
      await resize(size);
      await openSection('Phát âm', 'pronunciation');
      await byId('pron-screen').waitFor();
      await byId('pron-cat-Tất cả').click();
      await noOverlap(`pronunciation ${size.width}`);
      await inspect('pronunciation');
      await byId('pron-cat-Tự nhập').click();
      await byId('pron-custom').fill('ありがとうございます');
      await byId('pron-record').click();
      await byId('pron-error').waitFor();
      await inspect('pronunciation-own');
    }
  });

  console.log(`  read ${findings.measured} texts on ${findings.screens.length} screens (${[...new Set(findings.screens.map((s) => s.split(' ')[0]))].join(', ')})`);
  await check('every text reads at 4.5:1 (3:1 when large) on what is under it', async () => {
    assert(findings.contrast.length === 0, `${findings.contrast.length} below: ${findings.contrast.slice(0, 6).join('; ')}`);
  });
  await check('every button is a 44-point target', async () => {
    assert(findings.small.length === 0, `${findings.small.length} small: ${[...new Set(findings.small)].slice(0, 6).join('; ')}`);
  });
  await check('axe-core finds no serious or critical violation', async () => {
    assert(findings.axe.length === 0, `${findings.axe.length}: ${findings.axe.slice(0, 5).join(' | ')}`);
  });

  await check('a stopped program shows its notice; started again, the same tab carries on at the same address', async () => {
    await stopProgram(app);
    await page.locator('.vl-stopped').waitFor();
    assert((await page.locator('.vl-stopped').textContent()).includes('Velmarin đã dừng'), 'the notice');
    if (shots) await page.screenshot({ path: join(shots, 'stopped-390-light.png') });
    const taken = await page.evaluate(() => document.elementFromPoint(innerWidth / 2, innerHeight - 20).closest('.vl-stopped') !== null);
    assert(taken, 'the notice takes the taps');
    app = await startApp();
    assert(app.match[1] === address, `a new address: ${app.match[1]}`);
    await page.locator('.vl-stopped').waitFor({ state: 'detached' });
    // The new program's page: its sign-in screen (a start signs nobody in), and it answers taps.
    await byId('auth-submit').waitFor();
    assert(page.url() === address, `the tab moved to ${page.url()}`);
    await byId('auth-mode').click();
    await byId('auth-name').waitFor();
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun({ context, app, server }, folders);
}

finish();
