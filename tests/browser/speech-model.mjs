// Browser tests of the speech recogniser over a model, in headless Chromium whose fake microphone plays
// espeak-ng saying せんせい (a WAV that velmarin_speech_fixture writes), with a model in whisper's
// format made by the same fixture: random weights rigged to answer せんせい whatever they hear, while
// the engine does its whole work on the real audio.
// On the microphone's stage: the transcript comes from the engine while the take runs, and stop keeps
// it. In the program: pronunciation with the own text せんせい, a take to grade S and "Nghe được:
// せんせい"; a damaged model's sentence instead of a take. With --report FILE, a model of whisper base's
// dimensions (about 150 MB, in the run's temporary folder) decodes the takes, and the report has a
// level's way from the page's audio post to the drawn bars while it decodes (the main actor still
// answering) and the program's memory.
// Usage: node tests/browser/speech-model.mjs <build folder> [--report FILE]
import { execFileSync } from 'node:child_process';
import { readFileSync, truncateSync, copyFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import {
  checker, endRun, fakeMicrophone, launchChromium, median, pageErrorsOf, pageSteps, runFolders, signIn, startProgram,
  startServerAndApp, stopProgram, suiteArguments,
} from './harness.mjs';

const { build, option, appPath, serverPath, writeReport } = suiteArguments('speech-model.mjs <build folder> [--report FILE]');
const { check, assert, finish, noPageErrors } = checker('speech model browser tests');
const fixture = join(build, 'tests/platform/recognition/velmarin_speech_fixture');
const stagePath = join(build, 'tests/browser/velmarin_microphone_stage');
const measuring = Boolean(option('--report'));

const learner = { name: 'Giọng Nói', email: 'giongnoi@velmarin.app', password: 'matkhau-123' };
const damagedSentence = 'Tệp mô hình nhận diện giọng nói bị hỏng hoặc không đúng định dạng. Hãy tải lại mô hình.';

const folders = runFolders('speech-model');
const model = join(folders.data, 'ggml-test.bin');
const damaged = join(folders.data, 'ggml-damaged.bin');
const wav = join(folders.data, 'sensei.wav');
execFileSync(fixture, ['model', model, ...(measuring ? ['--base'] : [])]);
copyFileSync(model, damaged);
truncateSync(damaged, Math.floor(statSync(model).size * 0.6));
execFileSync(fixture, ['speak', 'せんせい', wav, '2.5']);

// The kilobytes of a program's memory now and at its peak.
function memoryOf(program) {
  const status = readFileSync(`/proc/${program.child.pid}/status`, 'utf8');
  const field = (name) => Number(status.match(new RegExp(`${name}:\\s+(\\d+) kB`))[1]);
  return { rssKb: field('VmRSS'), peakKb: field('VmHWM') };
}

// In the page: when each audio buffer was posted, and when each pushed page arrived and was drawn.
function timeAudioAndPushes() {
  window.__posts = [];
  window.__pushes = [];
  const nativeFetch = window.fetch;
  window.fetch = function (resource, options) {
    if (String(resource).startsWith('mic/audio')) window.__posts.push(performance.now());
    return nativeFetch.call(this, resource, options);
  };
  const Native = window.EventSource;
  window.EventSource = class extends Native {
    set onmessage(handle) {
      super.onmessage = (event) => {
        const arrived = performance.now();
        handle(event);
        const bars = document.querySelectorAll('[data-testid="pron-waveform"] [data-id]').length;
        window.__pushes.push({ arrived, drawn: performance.now(), bars });
      };
    }
    get onmessage() { return super.onmessage; }
  };
}

const report = { model: measuring ? 'base dimensions (512 wide, 6 + 6 layers, 16-bit)' : 'tiny (16 wide, 1 + 1 layer)' };
const run = {};
let context;
try {
  await check('on the microphone stage the engine fills the transcript while the take runs; stop keeps it', async () => {
    const stage = await startProgram(stagePath, [], { VELMARIN_HOME: folders.home, VELMARIN_SPEECH_MODEL: model }, /READY (\S+)/);
    const stageContext = await launchChromium(join(folders.profile, 'stage'), undefined, fakeMicrophone(wav));
    try {
      const page = stageContext.pages()[0] || await stageContext.newPage();
      const { byId, text, waitText } = pageSteps(page);
      await page.goto(stage.match[1]);
      await byId('mic-record').click();
      await waitText('mic-state', 'recording', 10000);
      await waitText('mic-transcript', '[せんせい]', 30000);
      await byId('mic-record').click();
      await waitText('mic-state', 'idle');
      assert(await text('mic-transcript') === '[せんせい]', await text('mic-transcript'));
      assert(await text('mic-error') === '', `error "${await text('mic-error')}"`);
      assert(Number(await text('mic-peak')) > 0.05, `peak ${await text('mic-peak')}: espeak-ng's voice was captured`);
    } finally {
      await stageContext.close();
      await stopProgram(stage);
    }
  });

  Object.assign(run, await startServerAndApp({ serverPath, appPath }, folders));
  const restartApp = async (speechModel) => {
    await stopProgram(run.app);
    run.app = await startProgram(appPath, ['--no-browser', '--port', '0'],
                                 { VELMARIN_HOME: folders.home, VELMARIN_SERVER_URL: run.apiBase, VELMARIN_SPEECH_MODEL: speechModel },
                                 /Velmarin: (\S+)/);
  };
  await restartApp(model);
  context = await launchChromium(join(folders.profile, 'app'), { width: 390, height: 844 }, fakeMicrophone(wav));
  await context.addInitScript(timeAudioAndPushes);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, text, waitText, openSection } = pageSteps(page);
  const openPronunciation = async () => {
    await page.goto(run.app.match[1]);
    await page.waitForSelector('[data-testid="auth-submit"], nav.tabbar, [data-testid^="sidebar-"]', { timeout: 8000 });
    if (await byId('auth-submit').count()) await signIn(page, learner);
    await openSection('Phát âm', 'pronunciation');
    await byId('pron-screen').waitFor({ timeout: 5000 });
  };
  // A take of the own text せんせい that runs until `seconds` of audio were posted, then stops.
  const take = async (seconds) => {
    await page.evaluate(() => { window.__posts = []; window.__pushes = []; });
    await byId('pron-record').click();
    await byId('pron-waveform').waitFor({ timeout: 8000 });
    const posts = Math.ceil((seconds * 48000) / 1024);
    await page.waitForFunction((n) => window.__posts.length >= n, posts, { timeout: 30000 });
    await byId('pron-record').click();
    await byId('pron-result').waitFor({ timeout: 5000 });
  };

  await check('pronunciation: a spoken せんせい heard by the engine → S and "Nghe được: せんせい"', async () => {
    await openPronunciation();
    await byId('pron-cat-Tự nhập').click();
    await byId('pron-custom').waitFor({ timeout: 3000 });
    await byId('pron-custom').fill('せんせい');
    await waitText('pron-kanji', 'せんせい');
    await take(measuring ? 4 : 2.5);
    assert(await text('pron-heard') === 'Nghe được: せんせい', await text('pron-heard'));
    assert(await text('pron-grade') === 'S', `grade ${await text('pron-grade')}`);
  });

  await check('while a take decodes, a level still reaches the drawn bars within a frame', async () => {
    const before = memoryOf(run.app);
    await take(measuring ? 6 : 3);
    const { posts, pushes } = await page.evaluate(() => ({ posts: window.__posts, pushes: window.__pushes }));
    // For each push that changed the bars: the time since the one audio post before it.
    const postToBars = [];
    for (let i = 1; i < pushes.length; ++i) {
      const since = posts.filter((t) => t > pushes[i - 1].drawn && t < pushes[i].arrived);
      if (since.length === 1 && pushes[i].bars) postToBars.push(pushes[i].drawn - since[0]);
    }
    assert(postToBars.length > 10, `${postToBars.length} timed redraws of ${pushes.length} pushes`);
    const sorted = [...postToBars].sort((a, b) => a - b);
    report.postToBarsMedianMs = median(postToBars);
    report.postToBarsP95Ms = sorted[Math.floor(sorted.length * 0.95)];
    report.postToBarsMaxMs = sorted[sorted.length - 1];
    report.postToBarsSamples = postToBars.length;
    report.memory = { ...memoryOf(run.app), beforeTakeRssKb: before.rssKb };
    assert(report.postToBarsMedianMs < 16.7, `median ${report.postToBarsMedianMs.toFixed(1)} ms from the post to the bars`);
    console.log(`       post → drawn bars while decoding: ${report.postToBarsMedianMs.toFixed(1)} ms median, `
                + `p95 ${report.postToBarsP95Ms.toFixed(1)}, max ${report.postToBarsMaxMs.toFixed(1)} (${postToBars.length}); `
                + `memory ${(report.memory.rssKb / 1024).toFixed(0)} MB, peak ${(report.memory.peakKb / 1024).toFixed(0)} MB`);
  });
  await noPageErrors(pageErrors);

  await check('a damaged model: a take says so instead of starting', async () => {
    await restartApp(damaged);
    await openPronunciation();
    await byId('pron-record').click();
    await waitText('pron-error', damagedSentence, 8000);
    assert(await byId('pron-waveform').count() === 0, 'no take runs');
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
