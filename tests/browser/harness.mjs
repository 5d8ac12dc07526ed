// What the browser test suites share: their checks and failure count, starting the programs they
// drive (the local study server, velmarin, the design-system gallery) and headless Chromium, and the
// steps they take on the application's page (sign-in, sections, the study card, colours and contrast).
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os, { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

// How long a step that must come (a selector, a text, a render) may take before it fails: bounds are the
// harness's, set on every browser context, so that a suite waits on the page's own signal and not on a
// guess of its own. Generous enough for a 2-core machine with every core compiling; a step that never
// comes still ends its check. VELMARIN_BROWSER_WAIT_MS sets another.
export const waitBound = Number(process.env.VELMARIN_BROWSER_WAIT_MS) || 30000;

// What a run started, so that a stop signal ends it all: the programs, the browsers and the folders.
const live = { programs: new Set(), contexts: new Set(), folders: new Set() };
let stopping = false;
// What a check waits on once the run is being stopped: nothing that settles, so the suite goes no further.
const halted = () => new Promise(() => {});

// How long one check may take in all. A wait inside the page's own script (an evaluate that awaits an
// event) has no step bound to end it; one that never settles would hold the suite, and the whole test
// run, until an outer time limit killed it without saying where. VELMARIN_CHECK_BOUND_MS sets another.
export const checkBound = Number(process.env.VELMARIN_CHECK_BOUND_MS) || 8 * waitBound;

// A run stopped before its end (a signal: a run's time limit, Ctrl-C, a closed terminal; or a check past
// its bound) ends there with `status`, after ending what it started. Left to the browser library, a
// signal closed the browser and the suite went on, each later check failing with "Target page, context
// or browser has been closed" as if the page had broken.
async function stopRun(reason, status) {
  stopping = true;
  console.log(`${reason}: the checks after this point did not run`);
  const running = (child) => child.exitCode === null && child.signalCode === null;
  const programs = [...live.programs].filter(running);
  // Programs that have not ended within the bound are killed, so that none outlives the run.
  const end = () => {
    for (const child of programs) if (running(child)) child.kill('SIGKILL');
    for (const folders of [...live.folders]) folders.remove();
    process.exit(status);
  };
  const bound = setTimeout(end, 10000);
  await Promise.allSettled([...[...live.contexts].map((context) => context.close()), ...programs.map((child) => stopProgram({ child }))]);
  clearTimeout(bound);
  end();
}
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.once(signal, () => {
    process.on(signal, () => process.exit(128 + os.constants.signals[signal]));  // a second one: at once
    stopRun(`stopped by ${signal}`, 128 + os.constants.signals[signal]);
  });
}

// The command line of a suite that drives the application: the build folder first, then options
// ("--screenshots DIR" is made when given). Exits with the usage when the build folder is missing.
export function suiteArguments(usage) {
  const args = process.argv.slice(2);
  const build = args[0];
  if (!build) { console.error(`usage: ${usage}`); process.exit(2); }
  const option = (name) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : undefined; };
  const shots = option('--screenshots');
  if (shots) mkdirSync(shots, { recursive: true });
  return {
    build, option, shots,
    // Writes a run's figures as JSON where "--report FILE" asks for them.
    writeReport: (report) => { const path = option('--report'); if (path) writeFileSync(path, JSON.stringify(report)); },
    appPath: join(build, 'app/velmarin'),
    serverPath: join(build, 'tools/study-server/velmarin-study-server'),
  };
}

// A run's temporary folders: the learner's home, the study server's data and the browser's profile.
export function runFolders(suite) {
  const made = (what) => mkdtempSync(join(tmpdir(), `velmarin-${suite}-${what}-`));
  const folders = { home: made('home'), data: made('data'), profile: made('chromium') };
  folders.remove = () => {
    live.folders.delete(folders);
    for (const folder of [folders.home, folders.data, folders.profile]) rmSync(folder, { recursive: true, force: true });
  };
  live.folders.add(folders);
  return folders;
}

// The local study server on the run's data folder, then velmarin against it; resolves with both, the
// server's API address, and how to start each again (the server on a port it names, the application
// against the same server).
// `onAppLog`, when given, hears the program's log (its standard error) instead of the suite's output.
export async function startServerAndApp({ serverPath, appPath }, folders, onAppLog = null) {
  const env = { VELMARIN_HOME: folders.home };
  const startServer = (port = '0') => startProgram(serverPath, ['--port', port, '--data', folders.data], env, /port (\d+)/);
  const server = await startServer();
  const apiBase = `http://127.0.0.1:${server.match[1]}/api/v1`;
  const startApp = () => startProgram(appPath, ['--no-browser', '--port', '0'], { ...env, VELMARIN_SERVER_URL: apiBase }, /Velmarin: (\S+)/,
                                      onAppLog);
  const app = await startApp();
  return { server, app, apiBase, startServer, startApp };
}

// The design-system gallery; resolves with the program and the page's address.
export async function startGallery(path) {
  const gallery = await startProgram(path, [], {}, /READY (\S+)/);
  return { ...gallery, url: gallery.match[1] };
}

// The gallery's cases: one opened from its list by name, and left back to the list.
export function galleryCases(page) {
  const byId = (id) => page.locator(`[data-testid="${id}"]`);
  return {
    openCase: async (name) => { await byId(`case-${name}`).click(); await byId('case-exit').first().waitFor(); },
    leaveCase: async () => { await byId('case-exit').first().click(); await byId('case-stack').waitFor(); },
  };
}

// The local study server, velmarin against it and Chromium on its page at `viewport`, signed in as a new
// learner (`signIn`'s fields). Fills `run` as each piece starts (server, app, apiBase, startServer,
// startApp, context, page, pageErrors), so `endRun(run, folders)` ends what did start after a failure.
// `onAppLog` as for startServerAndApp.
export async function startSignedIn(paths, folders, run, learner, viewport, onAppLog = null) {
  Object.assign(run, await startServerAndApp(paths, folders, onAppLog));
  run.context = await launchChromium(folders.profile, viewport);
  run.page = run.context.pages()[0] || await run.context.newPage();
  run.pageErrors = pageErrorsOf(run.page);
  await run.page.goto(run.app.match[1]);
  await signIn(run.page, learner);
  return run;
}

// The sizes most screenshots are taken at: a phone's and a desktop's.
export const phoneAndDesktop = [[390, 844], [1280, 800]];

// Screenshots of the page as it stands into `shots` (nothing when no folder was asked for): at each of
// `sizes` (the current size by default), in each of `schemes`, as "<name>-<width>-<scheme>.png"; the page
// is left light at the size it had. `prepare(width, scheme)`, when given, runs just before each picture,
// for a look that lasts only a moment (a flash, a pause after an answer).
export async function screenshots(page, shots, name, sizes = null, { schemes = ['light', 'dark'], prepare = null } = {}) {
  if (!shots) return;
  const before = page.viewportSize();
  for (const [width, height] of sizes || [[before.width, before.height]]) {
    if (width !== page.viewportSize().width || height !== page.viewportSize().height) await page.setViewportSize({ width, height });
    for (const scheme of schemes) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.waitForTimeout(400);
      if (prepare) await prepare(width, scheme);
      await page.screenshot({ path: join(shots, `${name}-${width}-${scheme}.png`) });
    }
  }
  await page.emulateMedia({ colorScheme: 'light' });
  if (before.width !== page.viewportSize().width || before.height !== page.viewportSize().height) {
    await page.setViewportSize(before);
    await page.waitForTimeout(200);
  }
}

// A browser profile of its own for a run, with what removes it.
export function profileFolder(suite) {
  const profile = mkdtempSync(join(tmpdir(), `velmarin-${suite}-chromium-`));
  const folder = { profile };
  folder.remove = () => { live.folders.delete(folder); rmSync(profile, { recursive: true, force: true }); };
  live.folders.add(folder);
  return folder;
}

// Ends whatever of a run was started (the browser, the application, the server) and removes its folders
// once the programs have exited: a program still writing into its home would leave a folder behind.
export async function endRun({ context, app, server }, folders) {
  if (context) await context.close();
  const running = [app, server].filter((program) => program && program.child.exitCode === null && program.child.signalCode === null);
  await Promise.all(running.map((program) => {
    const killer = setTimeout(() => program.child.kill('SIGKILL'), 10000);
    return stopProgram(program).then(() => clearTimeout(killer));
  }));
  folders.remove();
}

// A failed `assert` of a check, told apart from the browser library's errors when it is printed.
class CheckFailure extends Error {}
// A check that went past `checkBound`.
class CheckOverrun extends Error {}

// Runs named checks, printing "ok" or "FAIL <reason>" for each; `finish` exits non-zero after a failure.
// `noPageErrors` is a run's last check: no script error in the page (as `pageErrorsOf` collects them).
export function checker(suite) {
  const failures = [];
  // A check under way when a stop signal came is not judged: the stop, not the page, ended it.
  const check = async (name, body) => {
    if (stopping) return halted();
    let overrun;
    const bound = new Promise((resolve, reject) => {
      overrun = setTimeout(() => reject(new CheckOverrun(`it did not end within ${checkBound / 1000} s`)), checkBound);
    });
    try { await Promise.race([body(), bound]); }
    catch (error) {
      if (error instanceof CheckOverrun) {
        console.log(`  FAIL ${name}: ${error.message}`);
        // Its body still runs and holds the page: nothing after it could be judged.
        return stopRun(`${suite} stopped`, 1);
      }
      if (stopping) return halted();
      failures.push(name);
      // A check's own message is shown whole, its lines joined (a screen's text has several); a
      // Playwright error's first line says what failed, the rest is its call log.
      const said = error instanceof CheckFailure ? error.message.replaceAll('\n', ' ⏎ ') : error.message.split('\n')[0];
      console.log(`  FAIL ${name}: ${said}`);
      return undefined;
    }
    finally { clearTimeout(overrun); }
    if (stopping) return halted();
    console.log(`  ok   ${name}`);
    return undefined;
  };
  const assert = (condition, message) => { if (!condition) throw new CheckFailure(message); };
  return {
    check,
    assert,
    noPageErrors: (errors, name = 'no errors in the page') => check(name, async () => assert(errors.length === 0, errors.join('; '))),
    finish() {
      if (failures.length) {
        console.log(`${suite}: ${failures.length} failed`);
        process.exit(1);
      }
      console.log(`${suite}: all passed`);
    },
  };
}

// The script errors a page raises from now on; with `consoleErrors`, what it logs as an error too (an
// address of its own it could not load, a 404, among them).
export function pageErrorsOf(page, { consoleErrors = false } = {}) {
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (consoleErrors) {
    page.on('console', (message) => {
      if (message.type() === 'error') errors.push(`${message.text()} (${message.location().url || 'the page'})`);
    });
  }
  return errors;
}

// Waits until `test` (async, may read the page, a file or a server) holds, at most `waitBound`: for a
// state that comes with no element or event of its own to wait on (a geometry that settles, a record the
// server writes). Answers whether it came; the check then asserts on the state reached, so a slow
// machine waits longer and a wrong state still fails with what was seen instead.
export async function until(test, every = 50) {
  const end = Date.now() + waitBound;
  for (;;) {
    if (await test()) return true;
    if (Date.now() > end) return false;
    await new Promise((resolve) => setTimeout(resolve, every));
  }
}

// Types Japanese into the text field `field` (a locator for an input or a text area) as a learner does:
// こんにちは key by key, each removed again, then せん composed by an input method (the composition
// shown as it grows, then committed) and せい added. After each step, once the host has drawn the text,
// the field must be the element first typed in, still focused and holding the text: a field replaced by
// a render loses the focus, the rest of the keys and the composition. Throws with what was seen.
export async function typeJapanese(page, field) {
  const state = () => field.evaluate((element) => ({
    shown: element.tagName === 'TEXTAREA' ? element.textContent : element.getAttribute('value') ?? '',
    value: element.value,
    focused: document.activeElement === element,
    same: element === window.__typedField,
  }));
  const settled = async (wanted, step) => {
    await until(async () => (await state()).shown === wanted);
    const now = await state();
    if (now.value !== wanted || !now.focused || !now.same) {
      throw new Error(`after ${step} the field holds "${now.value}" (drawn "${now.shown}", "${wanted}" wanted), `
                      + `focused ${now.focused}, the element typed in ${now.same}`);
    }
  };
  await field.fill('');
  await field.click();
  await field.evaluate((element) => { window.__typedField = element; });
  await settled('', 'emptying it');
  await page.keyboard.type('こんにちは');
  await settled('こんにちは', 'typing こんにちは');
  for (let i = 0; i < 5; ++i) await page.keyboard.press('Backspace');
  await settled('', 'removing it');
  const ime = await page.context().newCDPSession(page);
  try {
    for (const step of ['s', 'せ', 'せn', 'せん']) {
      await ime.send('Input.imeSetComposition', { text: step, selectionStart: step.length, selectionEnd: step.length });
      await settled(step, `composing ${step}`);
    }
    await ime.send('Input.insertText', { text: 'せん' });
    await page.keyboard.insertText('せい');
    await settled('せんせい', 'committing せん, then せい');
  } finally {
    await ime.detach();
  }
}

// The steps every suite takes on the application's page: an element by its test id, its text, a wait
// for a text, and a section opened the way the window offers it (the sidebar when wide, else the tab
// bar, or the "Thêm" list when the tab bar has no room).
export function pageSteps(page) {
  const byId = (id) => page.locator(`[data-testid="${id}"]`);
  const tab = (title) => page.locator('nav.tabbar:visible button', { hasText: title });
  return {
    byId,
    tab,
    text: async (id) => (await byId(id).first().textContent()).trim(),
    waitText: (id, wanted) => page.waitForFunction(([i, t]) => {
      const element = document.querySelector(`[data-testid="${i}"]`);
      return element && element.textContent.includes(t);
    }, [id, wanted]).catch(async (error) => {
      const shown = await byId(id).first().textContent({ timeout: 1000 }).catch(() => 'nothing');
      throw new Error(`${id} never read "${wanted}" (it reads "${shown}"): ${error.message.split('\n')[0]}`);
    }),
    openSection: async (title, raw) => {
      if (raw && page.viewportSize().width >= 700) { await byId(`sidebar-${raw}`).click(); return; }
      if (await tab(title).count()) { await tab(title).click(); return; }
      // "Thêm" returns to the folded section last shown, if any; on it, "Thêm" is the list.
      const row = page.locator('.more-row', { hasText: title });
      await tab('Thêm').click();
      await row.waitFor({ timeout: 1500 }).catch(() => tab('Thêm').click());
      await row.click();
    },
  };
}

// The short landscape windows of phones, the smallest last: what the learner reads and presses must stand in each.
export const shortWindows = [[667, 375], [568, 320]];

// In the page: what of `selectors` (each the first shown element it matches) is not whole in view, each as
// "<selector> at y top–bottom, x left–right (the view …)": the window and every box around it that clips
// (a scroll view less its fade, where more of it lies that way) must hold its box, and at its middle no
// other element may stand over it (a bar, the tab bar). An element not shown is "<selector> not shown".
export const notInView = (page, selectors) => page.evaluate((wanted) => {
  const fade = 28;  // the fade at a scroll view's edge with more beyond (style.css)
  const problems = [];
  // An identity on a box drawn as its content alone (display: contents) stands for its first drawn child.
  const drawn = (e) => (e.getClientRects().length ? e : [...e.children].map(drawn).find(Boolean));
  for (const selector of wanted) {
    const element = [...document.querySelectorAll(selector)].map(drawn).find(Boolean);
    if (!element) { problems.push(`${selector} not shown`); continue; }
    const box = element.getBoundingClientRect();
    let view = { top: 0, bottom: innerHeight, left: 0, right: innerWidth };
    for (let e = element.parentElement; e; e = e.parentElement) {
      const style = getComputedStyle(e);
      if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
      const clip = e.getBoundingClientRect();
      view = { top: Math.max(view.top, clip.top + (e.classList.contains('more-above') ? fade : 0)),
               bottom: Math.min(view.bottom, clip.bottom - (e.classList.contains('more-below') ? fade : 0)),
               left: Math.max(view.left, clip.left), right: Math.min(view.right, clip.right) };
    }
    const within = box.top >= view.top - 0.5 && box.bottom <= view.bottom + 0.5 && box.left >= view.left - 0.5 && box.right <= view.right + 0.5;
    const x = box.left + box.width / 2, y = box.top + box.height / 2;
    const top = within ? document.elementFromPoint(x, y) : null;
    const covered = within && top && !(element === top || element.contains(top) || top.contains(element));
    if (!within || covered) {
      const r = Math.round;
      problems.push(`${selector} at y ${r(box.top)}–${r(box.bottom)}, x ${r(box.left)}–${r(box.right)} (the view y ${r(view.top)}–${r(view.bottom)}, ` +
                    `x ${r(view.left)}–${r(view.right)}${covered ? `; under ${top.tagName.toLowerCase()}.${[...top.classList].join('.')}` : ''})`);
    }
  }
  return problems;
}, selectors);

// The expression on the study card's front.
export const frontExpression = (page) => page.evaluate(() => document.querySelector('[data-testid="card-front"] [data-testid="card-expression"]').textContent);

// Turns and rates "Dễ" every card of a study session until `wanted` is on the front (at most 60 cards).
export async function rateUntilFront(page, wanted) {
  for (let guard = 0; guard < 60 && (await frontExpression(page)) !== wanted; ++guard) {
    const before = await frontExpression(page);
    await page.keyboard.press('Space');
    await page.locator('[data-testid="rating-4"]').waitFor();
    await page.keyboard.press('4');
    await page.waitForFunction((old) => {
      const e = document.querySelector('[data-testid="card-front"] [data-testid="card-expression"]');
      return e && e.textContent !== old;
    }, before);
  }
}

// In the page: colours as the page composes them and the WCAG contrast of two. Self-contained, for
// `evaluateWithColours` to hand to the page.
function colourMath() {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 1;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  const rgba = (css) => {
    context.clearRect(0, 0, 1, 1);
    context.fillStyle = '#000';
    context.fillStyle = css;
    context.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = context.getImageData(0, 0, 1, 1).data;
    return [r, g, b, a / 255];
  };
  const over = (top, bottom) => top.slice(0, 3).map((c, i) => c * top[3] + bottom[i] * (1 - top[3])).concat(1);
  const luminance = ([r, g, b]) => [r, g, b].map((v) => v / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
    .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
  const ratio = (x, y) => { const [a, b] = [luminance(x), luminance(y)].sort((p, q) => q - p); return (a + 0.05) / (b + 0.05); };
  return { rgba, over, ratio };
}

// In the page (with the harness's colours): every visible text node's contrast against the colours
// composed under its middle, and the targets smaller than 44 points (buttons, and what is drawn as one:
// links, a file chooser's label). Elements drawn at opacity 0 or disabled are not read.
export function measurePage({ rgba, over, ratio }) {
  const opacityOf = (element) => { let o = 1; for (let e = element; e; e = e.parentElement) o *= Number(getComputedStyle(e).opacity); return o; };
  const texts = [];
  const walker = document.createTreeWalker(document.getElementById('vl-root'), NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.textContent.trim();
    const element = node.parentElement;
    if (!text || !element || element.closest('svg, [aria-hidden="true"], :disabled, .off')) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const box = range.getBoundingClientRect();
    if (box.width < 1 || box.height < 1) continue;
    const x = box.left + box.width / 2, y = box.top + box.height / 2;
    if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) continue;
    const opacity = opacityOf(element);
    if (opacity < 0.05) continue;
    const stack = document.elementsFromPoint(x, y);
    if (!stack.length || !(stack[0] === element || element.contains(stack[0]) || stack[0].contains(element))) continue;  // covered
    // The layers under the text, from the bottom: each background, and each shape's fill.
    let ground = [255, 255, 255, 1];
    for (const layer of stack.slice().reverse()) {
      const style = getComputedStyle(layer);
      if (style.backgroundColor && style.backgroundColor !== 'rgba(0, 0, 0, 0)') {
        const fill = rgba(style.backgroundColor);
        fill[3] *= opacityOf(layer);
        ground = over(fill, ground);
      }
    }
    const ink = rgba(getComputedStyle(element).color);
    ink[3] *= opacity;
    const style = getComputedStyle(element);
    const size = parseFloat(style.fontSize);
    const large = size >= 24 || (Number(style.fontWeight) >= 700 && size >= 18.66);
    texts.push({ text: text.slice(0, 24), ratio: ratio(over(ink, ground), ground), large });
  }
  const small = [];
  for (const button of document.querySelectorAll('#vl-root :is(button, [role="button"], a[href], label.b)')) {
    let box = button.getBoundingClientRect();
    if (!box.width || button.closest('[aria-hidden="true"]') || opacityOf(button) < 0.05) continue;
    // A button that keeps a smaller drawn size reaches its target through a clear box around it.
    if (button.classList.contains('reach')) {
      const target = getComputedStyle(button, '::after');
      box = { width: parseFloat(target.width) || 0, height: parseFloat(target.height) || 0 };
    }
    if (box.width < 43.5 || box.height < 43.5)
      small.push(`${(button.getAttribute('aria-label') || button.textContent).trim().slice(0, 16) || button.dataset.testid || '?'} ${Math.round(box.width)}×${Math.round(box.height)}`);
  }
  return { texts, small };
}

// Runs `body(colours, arg)` in the page, `colours` being colourMath's functions; `body` may use nothing
// from outside itself, and `arg` must survive JSON.
export const evaluateWithColours = (page, body, arg = null) => page.evaluate(`(${body})((${colourMath})(), ${JSON.stringify(arg)})`);

// The texts of the page as it stands that read under 4.5:1 (3:1 when large), in the light scheme and in
// the dark one, each as `<scheme>: "<text>" <ratio>:1`; the page is left light.
export async function faintTexts(page) {
  const found = [];
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.waitForTimeout(200);  // a repaint in the new scheme
    const { texts } = await evaluateWithColours(page, measurePage);
    for (const t of texts) if (t.ratio < (t.large ? 3 : 4.5)) found.push(`${scheme}: "${t.text}" ${t.ratio.toFixed(2)}:1`);
  }
  await page.emulateMedia({ colorScheme: 'light' });
  return found;
}

// Fills the sign-in screen and submits it: a new account when `name` is given (the form's registration
// mode), else a sign-in. Resolves once the screen has gone.
export async function signIn(page, { name, email, password }) {
  const byId = (id) => page.locator(`[data-testid="${id}"]`);
  await byId('auth-submit').waitFor();
  if (name) {
    await byId('auth-mode').click();
    await byId('auth-name').waitFor();
    await byId('auth-name').fill(name);
  }
  await byId('auth-email').fill(email);
  await byId('auth-password').fill(password);
  await byId('auth-submit').click();
  await byId('auth-submit').waitFor({ state: 'detached' });
}

// Starts a program and resolves with the first match of `pattern` in its standard output. `onLog`, when
// given, takes the program's standard error (its log) chunk by chunk instead of the terminal.
export function startProgram(path, programArgs, env, pattern, onLog = null) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const child = spawn(path, programArgs, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', onLog ? 'pipe' : 'inherit'] });
    if (onLog) child.stderr.on('data', (chunk) => onLog(String(chunk)));
    let out = '';
    const timer = setTimeout(() => reject(new Error(`${path} did not start`)), 20000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = out.match(pattern);
      if (match) { clearTimeout(timer); resolve({ child, match, started, ready: performance.now() }); }
    });
    live.programs.add(child);
    child.once('exit', () => live.programs.delete(child));
    child.on('exit', (code) => reject(new Error(`${path} exited with ${code}`)));
  });
}

// Ends a started program and resolves once it has exited.
export const stopProgram = (program) => new Promise((resolve) => {
  program.child.removeAllListeners('exit');
  program.child.on('exit', resolve);
  program.child.kill('SIGTERM');
});

// Headless Chromium with a profile of its own, at a phone's size unless told otherwise; `extraArgs` adds
// switches of a suite's own (a fake microphone). Its steps wait at most `waitBound`; the harness, not the
// browser library, answers stop signals.
export async function launchChromium(profile, viewport = { width: 390, height: 844 }, extraArgs = []) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true, viewport,
    handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', ...extraArgs],
  });
  context.setDefaultTimeout(waitBound);
  live.contexts.add(context);
  context.on('close', () => live.contexts.delete(context));
  return context;
}

// A microphone for Chromium: its switches with a fake capture device that plays `wavPath` (looped), and
// the prompt answered yes unless `allow` is false (then the browser refuses).
export const fakeMicrophone = (wavPath, allow = true) => [
  '--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${wavPath}`, '--autoplay-policy=no-user-gesture-required',
  allow ? '--use-fake-ui-for-media-stream' : '--deny-permission-prompts',
];

// A mono 16-bit WAV of `seconds` at `rate`: a tone of `amplitude` (0 to 1) at `frequency`.
export function toneWav(path, { seconds = 2, rate = 48000, amplitude = 0.5, frequency = 440 } = {}) {
  const frames = Math.round(seconds * rate);
  const data = Buffer.alloc(44 + frames * 2);
  data.write('RIFF', 0); data.writeUInt32LE(36 + frames * 2, 4); data.write('WAVE', 8);
  data.write('fmt ', 12); data.writeUInt32LE(16, 16); data.writeUInt16LE(1, 20); data.writeUInt16LE(1, 22);
  data.writeUInt32LE(rate, 24); data.writeUInt32LE(rate * 2, 28); data.writeUInt16LE(2, 32); data.writeUInt16LE(16, 34);
  data.write('data', 36); data.writeUInt32LE(frames * 2, 40);
  for (let i = 0; i < frames; i += 1) data.writeInt16LE(Math.round(32767 * amplitude * Math.sin((2 * Math.PI * frequency * i) / rate)), 44 + i * 2);
  writeFileSync(path, data);
}

// The value under which `share` of the values lie (nearest rank): 0.5 the median, 0.95 the p95.
export const percentile = (values, share) => {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil(share * s.length) - 1))];
};
export const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
