// Browser tests of the UI layer in headless Chromium: the design-system page renders, a tap reaches its
// handler, a key press works (one held with Control or Alt only where a shortcut asks for it), a
// timer-driven change arrives without a click, Japanese glyphs are drawn (not boxes), texts are
// escaped, and the server refuses requests without the token or from another host. Measures the event round trip (event -> morphed DOM); its 16 ms budget fails the run only with
// --enforce-budget, since a loaded CI machine says little about it (the benchmark numbers are kept in
// docs/performance.md). Exits non-zero when a check fails.
// Usage: node tests/browser/run.mjs <velmarin_ui_gallery> [--screenshot file.png] [--rounds N]
//        [--enforce-budget] [--report file.json]
import { writeFileSync } from 'node:fs';
import http from 'node:http';
import { checker, launchChromium, median, pageErrorsOf, profileFolder, startGallery } from './harness.mjs';

const args = process.argv.slice(2);
const galleryPath = args[0];
const option = (name) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : undefined; };
if (!galleryPath) { console.error('usage: run.mjs <velmarin_ui_gallery> [--screenshot file] [--rounds N]'); process.exit(2); }

const { check, assert, finish, noPageErrors } = checker('browser tests');

function rawGet(url, headers) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    const request = http.get({ host: u.hostname, port: u.port, path: u.pathname + u.search, headers }, (response) => {
      response.resume();
      resolve(response.statusCode);
    });
    request.on('error', reject);
  });
}

const { child, url } = await startGallery(galleryPath);
const folder = profileFolder('run');
let context;
try {
  context = await launchChromium(folder.profile, { width: 960, height: 900 });
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  await page.goto(url);
  const byId = (id) => page.locator(`[data-testid="${id}"]`);

  await check('the design-system page renders', async () => {
    await byId('omr-option-0').waitFor();
    assert(await page.locator('[data-testid^="omr-option-"]').count() === 6, 'six answer rows');
    const seal = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--vl-seal').trim());
    assert(seal.startsWith('light-dark('), `token variable, got "${seal}"`);
    // A revealed row takes no taps but keeps its place in the focus order, so a keyboard learner stays on it.
    assert((await byId('omr-option-5').getAttribute('aria-disabled')) === 'true', 'a revealed row is marked as not enabled');
    assert((await byId('omr-option-5').getAttribute('disabled')) === null, 'a revealed row stays focusable');
  });

  await check('a tap reaches its handler', async () => {
    await byId('tap-button').click();
    await page.waitForFunction(() => document.querySelector('[data-testid="tap-count"]').textContent === 'Đã chạm: 1 lần', null);
    await byId('omr-option-1').click();
    // The marked row's bubble is drawn in the navy token.
    await page.waitForFunction(() => {
      const probe = document.createElement('div');
      probe.style.color = 'var(--vl-navy)';
      document.body.append(probe);
      const navy = getComputedStyle(probe).color;
      probe.remove();
      return [...document.querySelectorAll('[data-testid="omr-option-1"] *')]
        .some((element) => [getComputedStyle(element).backgroundColor, getComputedStyle(element).fill].includes(navy));
    }, null);
  });

  await check('a key press reaches its shortcut', async () => {
    await page.locator('body').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('3');
    await page.waitForFunction(() => document.querySelector('[data-testid="key-result"]').textContent === 'Phím: 3', null);
  });

  await check('a key held with Control reaches a shortcut that asks for it, and only then leaves the browser without it', async () => {
    await page.keyboard.press('1');
    await page.waitForFunction(() => document.querySelector('[data-testid="key-result"]').textContent === 'Phím: 1', null);
    await page.evaluate(() => {
      window.__keys = [];
      window.__results = [];
      document.addEventListener('keydown', (e) => { setTimeout(() => window.__keys.push(`${e.key}:${e.defaultPrevented}`)); }, true);
      const result = document.querySelector('[data-testid="key-result"]');
      new MutationObserver(() => window.__results.push(result.textContent)).observe(result, { subtree: true, characterData: true, childList: true });
    });
    await page.keyboard.press('Control+3');
    await page.keyboard.press('Alt+2');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('[data-testid="key-result"]').textContent === 'Phím: ⌃S', null);
    const keys = await page.evaluate(() => window.__keys.filter((k) => !k.startsWith('Control') && !k.startsWith('Alt')));
    const results = await page.evaluate(() => [...new Set(window.__results)]);
    assert(JSON.stringify(keys) === JSON.stringify(['3:false', '2:false', 's:true']), `keys ${keys}`);
    assert(JSON.stringify(results) === JSON.stringify(['Phím: ⌃S']), `the shown key went ${results}`);
  });

  await check('a timer-driven change arrives without a click', async () => {
    const first = await byId('ticker').textContent();
    await page.waitForFunction((before) => document.querySelector('[data-testid="ticker"]').textContent !== before, first);
  });

  await check('Japanese glyphs are drawn, not boxes', async () => {
    const a = await byId('glyph-a').screenshot();
    const b = await byId('glyph-b').screenshot();
    assert(!a.equals(b), 'two different kanji render identically (missing-glyph boxes)');
    const fonts = await page.evaluate(() => document.fonts.check('64px "Noto Serif CJK JP"', '漢語'));
    assert(fonts, 'Noto Serif CJK JP is not available to the page');
  });

  await check('texts are escaped, never run', async () => {
    const text = await byId('escaped').textContent();
    assert(text.startsWith('<script>window.__xss = 1</script>'), `shown as text, got "${text}"`);
    assert(await page.evaluate(() => window.__xss === undefined), 'the script in a text ran');
    assert(await page.locator('#vl-root script').count() === 0, 'a script element in the page body');
  });

  await check('requests need the token and a local Host', async () => {
    const base = new URL(url);
    const bare = `${base.origin}/`;
    assert(await rawGet(bare) === 403, 'no token must be refused');
    assert(await rawGet(url, { Host: `evil.example:${base.port}` }) === 403, 'a foreign Host must be refused');
    assert(await rawGet(url) === 200, 'the page with its token');
  });

  let roundTrip;
  await check('event round trip', async () => {
    const rounds = Number(option('--rounds') || 40);
    const times = await page.evaluate(async (n) => {
      const button = document.querySelector('[data-testid="tap-button"]');
      const out = [];
      for (let i = 0; i < n; i++) {
        const before = document.querySelector('[data-testid="tap-count"]').textContent;
        const start = performance.now();
        button.click();
        await new Promise((resolve) => {
          const observer = new MutationObserver(() => {
            if (document.querySelector('[data-testid="tap-count"]').textContent !== before) { observer.disconnect(); resolve(); }
          });
          observer.observe(document.getElementById('vl-root'), { subtree: true, childList: true, characterData: true });
        });
        out.push(performance.now() - start);
      }
      return out;
    }, rounds);
    roundTrip = { median: median(times), max: Math.max(...times), rounds };
    console.log(`  round trip (event -> morphed DOM): median ${roundTrip.median.toFixed(2)} ms, max ${roundTrip.max.toFixed(2)} ms over ${rounds}`);
    if (args.includes('--enforce-budget')) assert(roundTrip.median <= 16, `median ${roundTrip.median} ms exceeds 16 ms`);
  });

  await noPageErrors(pageErrors);

  const shot = option('--screenshot');
  if (shot) {
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: shot, fullPage: true });
    console.log(`  screenshot: ${shot}`);
  }
  const report = option('--report');
  if (report && roundTrip) writeFileSync(report, JSON.stringify(roundTrip));
} finally {
  if (context) await context.close();
  child.kill('SIGTERM');
  folder.remove();
}

finish();
