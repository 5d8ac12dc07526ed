// Browser tests of the study section in headless Chromium, against the local study server: sign in,
// turn the verb 食べる (its picture, pitch graph, conjugations and markdown mnemonic), save and unsave a
// card, ask for its explanation (and again with the server stopped), start a flashcard session on N5 (its
// transparent back takes no click or focus), turn the card with space, rate by the digit
// keys and by a mouse drag, reach the summary and go back to the deck picker; then a quiz answered by
// digit, its answer rows as wide as the column allows before and after the pick. Screenshots
// of the picker, the front, the back and the summary in light and dark (--screenshots DIR). Measures
// the turn and the rating keys as a learner presses them ("3" 150, 250 and 900 ms after Space; Space once
// the page has settled or 350 ms after a rating): keydown → the frame showing the answer, against the budget;
// and that a key is sent at once while a picture's load report waits for its answer.
// Exits non-zero when a check fails.
// Usage: node tests/browser/study.mjs <build folder> [--screenshots DIR] [--rounds N] [--enforce-budget] [--report file.json]
import os from 'node:os';
import { join } from 'node:path';
import {
  checker, endRun, frontExpression, launchChromium, pageErrorsOf, percentile, pageSteps, rateUntilFront, runFolders, signIn, startServerAndApp,
  notInView, shortWindows, suiteArguments, until,
} from './harness.mjs';

const { option, shots, appPath, serverPath, writeReport } = suiteArguments('study.mjs <build folder> [--screenshots DIR] [--rounds N] [--enforce-budget] [--report file.json]');
const rounds = Number(option('--rounds') || 20);
const enforceBudget = process.argv.includes('--enforce-budget');

const { check, assert, finish, noPageErrors } = checker('study browser tests');

const folders = runFolders('study');
let server, app, context;
const report = {};
try {
  let startServer;
  ({ server, app, startServer } = await startServerAndApp({ serverPath, appPath }, folders));
  const port = server.match[1];
  const url = app.match[1];

  context = await launchChromium(folders.profile);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, text, tab, openSection } = pageSteps(page);
  const shot = async (name) => {
    if (!shots) return;
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.waitForTimeout(450);  // the page follows the scheme; let the turn and the entrances settle
      await page.screenshot({ path: join(shots, `${name}-${scheme}.png`), fullPage: false });
    }
    await page.emulateMedia({ colorScheme: 'light' });
  };
  const waitText = (id, expected) => page.waitForFunction(([i, t]) => {
    const element = document.querySelector(`[data-testid="${i}"]`);
    return element && element.textContent.trim() === t;
  }, [id, expected]);
  // The face the turn shows: the one whose opacity is 1 (the other is transparent).
  const visibleFace = () => page.evaluate(() => {
    const opaque = (id) => {
      const element = document.querySelector(`[data-testid="${id}"]`);
      return element && getComputedStyle(element).opacity === '1';
    };
    return opaque('card-back-face') ? 'back' : opaque('card-front') ? 'front' : 'none';
  });
  const count = () => text('study-count');
  const expression = () => frontExpression(page);

  await check('sign in lands on the deck picker', async () => {
    await page.goto(url);
    await signIn(page, { name: 'Trần Minh', email: 'minh@velmarin.app', password: 'matkhau-123' });
    await byId('study-start').waitFor();
    assert(await page.getByText('道', { exact: true }).count() >= 1, 'the name mark');
    assert(await page.getByText('Thẻ đến hạn được ưu tiên theo FSRS — sắp quên nhất lên đầu.').count() === 1, 'the caption');
    await waitText('status-text', 'Sẵn sàng ôn tập');
    await shot('picker');
  });

  // The verb 食べる of the sample deck has a picture, a markdown mnemonic and verb tags. The cards before
  // it are rated "Dễ" to reach it; the session is closed afterwards.
  const back = (id) => page.locator(`[data-testid="card-back-face"] [data-testid="${id}"]`);
  // The back is there before its turn ends: its buttons take a tap once it is whole.
  const turned = () => page.waitForFunction(() => getComputedStyle(document.querySelector('[data-testid="card-back-face"]')).opacity === '1');
  await check('signing in again binds the account\'s explanations and saved items', async () => {
    // A registration binds no services until the next sign-in.
    await openSection('Cài đặt');
    await byId('sign-out').click();
    await byId('auth-submit').waitFor();
    await byId('auth-email').fill('minh@velmarin.app');
    await byId('auth-password').fill('matkhau-123');
    await byId('auth-submit').click();
    await tab('Ôn tập').waitFor();
    await tab('Ôn tập').click();
    await byId('study-start').waitFor();
  });

  await check('"Lưu" saves the card and "Đã lưu" unsaves it', async () => {
    await byId('study-start').click();
    await byId('study-card').waitFor();
    await page.keyboard.press('Space');
    await byId('rating-1').waitFor();
    await turned();
    const label = async () => (await back('card-save').textContent()).trim();
    const waitLabel = async (want) => {
      await until(async () => (await label()) === want);
      assert(await label() === want, `the label reads "${await label()}", not "${want}"`);
    };
    await waitLabel('Lưu');
    await back('card-save').click();
    await waitLabel('Đã lưu');
    await back('card-save').click();
    await waitLabel('Lưu');
  });

  await check('"Giải thích AI" shows the server\'s explanation, again from the cache; without the server, why not', async () => {
    await back('card-explain-ai').click();
    await byId('explain-text').waitFor();
    await page.waitForFunction(() => !document.querySelector('[data-testid="explain-progress"]') &&
                                     document.querySelector('[data-testid="explain-text"]').textContent.trim().length > 0,
                               null);
    assert(await page.getByText('Giải thích AI', { exact: true }).count() >= 1, 'the title');
    await shot('explain');
    const explanation = (await byId('explain-text').textContent()).trim();
    await byId('explain-close').click();
    await byId('explain-close').waitFor({ state: 'detached' });

    // An explanation once read comes from the cache without the server; the next card's needs it.
    server.child.kill('SIGTERM');
    await new Promise((resolve) => server.child.once('exit', resolve));
    await back('card-explain-ai').click();
    await page.waitForFunction((want) => {
      const e = document.querySelector('[data-testid="explain-text"]');
      return e && e.textContent.trim() === want;
    }, explanation);
    await byId('explain-close').click();
    await byId('explain-close').waitFor({ state: 'detached' });
    const explained = await expression();
    await page.keyboard.press('4');
    await page.waitForFunction((old) => {
      const e = document.querySelector('[data-testid="card-front"] [data-testid="card-expression"]');
      return e && e.textContent !== old;
    }, explained);
    await page.keyboard.press('Space');
    await byId('rating-4').waitFor();
    await turned();
    await back('card-explain-ai').click();
    await page.getByText('Không kết nối được server — kiểm tra mạng').waitFor();
    await shot('explain-offline');
    await byId('explain-close').click();
    await byId('explain-close').waitFor({ state: 'detached' });
    server = await startServer(port);
    await page.keyboard.press('4');
  });

  await check('a turned verb card: picture, pitch graph, conjugations, styled mnemonic', async () => {
    await page.waitForTimeout(400);
    await rateUntilFront(page, '食べる');
    assert(await expression() === '食べる', 'reached 食べる');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => getComputedStyle(document.querySelector('[data-testid="card-back-face"]')).opacity === '1');
    await page.waitForTimeout(500);
    await back('card-conjugation').waitFor();
    const grid = await back('card-conjugation').textContent();
    for (const form of ['食べます', 'ます', '食べろ', '命令', 'ichidan']) assert(grid.includes(form), `the grid shows ${form}`);
    assert(await back('card-pitch').locator('svg path').count() >= 4, 'the pitch line and dots');
    assert((await back('card-pitch').textContent()).includes('Cao giữa (Nakadaka) [2]'), 'the pitch label');
    const bold = await back('card-mnemonic').evaluate((element) =>
      [...element.querySelectorAll('span')].some((s) => s.textContent === '食' && getComputedStyle(s).fontWeight === '700'));
    assert(bold, 'the mnemonic\'s bold text');
    await page.waitForFunction(() => {
      const img = document.querySelector('[data-testid="card-back-face"] [data-testid="card-picture"] img:not([hidden])');
      return img && img.complete && img.naturalWidth > 0;
    }, null);
    // The band takes its height as the picture's layout settles after the load.
    const bandHeight = async () => Math.round((await back('card-picture').boundingBox())?.height ?? 0);
    await until(async () => (await bandHeight()) === 84);
    await shot('back-verb');
    const band = await back('card-picture').boundingBox();
    assert(band && Math.round(band.height) === 84, `the picture band is 84 high (${JSON.stringify(band)})`);
    await back('card-conjugation').scrollIntoViewIfNeeded();
    await shot('back-verb-scrolled');
    await byId('study-close').click();
    await byId('study-start').waitFor();
  });

  await check('"Bắt đầu ôn tập" on N5 loads the deck and shows the first card front up', async () => {
    await byId('study-start').click();
    await byId('study-card').waitFor();
    assert(/^0\/\d+ thẻ$/.test(await count()), `count ${await count()}`);
    assert(await text('study-title') === 'JLPT N5 • Từ vựng', 'the level title');
    assert(await visibleFace() === 'front', 'front up');
    assert(await page.getByText('Chạm để lật').count() >= 1, 'the hint');
    assert(/thẻ$/.test(await text('status-text')), 'the status line follows the session');
    await shot('front');
  });

  await check('the turned-away back takes no pointer and no focus: "Nghe từ" on the front speaks, the card stays front up', async () => {
    // The back is built a moment after the card shows, transparent over the front.
    await page.locator('[data-testid="card-back-face"] [data-testid="card-tts-word"]').waitFor({ state: 'attached' });
    // At the window's own size: three resizes just before the turn once left headless Chromium's turn
    // stalled on a 2-core machine (its transition held at 33 ms for half a minute, with no change or
    // render in the page), so the other sizes are left to the window suite's layouts.
    {
      const { width, height } = page.viewportSize();
      const seen = await page.evaluate(() => {
        const back = document.querySelector('[data-testid="card-back-face"]');
        const card = document.querySelector('[data-testid="study-card"]').getBoundingClientRect();
        let hits = 0;
        for (let x = card.left + 4; x < card.right; x += 12)
          for (let y = Math.max(card.top, 0) + 4; y < Math.min(card.bottom, innerHeight); y += 12)
            if (back.contains(document.elementFromPoint(x, y))) hits += 1;
        let focused = 0;
        for (const element of back.querySelectorAll('button, a[href], input, [tabindex]')) {
          element.focus();
          if (back.contains(document.activeElement)) focused += 1;
        }
        document.activeElement?.blur();
        return { hits, focused };
      });
      assert(seen.hits === 0, `${width}×${height}: ${seen.hits} points of the card reach its transparent back`);
      assert(seen.focused === 0, `${width}×${height}: ${seen.focused} controls of the transparent back take the focus`);
      const speak = page.locator('[data-testid="card-front"] [data-testid="card-tts-word"]');
      const box = await speak.boundingBox();
      const answered = page.waitForResponse((response) => response.url().includes('/event'));
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await answered;
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      assert(await visibleFace() === 'front' && await byId('rating-1').count() === 0, `${width}×${height}: "Nghe từ" turned the card`);
    }
  });

  await check('space turns the card; the back shows and the rating bar comes', async () => {
    await page.keyboard.press('Space');
    await byId('rating-1').waitFor();
    await page.waitForFunction(() => getComputedStyle(document.querySelector('[data-testid="card-back-face"]')).opacity === '1');
    assert(await visibleFace() === 'back', 'the back');
    // The turn's spring: the face grows to its size after it shows.
    await until(async () => {
      const drawn = await byId('card-back-face').boundingBox();
      return drawn && drawn.width > 200 && drawn.height >= 380;
    });
    const box = await byId('card-back-face').boundingBox();
    assert(box && box.width > 200 && box.height >= 380, `the back is drawn (${JSON.stringify(box)})`);
    await shot('back');
  });

  await check('short windows: the rating strip is never under the turned card, the close button stays in view', async () => {
    // At each size: every rating button is its own element at its centre, the close button lies in the
    // window, and still after a wheel over the card; the turned card's scroll area says it scrolls.
    const measure = () => page.evaluate(() => {
      const own = (id) => {
        const element = document.querySelector(`[data-testid="${id}"]`);
        const r = element.getBoundingClientRect();
        const under = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return { own: !!under && element.contains(under), under: under ? (under.dataset.testid || under.className) : 'nothing' };
      };
      const close = document.querySelector('[data-testid="study-close"]').getBoundingClientRect();
      const back = document.querySelector('[data-testid="card-back"]');
      return {
        ratings: ['rating-1', 'rating-2', 'rating-3', 'rating-4'].map((id) => ({ id, ...own(id) })),
        close: close.top >= 0 && close.bottom <= innerHeight && close.left >= 0 && close.right <= innerWidth,
        backScrolls: back.scrollHeight > back.clientHeight + 1,
        backSays: back.classList.contains('more-below') || back.classList.contains('more-above'),
      };
    });
    for (const [width, height] of [[390, 560], [844, 390], [1280, 500], [390, 844]]) {
      await page.setViewportSize({ width, height });
      await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
      await byId('card-back').evaluate((element) => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      // The region's height comes back from the host after the resize: wait for the layout it gives.
      await until(async () => {
        const seen = await measure();
        return seen.ratings.every((r) => r.own) && seen.close && (!seen.backScrolls || seen.backSays);
      });
      for (const round of ['as shown', 'after a wheel']) {
        const seen = await measure();
        for (const r of seen.ratings) assert(r.own, `${width}×${height} ${round}: ${r.under} lies over ${r.id}`);
        assert(seen.close, `${width}×${height} ${round}: the close button leaves the window`);
        if (seen.backScrolls) assert(seen.backSays, `${width}×${height}: the card's scroll area does not say it scrolls`);
        const box = await byId('study-card').boundingBox();
        await page.mouse.move(box.x + box.width / 2, box.y + Math.min(box.height / 2, 40));
        await page.mouse.wheel(0, 600);
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      }
      if (width === 390 && height === 560) await shot('back-short');
    }
    await page.setViewportSize({ width: 390, height: 844 });
  });

  await check('phones held sideways: the turned card\'s word and meaning, the rating strip and the close button stand whole in view', async () => {
    const wanted = ['[data-testid="card-back-face"] [data-testid="card-expression"]', '[data-testid="card-back-face"] [data-testid="card-meaning"]',
                    ...[1, 2, 3, 4].map((r) => `[data-testid="rating-${r}"]`), '[data-testid="study-close"]'];
    const problems = [];
    try {
      for (const [width, height] of shortWindows) {
        await page.setViewportSize({ width, height });
        await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
        // As the card first stands turned: its scroll areas at their tops.
        await page.evaluate(() => { for (const s of document.querySelectorAll('.scr')) s.scrollTop = 0; });
        await until(async () => (await notInView(page, wanted)).length === 0);
        for (const problem of await notInView(page, wanted)) problems.push(`${width}×${height}: ${problem}`);
      }
    } finally {
      await page.setViewportSize({ width: 390, height: 844 });
    }
    assert(problems.length === 0, problems.join('; '));
  });

  await check('the digit keys rate: "3" then, on the next card, "1"', async () => {
    const total = Number((await count()).split('/')[1].split(' ')[0]);
    const first = await expression();
    // The card shown in each frame for half a second after the key: the next card comes front up and never
    // turns as the rated one did (the page once changed the rated card into it, turn and all). The watch is
    // in the page before the key is sent: a key that overtook it would leave the watch waiting for ever.
    await page.evaluate(() => {
      window.turnsAfterKey = new Promise((resolve) => {
        const turned = [];
        addEventListener('keydown', () => {
          const start = performance.now();
          const frame = () => {
            const card = [...document.querySelectorAll('[data-testid="study-card"]')].find((c) => getComputedStyle(c).visibility === 'visible');
            const transform = card ? getComputedStyle(card).transform : 'none';
            const m11 = transform === 'none' ? 1 : new DOMMatrix(transform).m11;
            if (m11 < 0.99) turned.push(Number(m11.toFixed(2)));
            if (performance.now() - start < 500) requestAnimationFrame(frame);
            else resolve(turned);
          };
          requestAnimationFrame(frame);
        }, { once: true });
      });
    });
    await page.keyboard.press('3');
    await waitText('study-count', `1/${total} thẻ`);
    const turned = await page.evaluate(() => window.turnsAfterKey);
    assert(turned.length === 0, `the next card turned as it came: ${turned.join(', ')}`);
    assert(await expression() !== first, 'the next card');
    assert(await visibleFace() === 'front', 'the next card arrives front up');
    await page.keyboard.press('Space');
    await byId('rating-1').waitFor();
    await page.keyboard.press('1');
    await waitText('study-count', `2/${total + 1} thẻ`);  // "Quên" queues the card once more
  });

  await check('a mouse drag to the right rates a revealed card "Dễ"', async () => {
    const before = await count();
    await page.keyboard.press('Space');
    await byId('rating-1').waitFor();
    // The card turns with a transition: a drag begun while it turns may miss it, as a finger would.
    await byId('study-card').evaluate((card) => Promise.all(
      document.getAnimations().filter((a) => card.contains(a.effect?.target) || a.effect?.target?.contains(card)).map((a) => a.finished)));
    const box = await byId('study-card').boundingBox();
    const x = box.x + box.width / 2, y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let step = 1; step <= 8; ++step) await page.mouse.move(x + step * 20, y + 4);
    await page.mouse.up();
    const [done, total] = before.split(' ')[0].split('/').map(Number);
    await waitText('study-count', `${done + 1}/${total} thẻ`);
  });

  // As a learner presses them: Playwright's keyboard (a trusted keydown, then its key up) on a desktop
  // window, timed in the page from the keydown to the first animation frame after the page shows the
  // answer (the rating bar for Space, the next card or the summary for "3"). Space comes once the page
  // has settled as it does for a reader: the card's picture loaded from the study server and its load
  // reported back, the entrances ended, then a moment to read.
  // The card the learner sees is read as the page renders it (innerText leaves out what is not shown), since
  // the next card may come into view before the page server has answered: the text of the place that holds
  // the card and the one after it, or of the card's region where none comes after it.
  const armKey = (kind) => page.evaluate((k) => {
    const seen = () => (document.querySelector('[data-stage-now]') || document.querySelector('[data-testid="study-card-region"]'))?.innerText;
    const before = seen();
    const shown = () => {
      if (k === 'flip') return !!document.querySelector('[data-testid="rating-3"]');
      const now = seen();
      return !!document.querySelector('[data-testid="summary-done"]') || (!!now && now !== before);
    };
    window.velmarinKeyTime = new Promise((resolve) => {
      let down = 0;
      document.addEventListener('keydown', (event) => { down = event.timeStamp; window.velmarinKeyDown = down; }, { capture: true, once: true });
      const observer = new MutationObserver(() => {
        if (!down || !shown()) return;
        observer.disconnect();
        requestAnimationFrame(() => resolve(performance.now() - down));
      });
      observer.observe(document.getElementById('vl-root'), { subtree: true, childList: true, characterData: true, attributes: true });
    });
  }, kind);
  const keyTime = () => page.evaluate(() => window.velmarinKeyTime);
  const settled = async () => {
    await page.waitForFunction(() => [...document.querySelectorAll('img[data-img]')].every((img) => img.complete) &&
      document.getAnimations().every((a) => a.playState !== 'running' || !Number.isFinite(a.effect?.getComputedTiming().endTime)));
    await page.waitForTimeout(300);  // the learner reads
  };
  // "3" comes this long after Space: while the card turns and the rating strip rises (150 ms), while the
  // strip still rises (250 ms), and once both have ended (900 ms). A learner who knows the word rates
  // that fast; what the turn still has under way must not hold up the next card.
  // Space comes, card by card in turn, once the page has settled (a reader) or 350 ms after the last
  // rating (a learner who rates and turns in a rhythm, the next card's arrival still under way), so the
  // six pairs of the two come round every six cards. The card a rating brings on is shown settled: from
  // the rating key until the next Space, no frame shows it turned (the rated card's turn is not carried
  // over to it).
  const ratingDelays = [150, 250, 900];
  const flipAfterRating = 350;
  const budget = { p50: 16, p95: 33 };
  const frame = 1000 / 60;
  // The visible card's turn in every frame from the next keydown until `ms` later: the turned ones.
  const watchTurns = (ms) => page.evaluate((span) => {
    window.velmarinTurns = new Promise((resolve) => {
      addEventListener('keydown', (event) => {
        const turned = [];
        const look = (now) => {
          const card = [...document.querySelectorAll('[data-testid="study-card"]')].find((c) => c.checkVisibility({ visibilityProperty: true }));
          const transform = card ? getComputedStyle(card).transform : 'none';
          const m11 = transform === 'none' ? 1 : new DOMMatrix(transform).m11;
          if (m11 < 0.99) turned.push(`${Math.round(now - event.timeStamp)} ms: ${m11.toFixed(2)}`);
          if (now - event.timeStamp < span) requestAnimationFrame(look);
          else resolve(turned);
        };
        requestAnimationFrame(look);
      }, { capture: true, once: true });
    });
  }, ms);
  await check(`the keys as a learner presses them: "3" ${ratingDelays.join(', ')} ms after Space, Space once the page has settled or ${flipAfterRating} ms after a rating (${rounds} cards, 1280×860, pictures from the study server)`, async () => {
    await page.setViewportSize({ width: 1280, height: 860 });
    await page.waitForFunction(() => innerWidth === 1280);
    const loads = [os.loadavg()[0]];
    const flips = { settled: [], rhythm: [] };
    const turnedAfterRating = [];
    const ratings = new Map(ratingDelays.map((delay) => [delay, { times: [], gaps: [] }]));
    let ratedAt = null;  // the last rating's keydown, on the page's clock
    for (let i = 0; i < rounds && !(await byId('summary-done').count()); ++i) {
      const delay = ratingDelays[i % ratingDelays.length];
      const inRhythm = i % 2 === 1 && ratedAt !== null;
      if (inRhythm) {
        const left = await page.evaluate(([at, d]) => d - (performance.now() - at), [ratedAt, flipAfterRating]);
        if (left > 0) await page.waitForTimeout(left);
      } else {
        await settled();
      }
      const turns = ratedAt !== null ? await page.evaluate(() => window.velmarinTurns) : [];
      turnedAfterRating.push(...turns);
      await armKey('flip');
      await page.keyboard.press('Space');
      (inRhythm ? flips.rhythm : flips.settled).push(await keyTime());
      const spaceDown = await page.evaluate(() => window.velmarinKeyDown);
      await armKey('rate');
      const left = await page.evaluate((d) => d - (performance.now() - window.velmarinKeyDown), delay);
      if (left > 0) await page.waitForTimeout(left);
      await watchTurns(flipAfterRating - 10);
      await page.keyboard.press('3');
      const taken = ratings.get(delay);
      taken.times.push(await keyTime());
      ratedAt = await page.evaluate(() => window.velmarinKeyDown);
      taken.gaps.push(ratedAt - spaceDown);
    }
    turnedAfterRating.push(...await page.evaluate(() => window.velmarinTurns));
    loads.push(os.loadavg()[0]);
    await page.setViewportSize({ width: 390, height: 844 });
    const figures = (times) => ({
      p50: Number(percentile(times, 0.5).toFixed(1)), p95: Number(percentile(times, 0.95).toFixed(1)), max: Number(Math.max(...times).toFixed(1)),
    });
    report.flip = figures(flips.settled);
    report.flipAfterRating = { ...figures(flips.rhythm), delay: flipAfterRating, flips: flips.rhythm.length };
    report.ratingAfterSpace = {};
    for (const [delay, { times, gaps }] of ratings) {
      assert(times.length >= 3, `only ${times.length} ratings timed ${delay} ms after Space`);
      report.ratingAfterSpace[delay] = { ...figures(times), ratings: times.length, gapP50: Number(percentile(gaps, 0.5).toFixed(1)) };
    }
    report.loadAverage = Number(Math.max(...loads).toFixed(2));
    console.log(`  keydown → frame, ${rounds} cards, load average ${report.loadAverage} on ${os.cpus().length} cores: ` +
                `Space once settled p50 ${report.flip.p50} ms, p95 ${report.flip.p95} ms over ${flips.settled.length}; ` +
                `${flipAfterRating} ms after a rating p50 ${report.flipAfterRating.p50} ms, p95 ${report.flipAfterRating.p95} ms ` +
                `(max ${report.flipAfterRating.max} ms) over ${flips.rhythm.length}`);
    for (const [delay, f] of Object.entries(report.ratingAfterSpace)) {
      console.log(`  "3" ${delay} ms after Space (${f.gapP50} ms as pressed): p50 ${f.p50} ms, p95 ${f.p95} ms (max ${f.max} ms) over ${f.ratings}`);
    }
    assert(flips.rhythm.length >= 3, `only ${flips.rhythm.length} turns timed after a rating`);
    assert(turnedAfterRating.length === 0, `the card a rating brought on was shown turned: ${turnedAfterRating.slice(0, 8).join(', ')}`);
    // The rating takes its budget on a quiet machine whenever the key comes: the page shows the next card
    // in the key's own event, so what the turn still has under way (its frames keep to the display's
    // beat, and Chromium runs no task of the page after a key until the frame that follows it) holds
    // nothing up. A page that waited for the page server's answer read p50 22–48 ms at 150 ms after
    // Space (docs/performance.md, "A rating key during the turn"). Space as well, whether the page has
    // settled or the last rating's card is still arriving (docs/performance.md, "Space right after a
    // rating").
    // The budget is enforced only when asked (--enforce-budget, as tests/browser/run.mjs does): a suite on a
    // shared machine cannot tell a late frame from a slow page. The figures are reported either way. At any
    // load, an early press stays within two frames of a press once all has ended (more where a loaded
    // machine lets every frame come late: the bound grows with the load per core).
    const settledRating = report.ratingAfterSpace[ratingDelays.at(-1)];
    const loadPerCore = report.loadAverage / os.cpus().length;
    if (enforceBudget) {
      for (const [delay, f] of Object.entries(report.ratingAfterSpace)) {
        assert(f.p50 <= budget.p50 && f.p95 <= budget.p95,
               `"3" ${delay} ms after Space: p50 ${f.p50} ms, p95 ${f.p95} ms against ${budget.p50} / ${budget.p95} ms`);
      }
    }
    const slack = 2 * frame * Math.max(1, loadPerCore);
    for (const delay of ratingDelays.slice(0, -1)) {
      const f = report.ratingAfterSpace[delay];
      assert(f.p50 <= settledRating.p50 + slack,
             `"3" ${delay} ms after Space: p50 ${f.p50} ms, over ${(settledRating.p50 + slack).toFixed(1)} ms (${settledRating.p50} ms once the turn has ended, and two frames)`);
    }
    const rhythm = report.flipAfterRating;
    assert(rhythm.p50 <= report.flip.p50 + slack,
           `Space ${flipAfterRating} ms after a rating: p50 ${rhythm.p50} ms, over ${(report.flip.p50 + slack).toFixed(1)} ms (${report.flip.p50} ms once the page has settled, and two frames)`);
  });

  await check('rating the rest of the deck shows the summary', async () => {
    for (let guard = 0; guard < 400 && !(await byId('summary-done').count()); ++guard) {
      await page.keyboard.press('Space');
      await byId('rating-4').waitFor();
      await page.keyboard.press('4');
      await page.waitForFunction(() => !document.querySelector('[data-testid="rating-4"]') ||
                                       document.querySelector('[data-testid="summary-done"]'), null);
    }
    await byId('summary-done').waitFor();
    assert(Number((await text('summary-done')).match(/^\d+/)[0]) > 3, 'cards done');
    assert(/^\d+%/.test(await text('summary-accuracy')), `accuracy ${await text('summary-accuracy')}`);
    assert(await page.getByText('Hoàn thành phiên ôn tập').count() === 1, 'the title');
    assert(await page.getByText('完了').count() === 1, 'the stamp');
    await shot('summary');
  });

  await check('"Về trang chủ" returns to the deck picker', async () => {
    await byId('summary-home').click();
    await byId('study-start').waitFor();
    assert(/thẻ trong bộ$/.test(await text('status-text')), `status ${await text('status-text')}`);
  });

  await check('a "Trắc nghiệm" session answered by digit', async () => {
    await page.locator('[data-testid="mode-picker"] button', { hasText: 'Trắc nghiệm' }).click();
    await byId('study-start').click();
    await byId('quiz-option-0').waitFor();
    assert(await byId('study-card').count() === 0, 'no flashcard');
    const [, total] = (await count()).split(' ')[0].split('/').map(Number);
    // The answer rows span the column up to 560 points, whatever their words, before and after a pick.
    const rowWidths = () => page.locator('[data-testid^="omr-option-"]').evaluateAll((rows) => rows.map((row) => row.getBoundingClientRect().width));
    const column = Math.min(560, page.viewportSize().width - 32);
    const before = await rowWidths();
    assert(before.length === 4 && before.every((width) => Math.abs(width - column) <= 1), `answer rows ${before} wide, not ${column}`);
    await page.keyboard.press('2');
    // The pick shows at once; the grade follows 0.85 s later with the next question.
    await page.waitForFunction(() => document.querySelector('[data-testid="omr-option-1"]').disabled, null);
    const picked = await rowWidths();
    assert(picked.every((width) => Math.abs(width - column) <= 1), `answer rows ${picked} wide once picked, not ${column}`);
    await page.waitForFunction((t) => {
      const c = document.querySelector('[data-testid="study-count"]');
      return c && /^1\//.test(c.textContent.trim());
    }, total);
    await shot('quiz');
    await byId('study-close').click();
    await byId('study-start').waitFor();
  });

  // A flashcard session again (after the timed keys, which take the first session's cards): a rating
  // brings on the card after next, whose picture loads and is reported to the page server. The reports
  // are held on their way here; a Space pressed while one is held must still reach the page
  // server and turn the card: a key queued behind the report's answer waited a round trip and Chromium's
  // frame after the key (docs/performance.md, "Space right after a rating").
  await check('a key pressed while a picture\'s load report is unanswered is sent at once', async () => {
    const held = [];  // the reports held back, each released once the key has come or after a while
    let keyWhileHeld = null;
    let closing = false;
    await page.route('**/event', (route) => {
      const body = route.request().postData() || '';
      if (body.includes('"type":"image"') && !closing) {
        const report = { released: false };
        report.done = new Promise((resolve) => { report.release = resolve; setTimeout(resolve, 3000); })
          .then(() => { report.released = true; return route.continue(); });
        held.push(report);
        return report.done;
      }
      if (body.includes('"type":"key"') && keyWhileHeld === null && held.some((r) => !r.released)) keyWhileHeld = body;
      return route.continue();
    });
    try {
      await page.locator('[data-testid="mode-picker"] button', { hasText: 'Flashcard' }).click();
      await byId('study-start').click();
      await byId('study-card').waitFor();
      for (let card = 0; card < 10 && !held.length && !(await byId('summary-done').count()); ++card) {
        await page.keyboard.press('Space');
        await byId('rating-3').waitFor();
        await page.keyboard.press('3');
        await byId('rating-3').waitFor({ state: 'detached' });
        for (const end = Date.now() + 1500; !held.length && Date.now() < end;) await new Promise((resolve) => setTimeout(resolve, 20));
      }
      assert(held.length > 0, 'no picture reported in ten cards');
      await page.keyboard.press('Space');
      await byId('rating-3').waitFor({ timeout: 2500 });
      assert(keyWhileHeld !== null && keyWhileHeld.includes('"space"'), `Space was not sent while the report was held (${keyWhileHeld})`);
      await page.keyboard.press('3');
      await byId('rating-3').waitFor({ state: 'detached' });
    } finally {
      closing = true;
      for (const { release } of held) release();
      await Promise.allSettled(held.map(({ done }) => done));
      await page.unroute('**/event');
    }
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun({ context, app, server }, folders);
}

writeReport(report);
finish();
