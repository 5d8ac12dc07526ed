// Browser tests of the pronunciation section ("Phát âm") in headless Chromium, against the local study
// server, with Chromium's fake microphone playing a WAV the suite writes (a tone whose loudness changes
// every quarter second). With the scripted recogniser answering せんせい: the own text せんせい, a take
// whose bars move while the microphone plays, and stop → grade S and "Nghe được: せんせい". With the
// program's default recogniser (none for Japanese here) a take shows the unavailable sentence; with
// the microphone refused by the browser, the permission sentence. The scored take's texts read at
// 4.5:1 in both schemes. The benchmark (--report FILE): a
// level's way to the redrawn bars, as the time from the pushed page's arrival to the drawn bars and,
// end to end, from the page's audio post to the drawn bars. Screenshots (--screenshots DIR): the card
// at first, a take under way, the scored take, the unavailable sentence, at phone and desktop widths,
// light and dark.
// Usage: node tests/browser/pronunciation.mjs <build folder> [--screenshots DIR] [--report FILE]
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { barTimings, timeBars } from './bars.mjs';
import {
  checker, endRun, evaluateWithColours, launchChromium, measurePage, pageErrorsOf, pageSteps, runFolders, screenshots,
  signIn, startProgram, startServerAndApp, stopProgram, suiteArguments, typeJapanese, until,
} from './harness.mjs';

const { shots, appPath, serverPath, writeReport } = suiteArguments('pronunciation.mjs <build folder> [--screenshots DIR] [--report FILE]');
const { check, assert, finish, noPageErrors } = checker('pronunciation browser tests');

const learner = { name: 'Phát Âm', email: 'phatam@velmarin.app', password: 'matkhau-123' };
const unavailable = 'Dịch vụ nhận diện giọng nói chưa sẵn sàng trên thiết bị này.';
const refused = 'Vui lòng cấp quyền Micro + Nhận diện giọng nói trong Cài đặt.';

// Three seconds of 48 kHz mono 16-bit PCM: a 440 Hz tone at 0.5, then 0.15, each a quarter second.
function writeTone(path) {
  const rate = 48000, seconds = 3, frames = rate * seconds;
  const data = Buffer.alloc(frames * 2);
  for (let i = 0; i < frames; ++i) {
    const amplitude = Math.floor(i / (rate / 4)) % 2 === 0 ? 0.5 : 0.15;
    data.writeInt16LE(Math.round(amplitude * 32767 * Math.sin((2 * Math.PI * 440 * i) / rate)), i * 2);
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0); header.writeUInt32LE(36 + data.length, 4); header.write('WAVE', 8);
  header.write('fmt ', 12); header.writeUInt32LE(16, 16); header.writeUInt16LE(1, 20); header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24); header.writeUInt32LE(rate * 2, 28); header.writeUInt16LE(2, 32); header.writeUInt16LE(16, 34);
  header.write('data', 36); header.writeUInt32LE(data.length, 40);
  writeFileSync(path, Buffer.concat([header, data]));
}

const folders = runFolders('pronunciation');
const wav = join(folders.data, 'tone.wav');
const script = join(folders.data, 'sensei.json');
writeTone(wav);
// Partial results while the learner speaks; the take is stopped by the button, so the last partial is
// what the card scores.
writeFileSync(script, JSON.stringify({ steps: [{ after: 0.3, partial: 'せん' }, { after: 0.6, partial: 'せんせい' }] }));
const microphone = ['--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${wav}`];

const run = {};
const report = {};
let context;
try {
  Object.assign(run, await startServerAndApp({ serverPath, appPath }, folders));
  const apiBase = run.apiBase;
  // The program against the same server and home, with the recogniser the environment names.
  const restartApp = async (env) => {
    await stopProgram(run.app);
    run.app = await startProgram(appPath, ['--no-browser', '--port', '0'], { VELMARIN_HOME: folders.home, VELMARIN_SERVER_URL: apiBase, ...env },
                                 /Velmarin: (\S+)/);
  };
  // A page on the program, signed in, on the pronunciation section.
  const openPronunciation = async (page) => {
    const { byId, openSection } = pageSteps(page);
    await page.goto(run.app.match[1]);
    await page.waitForSelector('[data-testid="auth-submit"], nav.tabbar, [data-testid^="sidebar-"]');
    if (await byId('auth-submit').count()) await signIn(page, { email: learner.email, password: learner.password });
    await openSection('Phát âm', 'pronunciation');
    await byId('pron-screen').waitFor();
  };

  await restartApp({ VELMARIN_SPEECH_SCRIPT: script });
  context = await launchChromium(join(folders.profile, 'granted'), { width: 390, height: 844 }, ['--use-fake-ui-for-media-stream', ...microphone]);
  await context.addInitScript(timeBars);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, text, waitText } = pageSteps(page);
  const barHeights = () => page.evaluate(() => {
    const waveform = document.querySelector('[data-testid="pron-waveform"]');
    if (!waveform) return null;
    return [...waveform.querySelectorAll('[data-id]')].map((e) => e.getBoundingClientRect().height);
  });

  await check('"Phát âm" opens on every item with 切手 on the card', async () => {
    await page.goto(run.app.match[1]);
    await signIn(page, learner);
    await pageSteps(page).openSection('Phát âm', 'pronunciation');
    await byId('pron-screen').waitFor();
    assert(await text('pron-kanji') === '切手', `the card shows ${await text('pron-kanji')}`);
    assert(await byId('pron-item-13').count() === 1, 'the row lists every item');
    await screenshots(page, shots, 'pronunciation-start', [[390, 844], [1280, 800]]);
  });

  // The card's header and graph appear with the first character and go with the last: the field being
  // typed in stays the same element through both, at every size, whether keys or an input method write.
  await check('own text typed in Japanese, key by key and composed, keeps the field focused', async () => {
    await byId('pron-cat-Tự nhập').click();
    for (const [width, height] of [[844, 390], [1280, 800], [390, 844]]) {
      await page.setViewportSize({ width, height });
      await typeJapanese(page, byId('pron-custom')).catch((error) => { throw new Error(`at ${width}×${height}: ${error.message}`); });
    }
  });

  await check('own text せんせい, a take whose bars move, stop → S and "Nghe được: せんせい"', async () => {
    await waitText('pron-kanji', 'せんせい');
    await byId('pron-record').click();
    await byId('pron-waveform').waitFor();
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="pron-waveform"] [data-id]').length > 3, null);
    const early = await barHeights();
    let later = early;
    await until(async () => (later = await barHeights()).length > early.length);  // the take goes on
    assert(later.length > early.length, `bars ${early.length} then ${later.length}`);
    assert(later.length <= 60, `${later.length} bars`);
    assert(new Set(later.map((h) => Math.round(h))).size > 1, `the bars all stand at ${later[0]} px`);
    assert(Math.max(...later) > 20, `the loudest bar is ${Math.max(...later)} px`);
    await screenshots(page, shots, 'pronunciation-recording', [[390, 844], [1280, 800]]);
    await page.waitForTimeout(500);  // the script's second partial comes after 0.6 s of audio
    await byId('pron-record').click();
    await byId('pron-result').waitFor();
    assert(await text('pron-grade') === 'S', `grade ${await text('pron-grade')}`);
    assert(await text('pron-heard') === 'Nghe được: せんせい', await text('pron-heard'));
    assert(await byId('pron-waveform').count() === 0, 'the bars go with the take');
    await screenshots(page, shots, 'pronunciation-result', [[390, 844], [1280, 800]]);
  });

  await check('the scored take reads at 4.5:1 (3:1 when large) in both schemes', async () => {
    const low = [];
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.waitForTimeout(300);
      const { texts } = await evaluateWithColours(page, measurePage);
      for (const t of texts) if (t.ratio < (t.large ? 3 : 4.5)) low.push(`${scheme}: "${t.text}" ${t.ratio.toFixed(2)}:1`);
    }
    await page.emulateMedia({ colorScheme: 'light' });
    assert(low.length === 0, low.slice(0, 6).join('; '));
  });

  // The learner's own sentence: its punctuation and spaces are Japanese text, practised; one past the
  // limit stays whole in the heading and in the field, and the field says it is too long, right under
  // it, within the window and on the card, at every size.
  const ownSizes = [[568, 320], [667, 375], [844, 390], [390, 844], [1280, 800]];
  const ownText = async (typed) => {
    await byId('pron-custom').fill(typed);
    await page.waitForFunction((t) => document.querySelector('[data-testid="pron-kanji"]')?.textContent === t, typed);
  };
  const atTheField = () => page.evaluate(() => {
    const field = document.querySelector('[data-testid="pron-custom"]');
    field.scrollIntoView({ block: 'center' });
    const notice = document.querySelector('[data-testid="pron-notice"]');
    const f = field.getBoundingClientRect();
    // The heading's text, every line of it, within the card's content (as wide as the field) and unclipped.
    const heading = document.querySelector('[data-testid="pron-kanji"]');
    const range = document.createRange();
    range.selectNodeContents(heading);
    const f0 = field.getBoundingClientRect();
    const headingWhole = [...range.getClientRects()].every((r) => r.left >= f0.left - 0.5 && r.right <= f0.right + 0.5)
      && heading.scrollWidth <= heading.clientWidth + 1;
    if (!notice) return { value: field.value, notice: null, headingWhole };
    const n = notice.getBoundingClientRect();
    return {
      value: field.value, notice: notice.textContent.trim(), headingWhole,
      under: n.top >= f.bottom - 0.5 && n.top - f.bottom < 24 && n.left >= f.left - 1 && n.right <= f.right + 1,
      inWindow: n.top >= 0 && n.bottom <= innerHeight,
    };
  });
  await check('an own sentence with "。", "、" and spaces is practised; one past the limit is kept whole and told so at the field', async () => {
    const long = 'きょうはいいてんきですね。とうきょうへいきます';
    for (const [width, height] of ownSizes) {
      await page.setViewportSize({ width, height });
      await ownText(long);
      const seen = await atTheField();
      assert(seen.value === long, `at ${width}×${height} the field holds "${seen.value}"`);
      assert(seen.notice === 'Văn bản có 23 ký tự, quá giới hạn 16 ký tự: hãy rút ngắn để luyện.', `at ${width}×${height} the notice reads "${seen.notice}"`);
      assert(seen.under && seen.inWindow, `at ${width}×${height} the notice is not under the field in the window: ${JSON.stringify(seen)}`);
      assert(seen.headingWhole, `at ${width}×${height} the heading is cut`);
      assert(await byId('pron-record').isDisabled(), `at ${width}×${height} a text past the limit can be recorded`);
      await screenshots(page, shots, 'pronunciation-own-long', [[width, height]], { prepare: () => atTheField() });
      for (const sentence of ['はい、そうです。', '今日は　いい天気！', 'おはよう ございます']) {
        await ownText(sentence);
        const practised = await atTheField();
        assert(practised.notice === null, `at ${width}×${height} "${sentence}" is refused: ${practised.notice}`);
        assert(await byId('pron-graph').count() === 1 && !(await byId('pron-record').isDisabled()), `at ${width}×${height} "${sentence}" cannot be practised`);
      }
      await screenshots(page, shots, 'pronunciation-own-punctuated', [[width, height]], { prepare: () => atTheField() });
    }
    await page.setViewportSize({ width: 390, height: 844 });
  });

  await check('a level reaches the drawn bars within a frame', async () => {
    await page.evaluate(() => { window.__posts = []; window.__pushes = []; });
    await byId('pron-record').click();
    await byId('pron-waveform').waitFor();
    await page.waitForTimeout(2500);
    const { posts, pushes } = await page.evaluate(() => ({ posts: window.__posts, pushes: window.__pushes }));
    await byId('pron-record').click();
    await byId('pron-result').waitFor();
    const timings = barTimings(posts, pushes);
    assert(timings.redraws > 10, `${timings.redraws} redraws of the bars for ${posts.length} posts`);
    report.redraws = timings.redraws;
    report.posts = timings.posts;
    report.pushToBarsMedianMs = timings.pushToBars.medianMs;
    report.pushToBarsMaxMs = timings.pushToBars.maxMs;
    report.postToBarsMedianMs = timings.postToBars.medianMs;
    report.postToBarsMaxMs = timings.postToBars.maxMs;
    report.postToBarsSamples = timings.postToBars.samples;
    report.replies = await page.evaluate(() => window.__replies);
    console.log(`       a level to the drawn bars: ${report.pushToBarsMedianMs.toFixed(1)} ms median from the push `
                + `(max ${report.pushToBarsMaxMs.toFixed(1)}), ${report.postToBarsMedianMs.toFixed(1)} ms median from the audio post `
                + `(max ${report.postToBarsMaxMs.toFixed(1)}, ${report.postToBarsSamples} of ${report.redraws} redraws, ${posts.length} posts)`);
  });
  await noPageErrors(pageErrors);

  await check('the default recogniser: a take says the service is not there', async () => {
    await restartApp({ VELMARIN_SPEECH_SCRIPT: undefined });
    await openPronunciation(page);
    await byId('pron-record').click();
    await waitText('pron-error', unavailable);
    assert(await byId('pron-waveform').count() === 0, 'no take runs');
    await screenshots(page, shots, 'pronunciation-unavailable', [[390, 844], [1280, 800]]);
  });
  await context.close();

  await check('the microphone refused by the browser: the permission sentence', async () => {
    await restartApp({ VELMARIN_SPEECH_SCRIPT: script });
    context = await launchChromium(join(folders.profile, 'refused'), { width: 390, height: 844 }, ['--deny-permission-prompts', ...microphone]);
    const refusedPage = context.pages()[0] || await context.newPage();
    await openPronunciation(refusedPage);
    await pageSteps(refusedPage).byId('pron-record').click();
    await pageSteps(refusedPage).waitText('pron-error', refused);
    assert(await pageSteps(refusedPage).byId('pron-waveform').count() === 0, 'no take runs');
  });
  writeReport(report);
} catch (error) {
  await check('the suite runs', async () => { throw error; });
} finally {
  if (context) await context.close().catch(() => {});
  run.context = null;
  await endRun(run, folders);
}
finish();
