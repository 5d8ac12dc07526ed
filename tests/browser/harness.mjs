// What the browser test suites share: their checks and failure count, starting the programs they
// drive (the local study server, velmarin) and headless Chromium.
import { spawn } from 'node:child_process';
import { chromium } from 'playwright-core';

// Runs named checks, printing "ok" or "FAIL <reason>" for each; `finish` exits non-zero after a failure.
export function checker(suite) {
  const failures = [];
  return {
    async check(name, body) {
      try { await body(); console.log(`  ok   ${name}`); }
      catch (error) { failures.push(name); console.log(`  FAIL ${name}: ${error.message.split('\n')[0]}`); }
    },
    assert(condition, message) { if (!condition) throw new Error(message); },
    finish() {
      if (failures.length) {
        console.log(`${suite}: ${failures.length} failed`);
        process.exit(1);
      }
      console.log(`${suite}: all passed`);
    },
  };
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
