// Browser tests of the timed games in headless Chromium, against the local study server, on the games'
// stage (each game pushed onto one navigation stack, as the games hub pushes them): the battle's time
// bar drains and turns ochre, then seal, without a click, and a tick reaches the page's bar within a
// frame; a wrong tap shows the tapped row wrong, the right one right, the other two passed over, and
// the hint; a rush played to its end shows "終了" and the best line. Screenshots at 390×844 and
// 1280×800 in both schemes, with the contrast of every text, 44-point targets and axe-core's serious or
// critical violations checked. Exits non-zero when a check fails.
// Usage: node tests/browser/games.mjs <build folder> [--screenshots DIR] [--report FILE]
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import {
  checker, endRun, evaluateWithColours, launchChromium, measurePage, median, pageErrorsOf, pageSteps, runFolders, startProgram, suiteArguments,
} from './harness.mjs';

const { build, shots, serverPath, writeReport } = suiteArguments('games.mjs <build folder> [--screenshots DIR] [--report FILE]');
const { check, assert, finish, noPageErrors } = checker('games browser tests');
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const stagePath = join(build, 'tests/browser/velmarin_game_stage');

// In the page: every time a pushed page arrives, when it arrived and when the morph and the layout it
// causes were done, so a tick's way from the stream to the redrawn bar can be timed.
function timePushes() {
  const Native = window.EventSource;
  window.__pushes = [];
  window.EventSource = class extends Native {
    set onmessage(handle) {
      super.onmessage = (event) => {
        const arrived = performance.now();
        handle(event);
        const fill = document.querySelector('[data-testid$="-timer-fill"]');
        if (fill) fill.getBoundingClientRect();  // the layout of the new width
        window.__pushes.push({ arrived, drawn: performance.now(), width: fill ? fill.style.width : null });
      };
    }
    get onmessage() { return super.onmessage; }
  };
}

const folders = runFolders('games');
let server, stage, context;
const report = {};
try {
  server = await startProgram(serverPath, ['--port', '0', '--data', folders.data], { VELMARIN_HOME: folders.home }, /port (\d+)/);
  const apiBase = `http://127.0.0.1:${server.match[1]}/api/v1`;
  stage = await startProgram(stagePath, [], { VELMARIN_HOME: folders.home, VELMARIN_SERVER_URL: apiBase }, /READY (\S+)/);

  context = await launchChromium(folders.profile);
  await context.addInitScript(timePushes);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, text } = pageSteps(page);
  // A game pushed from the stage's list, as the hub pushes it; the navigation bar's back button pops it.
  const open = async (game, firstRow) => {
    await byId(`stage-${game}`).click();
    await byId(firstRow).waitFor();
  };
  const back = () => page.locator('button.back').first().click();
  // What each answer row shows: the symbol of its mark, or none.
  const marks = (prefix) => page.evaluate((p) => [0, 1, 2, 3].map((i) => {
    const mark = document.querySelector(`[data-testid="${p}${i}"] [data-symbol]`);
    return mark ? mark.getAttribute('data-symbol') : null;
  }), prefix);
  // The fill's width as a share of the bar, and its colour named by the token it is drawn in.
  const fill = () => byId('battle-timer-fill').evaluate((element) => {
    const drawn = getComputedStyle(element.querySelector('.shp')).backgroundColor;
    const tokenOf = (token) => {
      const probe = document.createElement('div');
      probe.style.color = `var(--vl-${token})`;
      document.body.append(probe);
      const colour = getComputedStyle(probe).color;
      probe.remove();
      return colour;
    };
    return {
      width: parseFloat(element.style.width),
      colour: ['matcha', 'ochre', 'seal'].find((token) => tokenOf(token) === drawn) || drawn,
    };
  });
  const looks = async (name) => {
    for (const [width, height] of [[390, 844], [1280, 800]]) {
      await page.setViewportSize({ width, height });
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await page.waitForTimeout(150);
        if (shots) await page.screenshot({ path: join(shots, `${name}-${width}-${scheme}.png`) });
        const { texts, small } = await evaluateWithColours(page, measurePage);
        const low = texts.filter((t) => t.ratio < (t.large ? 3 : 4.5)).map((t) => `"${t.text}" ${t.ratio.toFixed(2)}`);
        assert(low.length === 0, `${name} ${width} ${scheme}: low contrast ${low.join(', ')}`);
        assert(small.length === 0, `${name} ${width} ${scheme}: targets under 44 points ${small.join(', ')}`);
      }
    }
    await page.emulateMedia({ colorScheme: 'light' });
    await page.setViewportSize({ width: 390, height: 844 });
  };
  const axe = async (name) => {
    await page.evaluate(axeSource + '\n;0');
    const found = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] }))
      .violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => `${v.id}: ${v.nodes.length}`));
    assert(found.length === 0, `${name}: ${found.join('; ')}`);
  };

  await check('the battle opens on a round: hit points, the time bar, the verb, the form and four rows', async () => {
    await page.goto(stage.match[1]);
    await open('battle', 'battle-opt3');
    for (const id of ['hp-Bạn', 'hp-Boss', 'battle-timer', 'battle-verb', 'battle-form', 'game-lesson-picker'])
      assert(await byId(id).count() === 1, `${id} is missing`);
    assert((await text('battle-form')).startsWith('HÃY CHIA THÀNH: THỂ'), `the form line "${await text('battle-form')}"`);
  });

  await check('the battle\'s bar drains and turns ochre, then seal, without a click', async () => {
    const seen = [];
    const started = Date.now();
    while (Date.now() - started < 7500) {
      const now = await fill();
      if (!seen.length || seen[seen.length - 1].colour !== now.colour) seen.push(now);
      else seen[seen.length - 1] = { ...seen[seen.length - 1], last: now.width };
      if (await byId('battle-hint').count()) break;
      await page.waitForTimeout(50);
    }
    const colours = seen.map((s) => s.colour);
    assert(colours.length >= 3 && /matcha/.test(colours[0]) && /ochre/.test(colours[1]) && /seal/.test(colours[2]),
      `colours in turn: ${colours.join(' → ')}`);
    assert(await byId('battle-hint').count() === 1, 'the round timed out with its hint');
    const shown = await marks('battle-opt');
    assert(shown.filter((m) => m === 'checkmark.circle.fill').length === 1 && shown.filter((m) => m === null).length === 3,
      `after a timeout: ${shown.join(', ')}`);
  });

  await check('a tick reaches the redrawn bar within a frame (median)', async () => {
    await page.evaluate(() => { window.__pushes = []; });
    await byId('battle-hint').waitFor({ state: 'detached' });  // the next round runs
    await page.waitForTimeout(2500);
    const pushes = await page.evaluate(() => window.__pushes);
    const ticks = pushes.filter((p, i) => i > 0 && p.width !== pushes[i - 1].width);
    const delays = ticks.map((p) => p.drawn - p.arrived);
    assert(ticks.length >= 15, `only ${ticks.length} bar pushes in 2.5 s`);
    report.battleTickPushToBarMs = { median: median(delays), max: Math.max(...delays), pushes: ticks.length };
    assert(median(delays) <= 16, `median ${median(delays).toFixed(2)} ms`);
  });

  // Taps the first row of open rounds until one is wrong; resolves with the rows' marks then.
  const tapWrong = async () => {
    for (let attempt = 0; attempt < 8; ++attempt) {
      await page.waitForFunction(() => document.querySelector('[data-testid="battle-replay"]') ||
        (document.querySelector('[data-testid="battle-opt0"]') && !document.querySelector('[data-testid="battle-hint"]')), null);
      if (await byId('battle-replay').count()) {  // the fifth miss ended the battle: a new one
        await byId('battle-replay').click();
        await byId('battle-opt0').waitFor();
      }
      await byId('battle-opt0').click();
      await byId('battle-hint').waitFor();
      const shown = await marks('battle-opt');
      if (shown[0] !== 'checkmark.circle.fill') return shown;  // a right answer moves on to the next round
    }
    throw new Error('eight right answers in a row: no wrong tap to look at');
  };

  await check('a wrong tap shows it wrong, the right row right, the others passed over, and the hint', async () => {
    const shown = await tapWrong();
    assert(shown[0] === 'xmark.circle.fill', `the tapped row shows ${shown[0]}`);
    assert(shown.filter((m) => m === 'checkmark.circle.fill').length === 1, `the right row: ${shown.join(', ')}`);
    assert(shown.filter((m) => m === null).length === 2, `the passed-over rows: ${shown.join(', ')}`);
    assert((await text('battle-hint')).startsWith('💡 '), 'the hint line');
    assert(await byId('hp-Bạn').getAttribute('aria-label') !== 'Bạn: 100', 'the player lost hit points');
  });

  await check('the judged round at both sizes in both schemes: contrast, targets, axe', async () => {
    // The judged round lasts a second: each size and scheme gets a wrong tap of its own.
    for (const [width, height] of [[390, 844], [1280, 800]]) {
      await page.setViewportSize({ width, height });
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await tapWrong();
        if (shots) await page.screenshot({ path: join(shots, `battle-judged-${width}-${scheme}.png`) });
        const { texts, small } = await evaluateWithColours(page, measurePage);
        const low = texts.filter((t) => t.ratio < (t.large ? 3 : 4.5)).map((t) => `"${t.text}" ${t.ratio.toFixed(2)}`);
        assert(low.length === 0 && small.length === 0, `${width} ${scheme}: low contrast ${low.join(', ')}; small ${small.join(', ')}`);
      }
    }
    await page.emulateMedia({ colorScheme: 'light' });
    await page.setViewportSize({ width: 390, height: 844 });
    await axe('the battle');
  });

  await check('a battle fought to its end shows its result card and "Chiến tiếp" starts again', async () => {
    await page.waitForFunction(() => !document.querySelector('[data-testid="battle-hint"]'), null);
    for (let guard = 0; guard < 12 && !(await byId('battle-replay').count()); ++guard) {
      await byId('battle-opt0').click({ timeout: 500 }).catch(() => {});  // disabled during the pause
      await page.waitForTimeout(1150);
    }
    await byId('battle-replay').waitFor();
    const title = await text('game-over-title');
    assert(title === '勝利' || title === '敗北', `title "${title}"`);
    assert(/^điểm — best \d+$/.test(await text('game-over-best')), 'the best line');
    await looks('battle-over');
    await byId('battle-replay').click();
    await byId('battle-opt0').waitFor();
  });

  await check('a rush played to its end shows "終了" and the best line', async () => {
    await back();
    await open('rush', 'rush-opt3');
    assert((await text('game-lesson-picker')) === 'Bài', 'the lesson button');
    assert(await byId('rush-timer').count() === 1, 'the time bar');
    await looks('rush-playing');
    let score = 0;
    for (let guard = 0; guard < 40 && !(await byId('rush-replay').count()); ++guard) {
      await byId('rush-opt1').click({ timeout: 500 }).catch(() => {});  // disabled during the pause
      await page.waitForTimeout(1000);
      score = Number((await byId('rush-score').textContent({ timeout: 300 }).catch(() => `${score}`)).trim()) || score;
    }
    await byId('rush-replay').waitFor();
    assert((await text('game-over-title')) === '終了', 'the title');
    // The score seen while playing may miss the last answer: the card replaces it as the time runs out.
    const final = Number(await text('game-over-score'));
    assert(final >= score, `the card's score ${final}, ${score} seen while playing`);
    const best = await text('game-over-best');
    assert(best === `điểm — best ${final}`, `"${best}" after a first game of ${final}`);
    await looks('rush-over');
    await axe('the rush result');
  });

  await noPageErrors(pageErrors);
} finally {
  writeReport(report);
  await endRun({ context, app: stage, server }, folders);
}
finish();
