// Browser test of the speech recogniser over a model, in headless Chromium whose fake microphone plays
// espeak-ng saying せんせい (a WAV that velmarin_speech_fixture writes), with a model in whisper's
// format made by the same fixture: random weights rigged to answer one text whatever they hear, while
// the engine does its whole work on the real audio.
// - On the microphone's stage: the transcript comes from the engine while the take runs, stop keeps it,
//   and the captured voice's peak is espeak-ng's.
// - In the program, "Phát âm" on its first word: a take through the engine to the card's score. What
//   the engine heard is read from the program's log (its debug line for each result), never assumed:
//   the card says "Nghe được: " that text, and its grade and score are the scorer's for that text
//   (velmarin_speech_fixture score) at some level of the voice.
// - A damaged model: the take says the Vietnamese sentence for it, the log says why, the program lives.
// The report (--report FILE): the program's resident memory before and while the take decodes, each
// decoding's time, the main actor's latency while it decodes (an audio post and a pushed page to the
// drawn bars) and how long the stop takes to show the score.
// Usage: node tests/browser/speech-model.mjs <build folder> [--base] [--seconds S] [--report FILE]
//   --base: a model of whisper base's dimensions (about 150 MB in the run's temporary folder);
//   --seconds: how long the measured take runs at least (default 4)
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { barTimings, timeBars } from './bars.mjs';
import {
  checker, fakeMicrophone, launchChromium, pageErrorsOf, pageSteps, runFolders, signIn, startProgram, stopProgram, suiteArguments,
} from './harness.mjs';

const { build, option, appPath, serverPath, writeReport } = suiteArguments(
  'speech-model.mjs <build folder> [--base] [--seconds S] [--report FILE]');
const { check, assert, finish, noPageErrors } = checker('speech model browser tests');
const fixture = join(build, 'tests/platform/recognition/velmarin_speech_fixture');
const stagePath = join(build, 'tests/browser/velmarin_microphone_stage');
const base = process.argv.includes('--base');
const takeSeconds = Number(option('--seconds') || 4);

const learner = { name: 'Nghe Thử', email: 'nghethu@velmarin.app', password: 'matkhau-123' };
const damagedMessage = 'Tệp mô hình nhận diện giọng nói bị hỏng hoặc không đúng định dạng. Hãy tải lại mô hình.';
const heardLine = /\[speech\] the engine heard \((partial|final), ([\d.]+) s of audio decoded in ([\d.]+) s\): (.*)/g;

// The program's resident memory now and at its highest, in MB (Linux's /proc).
function memoryOf(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))[1]);
  return { rssMB: kb('VmRSS') / 1024, peakMB: kb('VmHWM') / 1024 };
}

// Resolves once the program's log (as startApp keeps it) says `pattern`.
const waitForLog = (log, pattern, timeout = 120000) => new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error(`the log never said ${pattern}`)), timeout);
  const met = () => {
    if (!pattern.test(log.text)) return false;
    clearTimeout(timer);
    resolve();
    return true;
  };
  if (!met()) log.waiters.push(met);
});

const folders = runFolders('speech-model');
const model = join(folders.data, 'ggml-test.bin');
const damaged = join(folders.data, 'ggml-damaged.bin');
const wav = join(folders.data, 'sensei.wav');
const report = { model: base ? 'base' : 'tiny' };
const programs = [];
let context;
try {
  execFileSync(fixture, ['model', model, ...(base ? ['--base'] : [])]);
  // The same model cut short: its tensors end before their data.
  writeFileSync(damaged, readFileSync(model).subarray(0, 4096));
  execFileSync(fixture, ['speak', 'せんせい', wav, '2.5']);

  await check('on the microphone stage the engine fills the transcript while the take runs; stop keeps it', async () => {
    const stage = await startProgram(stagePath, [], { VELMARIN_HOME: folders.home, VELMARIN_SPEECH_MODEL: model }, /READY (\S+)/);
    programs.push(stage);
    const stageContext = await launchChromium(join(folders.profile, 'stage'), undefined, fakeMicrophone(wav));
    try {
      const page = stageContext.pages()[0] || await stageContext.newPage();
      const { byId, text, waitText } = pageSteps(page);
      await page.goto(stage.match[1]);
      await byId('mic-record').click();
      await waitText('mic-state', 'recording', 20000);  // Chromium's start and the page's claim, on a loaded machine
      await waitText('mic-transcript', '[せんせい]', base ? 180000 : 30000);  // a decoding at base's size takes seconds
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

  const server = await startProgram(serverPath, ['--port', '0', '--data', folders.data], { VELMARIN_HOME: folders.home }, /port (\d+)/);
  programs.push(server);
  const apiBase = `http://127.0.0.1:${server.match[1]}/api/v1`;
  // The program with a speech model, its log kept: resolves with it and the log so far.
  const startApp = async (speechModel) => {
    const log = { text: '', waiters: [] };
    const app = await startProgram(appPath, ['--no-browser', '--port', '0'], {
      VELMARIN_HOME: folders.home, VELMARIN_SERVER_URL: apiBase, VELMARIN_SPEECH_MODEL: speechModel, VELMARIN_LOG_LEVEL: 'debug',
    }, /Velmarin: (\S+)/, (chunk) => {
      log.text += chunk;
      log.waiters = log.waiters.filter((met) => !met());
    });
    programs.push(app);
    return { app, log };
  };
  context = await launchChromium(join(folders.profile, 'app'), { width: 390, height: 844 }, fakeMicrophone(wav));
  await context.addInitScript(timeBars);
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, text, waitText, openSection } = pageSteps(page);
  let registered = false;  // every start of the program begins signed out
  // Signed in (`signedIn` runs then), on the pronunciation section.
  const openPronunciation = async (app, signedIn = () => {}) => {
    await page.goto(app.match[1]);
    await page.waitForSelector('[data-testid="auth-submit"]');
    await signIn(page, registered ? { email: learner.email, password: learner.password } : learner);
    registered = true;
    signedIn();
    await openSection('Phát âm', 'pronunciation');
    await byId('pron-screen').waitFor();
  };

  await check('"Phát âm": a take through the engine to the card, scored from what the engine heard', async () => {
    const { app, log } = await startApp(model);
    const memory = { during: [] };
    await openPronunciation(app, () => { memory.signedIn = memoryOf(app.child.pid); });
    const kana = await text('pron-kana');
    const heard = () => [...log.text.matchAll(heardLine)].map((m) => ({ pass: m[1], audioS: Number(m[2]), decodeS: Number(m[3]), text: m[4] }));
    // The card's recogniser loads the model when the section opens: the take starts once it has.
    await waitForLog(log, /the speech model \S+ is loaded/);
    memory.before = memoryOf(app.child.pid);
    await page.evaluate(() => { window.__posts = []; window.__pushes = []; });
    await byId('pron-record').click();
    await byId('pron-waveform').waitFor();
    const began = Date.now();
    // The take runs until the engine has reported and the take has lasted `takeSeconds`; its memory
    // is sampled meanwhile.
    const sampler = setInterval(() => memory.during.push(memoryOf(app.child.pid)), 250);
    try {
      await Promise.all([waitForLog(log, /the engine heard/, 180000), page.waitForTimeout(takeSeconds * 1000)]);
    } finally {
      clearInterval(sampler);
    }
    memory.during.push(memoryOf(app.child.pid));
    const { posts, pushes } = await page.evaluate(() => ({ posts: window.__posts, pushes: window.__pushes }));
    const stopped = Date.now();
    await byId('pron-record').click();
    await byId('pron-result').waitFor({ timeout: 60000 });
    const stopToScoreMs = Date.now() - stopped;
    const results = heard();
    // The card scores the last result that reached it before the stop; the rigged model says the same
    // text each time, so the last one the log shows.
    const last = results[results.length - 1].text;
    const scored = (level) => JSON.parse(execFileSync(fixture, ['score', kana, last, String(level)], { encoding: 'utf8' }));
    const [silent, loud] = [scored(0), scored(1)];
    assert(results.every((r) => r.text === last), `the engine said ${results.map((r) => r.text).join(', ')}`);
    assert(await text('pron-heard') === `Nghe được: ${loud.transcript}`, `${await text('pron-heard')} for the engine's "${last}"`);
    assert(silent.grade === loud.grade, `the grade of "${last}" against ${kana} depends on the voice: ${silent.grade} to ${loud.grade}`);
    assert(await text('pron-grade') === loud.grade, `grade ${await text('pron-grade')}, the scorer's ${loud.grade}`);
    const score = Number(await text('pron-score'));
    assert(score >= silent.score && score <= loud.score, `score ${score}, the scorer's ${silent.score}–${loud.score}`);
    assert(await byId('pron-error').count() === 0, `error "${await byId('pron-error').count() && await text('pron-error')}"`);

    const timings = barTimings(posts, pushes);
    const decodes = results.map(({ pass, audioS, decodeS }) => ({ pass, audioS, decodeS }));
    Object.assign(report, {
      takeSeconds: (stopped - began) / 1000, decodes, stopToScoreMs, ...timings,
      memoryMB: {
        signedIn: Number(memory.signedIn.rssMB.toFixed(1)),
        beforeTake: Number(memory.before.rssMB.toFixed(1)),
        duringTakeMax: Number(Math.max(...memory.during.map((m) => m.rssMB)).toFixed(1)),
        peak: Number(memoryOf(app.child.pid).peakMB.toFixed(1)),
      },
    });
    console.log(`       ${report.model} model: ${decodes.length} decodings (${decodes.map((d) => `${d.audioS} s in ${d.decodeS} s`).join(', ')}); `
                + `memory ${report.memoryMB.signedIn} MB signed in, ${report.memoryMB.beforeTake} MB before the take, ${report.memoryMB.duringTakeMax} MB at most during it (peak ${report.memoryMB.peak} MB)`);
    console.log(`       while it decodes: audio post → drawn bars median ${timings.postToBars.medianMs?.toFixed(1)} ms (p95 `
                + `${timings.postToBars.p95Ms?.toFixed(1)}, max ${timings.postToBars.maxMs?.toFixed(1)}, ${timings.postToBars.samples} timed), `
                + `push → bars median ${timings.pushToBars.medianMs?.toFixed(1)} ms; stop → score ${stopToScoreMs} ms`);
    // A second take, and the program stopped while it decodes: the cancelled decoding may still be in
    // its step as the program exits.
    await byId('pron-record').click();
    await byId('pron-waveform').waitFor();
    await waitForLog(log, /the engine heard[^\n]*\n[\s\S]*the engine heard/, 180000);
    const exitCode = await stopProgram(app);
    assert(exitCode === 0, `the program exited with ${exitCode} while a decoding ended`);
  });

  await check('a damaged model: the card says so, the log says why, the program goes on', async () => {
    const { app, log } = await startApp(damaged);
    await openPronunciation(app);
    await byId('pron-record').click();
    await waitText('pron-error', damagedMessage, 10000);
    assert(await byId('pron-waveform').count() === 0, 'no take runs');
    assert(log.text.includes(`the speech model ${damaged} is refused`), 'the log names the refused model');
    await openSection('Ôn tập', 'study');
    await openSection('Phát âm', 'pronunciation');
    await byId('pron-screen').waitFor();
    assert(app.child.exitCode === null && app.child.signalCode === null, 'the program is still running');
    await stopProgram(app);
  });
  await noPageErrors(pageErrors);
  writeReport(report);
} catch (error) {
  await check('the suite runs', async () => { throw error; });
} finally {
  if (context) await context.close().catch(() => {});
  for (const program of programs) if (program.child.exitCode === null && program.child.signalCode === null) await stopProgram(program);
  folders.remove();
}
finish();
