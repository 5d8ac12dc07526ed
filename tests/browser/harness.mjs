// What the browser test suites share: their checks and failure count, starting the programs they
// drive (the local study server, velmarin) and headless Chromium.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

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
    appPath: join(build, 'app/velmarin'),
    serverPath: join(build, 'tools/study-server/velmarin-study-server'),
  };
}

// A run's temporary folders: the learner's home, the study server's data and the browser's profile.
export function runFolders(suite) {
  const made = (what) => mkdtempSync(join(tmpdir(), `velmarin-${suite}-${what}-`));
  const folders = { home: made('home'), data: made('data'), profile: made('chromium') };
  folders.remove = () => { for (const folder of [folders.home, folders.data, folders.profile]) rmSync(folder, { recursive: true, force: true }); };
  return folders;
}

// The local study server on the run's data folder, then velmarin against it; resolves with both and
// the server's API address.
export async function startServerAndApp({ serverPath, appPath }, folders) {
  const env = { VELMARIN_HOME: folders.home };
  const server = await startProgram(serverPath, ['--port', '0', '--data', folders.data], env, /port (\d+)/);
  const apiBase = `http://127.0.0.1:${server.match[1]}/api/v1`;
  const app = await startProgram(appPath, ['--no-browser', '--port', '0'], { ...env, VELMARIN_SERVER_URL: apiBase }, /Velmarin: (\S+)/);
  return { server, app, apiBase };
}

// Ends whatever of a run was started (the browser, the application, the server) and removes its folders.
export async function endRun({ context, app, server }, folders) {
  if (context) await context.close();
  if (app) app.child.kill('SIGTERM');
  if (server) server.child.kill('SIGTERM');
  folders.remove();
}

// Runs named checks, printing "ok" or "FAIL <reason>" for each; `finish` exits non-zero after a failure.
// `noPageErrors` is a run's last check: no script error in the page (as `pageErrorsOf` collects them).
export function checker(suite) {
  const failures = [];
  const check = async (name, body) => {
    try { await body(); console.log(`  ok   ${name}`); }
    catch (error) { failures.push(name); console.log(`  FAIL ${name}: ${error.message.split('\n')[0]}`); }
  };
  const assert = (condition, message) => { if (!condition) throw new Error(message); };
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

// The script errors a page raises from now on.
export function pageErrorsOf(page) {
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  return errors;
}

// Fills the sign-in screen and submits it: a new account when `name` is given (the form's registration
// mode), else a sign-in. Resolves once the screen has gone.
export async function signIn(page, { name, email, password }) {
  const byId = (id) => page.locator(`[data-testid="${id}"]`);
  await byId('auth-submit').waitFor({ timeout: 5000 });
  if (name) {
    await byId('auth-mode').click();
    await byId('auth-name').waitFor({ timeout: 3000 });
    await byId('auth-name').fill(name);
  }
  await byId('auth-email').fill(email);
  await byId('auth-password').fill(password);
  await byId('auth-submit').click();
  await byId('auth-submit').waitFor({ state: 'detached', timeout: 8000 });
}

// Starts a program and resolves with the first match of `pattern` in its standard output.
export function startProgram(path, programArgs, env, pattern) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const child = spawn(path, programArgs, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => reject(new Error(`${path} did not start`)), 20000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = out.match(pattern);
      if (match) { clearTimeout(timer); resolve({ child, match, started, ready: performance.now() }); }
    });
    child.on('exit', (code) => reject(new Error(`${path} exited with ${code}`)));
  });
}

// Ends a started program and resolves once it has exited.
export const stopProgram = (program) => new Promise((resolve) => {
  program.child.removeAllListeners('exit');
  program.child.on('exit', resolve);
  program.child.kill('SIGTERM');
});

// Headless Chromium with a profile of its own, at a phone's size unless told otherwise.
export const launchChromium = (profile, viewport = { width: 390, height: 844 }) => chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium', headless: true, viewport,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
         '--disable-sync', '--no-first-run'],
});

export const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
