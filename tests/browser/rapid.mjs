// Browser tests of the rapid review (the "Lướt nhanh" section) in headless Chromium, against the local
// study server: the slideshow moves on by itself with its bar filling at the ticker's pace, space
// pauses, every press of the down arrow marks, a tempo chip is chosen, a pass without loop ends on the
// finish view, and the tempo is still chosen after the program restarts. The live activity's file goes
// with the program, on SIGTERM, and after a kill at the next start. Exits non-zero when a check fails.
// Usage: node tests/browser/rapid.mjs <build folder> [--screenshots DIR]
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  checker, endRun, launchChromium, notInView, pageErrorsOf, pageSteps, runFolders, shortWindows, signIn, startServerAndApp, stopProgram, suiteArguments,
  until,
} from './harness.mjs';

const { shots, appPath, serverPath } = suiteArguments('rapid.mjs <build folder> [--screenshots DIR]');

const { check, assert, finish, noPageErrors } = checker('rapid review browser tests');

const folders = runFolders('rapid');
let server, app, context;
try {
  let startApp;
  ({ server, app, startApp } = await startServerAndApp({ serverPath, appPath }, folders));

  context = await launchChromium(folders.profile);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, text, waitText } = pageSteps(page);
  const shot = async (name) => { if (shots) await page.screenshot({ path: join(shots, `${name}.png`), fullPage: false }); };
  // The rapid review's live activities, as files of the app-group folder.
  const activityFolder = join(folders.home, 'velmarin', 'group', 'activities');
  const activityFiles = () => existsSync(activityFolder) ? readdirSync(activityFolder).filter((name) => name.endsWith('.json')) : [];
  const barWidth = () => byId('skim-bar').evaluate((bar) => bar.getBoundingClientRect().width);
  const playLabel = () => byId('skim-play').getAttribute('aria-label');
  const openSkim = async () => {
    await page.locator('nav.tabbar:visible button', { hasText: 'Lướt nhanh' }).click();
    await byId('skim-card').waitFor();
  };
  const signInAs = async (register) => {
    await page.goto(app.match[1]);
    await signIn(page, { name: register ? 'Nguyễn Thị Hoa' : undefined, email: 'hoa@velmarin.app', password: 'matkhau-123' });
    await byId('section-tabs').waitFor();
  };

  await check('"Lướt nhanh" opens the slideshow on the first card', async () => {
    await signInAs(true);
    await openSkim();
    const counter = await text('skim-counter');
    assert(/^1\/\d+$/.test(counter), `counter "${counter}"`);
    assert((await text('skim-deck-title')) === 'JLPT N5 · Từ vựng', 'the deck title');
  });

  await check('cards advance on their own and the bar fills at the ticker\'s pace, with no backlog', async () => {
    // The bar's width as the page shows it, at every frame for 1.5 s: the pushes keep coming.
    const widths = await byId('skim-bar').evaluate((bar) => new Promise((resolve) => {
      const seen = [];
      const started = performance.now();
      const frame = () => {
        seen.push(bar.isConnected ? bar.getBoundingClientRect().width : -1);
        if (performance.now() - started < 1500) requestAnimationFrame(frame);
        else resolve(seen);
      };
      requestAnimationFrame(frame);
    }));
    const distinct = new Set(widths.filter((w) => w >= 0)).size;
    assert(distinct >= 15, `only ${distinct} bar widths in 1.5 s`);
    await waitText('skim-counter', '2/');
  });

  await check('space pauses; the bar stops at once', async () => {
    await byId('skim-counter').click();  // the session takes the keys
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.querySelector('[data-testid="skim-play"]').getAttribute('aria-label') === 'Tiếp tục',
      null);
    const before = await barWidth();
    await page.waitForTimeout(400);
    const after = await barWidth();
    assert(Math.abs(after - before) < 0.5, `the bar moved from ${before} to ${after} while paused`);
    assert((await playLabel()) === 'Tiếp tục', 'the play button offers to resume');
  });

  await check('a tap shows the meaning of the paused card', async () => {
    await byId('skim-card').click({ position: { x: 40, y: 200 } });
    await byId('skim-meaning').waitFor();
    await shot('rapid-revealed');
  });

  await check('phones held sideways: the paused card\'s word and meaning and every control stand whole in view', async () => {
    const wanted = ['skim-expression', 'skim-meaning', 'skim-previous', 'skim-play', 'skim-next', 'skim-loop', 'skim-autoflip', 'skim-sound']
      .map((id) => `[data-testid="${id}"]`);
    const problems = [];
    try {
      for (const [width, height] of shortWindows) {
        await page.setViewportSize({ width, height });
        await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
        await until(async () => (await notInView(page, wanted)).length === 0);
        for (const problem of await notInView(page, wanted)) problems.push(`${width}×${height}: ${problem}`);
        await shot(`rapid-revealed-${width}`);
      }
    } finally {
      await page.setViewportSize({ width: 390, height: 844 });
    }
    assert(problems.length === 0, problems.join('; '));
  });

  await check('every "↓" marks the card: three presses, three marks', async () => {
    await byId('skim-counter').click();
    for (let i = 1; i <= 3; ++i) {
      await page.keyboard.press('ArrowDown');
      await waitText('skim-badge', 'Đã thêm vào ôn tập');
      await waitText('skim-marked', String(i));
    }
  });

  await check('the chip "1s" becomes the tempo', async () => {
    await byId('skim-tempo-1s').click();
    await page.waitForFunction(() => {
      const chip = document.querySelector('[data-testid="skim-tempo-1s"] .t');
      return chip && getComputedStyle(chip).color === 'rgb(255, 255, 255)';
    }, null);
  });

  await check('with loop off the pass ends on "完走" and "Đã lướt hết <n> thẻ"', async () => {
    const total = Number((await text('skim-counter')).split('/')[1]);
    await byId('skim-loop').click();
    // Paused, the pass moves only by the right arrow, up to the last card and past it.
    await byId('skim-counter').click();
    for (let i = 0; i < total + 1 && !(await byId('skim-stamp').count()); i++) await page.keyboard.press('ArrowRight');
    await byId('skim-stamp').waitFor();
    assert((await text('skim-stamp')).includes('完走'), 'the stamp');
    assert(await page.getByText(`Đã lướt hết ${total} thẻ`).count() === 1, `"Đã lướt hết ${total} thẻ"`);
    assert(await page.getByText('3 thẻ đã vào hàng đợi ôn tập').count() === 1, 'the marks line');
    await shot('rapid-finished');
  });

  await check('"Lướt lại" starts the pass again', async () => {
    await byId('skim-replay').click();
    await byId('skim-card').waitFor();
    assert(/^1\//.test(await text('skim-counter')), 'from the first card');
  });

  await check('the live activity ends when the program is stopped (SIGTERM)', async () => {
    assert(activityFiles().length === 1, `activities while skimming: ${activityFiles()}`);
    await stopProgram(app);
    assert(activityFiles().length === 0, `activities after SIGTERM: ${activityFiles()}`);
    app = await startApp();
  });

  await check('the tempo survives a restart of the program', async () => {
    await signInAs(false);
    await openSkim();
    const colour = await byId('skim-tempo-1s').locator('.t').first().evaluate((t) => getComputedStyle(t).color);
    assert(colour === 'rgb(255, 255, 255)', `the chip "1s" reads ${colour}`);
  });

  await check('an activity left by a killed program is ended at the next start', async () => {
    await until(async () => activityFiles().length > 0);
    assert(activityFiles().length === 1, `activities while skimming: ${activityFiles()}`);
    app.child.removeAllListeners('exit');
    const killed = new Promise((resolve) => app.child.on('exit', resolve));
    app.child.kill('SIGKILL');
    await killed;
    assert(activityFiles().length === 1, 'a kill leaves the file behind');
    app = await startApp();
    assert(activityFiles().length === 0, `activities after the restart: ${activityFiles()}`);
    await signInAs(false);
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun({ context, app, server }, folders);
}

finish();
