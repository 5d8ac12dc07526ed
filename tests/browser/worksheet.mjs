// Browser tests of the kanji worksheets ("Bài tập") in headless Chromium, against the local study
// server: the N5 preview at the phone's and the desktop's width (the page scaled to the width less the
// margins), a page flip, "Xuất PDF" then "Chia sẻ PDF" downloading the whole PDF, whose first page is
// turned into a picture with pdftoppm. Screenshots (--screenshots DIR): the screen at phone and desktop
// widths, light and dark, and the PDF's first page.
// Usage: node tests/browser/worksheet.mjs <build folder> [--screenshots DIR]
import { execFileSync } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import {
  checker, endRun, launchChromium, pageErrorsOf, pageSteps, runFolders, screenshots, signIn, startServerAndApp, suiteArguments, until,
} from './harness.mjs';

const { shots, appPath, serverPath } = suiteArguments('worksheet.mjs <build folder> [--screenshots DIR]');
const { check, assert, finish, noPageErrors } = checker('worksheet browser tests');

const folders = runFolders('worksheet');
let server, app, context;
try {
  ({ server, app } = await startServerAndApp({ serverPath, appPath }, folders));
  const url = app.match[1];
  context = await launchChromium(folders.profile);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, openSection, text, waitText } = pageSteps(page);
  const shot = (name) => screenshots(page, shots, name, [[390, 844], [1280, 800]]);
  // The preview picture once it has loaded, with its box.
  const preview = async () => {
    await page.waitForFunction(() => {
      const image = document.querySelector('[data-testid="worksheet-preview"] img');
      return image && image.complete && image.naturalWidth > 0;
    }, null);
    return page.locator('[data-testid="worksheet-preview"] img').boundingBox();
  };

  // The page's picture is drawn on the pool and then fetched and decoded by the browser, which for a
  // whole sheet takes a while on a busy machine: here the fetch is held for 1.5 s. Progress shows in the
  // sheet's place, within the window, until the sheet is there, and goes with it.
  await check('while the sheet loads its place shows progress, at 390 and at 844×390', async () => {
    await page.setViewportSize({ width: 390, height: 844 });
    await page.goto(url);
    await signIn(page, { name: 'Lê Thu', email: 'thu@velmarin.app', password: 'matkhau-456' });
    await byId('study-start').waitFor();
    const held = (route) => new Promise((resolve) => setTimeout(resolve, 1500)).then(() => route.continue());
    await page.route(/\/image\?/, held);
    // `before`: the address of the sheet shown before, which stays until the next one is drawn.
    const progress = (before) => page.evaluate((before) => {
      const image = document.querySelector('[data-testid="worksheet-preview"] img');
      if (image && image.getAttribute('src') === before) return { stage: 'before', shown: true };
      const spinners = [...document.querySelectorAll('.spin')].filter((s) => s.checkVisibility());
      const inWindow = (box) => box.width > 0 && box.top >= 0 && box.bottom <= innerHeight && box.left >= 0 && box.right <= innerWidth;
      if (!image) {
        // Before the section has come (the tab's own render), nothing of it is to be seen yet.
        const shown = spinners.some((s) => inWindow(s.getBoundingClientRect()));
        return { shown, stage: shown || document.querySelector('[data-testid="worksheet"]') ? 'drawing' : 'opening' };
      }
      const box = image.getBoundingClientRect();
      const centre = Math.min(box.bottom, innerHeight) - Math.max(box.top, 0);
      return {
        stage: image.complete ? 'loaded' : 'loading',
        // The picture's own place: busy, painted with a spinner, and a part of it in the window.
        shown: image.getAttribute('aria-busy') === 'true' && getComputedStyle(image).backgroundImage.includes('svg') && centre > 48,
        busyAfter: image.complete && image.hasAttribute('aria-busy'),
      };
    }, before);
    // At 390 the section's first sheet; at 844×390 the next page's, a drawing of its own.
    for (const [width, height, show] of [[390, 844, () => openSection('Bài tập', 'worksheet')], [844, 390, () => byId('worksheet-next').click()]]) {
      await page.setViewportSize({ width, height });
      const before = await page.evaluate(() => document.querySelector('[data-testid="worksheet-preview"] img')?.getAttribute('src') ?? null);
      await show();
      const seen = [];
      // A flip: what the sheet's place paints while the next page loads, beside what it paints once loaded.
      // The page before, left in place, would paint as much as a page does; progress alone, far less.
      const place = async () => {
        const box = await page.locator('[data-testid="worksheet-preview"] img').boundingBox();
        const clip = { x: box.x, y: Math.max(box.y, 0), width: box.width, height: Math.min(box.y + box.height, height) - Math.max(box.y, 0) };
        return (await page.screenshot({ clip })).length;
      };
      let paintedLoading = null;
      for (const started = Date.now(); Date.now() - started < 20000;) {
        const now = await progress(before);
        seen.push(now);
        if (now.stage === 'loaded') break;
        if (before && now.stage === 'loading' && paintedLoading === null) paintedLoading = await place();
        await page.waitForTimeout(50);
      }
      const loading = seen.filter((s) => s.stage === 'loading');
      assert(loading.length >= 5, `at ${width}×${height} the sheet loaded after ${loading.length} looks: ${JSON.stringify(seen.slice(-3))}`);
      assert(seen.every((s) => s.stage === 'loaded' || s.stage === 'opening' || s.shown), `at ${width}×${height} a look showed no progress: ${JSON.stringify(seen.find((s) => !s.shown))}`);
      // The picture's load event follows its completion by a task or two.
      await page.waitForTimeout(200);
      seen.push(await progress(before));
      assert(seen.at(-1).stage === 'loaded' && !seen.at(-1).busyAfter, `at ${width}×${height} the sheet never came, or stayed busy: ${JSON.stringify(seen.slice(-2))} after ${seen.length} looks`);
      if (before) {
        const paintedLoaded = await place();
        assert(paintedLoading !== null && paintedLoading * 3 < paintedLoaded,
          `at ${width}×${height} the place paints ${paintedLoading} bytes of picture while the next page loads, ${paintedLoaded} once loaded: the page before shows under the new number`);
      }
    }
    await page.unroute(/\/image\?/, held);
    if (shots) {
      // The sheet's place while it loads, at every size: the fetch held until the pictures are taken.
      let release;
      const released = new Promise((resolve) => { release = resolve; });
      const continued = [];
      const holding = (route) => continued[continued.push(released.then(() => route.continue())) - 1];
      await page.route(/\/image\?/, holding);
      await byId('worksheet-next').click();
      await page.waitForFunction(() => document.querySelector('[data-testid="worksheet-preview"] img[aria-busy="true"]'));
      await screenshots(page, shots, 'worksheet-loading', [[568, 320], [667, 375], [844, 390], [390, 844], [1280, 800]]);
      release();
      // Every held fetch goes on before the route is taken away, which would answer them itself.
      await Promise.all(continued);
      await page.unroute(/\/image\?/, holding);
      await byId('worksheet-previous').click();
    }
    await page.setViewportSize({ width: 390, height: 844 });
    await byId('worksheet-previous').click();
  });

  await check('"Bài tập" previews the first N5 page at the width less its margins', async () => {
    await openSection('Bài tập', 'worksheet');
    await waitText('worksheet-page', '1/4', 8000);
    assert((await page.textContent('body')).includes('Bố cục 5 chữ/trang · 18 chữ · lưới Mễ tự cách'), 'subtitle');
    const phone = await preview();
    assert(Math.abs(phone.width - (390 - 32)) < 2, `preview ${phone.width} wide at 390`);
    assert(Math.abs(phone.height - 1123 * (358 / 794)) < 2, `preview ${phone.height} high at 390`);
    await shot('worksheet-first');
  });

  await check('at 390 "Xuất PDF" lies inside its button and the heading and its subtitle keep one line each', async () => {
    const fit = await page.evaluate(() => {
      const button = document.querySelector('[data-testid="worksheet-export"]');
      const label = [...button.querySelectorAll('.t')].find((e) => e.textContent.includes('Xuất PDF'));
      const lines = (text) => {
        const element = [...document.querySelectorAll('.t')].find((e) => e.textContent.trim().startsWith(text));
        const h = element.getBoundingClientRect();
        return Math.round(h.height / (parseFloat(getComputedStyle(element).lineHeight) || h.height));
      };
      const b = button.getBoundingClientRect(), l = label.getBoundingClientRect();
      return { inside: l.left >= b.left - 0.5 && l.right <= b.right + 0.5, inWindow: b.right <= innerWidth, b, l,
               lines: lines('Phiếu luyện viết N5'), subtitleLines: lines('Bố cục 5 chữ/trang') };
    });
    assert(fit.inside, `label ${fit.l.left}–${fit.l.right} in button ${fit.b.left}–${fit.b.right}`);
    assert(fit.inWindow, 'the button stays in the window');
    assert(fit.lines === 1, `the heading on ${fit.lines} lines`);
    assert(fit.subtitleLines === 1, `the subtitle on ${fit.subtitleLines} lines`);
  });

  await check('the page buttons flip the preview and stop at the ends', async () => {
    assert(await byId('worksheet-previous').isDisabled(), 'previous disabled on the first page');
    const first = await page.locator('[data-testid="worksheet-preview"] img').getAttribute('src');
    await byId('worksheet-next').click();
    await waitText('worksheet-page', '2/4');
    await page.waitForFunction((src) => {
      const image = document.querySelector('[data-testid="worksheet-preview"] img');
      return image && image.getAttribute('src') !== src && image.complete && image.naturalWidth > 0;
    }, first);
    for (let i = 0; i < 2; ++i) await byId('worksheet-next').click();
    await waitText('worksheet-page', '4/4');
    assert(await byId('worksheet-next').isDisabled(), 'next disabled on the last page');
  });

  await check('"Xuất PDF" then "Chia sẻ PDF" downloads the whole worksheet', async () => {
    const exportBox = await byId('worksheet-export').boundingBox();
    await byId('worksheet-export').click();
    await byId('worksheet-share').waitFor();
    assert((await text('worksheet-share')).includes('Chia sẻ PDF'), 'share label');
    // The link to the file stands where the button stood, a target as tall.
    const shareBox = await byId('worksheet-share').boundingBox();
    assert(shareBox.height >= 44 && Math.abs(shareBox.height - exportBox.height) < 1 && Math.abs(shareBox.y - exportBox.y) < 1,
      `"Xuất PDF" ${JSON.stringify(exportBox)}, "Chia sẻ PDF" ${JSON.stringify(shareBox)}`);
    const [download] = await Promise.all([page.waitForEvent('download'), byId('worksheet-share').click()]);
    assert(download.suggestedFilename() === 'velmarin-luyenviet-N5.pdf', download.suggestedFilename());
    const file = join(folders.home, 'downloaded.pdf');
    await download.saveAs(file);
    assert(readFileSync(file).subarray(0, 5).toString() === '%PDF-', 'a PDF');
    const info = execFileSync('pdfinfo', [file]).toString();
    assert(/Pages:\s+4/.test(info), info);
    assert(info.includes('794 x 1123 pts'), info);
    if (shots) {
      execFileSync('pdftoppm', ['-png', '-r', '96', '-f', '1', '-l', '1', '-singlefile', file, join(shots, 'worksheet-pdf-page1')]);
      assert(statSync(join(shots, 'worksheet-pdf-page1.png')).size > 10000, 'page picture');
    }
  });

  await check('at the desktop width the preview grows with the detail', async () => {
    await page.setViewportSize({ width: 1280, height: 800 });
    // The preview follows the column once the page has taken its new width.
    await until(async () => {
      const [shown, column] = [await preview(), await byId('worksheet').boundingBox()];
      return shown && column && Math.abs(shown.width - (column.width - 32)) < 2;
    });
    const wide = await preview();
    const column = await byId('worksheet').boundingBox();
    assert(Math.abs(wide.width - (column.width - 32)) < 2, `preview ${wide.width} in a column of ${column.width}`);
    await shot('worksheet-shared');
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun({ context, app, server }, folders);
}

finish();
