// Browser tests of the application shell in headless Chromium, against the local study server: sign-in
// errors and registration, landing on the study section, switching sections by the tab bar (narrow
// window) and by the sidebar (wide window), two tabs at two widths each in its own layout, a deep link handed over by `velmarin open` and by
// `velmarin intent OpenSavedIntent`, the settings
// and passive-learning settings, and signing out. Measures the start-up time to the first page and the
// memory of the running application. Exits non-zero when a check fails.
// Usage: node tests/browser/shell.mjs <build folder> [--screenshots DIR] [--report file.json]
import { spawnSync, execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  checker, endRun, evaluateWithColours, launchChromium, pageErrorsOf, pageSteps, runFolders, signIn, startServerAndApp, suiteArguments,
} from './harness.mjs';

const { shots, appPath, serverPath, writeReport } = suiteArguments('shell.mjs <build folder> [--screenshots DIR] [--report file.json]');

const { check, assert, finish, noPageErrors } = checker('shell browser tests');

const rssKiB = (pid) => Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);

const folders = runFolders('shell');
const env = { VELMARIN_HOME: folders.home };
let server, app, context;
const report = {};
try {
  ({ server, app } = await startServerAndApp({ serverPath, appPath }, folders));
  const url = app.match[1];

  context = await launchChromium(folders.profile);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, waitText, tab, openSection } = pageSteps(page);
  const shot = async (name) => { if (shots) await page.screenshot({ path: join(shots, `${name}.png`), fullPage: false }); };
  // The colour of the daily-reminder switch (on): every control takes the window's one tint.
  const tints = {};
  const switchColour = () => byId('daily-reminder').locator('input').evaluate((input) => getComputedStyle(input).backgroundColor);
  // The contrast of an element's text against what is painted under it (its own and its ancestors'
  // backgrounds, composed), by the WCAG formula.
  const contrastOf = (selector) => evaluateWithColours(page, ({ rgba, over, ratio }, sel) => {
    const element = document.querySelector(sel);
    const layers = [];
    for (let e = element; e; e = e.parentElement) {
      const background = getComputedStyle(e).backgroundColor;
      if (background && background !== 'rgba(0, 0, 0, 0)') layers.push(rgba(background));
      for (const layer of e.querySelectorAll(':scope > .bg .box')) layers.push(rgba(getComputedStyle(layer).backgroundColor));
    }
    let ground = [255, 255, 255, 1];
    for (const layer of layers.reverse()) ground = over(layer, ground);
    const ink = over(rgba(getComputedStyle(element.querySelector('.t') || element).color), ground);
    return ratio(ink, ground);
  }, selector);

  await check('the first page shows the sign-in screen', async () => {
    const asked = performance.now();
    await page.goto(url);
    await byId('auth-submit').waitFor();
    // The browser starts in between; the two parts are the application's.
    report.startToAddressMs = Math.round(app.ready - app.started);
    report.requestToFirstPageMs = Math.round(performance.now() - asked);
    report.startupToFirstPageMs = report.startToAddressMs + report.requestToFirstPageMs;
    console.log(`  start-up to first page: ${report.startupToFirstPageMs} ms ` +
                `(start to address ${report.startToAddressMs} ms, page request to sign-in screen ${report.requestToFirstPageMs} ms)`);
    assert(await page.getByText('Con đường tôi luyện tiếng Nhật').count() === 1, 'the subtitle');
    await shot('signin-narrow');
  });

  // Where an element shown stands against the window and every box around it that clips: whole in view or not.
  const wholeInView = (id) => page.evaluate((i) => {
    const element = [...document.querySelectorAll(`[data-testid="${i}"]`)].find((e) => e.getClientRects().length);
    if (!element) return 'not shown';
    const box = element.getBoundingClientRect();
    let [top, bottom] = [0, innerHeight];
    for (let e = element.parentElement; e; e = e.parentElement) {
      if (getComputedStyle(e).overflowY === 'visible') continue;
      const clip = e.getBoundingClientRect();
      [top, bottom] = [Math.max(top, clip.top), Math.min(bottom, clip.bottom)];
    }
    return box.top >= top - 0.5 && box.bottom <= bottom + 0.5 ? 'in view' : `at y ${Math.round(box.top)}–${Math.round(box.bottom)}, the view ${Math.round(top)}–${Math.round(bottom)}`;
  }, id);

  // An error appears in view wherever it stands in the form: the window short, the button that failed far from it.
  await check('a wrong password at 844×390 shows the server\'s error under the fields, in view', async () => {
    await page.setViewportSize({ width: 844, height: 390 });
    await byId('auth-email').fill('khong-co@velmarin.app');
    await byId('auth-password').fill('sai');
    await byId('auth-password').press('Enter');
    await waitText('auth-error', 'Lỗi 401');
    await page.waitForTimeout(200);
    const where = await wholeInView('auth-error');
    assert(where === 'in view', `the error stands ${where}`);
  });

  await check('Sign in with Apple at 568×320 reports itself unavailable, in view', async () => {
    await page.setViewportSize({ width: 568, height: 320 });
    await byId('apple-sign-in').click();
    await waitText('auth-error', 'Apple không có trên Linux');
    await page.waitForTimeout(200);
    const where = await wholeInView('auth-error');
    assert(where === 'in view', `the error stands ${where}`);
    await page.setViewportSize({ width: 390, height: 844 });
  });

  await check('Google without configuration opens the e-mail sheet', async () => {
    await byId('google-sign-in').click();
    await byId('oauth-email').waitFor();
    assert(await page.getByText('Đăng nhập bằng Google').count() >= 1, 'the sheet title');
    await page.getByText('Đóng', { exact: true }).click();
    await byId('oauth-email').waitFor({ state: 'detached' });
  });

  await check('registration lands on the study section', async () => {
    await signIn(page, { name: 'Nguyễn Thị Hoa', email: 'hoa@velmarin.app', password: 'matkhau-123' });
    await byId('study-start').waitFor();
    assert(await page.locator('nav.tabbar:visible button').count() === 5, 'four tabs and "Thêm"');
    await byId('status-accessory').waitFor();
    await shot('study-narrow');
  });

  await check('the tab bar switches sections', async () => {
    await tab('Tra cứu').click();
    await byId('dict-screen').waitFor();
    await openSection('Kaiwa');
    await byId('kaiwa-screen').waitFor();
    await byId('status-accessory').click();
    await byId('study-start').waitFor();
  });

  await check('a deep link from `velmarin open` selects its section; other links are refused', async () => {
    execFileSync(appPath, ['open', 'velmarin://saved'], { env: { ...process.env, ...env } });
    await byId('saved-screen').waitFor();
    for (const link of ['velmarin://nonsense', 'http://example.com', 'https://saved']) {
      const run = spawnSync(appPath, ['open', link], { env: { ...process.env, ...env }, encoding: 'utf8' });
      assert(run.status !== 0, `"${link}" exited ${run.status}`);
      assert(run.stderr.includes('không mở được') && !run.stdout.includes('opened'), `"${link}": ${run.stdout}${run.stderr}`);
    }
  });

  await check('`velmarin intent OpenSavedIntent` switches the open window to the saved section', async () => {
    await tab('Tra cứu').click();
    await byId('dict-screen').waitFor();
    const run = spawnSync(appPath, ['intent', 'OpenSavedIntent'], { env: { ...process.env, ...env }, encoding: 'utf8' });
    assert(run.status === 0, `exited ${run.status}: ${run.stderr}`);
    await byId('saved-screen').waitFor();
    const unknown = spawnSync(appPath, ['intent', 'OpenNowhereIntent'], { env: { ...process.env, ...env }, encoding: 'utf8' });
    assert(unknown.status === 2, `an unknown intent exited ${unknown.status}`);
  });

  await check('settings show the account; passive settings open and save', async () => {
    await openSection('Cài đặt');
    await waitText('account-email', 'hoa@velmarin.app');
    await waitText('account-name', 'Nguyễn Thị Hoa');
    tints.narrow = await switchColour();
    for (const id of ['sign-out', 'sync-now', 'passive-settings', 'daily-reminder']) {
      const height = await byId(id).evaluate((element) => element.closest('.row').getBoundingClientRect().height);
      assert(height >= 44, `the row of ${id} is ${height} px tall`);
    }
    const signOut = await byId('sign-out').boundingBox();
    assert(signOut.height >= 44, `the sign-out button is a ${signOut.height} px target`);
    await shot('settings-narrow');
    await byId('passive-settings').click();
    await byId('passive-enabled').waitFor();
    await page.getByText('Mỗi 15 phút').first().waitFor();
    await shot('passive-narrow');
    await page.locator('[data-back]').first().click();
    await byId('sign-out').waitFor();
  });

  await check('signing out returns to the sign-in screen', async () => {
    await byId('sign-out').click();
    await byId('auth-submit').waitFor();
  });

  await check('a wide window signs in and moves by the sidebar', async () => {
    await page.setViewportSize({ width: 1200, height: 800 });
    await byId('auth-email').fill('hoa@velmarin.app');
    await byId('auth-password').fill('matkhau-123');
    await byId('auth-password').press('Enter');  // Return in the password field signs in
    await byId('sidebar-study').waitFor();
    assert(await page.locator('nav.tabbar:visible').count() === 0, 'no tab bar on a wide window');
    await byId('sidebar-saved').click();
    await byId('saved-screen').waitFor();
    await byId('sidebar-pronunciation').click();
    await byId('pron-screen').waitFor();
    await shot('sidebar-wide');
    await byId('sidebar-settings').click();
    await byId('daily-reminder').waitFor();
    tints.wide = await switchColour();
    assert(tints.narrow === tints.wide, `the switch is ${tints.narrow} narrow and ${tints.wide} wide`);
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.waitForTimeout(300);
      const ratio = await contrastOf('[data-testid="sidebar-settings"]');
      assert(ratio >= 4.5, `the selected sidebar row reads at ${ratio.toFixed(2)}:1 in ${scheme}`);
      if (scheme === 'dark') await shot('settings-wide-dark');
    }
    await page.emulateMedia({ colorScheme: 'light' });
  });

  await check('two tabs at 1200 and 390 each keep their own layout, after the other connects and after resizes', async () => {
    const layout = (p) => p.evaluate(() => ({
      sidebar: document.querySelector('.tabs > aside')?.checkVisibility() ?? false,
      tabBar: document.querySelector('nav.tabbar')?.checkVisibility() ?? false,
      more: document.querySelector('.more')?.checkVisibility() ?? false,
    }));
    const expect = async (p, wide, where) => {
      const l = await layout(p);
      assert(l.sidebar === wide && l.tabBar === !wide, `${where}: sidebar ${l.sidebar}, tab bar ${l.tabBar}`);
      return l;
    };
    const second = await context.newPage();
    second.on('pageerror', (error) => pageErrors.push(error.message));
    try {
      await second.setViewportSize({ width: 390, height: 844 });
      await second.goto(url);
      await second.locator('nav.tabbar').waitFor();
      // A section chosen in the narrow tab reaches the wide one as a render: both then show it, each its way.
      await second.locator('nav.tabbar button', { hasText: 'Tra cứu' }).click();
      await byId('dict-screen').waitFor();
      await expect(page, true, 'the wide tab after the narrow one connected');
      await expect(second, false, 'the narrow tab');
      // Each resized across the breakpoint: the layouts trade places.
      await page.setViewportSize({ width: 390, height: 844 });
      await second.setViewportSize({ width: 1280, height: 800 });
      await page.locator('nav.tabbar').waitFor();
      await second.locator('.tabs > aside').waitFor();
      await expect(page, false, 'the first tab made narrow');
      await expect(second, true, 'the second tab made wide');
      // "Thêm" in the narrow tab is its list (the first tap may return to the folded section last shown);
      // the wide tab keeps showing the selected section, without the list.
      const more = page.locator('nav.tabbar:visible button', { hasText: 'Thêm' });
      await more.click();
      await page.locator('.more-row').first().waitFor({ timeout: 1500 }).catch(() => more.click());
      await page.locator('.more-row', { hasText: 'Cài đặt' }).waitFor();
      await second.waitForFunction(() => document.querySelector('.more') !== null, null);
      const wide = await expect(second, true, 'the wide tab while the narrow one shows "Thêm"');
      assert(!wide.more, 'the wide tab shows the "Thêm" list');
      const shown = (p) => p.evaluate(() => [...document.querySelectorAll('.tabs > .tab-content > *')]
        .filter((e) => e.checkVisibility()).map((e) => (e.classList.contains('more') ? 'list' : 'section')).join(', '));
      assert(await shown(second) === 'section', `the wide tab shows ${await shown(second) || 'nothing'}`);
      assert(await shown(page) === 'list', `the narrow tab shows ${await shown(page) || 'nothing'}`);
      await page.locator('.more-row', { hasText: 'Cài đặt' }).click();
      await second.locator('[data-testid="sign-out"]').waitFor();
      await byId('sign-out').waitFor();
    } finally {
      await second.close();
    }
    await page.setViewportSize({ width: 1200, height: 800 });
    await byId('sign-out').click();
    await byId('auth-submit').waitFor();
  });

  await check('memory of the running application', async () => {
    report.rssKiB = rssKiB(app.child.pid);
    report.peakRssKiB = Number(readFileSync(`/proc/${app.child.pid}/status`, 'utf8').match(/VmHWM:\s+(\d+)/)[1]);
    console.log(`  resident memory: ${(report.rssKiB / 1024).toFixed(1)} MiB (peak ${(report.peakRssKiB / 1024).toFixed(1)} MiB)`);
    assert(report.rssKiB > 0, 'read from /proc');
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun({ context, app, server }, folders);
}

writeReport(report);
finish();
