// Browser tests of the handwriting practice ("Luyện viết") in headless Chromium, against the local study
// server: 口 picked from the N5 grid and written stroke by stroke with the mouse to "Hoàn hảo — không lỗi
// nét nào!"; a backwards stroke turns the frame red and outlines the due stroke; a click without
// movement is judged as a stroke; the Japanese-only 駅 loads; with 300 points offered the square is 300
// px and judges right. The benchmark (--report FILE): how long a mouse move takes to reach the drawn
// stroke in the page, median and 90th percentile over a long stroke. Screenshots (--screenshots DIR): the
// grid, a stroke under way with the hint, the result, at phone and desktop widths, light and dark.
// Usage: node tests/browser/writer.mjs <build folder> [--screenshots DIR] [--report FILE]
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  checker, endRun, launchChromium, pageErrorsOf, pageSteps, phoneAndDesktop, runFolders, screenshots, signIn, startServerAndApp, suiteArguments,
} from './harness.mjs';

const { shots, appPath, serverPath, writeReport } = suiteArguments('writer.mjs <build folder> [--screenshots DIR] [--report FILE]');
const { check, assert, finish, noPageErrors } = checker('writer browser tests');

// A kanji's centre lines in the y-down stroke space, from the edition the stroke store asks first.
const modules = fileURLToPath(new URL('../../node_modules/', import.meta.url));
function medians(ch) {
  const file = ['hanzi-writer-data-jp', 'hanzi-writer-data'].map((p) => join(modules, p, `${ch}.json`)).find(existsSync);
  return JSON.parse(readFileSync(file, 'utf8')).medians.map((line) => line.map(([x, y]) => [x, 900 - y]));
}
// Points every `step` units along a centre line.
function along(line, step = 12) {
  const points = [];
  for (let i = 0; i + 1 < line.length; ++i) {
    const [x0, y0] = line[i];
    const [x1, y1] = line[i + 1];
    const n = Math.max(1, Math.ceil(Math.hypot(x1 - x0, y1 - y0) / step));
    for (let k = 0; k < n; ++k) points.push([x0 + ((x1 - x0) * k) / n, y0 + ((y1 - y0) * k) / n]);
  }
  points.push(line[line.length - 1]);
  return points;
}

const folders = runFolders('writer');
let server, app, context;
try {
  ({ server, app } = await startServerAndApp({ serverPath, appPath }, folders));
  const url = app.match[1];
  context = await launchChromium(folders.profile);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, openSection, waitText } = pageSteps(page);
  const shot = (name, sizes = phoneAndDesktop) => screenshots(page, shots, name, sizes);
  const square = async () => {
    await byId('writer-square').waitFor({ timeout: 5000 });
    return byId('writer-square').boundingBox();
  };
  // Draws canvas points (1024-unit space) with the mouse on the square as it stands now.
  const drawStroke = async (points) => {
    const box = await square();
    const s = box.width / 1024;
    const at = ([x, y]) => [box.x + x * s, box.y + y * s];
    await page.mouse.move(...at(points[0]));
    await page.mouse.down();
    for (const p of points.slice(1)) await page.mouse.move(...at(p));
    await page.mouse.up();
  };
  const progress = () => page.evaluate(() => document.querySelector('[data-testid="writer-progress"]')?.textContent.trim());
  const errorsShown = () => page.evaluate(() => document.querySelector('[data-testid="writer-result"]')?.textContent || '');
  const kou = medians('口');

  await check('"Luyện viết" lists the N5 kanji; 口 opens on its canvas', async () => {
    await page.setViewportSize({ width: 390, height: 844 });
    await page.goto(url);
    await signIn(page, { name: 'Trần Minh', email: 'minh@velmarin.app', password: 'matkhau-789' });
    await byId('study-start').waitFor({ timeout: 8000 });
    await openSection('Luyện viết', 'writer');
    await byId('writer-kanji-口').waitFor({ timeout: 5000 });
    await byId('game-lesson-picker').waitFor({ timeout: 3000 });
    await shot('writer-grid');
    await byId('writer-kanji-口').click();
    const box = await square();
    assert(Math.abs(box.width - 358) < 1 && Math.abs(box.height - 358) < 1, `square ${box.width}×${box.height}`);
    await waitText('writer-progress', 'Nét 1/3');
  });

  await check('口 written stroke by stroke with the mouse ends "Hoàn hảo — không lỗi nét nào!"', async () => {
    for (let i = 0; i < 3; ++i) {
      await drawStroke(along(kou[i]));
      if (i < 2) await waitText('writer-progress', `Nét ${i + 2}/3`);
    }
    await waitText('writer-result', 'Hoàn hảo — không lỗi nét nào!');
    await shot('writer-done');
  });

  await check('a backwards stroke shows the red frame and the dashed hint', async () => {
    await page.getByRole('button', { name: 'Làm lại' }).click();
    await waitText('writer-progress', 'Nét 1/3');
    await drawStroke(along([...kou[0]].reverse()));
    // The frame's outline turns seal red, 3 px wide, for 0.3 s.
    await page.waitForFunction(() => [...document.querySelectorAll('[data-testid="writer-square"] .shp.box')]
      .some((e) => getComputedStyle(e).borderTopWidth === '3px'), null, { timeout: 2000 });
    await byId('writer-hint').waitFor({ timeout: 2000 });
    const dash = await page.evaluate(() => getComputedStyle(document.querySelector('[data-testid="writer-hint"] path')).strokeDasharray);
    assert(/8(px)?,? 6/.test(dash), `hint dash ${dash}`);
    await page.waitForFunction(() => ![...document.querySelectorAll('[data-testid="writer-square"] .shp.box')]
      .some((e) => getComputedStyle(e).borderTopWidth === '3px'), null, { timeout: 2000 });
    // A stroke under way, over the hint, for the screenshots.
    if (shots) {
      const box = await square();
      const s = box.width / 1024;
      const points = along(kou[0]).slice(0, 12);
      await page.mouse.move(box.x + points[0][0] * s, box.y + points[0][1] * s);
      await page.mouse.down();
      for (const [x, y] of points.slice(1)) await page.mouse.move(box.x + x * s, box.y + y * s);
      await byId('writer-user-stroke').waitFor({ timeout: 2000 });
      await shot('writer-stroke', [[390, 844]]);
      await page.mouse.up();
    }
  });

  await check('a click without movement is judged as a stroke', async () => {
    await page.getByRole('button', { name: 'Làm lại' }).click();
    await waitText('writer-progress', 'Nét 1/3');
    const box = await square();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await byId('writer-hint').waitFor({ timeout: 2000 });
    for (let i = 0; i < 3; ++i) {
      await drawStroke(along(kou[i]));
      if (i < 2) await waitText('writer-progress', `Nét ${i + 2}/3`);
    }
    await waitText('writer-result', 'Viết xong — 1 nét cần viết lại đúng hơn.');
    assert((await errorsShown()).includes('1 nét'), await errorsShown());
  });

  await check('the Japanese-only 駅 loads its strokes', async () => {
    await page.getByRole('button', { name: 'Kanji khác' }).click();
    await byId('writer-kanji-駅').click();
    await square();
    const eki = medians('駅').length;
    await waitText('writer-progress', `Nét 1/${eki}`);
    const outlines = await page.evaluate(() => document.querySelectorAll('[data-testid="writer-square"] svg.shp path').length);
    assert(outlines >= eki, `${outlines} outlines for ${eki} strokes`);
  });

  await check('with 300 points offered the square is 300 px and judges right', async () => {
    await page.setViewportSize({ width: 332, height: 700 });
    await page.getByRole('button', { name: 'Kanji khác' }).click();
    await byId('writer-kanji-口').click();
    await page.waitForFunction(() => {
      const e = document.querySelector('[data-testid="writer-square"]');
      return e && Math.abs(e.getBoundingClientRect().width - 300) < 0.5;
    }, null, { timeout: 3000 });
    for (let i = 0; i < 3; ++i) {
      await drawStroke(along(kou[i]));
      if (i < 2) await waitText('writer-progress', `Nét ${i + 2}/3`);
    }
    await waitText('writer-result', 'Hoàn hảo — không lỗi nét nào!');
    await page.setViewportSize({ width: 390, height: 844 });
  });

  await check('a mouse move reaches the drawn stroke in the page (benchmark)', async () => {
    await page.getByRole('button', { name: 'Làm lại' }).click();
    await waitText('writer-progress', 'Nét 1/3');
    const box = await square();
    // In the page: when each move was dispatched, and when the drawn stroke first held its point.
    await page.evaluate(() => {
      const moves = [];
      const latencies = [];
      let shown = 0;
      document.addEventListener('pointermove', () => { if (document.querySelector('[data-testid="writer-square"]')) moves.push(performance.now()); }, true);
      new MutationObserver(() => {
        const path = document.querySelector('[data-testid="writer-user-stroke"] path');
        const points = path ? (path.getAttribute('d').match(/[ML]/g) || []).length : 0;
        const now = performance.now();
        // The press is the stroke's first point; move i is its point i + 1.
        while (shown < moves.length && shown + 2 <= points) latencies.push(now - moves[shown++]);
      }).observe(document.getElementById('vl-root'), { subtree: true, childList: true, attributes: true });
      window.__strokeLatencies = latencies;
    });
    const cx = box.x + box.width / 2;
    const cy = box.y + box.height / 2;
    await page.mouse.move(cx - 120, cy);
    await page.mouse.down();
    const moves = 200;
    for (let i = 1; i <= moves; ++i) {
      await page.mouse.move(cx - 120 + (240 * i) / moves, cy + 40 * Math.sin(i / 10));
      await page.waitForTimeout(8);  // about a 60 Hz pointer
    }
    await page.waitForFunction((n) => window.__strokeLatencies.length >= n, moves, { timeout: 5000 });
    await page.mouse.up();
    const latencies = (await page.evaluate(() => window.__strokeLatencies)).sort((a, b) => a - b);
    const median = latencies[Math.floor(latencies.length / 2)];
    const p90 = latencies[Math.floor(latencies.length * 0.9)];
    console.log(`  drag point to drawn stroke: median ${median.toFixed(1)} ms, p90 ${p90.toFixed(1)} ms over ${latencies.length} moves`);
    writeReport({ moves: latencies.length, medianMs: median, p90Ms: p90 });
    // The figure depends on the machine's load (docs/performance.md holds the measurements against the
    // 16 ms target); the check is that every move reached the drawing.
    assert(latencies.length >= moves, `${latencies.length} of ${moves} moves reached the drawn stroke`);
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun({ context, app, server }, folders);
}

finish();
