// Browser tests of the page's layout rules in headless Chromium, on the gallery's layout cases: they
// measure the page (bounding boxes, computed styles), not the markup. A stack with a maximum width is
// centred and keeps one width for its children; at 390 px a tab view shows at most five items of at
// least 44×44 px with one-line labels, and "Thêm" opens the other tabs, which keep their state; form
// rows are at least 44 px tall under styled headers; Escape and a tap on the backdrop close a sheet
// unless it turned that off; every icon draws from the page's sprite, those a later answer brings
// too; the flow layout and the flow row place their worked examples by the numbers, and the waveform's
// bars stand as high as their levels say; a card capped in width takes the width offered up to its cap
// inside a column sized by its content, and flexible tiles share a row equally; the page
// answers its icon, and a request without the token gets the Vietnamese page. Exits non-zero when a
// check fails.
// Usage: node tests/browser/layout.mjs <velmarin_ui_gallery>
import { checker, galleryCases, launchChromium, pageErrorsOf, profileFolder, startGallery } from './harness.mjs';

const galleryPath = process.argv[2];
if (!galleryPath) { console.error('usage: layout.mjs <velmarin_ui_gallery>'); process.exit(2); }

const { check, assert, finish, noPageErrors } = checker('layout browser tests');
const near = (a, b, tolerance = 3) => Math.abs(a - b) <= tolerance;

const gallery = await startGallery(galleryPath);
const folder = profileFolder('layout');
let context;
try {
  context = await launchChromium(folder.profile);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  page.on('console', (message) => { if (message.type() === 'error') pageErrors.push(message.text()); });
  const byId = (id) => page.locator(`[data-testid="${id}"]`);
  const box = async (id) => byId(id).first().boundingBox();
  // The page reports its width after a short pause; the host's size class follows it.
  const resize = async (width, height) => { await page.setViewportSize({ width, height }); await page.waitForTimeout(400); };
  const { openCase, leaveCase } = galleryCases(page);

  await page.goto(gallery.url);
  await byId('case-stack').waitFor();

  await check('a stack with a maximum width is centred and keeps one width', async () => {
    for (const [width, height] of [[390, 844], [1280, 800]]) {
      await resize(width, height);
      await openCase('stack');
      const logo = await box('stack-logo');
      const form = await box('stack-form');
      assert(near(form.x + form.width / 2, width / 2), `form centre ${form.x + form.width / 2} at ${width}`);
      assert(near(logo.x + logo.width / 2, form.x + form.width / 2), 'logo and form share a centre');
      assert(near(form.width, Math.min(340, width - 48)), `form ${form.width} wide at ${width}`);
      const before = [(await box('stack-field')).width, (await box('stack-button')).width];
      assert(near(before[0], before[1], 1), `field ${before[0]} and button ${before[1]} differ`);
      await byId('stack-button').click();
      await byId('stack-error').waitFor();
      const after = [(await box('stack-field')).width, (await box('stack-button')).width];
      assert(near(after[0], before[0], 1) && near(after[1], before[1], 1), `widths moved with the error line: ${before} → ${after}`);
      await page.reload();
      await byId('stack-form').waitFor();
      const reloaded = await box('stack-form');
      assert(near(reloaded.x, form.x), 'the same place after a reload');
      await byId('stack-button').click();
      // The shrinking texts: the long one scaled to its width, the other held at its smallest scale
      // (so still wider), the short one untouched; measured after every one of them was fitted at once.
      const fits = await page.evaluate(() => Object.fromEntries(['long', 'floor', 'short'].map((name) => {
        const element = document.querySelector(`[data-testid="stack-fit-${name}"]`);
        const inner = element.querySelector(':scope > .fit');
        return [name, { room: element.clientWidth, width: inner.getBoundingClientRect().width, scale: parseFloat(inner.style.fontSize || '1') }];
      })));
      assert(fits.long.scale < 1 && fits.long.scale >= 0.5 && near(fits.long.width, fits.long.room, 2),
        `the long text ${fits.long.width} in ${fits.long.room} at ${fits.long.scale}`);
      assert(fits.floor.scale === 0.9 && fits.floor.width > fits.floor.room, `the floored text at ${fits.floor.scale}, ${fits.floor.width} in ${fits.floor.room}`);
      assert(fits.short.scale === 1 && fits.short.width <= fits.short.room + 1, `the short text at ${fits.short.scale}, ${fits.short.width} in ${fits.short.room}`);
      await leaveCase();
    }
    await resize(390, 844);
  });

  await check('at 390 px a tab bar shows at most five items of 44×44 px with one-line labels', async () => {
    for (const count of [3, 5, 6, 15]) {
      await openCase(`tabs-${count}`);
      const items = page.locator('nav.tabbar button');
      const shown = await items.count();
      assert(shown === Math.min(count, 5), `${count} tabs show ${shown} items`);
      if (count > 5) assert((await items.last().textContent()).includes('Thêm'), 'the last item is "Thêm"');
      for (let i = 0; i < shown; i++) {
        const item = await items.nth(i).boundingBox();
        assert(item.width >= 44 && item.height >= 44, `item ${i} of ${count} is ${item.width}×${item.height}`);
        const label = await items.nth(i).locator('.t').evaluate((element) => ({
          lines: Math.round(element.getBoundingClientRect().height / parseFloat(getComputedStyle(element).lineHeight || '12')),
          clipped: element.scrollWidth > element.clientWidth + 1,
        }));
        assert(label.lines <= 1 && !label.clipped, `label ${i} of ${count} takes ${label.lines} lines, clipped ${label.clipped}`);
      }
      await leaveCase();
    }
  });

  await check('"Thêm" opens a tab that keeps its state', async () => {
    await openCase('tabs-15');
    await page.locator('nav.tabbar button', { hasText: 'Thêm' }).click();
    const rows = page.locator('.more-row');
    await rows.first().waitFor();
    assert(await rows.count() === 11, `the list holds the eleven other tabs, got ${await rows.count()}`);
    for (const row of await rows.all()) assert((await row.boundingBox()).height >= 44, 'a list row under 44 px');
    await rows.filter({ hasText: 'Kaiwa' }).click();
    await byId('tab-counter').click();
    await byId('tab-counter').click();
    await page.waitForFunction(() => document.querySelector('[data-testid="tab-counter"]')?.textContent.includes('2'));
    assert((await page.locator('.bar h2').first().textContent()) === 'Kaiwa', 'the chosen tab is shown');
    assert(await page.locator('nav.tabbar button.on', { hasText: 'Thêm' }).count() === 1, '"Thêm" is the selected item');
    await page.locator('nav.tabbar button', { hasText: 'Ôn tập' }).click();
    await page.waitForFunction(() => document.querySelector('.bar h2')?.textContent === 'Ôn tập');
    // "Thêm" from another tab comes back to the section last shown under it, with its state.
    await page.locator('nav.tabbar button', { hasText: 'Thêm' }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="tab-counter"]')?.textContent.includes('Đếm: 2'));
    await page.locator('.bar [data-sel]').click();  // back to the list
    await rows.first().waitFor();
    await page.locator('nav.tabbar button', { hasText: 'Ôn tập' }).click();
    await leaveCase();
  });

  await check('every icon draws from the page’s one sprite, also those a later answer brings', async () => {
    // Each use points at a symbol of the sprite and draws pixels there: hiding the icon changes its picture.
    const icons = async (where) => {
      const found = await page.evaluate(() => {
        const uses = [...document.querySelectorAll('#vl-root .ic use')];
        const broken = uses.filter((use) => {
          const target = document.getElementById(use.getAttribute('href').slice(1));
          const box = use.getBBox();
          return !target || target.tagName !== 'symbol' || !target.closest('svg.vl-sprite') || !(box.width > 0 && box.height > 0);
        });
        return { uses: uses.length, broken: broken.map((use) => use.getAttribute('href')), sprites: document.querySelectorAll('.vl-sprite').length };
      });
      assert(found.uses > 0 && found.broken.length === 0, `${where}: ${found.uses} icons, not drawn: ${found.broken}`);
      assert(found.sprites === 1, `${where}: ${found.sprites} sprites`);
    };
    const drawsPixels = async (locator, where) => {
      const clip = await locator.boundingBox();
      const shown = await page.screenshot({ clip });
      await locator.evaluate((element) => { element.style.visibility = 'hidden'; });
      const hidden = await page.screenshot({ clip });
      await locator.evaluate((element) => { element.style.visibility = ''; });
      assert(!shown.equals(hidden), `${where}: the icon draws nothing`);
    };
    await openCase('tabs-15');
    await icons('the tab bar');
    const tabIcon = page.locator('nav.tabbar button.on .ic');
    const size = await tabIcon.boundingBox();
    assert(near(size.width, 22, 0.5) && near(size.height, 22, 0.5), `a tab icon is ${size.width}×${size.height}`);
    await drawsPixels(tabIcon, 'the selected tab');
    await page.locator('nav.tabbar button', { hasText: 'Thêm' }).click();
    await page.locator('.more-row').first().waitFor();
    await icons('the "Thêm" list');
    await drawsPixels(page.locator('.more-row .ic').last(), 'a row’s chevron');
    await page.locator('nav.tabbar button', { hasText: 'Ôn tập' }).click();
    await leaveCase();
  });

  await check('form rows are at least 44 px under headers in micro semibold, tracked', async () => {
    await openCase('form');
    const heights = await page.locator('.sec .row').evaluateAll((rows) => rows.map((row) => row.getBoundingClientRect().height));
    assert(heights.length === 6 && heights.every((h) => h >= 44), `row heights ${heights}`);
    const header = await page.locator('.sec-h .t').first().evaluate((element) => {
      const style = getComputedStyle(element);
      return { weight: style.fontWeight, tracking: style.letterSpacing };
    });
    assert(header.weight === '600' && header.tracking === '1.2px', `header ${JSON.stringify(header)}`);
    const toggle = await box('form-toggle');
    assert(near(toggle.height, 44, 12), `toggle row ${toggle.height}`);
    await leaveCase();
  });

  await check('Escape and the backdrop close a sheet; one that turned it off stays', async () => {
    await openCase('sheets');
    await byId('open-sheet').click();
    await byId('plain-sheet').waitFor();
    await page.keyboard.press('Escape');
    await byId('plain-sheet').waitFor({ state: 'detached' });
    await byId('open-sheet').click();
    await byId('plain-sheet').waitFor();
    await page.mouse.click(195, 40);  // above the medium sheet: the backdrop
    await byId('plain-sheet').waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.querySelector('[data-testid="sheet-dismissed"]')?.textContent === 'Đã đóng: 2');
    await byId('open-locked-sheet').click();
    await byId('locked-sheet').waitFor();
    await page.keyboard.press('Escape');
    await page.mouse.click(195, 40);
    await page.waitForTimeout(300);
    assert(await byId('locked-sheet').count() === 1, 'the locked sheet was closed');
    await byId('locked-done').click();
    await byId('locked-sheet').waitFor({ state: 'detached' });
    await leaveCase();
  });

  await check('the flow layout and the flow row place their worked examples by the numbers, waveform bars by their levels', async () => {
    await openCase('flow');
    const origin = await box('flow-example');
    const at = async (id) => { const b = await box(id); return [Math.round(b.x - origin.x), Math.round(b.y - origin.y)]; };
    assert(JSON.stringify(await at('flow-a')) === '[0,0]', `a at ${await at('flow-a')}`);
    assert(JSON.stringify(await at('flow-b')) === '[58,0]', `b at ${await at('flow-b')}`);
    assert(JSON.stringify(await at('flow-c')) === '[0,32]', `c at ${await at('flow-c')}`);
    assert(near(origin.height, 52, 0.5), `the rows need 52 px, got ${origin.height}`);
    const exact = await box('flow-exact');
    const e = await box('flow-e');
    const f = await box('flow-f');
    assert(Math.round(e.y - exact.y) === 0 && Math.round(e.x - exact.x) === 69, 'a subview ending exactly at the width stays in its row');
    assert(Math.round(f.x - exact.x) === 0 && Math.round(f.y - exact.y) === 20, 'a wider subview starts a row of its own, rows touching');
    // The flow row: the numbers of FlowRow.arrange, the row as wide as offered.
    const row = await box('flow-row');
    const inRow = async (id) => { const b = await box(id); return [Math.round(b.x - row.x), Math.round(b.y - row.y)]; };
    assert(JSON.stringify([await inRow('row-a'), await inRow('row-b'), await inRow('row-c')]) === '[[0,0],[46,0],[0,26]]',
           `row chips at ${JSON.stringify([await inRow('row-a'), await inRow('row-b'), await inRow('row-c')])}`);
    assert(near(row.width, 120, 0.5) && near(row.height, 46, 0.5), `the row is 120 × 46, got ${row.width} × ${row.height}`);
    const bars = await page.locator('[data-testid="waveform-case"] .shp').evaluateAll(
      (shapes) => shapes.map((s) => { const b = s.getBoundingClientRect(); return [b.x, b.y + b.height / 2, b.width, b.height]; }));
    const wave = await box('waveform-case');
    assert(JSON.stringify(bars.map((b) => Math.round(b[3]))) === '[3,3,16,80]', `bar heights ${JSON.stringify(bars.map((b) => b[3]))}`);
    assert(bars.every((b) => near(b[2], 3, 0.5) && near(b[1], wave.y + 20, 0.5)), 'bars 3 wide, centred on the row');
    assert(near(bars[1][0] - bars[0][0], 5, 0.5) && near(bars[0][0] - wave.x, (200 - 18) / 2, 0.5), 'bars 2 apart, centred in the width');
    await leaveCase();
  });

  await check('a capped card in a column sized by its content takes the width offered up to its cap; flexible tiles share a row equally', async () => {
    for (const [width, height] of [[390, 844], [844, 390], [1280, 800]]) {
      await resize(width, height);
      await openCase('widths');
      const card = await box('widths-card');
      assert(near(card.width, Math.min(560, width - 32), 1), `the card is ${card.width} wide at ${width}`);
      assert(near(card.x + card.width / 2, width / 2, 1), `the card's centre ${card.x + card.width / 2} at ${width}`);
      const tiles = await Promise.all([0, 1, 2].map((i) => box(`widths-tile-${i}`)));
      const share = (width - 48 - 24) / 3;
      assert(tiles.every((tile) => near(tile.width, share, 1)), `tiles ${tiles.map((tile) => tile.width)} wide at ${width}, not ${share} each`);
      await leaveCase();
    }
    await resize(390, 844);
  });

  await check('a key shows the card it brings on in its own event; the host settles it, or the card comes back when the host does nothing', async () => {
    await openCase('stage');
    // What the learner sees of the card, read in the key's own event (a listener after the page's own).
    const pressSeeing = async (key) => {
      await page.evaluate(() => {
        window.seenInKey = null;
        window.addEventListener('keydown', () => { window.seenInKey = document.querySelector('[data-testid="stage-card"]').innerText; }, { once: true });
      });
      await page.keyboard.press(key);
      return page.evaluate(() => window.seenInKey);
    };
    const settledOn = (text) => page.waitForFunction((t) => !document.querySelector('[data-swapped]') &&
      document.querySelector('[data-testid="stage-card"]').innerText === t && !document.querySelector('.stage-next [data-testid]'), text);
    assert(await byId('stage-card').innerText() === 'Thẻ 1', `the first card: ${await byId('stage-card').innerText()}`);
    const counted = await pressSeeing('a');
    assert(counted === 'Thẻ 2', `"a" showed ${counted} in its event`);
    await settledOn('Thẻ 2');
    assert(await page.locator('[data-stage-now="the-2"][data-stage-next="the-3"]').count() === 1, 'the host drew the next stage');
    const ignored = await pressSeeing('b');
    assert(ignored === 'Thẻ 3', `"b" showed ${ignored} in its event`);
    await settledOn('Thẻ 2');
    // A key the stage does not list leaves the card.
    assert(await pressSeeing('c') === 'Thẻ 2', 'a key the stage does not list');
    await leaveCase();
  });

  await check('the page answers its icon and a Vietnamese page without the token', async () => {
    const base = new URL(gallery.url);
    const icon = await fetch(`${base.origin}/favicon.ico`);
    assert(icon.status === 200 && icon.headers.get('content-type').startsWith('image/svg+xml'), `favicon ${icon.status}`);
    const bare = await fetch(`${base.origin}/`);
    const text = await bare.text();
    assert(bare.status === 403 && bare.headers.get('content-type').startsWith('text/html'), `no token: ${bare.status}`);
    assert(text.includes('địa chỉ mà chương trình in ra'), 'the page says what to open');
  });

  await noPageErrors(pageErrors);
} finally {
  if (context) await context.close();
  gallery.child.kill('SIGTERM');
  folder.remove();
}

finish();
