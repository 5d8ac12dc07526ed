// Browser test of the speech recogniser over a model, in headless Chromium whose fake microphone plays
// espeak-ng saying せんせい (a WAV that velmarin_speech_fixture writes), with a model in whisper's
// format made by the same fixture: random weights rigged to answer せんせい whatever they hear, while
// the engine does its whole work on the real audio. On the microphone's stage: the transcript comes
// from the engine while the take runs, stop keeps it, and the captured voice's peak is espeak-ng's.
// Usage: node tests/browser/speech-model.mjs <build folder> [--base]   (--base: a model of whisper
// base's dimensions, about 150 MB in the run's temporary folder)
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { checker, fakeMicrophone, launchChromium, pageSteps, runFolders, startProgram, stopProgram, suiteArguments } from './harness.mjs';

const { build } = suiteArguments('speech-model.mjs <build folder> [--base]');
const { check, assert, finish } = checker('speech model browser tests');
const fixture = join(build, 'tests/platform/recognition/velmarin_speech_fixture');
const stagePath = join(build, 'tests/browser/velmarin_microphone_stage');

const folders = runFolders('speech-model');
const model = join(folders.data, 'ggml-test.bin');
const wav = join(folders.data, 'sensei.wav');
try {
  execFileSync(fixture, ['model', model, ...(process.argv.includes('--base') ? ['--base'] : [])]);
  execFileSync(fixture, ['speak', 'せんせい', wav, '2.5']);
  await check('on the microphone stage the engine fills the transcript while the take runs; stop keeps it', async () => {
    const stage = await startProgram(stagePath, [], { VELMARIN_HOME: folders.home, VELMARIN_SPEECH_MODEL: model }, /READY (\S+)/);
    const context = await launchChromium(join(folders.profile, 'stage'), undefined, fakeMicrophone(wav));
    try {
      const page = context.pages()[0] || await context.newPage();
      const { byId, text, waitText } = pageSteps(page);
      await page.goto(stage.match[1]);
      await byId('mic-record').click();
      await waitText('mic-state', 'recording');
      await waitText('mic-transcript', '[せんせい]');
      await byId('mic-record').click();
      await waitText('mic-state', 'idle');
      assert(await text('mic-transcript') === '[せんせい]', await text('mic-transcript'));
      assert(await text('mic-error') === '', `error "${await text('mic-error')}"`);
      assert(Number(await text('mic-peak')) > 0.05, `peak ${await text('mic-peak')}: espeak-ng's voice was captured`);
    } finally {
      await context.close();
      await stopProgram(stage);
    }
  });
} catch (error) {
  await check('the suite runs', async () => { throw error; });
} finally {
  folders.remove();
}
finish();
