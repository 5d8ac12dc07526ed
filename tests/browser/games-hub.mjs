// Browser tests of the games section in headless Chromium, against the local study server: the hub's
// four rows each open their game and back returns to the list; kanji connect played to "完了" by clicks
// with one miss that flashes the reading's tile in the seal colour; a karuta board whose pictures load
// (a word whose picture answers 404, as the suite makes 猫's, shows none and still plays) and lie whole inside their cards at
// phone and desktop widths, a wrong grab dimming the other cards,
// and the right grab's green border. Screenshots (--screenshots DIR): the hub, the connect board with
// its flash and the summary, the karuta board, a wrong and a right grab, at phone and desktop widths,
// light and dark. Exits non-zero when a check fails.
// Usage: node tests/browser/games-hub.mjs <build folder> [--screenshots DIR]
import { readFileSync } from 'node:fs';
import {
  checker, endRun, launchChromium, notInView, pageErrorsOf, pageSteps, phoneAndDesktop, runFolders, screenshots, shortWindows, signIn, startServerAndApp,
  suiteArguments, until,
} from './harness.mjs';

const { shots, appPath, serverPath } = suiteArguments('games-hub.mjs <build folder> [--screenshots DIR]');

const { check, assert, finish, noPageErrors } = checker('games hub browser tests');

// The sample content's words by their Vietnamese gloss: the clue karuta shows names its card.
const vocab = JSON.parse(readFileSync(new URL('../../tools/study-server/content/vocab.json', import.meta.url)));
const keyOfMeaning = new Map(vocab.map((w) => [w.gloss_i18n?.vi ?? w.gloss_vi?.[0] ?? '', `v${w.id}`]));

const folders = runFolders('games-hub');
let server, app, context;
try {
  ({ server, app } = await startServerAndApp({ serverPath, appPath }, folders));
  const url = app.match[1];

  context = await launchChromium(folders.profile);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, openSection, text } = pageSteps(page);
  const shot = (name, sizes = phoneAndDesktop) => screenshots(page, shots, name, sizes);
  // The border a tile or card draws (its outline box: the element inside it with a border), as
  // [width in px, colour].
  const borderOf = (id) => page.evaluate((i) => {
    const root = document.querySelector(`[data-testid="${i}"]`);
    for (const e of [root, ...root.querySelectorAll('*')]) {
      const s = getComputedStyle(e);
      if (s.borderTopStyle === 'solid' && parseFloat(s.borderTopWidth) > 0) return [parseFloat(s.borderTopWidth), s.borderTopColor];
    }
    return [0, ''];
  }, id);
  // A colour the page draws for a design token, as the browser computes it.
  const tokenColour = (token) => page.evaluate((t) => {
    const probe = document.createElement('div');
    probe.style.color = `var(--vl-${t})`;
    document.body.appendChild(probe);
    const colour = getComputedStyle(probe).color;
    probe.remove();
    return colour;
  }, token);
  const opacityOf = (id) => page.evaluate((i) => {
    let e = document.querySelector(`[data-testid="${i}"]`);
    let opacity = 1;
    for (; e; e = e.parentElement) opacity *= Number(getComputedStyle(e).opacity);
    return opacity;
  }, id);
  const ids = (prefix) => page.evaluate((p) => [...document.querySelectorAll(`[data-testid^="${p}"]`)].map((e) => e.dataset.testid), prefix);
  const openGames = async () => {
    await openSection('Trò chơi', 'games');
    await byId('games-screen').waitFor();
  };
  const back = async () => {
    await page.locator('button.back').first().click();
    await byId('games-screen').waitFor();
  };

  await check('the hub lists the four games in order and opens each one', async () => {
    await page.goto(url);
    await signIn(page, { name: 'Lê Hà', email: 'ha@velmarin.app', password: 'matkhau-456' });
    await byId('study-start').waitFor();
    await openGames();
    const rows = await ids('game-');
    assert(JSON.stringify(rows.filter((r) => r !== 'game-lesson-picker')) ===
      JSON.stringify(['game-Karuta', 'game-VocabRush', 'game-KanjiConnect', 'game-ConjugationBattle']), `rows ${rows}`);
    for (const subtitle of ['Nghe và chọn thẻ nhanh', 'Đua từ vựng tốc độ', 'Nối kanji - nghĩa', 'Chiến chia động từ'])
      await page.getByText(subtitle).waitFor();
    await shot('games-hub');
    const opened = { 'game-Karuta': 'karuta-screen', 'game-KanjiConnect': 'connect-screen', 'game-VocabRush': 'rush-screen',
                     'game-ConjugationBattle': 'battle-screen' };
    for (const [row, screen] of Object.entries(opened)) {
      await byId(row).click();
      await byId(screen).waitFor();
      await back();
    }
  });

  // Phones held sideways, the widest first. Each question, board and round below is read at every size in
  // turn while it stands (a timed game's round runs out while a wait would go on).
  const sideways = [[844, 390], ...shortWindows];
  const toSize = async ([width, height]) => {
    await page.setViewportSize({ width, height });
    await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h && document.documentElement.dataset.vsize === 'compact',
      [width, height]);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  };
  // In the page: which of `selectors` (the first shown element each matches) has its text over more than
  // one line, or cut short with an ellipsis.
  const brokenOrCut = (selectors) => page.evaluate((wanted) => wanted.flatMap((selector) => {
    const element = [...document.querySelectorAll(selector)].find((e) => e.getClientRects().length);
    if (!element) return [`${selector} not shown`];
    const tops = new Set();
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const rect of range.getClientRects()) if (rect.width > 0) tops.add(Math.round(rect.top / 4));
    }
    const cut = [element, ...element.querySelectorAll('*')]
      .some((e) => getComputedStyle(e).textOverflow === 'ellipsis' && e.scrollWidth > e.clientWidth + 0.5);
    return [...(tops.size > 1 ? [`${selector} over ${tops.size} lines: "${element.textContent.trim()}"`] : []),
            ...(cut ? [`${selector} cut: "${element.textContent.trim()}"`] : [])];
  }), selectors);
  const testIds = (...ids) => ids.map((id) => `[data-testid="${id}"]`);
  // Reads the screen as it stands at every sideways size into `problems` (`what` names the moment),
  // with screenshots at each size when `name` is given; leaves the page at the widest.
  const readSideways = async (what, inView, oneLine, problems, name = null) => {
    for (const size of sideways) {
      await toSize(size);
      for (const problem of [...await notInView(page, inView), ...await brokenOrCut(oneLine)]) problems.push(`${what} at ${size.join('×')}: ${problem}`);
    }
    if (name) for (const size of sideways) await shot(`${name}-${size[1]}`, [size]);
    await toSize(sideways[0]);
  };
  // Waits for the judgement of the answer just tapped, then for the next question or the game's end.
  const nextQuestion = async (prefix, end) => {
    const marked = (p) => !!document.querySelector(`[data-testid^="${p}-opt"] [data-symbol]`);
    await page.waitForFunction(marked, prefix);
    await page.waitForFunction(([p, e]) => !!document.querySelector(`[data-testid="${e}"]`)
      || (!!document.querySelector(`[data-testid="${p}-opt3"]`) && !document.querySelector(`[data-testid^="${p}-opt"] [data-symbol]`)), [prefix, end]);
  };
  // An answer row's text: its last text, after its letter.
  const optionTexts = (prefix) => page.evaluate((p) => [0, 1, 2, 3].map((i) => {
    const texts = [];
    const walker = document.createTreeWalker(document.querySelector(`[data-testid="${p}${i}"]`), NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) if (node.textContent.trim()) texts.push(node.textContent.trim());
    return texts.pop() || '';
  }), prefix);
  const meaningsOf = new Map();
  for (const w of vocab) meaningsOf.set(w.expression, [...(meaningsOf.get(w.expression) || []), w.gloss_i18n?.vi ?? w.gloss_vi?.[0] ?? '']);

  await check('phones held sideways: every rush question, its word and four meanings, in view', async () => {
    const problems = [];
    try {
      await toSize(sideways[0]);
      await openGames();
      await byId('game-VocabRush').click();
      let questions = 0;
      for (; questions < 60 && !(await byId('rush-replay').count()); ++questions) {
        await byId('rush-opt3').waitFor();
        const word = await text('rush-word');
        await readSideways(`question ${questions + 1} (${word})`, testIds('rush-word', 'rush-opt0', 'rush-opt1', 'rush-opt2', 'rush-opt3'),
          [], problems, questions === 0 ? 'sideways-VocabRush' : null);
        // Right answers, so the game goes through every word (a miss only when the word is not known).
        const options = await optionTexts('rush-opt');
        const right = options.findIndex((option) => (meaningsOf.get(word) || []).includes(option));
        await byId(`rush-opt${Math.max(0, right)}`).click();
        await nextQuestion('rush', 'rush-replay');
      }
      assert(questions >= 20, `only ${questions} questions before the end`);
      await back();
    } finally {
      await page.setViewportSize({ width: 390, height: 844 });
    }
    assert(problems.length === 0, problems.join('; '));
  });

  await check('phones held sideways: every battle round, its verb, group, meaning, one-line form and four answers, in view', async () => {
    const problems = [];
    try {
      await toSize(sideways[0]);
      await openGames();
      await byId('game-ConjugationBattle').click();
      let rounds = 0;
      for (; rounds < 12 && !(await byId('battle-replay').count()); ++rounds) {
        await byId('battle-opt3').waitFor();
        const verb = await text('battle-verb');
        await readSideways(`round ${rounds + 1} (${verb})`,
          testIds('battle-verb', 'battle-group', 'battle-meaning', 'battle-form', 'battle-opt0', 'battle-opt1', 'battle-opt2', 'battle-opt3'),
          testIds('battle-group', 'battle-form'), problems, rounds === 0 ? 'sideways-ConjugationBattle' : null);
        // Misses: five rounds before the battle is lost.
        await byId('battle-opt0').click();
        await nextQuestion('battle', 'battle-replay');
      }
      assert(rounds >= 5, `only ${rounds} rounds`);
      await back();
    } finally {
      await page.setViewportSize({ width: 390, height: 844 });
    }
    assert(problems.length === 0, problems.join('; '));
  });

  await check('phones held sideways: every kanji connect board, all its pairs, and the summary in view; karuta\'s clue and cards', async () => {
    const problems = [];
    try {
      await toSize(sideways[0]);
      await openGames();
      await byId('game-KanjiConnect').click();
      await byId('connect-matched').waitFor();
      const pairs = async () => (await ids('connect-k')).map((id) => id.slice('connect-k'.length));
      let boards = 0;
      for (let board = await pairs(); board.length && boards < 10; ++boards, board = await pairs()) {
        await readSideways(`board ${boards + 1}`, testIds('connect-matched', 'connect-left', ...board.flatMap((id) => [`connect-k${id}`, `connect-h${id}`])),
          [], problems, boards === 0 ? 'sideways-KanjiConnect' : null);
        for (const id of board) {
          await byId(`connect-k${id}`).click();
          await byId(`connect-h${id}`).click();
          await byId(`connect-k${id}`).waitFor({ state: 'detached' });
        }
      }
      await byId('connect-summary').waitFor();
      assert(boards >= 4, `only ${boards} boards`);
      await readSideways('the summary', testIds('connect-result', 'connect-replay'), [], problems);
      await back();

      await byId('game-Karuta').click();
      await byId('karuta-meaning').waitFor();
      const cards = await page.evaluate(() => [...document.querySelectorAll('button[data-testid^="karuta-v"], [data-testid^="karuta-v"]:has(> button)')]
        .filter((e) => e.getClientRects().length).map((e) => `[data-testid="${e.dataset.testid}"]`));
      assert(cards.length >= 4, `a board of ${cards.length}`);
      await readSideways('karuta', [...testIds('karuta-meaning', 'karuta-hear'), ...cards], [], problems, 'sideways-Karuta');
      await back();
    } finally {
      await page.setViewportSize({ width: 390, height: 844 });
    }
    assert(problems.length === 0, problems.join('; '));
  });

  // A sheet over a timed game holds its clock: the round waits while the learner chooses a lesson.
  await check('the lesson picker over a timed game holds its round; closed, the round goes on', async () => {
    const fillOf = (prefix) => page.evaluate((p) => parseFloat(document.querySelector(`[data-testid="${p}-timer-fill"]`).style.width), prefix);
    for (const [row, prefix, roundSeconds] of [['game-VocabRush', 'rush', 4], ['game-ConjugationBattle', 'battle', 7]]) {
      await openGames();
      await byId(row).click();
      await byId(`${prefix}-opt3`).waitFor();
      await byId('game-lesson-picker').click();
      await byId('lesson-picker').waitFor();
      try {
        const held = await fillOf(prefix);
        // Past the round's whole time, the round would have run out under the sheet (its answers marked,
        // or the game over): nothing of the kind may come.
        const ranOut = await page.waitForFunction((p) => !!document.querySelector(`[data-testid="${p}-replay"]`)
          || !!document.querySelector(`[data-testid^="${p}-opt"] [data-symbol]`), prefix, { timeout: (roundSeconds + 1) * 1000 })
          .then(() => true, () => false);
        assert(!ranOut, `${prefix}: the round ran out under the sheet`);
        assert(await fillOf(prefix) === held, `${prefix}: the bar went from ${held}% to ${await fillOf(prefix)}% under the sheet`);
      } finally {
        await byId('lesson-picker-close').click();
        await byId('lesson-picker').waitFor({ state: 'detached' });
      }
      const held = await fillOf(prefix);
      await page.waitForFunction(([p, before]) => parseFloat(document.querySelector(`[data-testid="${p}-timer-fill"]`).style.width) < before,
        [prefix, held]);
      await back();
    }
  });

  await check('at 390, "Thêm" → "Trò chơi" → a game, another tab and back to "Thêm": the game, as left', async () => {
    await page.setViewportSize({ width: 390, height: 844 });
    await page.locator('nav.tabbar').waitFor();
    await openGames();
    await byId('game-Karuta').click();
    await byId('karuta-screen').waitFor();
    await page.locator('nav.tabbar:visible button', { hasText: 'Ôn tập' }).click();
    await byId('study-screen').waitFor();
    await page.locator('nav.tabbar:visible button', { hasText: 'Thêm' }).click();
    await byId('karuta-screen').waitFor();
    assert(await page.locator('.more-row').count() === 0, 'not the "Thêm" list');
    // "Thêm" once more, on the section: its list.
    await page.locator('nav.tabbar:visible button', { hasText: 'Thêm' }).click();
    await page.locator('.more-row').first().waitFor();
    await page.locator('.more-row', { hasText: 'Trò chơi' }).click();
    await byId('karuta-screen').waitFor();
    await back();
  });

  await check('kanji connect: one miss flashes the reading in seal, then every pair to "完了"', async () => {
    await byId('game-KanjiConnect').click();
    await byId('connect-matched').waitFor();
    const seal = await tokenColour('seal-text');
    const kanjiTiles = async () => (await ids('connect-k')).map((id) => id.slice('connect-k'.length));
    let board = await kanjiTiles();
    assert(board.length === 4, `a board of ${board.length}`);
    await byId(`connect-k${board[0]}`).click();
    await byId(`connect-h${board[1]}`).click();
    await page.getByText('1 sai').waitFor();
    const [width, colour] = await borderOf(`connect-h${board[1]}`);
    assert(width === 2, `flash border ${width}`);
    const sealBorder = await tokenColour('seal');
    assert(colour === sealBorder, `flash border ${colour}, seal ${sealBorder}`);
    const textColour = await page.evaluate((i) => {
      const texts = [...document.querySelectorAll(`[data-testid="${i}"] *`)].filter((e) => e.children.length === 0 && e.textContent.trim());
      return getComputedStyle(texts[0]).color;
    }, `connect-h${board[1]}`);
    assert(textColour === seal, `flash text ${textColour}, seal ${seal}`);
    await until(async () => (await borderOf(`connect-h${board[1]}`))[1] !== sealBorder);  // the flash lasts 0.4 s
    assert((await borderOf(`connect-h${board[1]}`))[0] === 2 && (await borderOf(`connect-h${board[1]}`))[1] !== sealBorder, 'the flash went');
    // The flash lasts 0.4 s: each screenshot gets a miss of its own.
    let misses = 1;
    await screenshots(page, shots, 'connect-miss', phoneAndDesktop, {
      prepare: async () => {
        await byId(`connect-k${board[0]}`).click();
        await byId(`connect-h${board[1]}`).click();
        await page.getByText(`${++misses} sai`).waitFor();
      },
    });
    if (shots) await page.waitForTimeout(500);  // the last flash goes before the pairs are played

    for (let guard = 0; guard < 30 && board.length; ++guard) {
      await byId(`connect-k${board[0]}`).click();
      await byId(`connect-h${board[0]}`).click();
      await byId(`connect-k${board[0]}`).waitFor({ state: 'detached' });
      board = await kanjiTiles();
    }
    await byId('connect-summary').waitFor();
    await page.getByText('完了').waitFor();
    await page.getByText(`18 cặp · ${misses} lần sai`).waitFor();
    await shot('connect-done');
    await byId('connect-replay').click();
    await page.waitForFunction(() => document.querySelector('[data-testid="connect-left"]')?.textContent.includes('Còn 18'), null);
    await shot('connect-board');
    await back();
  });

  await check('karuta: pictures load whole inside their cards, the 404 one shows none; a wrong grab dims the rest; a right grab is green', async () => {
    // A picture that fails: the suite answers 404 for word 48's (猫), which the study server does serve.
    await page.route(/\/img\/vocab\/48\.png$/, (route) => route.fulfill({ status: 404, contentType: 'application/json', body: '{}' }));
    await byId('game-Karuta').click();
    await byId('karuta-hear').waitFor();
    const cells = async () => (await ids('karuta-v')).filter((id) => !id.startsWith('karuta-picture'));
    const targetKey = async () => keyOfMeaning.get((await byId('karuta-meaning').textContent()).trim());
    const grab = async (id) => {
      await byId(id).click();
      await page.waitForFunction(() => !document.querySelector('[data-testid^="karuta-v"] button:not([disabled]), button[data-testid^="karuta-v"]:not([disabled])'),
        null, { timeout: 2000 }).catch(() => {});
    };
    const nextRound = async (round) => page.waitForFunction((r) => document.querySelector('[data-testid="karuta-round"]')?.textContent.includes(`Lượt ${r}`),
      round);
    // Right grabs bring new cards onto the board until the word with the missing picture is on it beside
    // one whose picture loads; while that word is the clue, a wrong grab deals the same board again.
    const pictured = new Set(vocab.filter((w) => w.image_urls?.length && w.id !== 48).map((w) => `karuta-v${w.id}`));
    const ready = async () => { const on = await cells(); return on.includes('karuta-v48') && on.some((id) => pictured.has(id)); };
    let round = 1;
    for (; round < 40 && !(await ready()); ++round) {
      const target = await targetKey();
      await grab(target === 'v48' ? (await cells()).find((id) => id !== 'karuta-v48') : `karuta-${target}`);
      await nextRound(round + 1);
    }
    assert(await ready(), `the word with the missing picture never came beside a pictured one: ${await cells()}`);
    const seenPictures = () => page.evaluate(() => [...document.querySelectorAll('[data-testid^="karuta-picture-"]')].map((slot) => {
      const shown = [...slot.querySelectorAll('img')].filter((img) => !img.hidden);
      return [slot.dataset.testid.slice('karuta-picture-'.length), shown.length, shown.every((img) => img.naturalWidth > 0)];
    }));
    // The pictures answer in their own time: the missing one is hidden on its failure, the others load.
    await until(async () => {
      const seen = await seenPictures();
      return seen.find(([key]) => key === 'v48')?.[1] === 0 && seen.some(([key, count, loaded]) => key !== 'v48' && count === 1 && loaded);
    });
    const pictures = await seenPictures();
    const missing = pictures.find(([key]) => key === 'v48');
    assert(missing && missing[1] === 0, `the 404 picture: ${JSON.stringify(missing)}`);
    assert(pictures.some(([key, count, loaded]) => key !== 'v48' && count === 1 && loaded), `no picture shows: ${JSON.stringify(pictures)}`);
    // Each picture drawn whole inside its card, on a phone and at a desk's width: within the card's box,
    // and not cropped (fitted into its box, or a box of the picture's own proportions).
    const picturesOutOfPlace = () => page.evaluate(() => [...document.querySelectorAll('[data-testid^="karuta-picture-"] img:not([hidden])')]
      .filter((img) => img.naturalWidth > 0)
      .flatMap((img) => {
        const box = img.getBoundingClientRect();
        const card = img.closest('[data-testid^="karuta-v"]').getBoundingClientRect();
        const inside = box.top >= card.top - 0.5 && box.bottom <= card.bottom + 0.5 && box.left >= card.left - 0.5 && box.right <= card.right + 0.5;
        const whole = getComputedStyle(img).objectFit === 'contain'
          || Math.abs(box.width / box.height - img.naturalWidth / img.naturalHeight) < 0.02 * img.naturalWidth / img.naturalHeight;
        const where = `${Math.round(box.left)},${Math.round(box.top)} ${Math.round(box.width)}×${Math.round(box.height)} in the card's `
          + `${Math.round(card.left)},${Math.round(card.top)} ${Math.round(card.width)}×${Math.round(card.height)}`;
        return inside && whole ? [] : [`${img.closest('[data-testid^="karuta-picture-"]').dataset.testid} ${inside ? 'cropped' : 'spills'}: ${where}`];
      }));
    for (const [width, height] of phoneAndDesktop) {
      await page.setViewportSize({ width, height });
      let wrong = [];
      await until(async () => (wrong = await picturesOutOfPlace()).length === 0);
      assert(wrong.length === 0, `at ${width}: ${wrong.join('; ')}`);
    }
    await page.setViewportSize({ width: 390, height: 844 });
    await shot('karuta-board');

    const target = await targetKey();
    const wrong = (await cells()).find((id) => id !== `karuta-${target}`);
    await grab(wrong);
    const [wrongWidth, wrongColour] = await borderOf(wrong);
    // Chromium draws a 2.5-px border on whole device pixels.
    assert(wrongWidth >= 2 && wrongColour === await tokenColour('seal'), `wrong grab border ${wrongWidth} ${wrongColour}`);
    for (const id of await cells()) {
      const opacity = await opacityOf(id);
      assert(id === wrong ? opacity === 1 : Math.abs(opacity - 0.55) < 0.01, `${id} opacity ${opacity}`);
    }
    await nextRound(round + 1);
    const right = `karuta-${await targetKey()}`;
    await grab(right);
    const [rightWidth, rightColour] = await borderOf(right);
    assert(rightWidth >= 2 && rightColour === await tokenColour('matcha'), `right grab border ${rightWidth} ${rightColour}`);
    round += 1;

    // A grab's look lasts the 0.6-s pause: each screenshot gets a grab of its own.
    for (const size of phoneAndDesktop) {
      for (const scheme of ['light', 'dark']) {
        // Right grabs shrink the pool (33 words allow 30): two of them, at opposite corners.
        const kinds = (size[0] === 390) === (scheme === 'light') ? ['wrong', 'right'] : ['wrong'];
        for (const kind of kinds) {
          await screenshots(page, shots, `karuta-${kind}`, [size], {
            schemes: [scheme],
            prepare: async () => {
              await nextRound(++round);
              await page.waitForTimeout(150);
              const target = `karuta-${await targetKey()}`;
              await grab(kind === 'right' ? target : (await cells()).find((id) => id !== target));
            },
          });
        }
      }
    }
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun({ context, app, server }, folders);
}

finish();
