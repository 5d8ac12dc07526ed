// The page's answers in a real browser: the host answers an event with what changed since the version
// the page holds, and the page applies it. After each step the page's document must equal the page
// whole as the host last rendered it (GET /page, read by the same browser), and no change may have
// failed to apply. Over the study screen and a saved list of 1,000 items it measures a rating key →
// the next card, a scroll of the list and a chip tap: the answer's length and the time to the render,
// and the program's resident memory with the list shown ("--saved N" for another length of list).
// Usage: node tests/browser/answers.mjs <build folder> [--rounds N] [--saved N] [--report file.json]
import { readFileSync } from 'node:fs';
import { checker, launchChromium, median, pageErrorsOf, percentile, pageSteps, runFolders, signIn, startServerAndApp, suiteArguments, endRun, frontExpression } from './harness.mjs';

const { option, appPath, serverPath, writeReport } = suiteArguments('answers.mjs <build folder> [--rounds N] [--saved N] [--report file.json]');
const rounds = Number(option('--rounds') || 15);
const savedCount = Number(option('--saved') || 1000);
const { check, assert, finish, noPageErrors } = checker('answers browser tests');
const report = {};

// The document under the page's root against the page whole, read by this browser: the same elements,
// texts and attributes (the styles and classes the page sets on its own left out).
async function samePage(page) {
  for (let attempt = 0; attempt < 20; ++attempt) {
    const result = await page.evaluate(async () => {
      const token = document.querySelector('meta[name="vl-token"]').content;
      const state = await (await fetch('page', { headers: { 'X-Velmarin-Token': token }, cache: 'no-store' })).json();
      if (state.v !== window.velmarin.version) return { stale: true };
      const template = document.createElement('template');
      template.innerHTML = state.html;
      const pageOwn = new Set(['more-start', 'more-end', 'more-above', 'more-below', 'swiping', 'open']);
      const describe = (node) => {
        if (node.nodeType === Node.TEXT_NODE) return `#${node.data}`;
        if (node.nodeType !== Node.ELEMENT_NODE) return `?${node.nodeType}`;
        const attributes = [...node.attributes].filter((a) => a.name !== 'style').map((a) => (a.name === 'class'
          ? `class=${a.value.split(/\s+/).filter((c) => c && !pageOwn.has(c)).join(' ')}` : `${a.name}=${a.value}`)).sort();
        return `<${node.nodeName.toLowerCase()} ${attributes.join(' ')}>${[...node.childNodes].map(describe).join('')}</>`;
      };
      const held = describe(document.getElementById('vl-root'));
      const whole = describe(template.content.firstChild);
      if (held === whole) return { same: true };
      let at = 0;
      while (held[at] === whole[at]) ++at;
      return { same: false, where: `${held.slice(Math.max(0, at - 100), at + 100)}\n  whole: ${whole.slice(Math.max(0, at - 100), at + 100)}` };
    });
    if (!result.stale) return result;
    await page.waitForTimeout(50);
  }
  return { same: false, where: 'the page never caught up with the host' };
}
const answers = (page) => page.evaluate(() => ({ ...window.velmarin.answers }));
async function expectSame(page, what) {
  const result = await samePage(page);
  assert(result.same, `${what}: the page differs from the host's\n  held:  ${result.where}`);
  const counts = await answers(page);
  assert(counts.asked === 0, `${what}: ${counts.asked} changes did not apply`);
}

// Times a scroll of the lazy list by two screens, or a tap on chip `index`, to the next render, with the
// length of the answer that brought it; null when no render came within two seconds.
async function timed(page, act, index = 0) {
  return page.evaluate(([what, chip]) => new Promise((resolve) => {
    const start = performance.now();
    const timer = setTimeout(() => { window.removeEventListener('vl-rendered', done); resolve(null); }, 2000);
    function done() {
      clearTimeout(timer);
      window.removeEventListener('vl-rendered', done);
      resolve({ ms: performance.now() - start, length: window.velmarin.answers.lastLength });
    }
    window.addEventListener('vl-rendered', done);
    if (what === 'scroll') {
      const list = document.querySelector('.list.lazy');
      list.scrollTop += list.clientHeight * 2;
    } else {
      document.querySelector(`[data-testid="saved-filter-${chip}"]`).click();
    }
  }), [act, index]);
}
// The program's resident memory now and at its peak, in MiB.
const memoryOf = (program) => {
  const status = readFileSync(`/proc/${program.child.pid}/status`, 'utf8');
  const mib = (field) => Number((status.match(new RegExp(`${field}:\\s+(\\d+)`)) || [0, 0])[1]) / 1024;
  return { residentMiB: Number(mib('VmRSS').toFixed(1)), peakMiB: Number(mib('VmHWM').toFixed(1)) };
};
const summary = (name, all) => {
  const runs = all.filter(Boolean);
  assert(runs.length > 0, `${name}: no render came`);
  const ms = median(runs.map((r) => r.ms));
  const length = median(runs.map((r) => r.length));
  const p95 = percentile(runs.map((r) => r.ms), 0.95);
  report[name] = { medianMs: Number(ms.toFixed(1)), p95Ms: Number(p95.toFixed(1)), medianAnswerLength: length, maxAnswerLength: Math.max(...runs.map((r) => r.length)) };
  console.log(`  ${name}: median ${ms.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms, answer ${length} characters (max ${report[name].maxAnswerLength}) over ${runs.length}`);
};

const folders = runFolders('answers');
let run = {};
try {
  let apiBase;
  ({ server: run.server, app: run.app, apiBase } = await startServerAndApp({ serverPath, appPath }, folders));
  run.context = await launchChromium(folders.profile);
  const page = run.context.pages()[0] || await run.context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, openSection } = pageSteps(page);

  await check('signing in and the study screen: every change applies, and the page equals the host\'s', async () => {
    await page.goto(run.app.match[1]);
    await signIn(page, { name: 'Lê Thu', email: 'thu@velmarin.app', password: 'matkhau-456' });
    await byId('study-start').waitFor();
    await expectSame(page, 'after signing in');
    await byId('study-start').click();
    await byId('study-card').waitFor();
    await expectSame(page, 'the first card');
    const counts = await answers(page);
    assert(counts.changes > 0, `no change was applied: ${JSON.stringify(counts)}`);
  });

  await check(`a rating key → the next card (${rounds} ratings), as changes`, async () => {
    const runs = [];
    for (let i = 0; i < rounds; ++i) {
      await page.keyboard.press('Space');
      await byId('rating-3').waitFor();
      await page.waitForTimeout(100);
      const before = await frontExpression(page);
      const result = await page.evaluate((old) => new Promise((resolve) => {
        const start = performance.now();
        const observer = new MutationObserver(() => {
          const now = document.querySelector('[data-testid="card-front"] [data-testid="card-expression"]');
          if ((now && now.textContent !== old) || document.querySelector('[data-testid="summary-done"]')) {
            observer.disconnect();
            resolve({ ms: performance.now() - start, length: window.velmarin.answers.lastLength });
          }
        });
        observer.observe(document.getElementById('vl-root'), { subtree: true, childList: true, characterData: true });
        document.dispatchEvent(new KeyboardEvent('keydown', { key: '3', bubbles: true }));
      }), before);
      runs.push(result);
      await expectSame(page, `rating ${i + 1}`);
      if (await byId('summary-done').count()) break;
    }
    summary('ratingKeyToNextCard', runs);
  });

  await check(`a saved list of ${savedCount}: scrolling and chip taps apply as changes, the page equal to the host's`, async () => {
    const email = 'thu@velmarin.app';
    const start = Date.parse('2026-01-01T00:00:00Z');
    const items = Array.from({ length: savedCount }, (_, i) => ({
      id: i % 3 ? `vocab:${i}` : `kanji:${i}`, kind: i % 3 ? 'vocab' : 'kanji', key: String(i), title: `学校${i}`,
      subtitle: 'がっこう', meaning: `trường học ${i}`, level: 'N5', addedAt: new Date(start - i * 60000).toISOString(),
    }));
    const response = await fetch(`${apiBase}/saved`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ userId: email, items }) });
    assert(response.ok, `saved: ${response.status}`);
    // The list is read again when the section appears after a sign-in.
    await openSection('Cài đặt');
    await byId('sign-out').click();
    await signIn(page, { email, password: 'matkhau-456' });
    await openSection('Đã lưu');
    await page.waitForFunction((count) => {
      const chip = document.querySelector('[data-testid="saved-filter-0"]');
      return chip && chip.textContent.includes(String(count));
    }, savedCount);
    await expectSame(page, `the list of ${savedCount}`);
    report.memoryListShown = memoryOf(run.app);

    const scrolls = [];
    for (let step = 0; step < rounds; ++step) {
      scrolls.push(await timed(page, 'scroll'));
      await expectSame(page, `scroll ${step + 1}`);
    }
    summary('savedListScroll', scrolls);

    const taps = [];
    for (let i = 0; i < rounds; ++i) {
      taps.push(await timed(page, 'chip', i % 2 ? 0 : 1));
      await expectSame(page, `chip tap ${i + 1}`);
    }
    summary('savedListChipTap', taps);
    report.memoryAfterTaps = memoryOf(run.app);
    console.log(`  resident memory: ${report.memoryListShown.residentMiB} MiB with the list shown, ${report.memoryAfterTaps.residentMiB} MiB after the taps, peak ${report.memoryAfterTaps.peakMiB} MiB`);
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun(run, folders);
}
writeReport(report);
finish();
