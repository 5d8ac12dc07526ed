// Browser tests of the handwriting practice ("Luyện viết") in headless Chromium, against the local study
// server: 口 picked from the N5 grid, its action buttons inside the canvas's side margin on a phone and
// beside the sidebar, and written stroke by stroke with the mouse to "Hoàn hảo — không lỗi
// nét nào!"; a backwards stroke turns the frame red and outlines the due stroke; a click without
// movement is judged as a stroke; the page inks the stroke under the finger at once, in the points the
// host draws it in, and gives way to the host's judgement with no frame short of the stroke before it; the
// same at a desktop's width; the Japanese-only 駅 loads; with 300 points offered the square is 300 px and
// judges right; held sideways (844×390, 667×375, 568×320) the square, its header and the four controls
// stand whole in view, and 口 written there shows its result in view beside the controls still of use. The benchmark (--report
// FILE): how long a mouse move takes to be painted, by the page's ink and by the host's drawn stroke,
// median and 95th percentile over a long stroke. Screenshots (--screenshots DIR): the grid, a stroke
// under way over the hint, the result, at phone and desktop widths, light and dark; the sideways result.
// Usage: node tests/browser/writer.mjs <build folder> [--screenshots DIR] [--report FILE]
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  checker, endRun, launchChromium, notInView, pageErrorsOf, pageSteps, phoneAndDesktop, runFolders, screenshots, shortWindows, signIn,
  startServerAndApp, suiteArguments, until,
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
    await byId('writer-square').waitFor();
    return byId('writer-square').boundingBox();
  };
  // After a resize the canvas is rebuilt for the width the page measures: waits for the square of `side`
  // px and for the page to settle (half a second without a render), so a stroke begins as a learner's
  // would, on the rebuilt square and not on the element the rebuild replaces.
  const settled = () => page.evaluate(() => new Promise((resolve) => {
    let quiet = setTimeout(done, 500);
    const rendered = () => { clearTimeout(quiet); quiet = setTimeout(done, 500); };
    function done() { window.removeEventListener('vl-rendered', rendered); resolve(); }
    window.addEventListener('vl-rendered', rendered);
  }));
  const squareOf = async (side) => {
    await page.waitForFunction((side) => {
      const e = document.querySelector('[data-testid="writer-square"]');
      return e && Math.abs(e.getBoundingClientRect().width - side) < 0.5;
    }, side);
    await settled();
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
  // The points of the page's ink and of the host's drawn stroke, in the square's points (null: none shown).
  const inkPoints = () => page.evaluate(() => {
    const ink = document.querySelector('.vl-ink');
    return ink && ink.style.display !== 'none' ? [...ink.querySelector('polyline').points].map((p) => [p.x, p.y]) : null;
  });
  const hostPoints = () => page.evaluate(() => {
    const path = document.querySelector('[data-testid="writer-user-stroke"] path');
    const numbers = path ? path.getAttribute('d').match(/-?[\d.]+(?:e[-+]?\d+)?/g).map(Number) : null;
    return numbers && numbers.flatMap((n, i) => (i % 2 ? [] : [[n, numbers[i + 1]]]));
  });
  // What each frame paints around a stroke's release: the state of the page as each frame's callbacks run
  // (nothing changes between them and the paint), the locations the ink and the host's drawn stroke hold.
  // Stopped by stopFrames, which answers the frames.
  const watchFrames = () => page.evaluate(() => {
    const frames = [];
    let on = true;
    let released = false;
    document.addEventListener('pointerup', () => { released = true; }, { once: true, capture: true });
    const look = () => {
      if (!on) return;
      const ink = document.querySelector('.vl-ink');
      const path = document.querySelector('[data-testid="writer-user-stroke"] path');
      frames.push({
        released,
        ink: ink && ink.style.display !== 'none' ? ink.querySelector('polyline').points.numberOfItems : 0,
        host: path ? (path.getAttribute('d').match(/[ML]/g) || []).length : 0,
        hint: !!document.querySelector('[data-testid="writer-hint"]'),
        progress: document.querySelector('[data-testid="writer-progress"]')?.textContent.trim(),
      });
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
    window.__stopFrames = () => { on = false; return frames; };
  });
  const stopFrames = () => page.evaluate(() => window.__stopFrames());
  const inkGone = () => page.waitForFunction(() => !document.querySelector('.vl-ink'), null);
  // Presses on the square and moves through canvas points, leaving the button down.
  const press = async (points) => {
    const box = await square();
    const s = box.width / 1024;
    await page.mouse.move(box.x + points[0][0] * s, box.y + points[0][1] * s);
    await page.mouse.down();
    for (const [x, y] of points.slice(1)) await page.mouse.move(box.x + x * s, box.y + y * s);
  };
  // Draws a stroke holding the button, checks the ink against the host's drawing of it, and leaves the
  // button down.
  const inkedAsDrawn = async (points) => {
    await press(points);
    // Read as soon as the last move is dispatched: the ink holds every location, whatever the host did.
    const ink = await inkPoints();
    assert(ink && ink.length === points.length, `ink of ${ink && ink.length} points for ${points.length} locations`);
    await page.waitForFunction((n) => {
      const path = document.querySelector('[data-testid="writer-user-stroke"] path');
      return path && (path.getAttribute('d').match(/[ML]/g) || []).length >= n;
    }, points.length);
    const drawn = await hostPoints();
    assert(drawn.length === ink.length, `host ${drawn.length} points, ink ${ink.length}`);
    // The host's path is written to four significant digits.
    const apart = Math.max(...drawn.map(([x, y], i) => Math.hypot(x - ink[i][0], y - ink[i][1])));
    assert(apart < 0.1, `the ink is ${apart} points away from the host's stroke`);
  };
  const errorsShown = () => page.evaluate(() => document.querySelector('[data-testid="writer-result"]')?.textContent || '');
  const kou = medians('口');
  const cdp = await context.newCDPSession(page);

  await check('"Luyện viết" lists the N5 kanji; 口 opens on its canvas', async () => {
    await page.setViewportSize({ width: 390, height: 844 });
    await page.goto(url);
    await signIn(page, { name: 'Trần Minh', email: 'minh@velmarin.app', password: 'matkhau-789' });
    await byId('study-start').waitFor();
    await openSection('Luyện viết', 'writer');
    await byId('writer-kanji-口').waitFor();
    await byId('game-lesson-picker').waitFor();
    await shot('writer-grid');
    await byId('writer-kanji-口').click();
    const box = await square();
    assert(Math.abs(box.width - 358) < 1 && Math.abs(box.height - 358) < 1, `square ${box.width}×${box.height}`);
    await waitText('writer-progress', 'Nét 1/3');
  });

  await check('the action buttons keep the canvas\'s side margin on a phone and beside the sidebar', async () => {
    // How far the four buttons stand inside the canvas's column (the canvas with its margin), at least.
    const margins = () => page.evaluate(() => {
      const column = document.querySelector('[data-testid="writer-canvas"]').getBoundingClientRect();
      const buttons = [...document.querySelectorAll('button')]
        .filter((b) => ['Xem mẫu', 'Gợi ý', 'Làm lại', 'Kanji khác'].includes(b.textContent.trim()))
        .map((b) => b.getBoundingClientRect());
      if (buttons.length !== 4) return null;
      return { left: Math.min(...buttons.map((b) => b.left - column.left)), right: Math.min(...buttons.map((b) => column.right - b.right)) };
    });
    for (const [width, height] of [[390, 844], [1280, 800]]) {
      await page.setViewportSize({ width, height });
      let shown = null;
      await until(async () => { shown = await margins(); return shown && shown.left >= 15.5 && shown.right >= 15.5; });
      assert(shown && shown.left >= 15.5 && shown.right >= 15.5, `at ${width}: the buttons stand ${JSON.stringify(shown)} px inside the column`);
    }
    await page.setViewportSize({ width: 390, height: 844 });
    await squareOf(358);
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
      .some((e) => getComputedStyle(e).borderTopWidth === '3px'), null);
    await byId('writer-hint').waitFor();
    const dash = await page.evaluate(() => getComputedStyle(document.querySelector('[data-testid="writer-hint"] path')).strokeDasharray);
    assert(/8(px)?,? 6/.test(dash), `hint dash ${dash}`);
    await page.waitForFunction(() => ![...document.querySelectorAll('[data-testid="writer-square"] .shp.box')]
      .some((e) => getComputedStyle(e).borderTopWidth === '3px'), null);
    // A stroke under way, over the hint, for the screenshots: the page's ink over the host's drawing.
    if (shots) {
      for (const [width, height] of [[390, 844], [1280, 800]]) {
        await page.setViewportSize({ width, height });
        await squareOf(width === 390 ? 358 : 380);
        await press(along(kou[0]).slice(0, 12));
        await byId('writer-user-stroke').waitFor();
        for (const scheme of ['light', 'dark']) {
          await page.emulateMedia({ colorScheme: scheme });
          await page.waitForTimeout(400);
          await page.screenshot({ path: join(shots, `writer-stroke-${width}-${scheme}.png`) });
        }
        await page.mouse.up();
        await inkGone();
      }
      await page.emulateMedia({ colorScheme: 'light' });
      await page.setViewportSize({ width: 390, height: 844 });
      await squareOf(358);
    }
  });

  await check('a click without movement is judged as a stroke', async () => {
    await page.getByRole('button', { name: 'Làm lại' }).click();
    await waitText('writer-progress', 'Nét 1/3');
    const box = await square();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await byId('writer-hint').waitFor();
    for (let i = 0; i < 3; ++i) {
      await drawStroke(along(kou[i]));
      if (i < 2) await waitText('writer-progress', `Nét ${i + 2}/3`);
    }
    await waitText('writer-result', 'Viết xong — 1 nét cần viết lại đúng hơn.');
    assert((await errorsShown()).includes('1 nét'), await errorsShown());
  });

  await check('the page inks the stroke under the finger at once, in the points the host draws it in', async () => {
    await page.getByRole('button', { name: 'Làm lại' }).click();
    await waitText('writer-progress', 'Nét 1/3');
    await inkedAsDrawn(along(kou[0]));
    await page.mouse.up();
    await waitText('writer-progress', 'Nét 2/3');
    await inkGone();

    // Moved through and released at once (the moves and the release sent together, so the host is still
    // drawing when the release comes): from the release to the render of the judgement every frame shows
    // the whole stroke, and after it nothing is left (accepted) ...
    const released = async (stroke, judged) => {
      await watchFrames();
      const box = await square();
      const s = box.width / 1024;
      const mouse = (type, [x, y], buttons) => cdp.send('Input.dispatchMouseEvent', {
        type, x: box.x + x * s, y: box.y + y * s, button: 'left', buttons, clickCount: type === 'mouseMoved' ? 0 : 1 });
      await mouse('mouseMoved', stroke[0], 0);
      await mouse('mousePressed', stroke[0], 1);
      // One session's commands are carried out in order; none waits for the one before.
      await Promise.all([...stroke.slice(1).map((p) => mouse('mouseMoved', p, 1)), mouse('mouseReleased', stroke[stroke.length - 1], 0)]);
      await judged();
      await inkGone();
      const frames = (await stopFrames()).filter((f) => f.released);
      return frames.filter((f) => f.ink < stroke.length && f.host < stroke.length);
    };
    let gaps = await released(along(kou[1]), () => waitText('writer-progress', 'Nét 3/3'));
    gaps = gaps.filter((f) => f.progress === 'Nét 2/3');
    assert(gaps.length === 0, `frames without the whole stroke before the judgement: ${JSON.stringify(gaps)}`);
    assert(!(await hostPoints()) && !(await inkPoints()), 'a stroke left after the judgement');
    // ... or rejected (the hint comes with the judgement).
    assert(!(await page.$('[data-testid="writer-hint"]')), 'the hint is off before the rejected stroke');
    gaps = await released(along([...kou[2]].reverse()), () => byId('writer-hint').waitFor());
    gaps = gaps.filter((f) => !f.hint);
    assert(gaps.length === 0, `frames without the whole stroke before the judgement: ${JSON.stringify(gaps)}`);
    assert(!(await hostPoints()) && !(await inkPoints()), 'a rejected stroke left on the canvas');
    assert((await progress()) === 'Nét 3/3', await progress());

    // A cancelled pointer takes its ink away too.
    await page.evaluate(() => document.addEventListener('pointerdown', (e) => { window.__pointer = e.pointerId; }, { once: true, capture: true }));
    await press(along(kou[2]).slice(0, 10));
    assert((await inkPoints())?.length === 10, 'the ink of a stroke under way');
    await page.evaluate(() => document.dispatchEvent(new PointerEvent('pointercancel', { pointerId: window.__pointer, bubbles: true })));
    await inkGone();
    await page.mouse.up();
    assert(!(await hostPoints()), 'a cancelled stroke left on the canvas');

    // During the demonstration the view draws no stroke, and the page inks none.
    await page.getByRole('button', { name: 'Xem mẫu' }).click();
    await press(along(kou[2]).slice(0, 10));
    assert((await inkPoints()) === null, 'ink during the demonstration');
    await page.mouse.up();
    await page.waitForFunction(() => [...document.querySelectorAll('button')]
      .some((b) => b.textContent.includes('Xem mẫu') && !b.disabled && !b.closest('.off')), null);
  });

  await check('at a desktop\'s width the square is 380 px, the ink lies on the host\'s stroke and 口 judges right', async () => {
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.getByRole('button', { name: 'Làm lại' }).click();
    await waitText('writer-progress', 'Nét 1/3');
    await squareOf(380);
    await inkedAsDrawn(along(kou[0]));
    await page.mouse.up();
    await waitText('writer-progress', 'Nét 2/3');
    for (let i = 1; i < 3; ++i) {
      await drawStroke(along(kou[i]));
      if (i < 2) await waitText('writer-progress', `Nét ${i + 2}/3`);
    }
    await waitText('writer-result', 'Hoàn hảo — không lỗi nét nào!');
    await inkGone();
    await page.setViewportSize({ width: 390, height: 844 });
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
    await squareOf(300);
    for (let i = 0; i < 3; ++i) {
      await drawStroke(along(kou[i]));
      if (i < 2) await waitText('writer-progress', `Nét ${i + 2}/3`);
    }
    await waitText('writer-result', 'Hoàn hảo — không lỗi nét nào!');
    await page.setViewportSize({ width: 390, height: 844 });
    await squareOf(358);
  });

  await check('phones held sideways: the square, its header and every control stand whole in view, and 口 written there shows its result', async () => {
    const controls = ['writer-demonstrate', 'writer-show-hint', 'writer-reset', 'writer-another'].map((id) => `[data-testid="${id}"]`);
    const practising = ['[data-testid="writer-square"]', '[data-testid="writer-progress"]', ...controls];
    const problems = [];
    try {
      for (const [width, height] of [[844, 390], ...shortWindows]) {
        await page.setViewportSize({ width, height });
        await byId('writer-another').click();
        await byId('writer-kanji-口').click();
        await waitText('writer-progress', 'Nét 1/3');
        // The square is rebuilt for the height the page measures: read once it is in view and the page is still.
        await until(async () => (await notInView(page, practising)).length === 0);
        await settled();
        for (const problem of await notInView(page, practising)) problems.push(`at ${width}×${height}: ${problem}`);
        for (let i = 0; i < 3; ++i) {
          await drawStroke(along(kou[i]));
          if (i < 2) await waitText('writer-progress', `Nét ${i + 2}/3`);
        }
        await waitText('writer-result', 'Hoàn hảo — không lỗi nét nào!');
        // "Gợi ý", of no use once written, leaves its place to the result there.
        const written = ['[data-testid="writer-result"]', ...practising.filter((selector) => !selector.includes('writer-show-hint'))];
        for (const problem of await notInView(page, written)) problems.push(`written at ${width}×${height}: ${problem}`);
        await shot(`writer-sideways-${height}`, [[width, height]]);
      }
    } finally {
      await page.setViewportSize({ width: 390, height: 844 });
    }
    assert(problems.length === 0, problems.join('; '));
    await squareOf(358);
  });

  await check('a mouse move is painted at once by the page and soon by the host (benchmark)', async () => {
    await page.getByRole('button', { name: 'Làm lại' }).click();
    await waitText('writer-progress', 'Nét 1/3');
    const box = await square();
    // In the page: when each move came, and for each frame, how many locations the ink and the
    // host's drawn stroke held as its callbacks ran (what it paints) and when it was painted: a task
    // posted from the frame's callback runs once the frame is out.
    await page.evaluate(() => {
      const moves = [];
      const ink = [];
      const host = [];
      const painted = { ink: 0, host: 0 };
      // Each location's own time: moves the browser hands over together keep theirs.
      document.addEventListener('pointermove', (e) => {
        if (e.buttons) for (const move of e.getCoalescedEvents()) moves.push(move.timeStamp);
      }, true);
      const channel = new MessageChannel();
      const held = [];
      channel.port1.onmessage = () => {
        const now = performance.now();
        const [inkHeld, hostHeld] = held.shift();
        // The press is the stroke's first location; move i is its location i + 1.
        while (painted.ink < moves.length && painted.ink + 2 <= inkHeld) ink.push(now - moves[painted.ink++]);
        while (painted.host < moves.length && painted.host + 2 <= hostHeld) host.push(now - moves[painted.host++]);
      };
      const frame = () => {
        const line = document.querySelector('.vl-ink polyline');
        const path = document.querySelector('[data-testid="writer-user-stroke"] path');
        held.push([line ? line.points.numberOfItems : 0, path ? (path.getAttribute('d').match(/[ML]/g) || []).length : 0]);
        channel.port2.postMessage(0);
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
      window.__strokeLatencies = { ink, host };
    });
    const cx = box.x + box.width / 2;
    const cy = box.y + box.height / 2;
    await page.mouse.move(cx - 120, cy);
    await page.mouse.down();
    const moves = 300;
    for (let i = 1; i <= moves; ++i) {
      await page.mouse.move(cx - 120 + (240 * i) / moves, cy + 40 * Math.sin(i / 10));
      await page.waitForTimeout(8);  // about a 60 Hz pointer
    }
    await page.waitForFunction((n) => window.__strokeLatencies.host.length >= n && window.__strokeLatencies.ink.length >= n,
                               moves);
    await page.mouse.up();
    const { ink, host } = await page.evaluate(() => window.__strokeLatencies);
    const figures = (values) => {
      const sorted = [...values].sort((a, b) => a - b);
      return { median: sorted[Math.floor(sorted.length / 2)], p95: sorted[Math.floor(sorted.length * 0.95)] };
    };
    const inked = figures(ink);
    const drawn = figures(host);
    console.log(`  move to painted ink: median ${inked.median.toFixed(1)} ms, p95 ${inked.p95.toFixed(1)} ms; ` +
                `to the host's painted stroke: median ${drawn.median.toFixed(1)} ms, p95 ${drawn.p95.toFixed(1)} ms, over ${moves} moves`);
    writeReport({ moves, inkMedianMs: inked.median, inkP95Ms: inked.p95, hostMedianMs: drawn.median, hostP95Ms: drawn.p95 });
    // The figures depend on the machine's load (docs/performance.md holds the measurements against the
    // 16 ms target); the checks are that every move was painted by both.
    assert(ink.length === moves && host.length === moves, `${ink.length} inked, ${host.length} drawn of ${moves} moves`);
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun({ context, app, server }, folders);
}

finish();
