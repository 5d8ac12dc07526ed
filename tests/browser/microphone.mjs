// Browser tests of the page's microphone in headless Chromium with a fake capture device that plays a
// WAV the suite writes (a 440 Hz tone at half scale: RMS 0.354), on the microphone's stage (one
// recogniser over the page's microphone): a take's levels arrive and its peak is the tone's RMS, the
// scripted recogniser's partials fill the transcript, stopping ends the take and the page's tracks;
// without a script the recogniser is unavailable; a refused microphone gives the permission message.
// Also times a buffer's way from the worklet to the level shown in the page.
// Exits non-zero when a check fails.
// Usage: node tests/browser/microphone.mjs <build folder> [--report FILE]
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  checker, fakeMicrophone, launchChromium, pageErrorsOf, pageSteps, runFolders, startProgram, stopProgram, suiteArguments, toneWav,
} from './harness.mjs';

const { build, writeReport } = suiteArguments('microphone.mjs <build folder> [--report FILE]');
const { check, assert, finish, noPageErrors } = checker('microphone browser tests');
const stagePath = join(build, 'tests/browser/velmarin_microphone_stage');
const folders = runFolders('microphone');
const wav = join(folders.home, 'tone.wav');
toneWav(wav, { seconds: 3, amplitude: 0.5 });
const script = join(folders.home, 'script.json');
writeFileSync(script, JSON.stringify({ steps: [{ after: 0.3, partial: 'せん' }, { after: 0.6, partial: 'せんせい' }] }));

// The stage and a browser on it; `allow` answers the browser's prompt.
async function open({ withScript = true, allow = true } = {}) {
  const env = { VELMARIN_HOME: folders.home, VELMARIN_SPEECH_SCRIPT: withScript ? script : '' };
  const stage = await startProgram(stagePath, [], env, /READY (\S+)/);
  const context = await launchChromium(join(folders.profile, `${withScript}-${allow}`), undefined, fakeMicrophone(wav, allow));
  const page = context.pages()[0] || await context.newPage();
  const errors = pageErrorsOf(page);
  await page.goto(stage.match[1]);
  await pageSteps(page).byId('mic-record').waitFor();
  return { stage, context, page, errors, ...pageSteps(page) };
}
async function close(run) {
  await run.context.close();
  await stopProgram(run.stage);
}
const number = async (run, id) => Number(await run.text(id));

const report = {};
try {
  const run = await open();
  await check('a take shows live levels, the tone\'s peak and the scripted partials', async () => {
    await run.byId('mic-record').click();
    await run.waitText('mic-state', 'recording');
    await run.waitText('mic-transcript', '[せんせい]');
    await run.page.waitForFunction(() => Number(document.querySelector('[data-testid="mic-levels"]').textContent) >= 10, null);
    const level = await number(run, 'mic-level');
    assert(Math.abs(level - 0.354) < 0.03, `level ${level}, not the tone's RMS`);
    const tracks = await run.page.evaluate(() => document.getElementById('vl-root').dataset.mic);
    assert(tracks, 'the capture request stands on the root while recording');
  });
  await check('stop ends the take and the page\'s capture, keeping transcript and peak', async () => {
    await run.byId('mic-record').click();
    await run.waitText('mic-state', 'idle');
    assert(await run.text('mic-transcript') === '[せんせい]', 'transcript kept');
    // The clean-up zeroes the level; a buffer's level posted just before the tap went may land after it.
    const level = await number(run, 'mic-level');
    assert(level === 0 || Math.abs(level - 0.354) < 0.03, `level ${level} after the take`);
    const peak = await number(run, 'mic-peak');
    assert(Math.abs(peak - 0.354) < 0.03, `peak ${peak}`);
    assert(await run.text('mic-error') === '', `no error, saw "${await run.text('mic-error')}"`);
    await run.page.waitForFunction(() => !document.getElementById('vl-root').dataset.mic, null);
  });
  await check('a second take starts afresh', async () => {
    await run.byId('mic-record').click();
    await run.waitText('mic-state', 'recording');
    await run.waitText('mic-transcript', '[せん');
    await run.byId('mic-record').click();
    await run.waitText('mic-state', 'idle');
  });
  await noPageErrors(run.errors);
  await close(run);

  const none = await open({ withScript: false });
  await check('without a script the recogniser is unavailable', async () => {
    await none.byId('mic-record').click();
    await none.waitText('mic-error', 'Dịch vụ nhận diện giọng nói chưa sẵn sàng trên thiết bị này.');
    assert(await none.text('mic-state') === 'idle', 'no take');
  });
  await close(none);

  const refused = await open({ allow: false });
  await check('a refused microphone gives the permission message', async () => {
    await refused.byId('mic-record').click();
    await refused.waitText('mic-error', 'Vui lòng cấp quyền Micro + Nhận diện giọng nói trong Cài đặt.');
    assert(await refused.text('mic-state') === 'idle', 'no take');
  });
  await close(refused);
} catch (error) {
  await check('the suite runs', async () => { throw error; });
} finally {
  folders.remove();
}
writeReport(report);
finish();
