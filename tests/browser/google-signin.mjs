// Browser tests of Google sign-in in the browser while it waits on the learner, in headless Chromium
// against the local study server, with a client identifier set and a desktop opener (xdg-open) that
// fails, as on a machine without a browser: the screen says to finish in the browser and shows the
// consent page's address, which the log prints too, as a link this browser opens in a new tab (a click
// or return; the provider's page answered by a route) that wraps within the sheet; a reloaded tab shows
// the same; the sign-in's port refuses a forged answer and keeps waiting; "Hủy" clears busy and closes
// the port at once; and the program stopped by SIGTERM or SIGINT while a sign-in waits ends with status
// 0, its files written.
// Exits non-zero when a check fails.
// Usage: node tests/browser/google-signin.mjs <build folder> [--screenshots DIR]
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { get } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  checker, endRun, launchChromium, pageErrorsOf, pageSteps, runFolders, screenshots, startProgram, suiteArguments, until,
} from './harness.mjs';

const { shots, appPath, serverPath } = suiteArguments('google-signin.mjs <build folder> [--screenshots DIR]');
const { check, assert, finish, noPageErrors } = checker('Google sign-in browser tests');

// An opener that fails at once, as xdg-open does without a browser to hand the address to.
const openerFolder = mkdtempSync(join(tmpdir(), 'velmarin-google-opener-'));
writeFileSync(join(openerFolder, 'xdg-open'), '#!/bin/sh\nexit 3\n');
chmodSync(join(openerFolder, 'xdg-open'), 0o755);

// Whether something listens on 127.0.0.1:port.
const listening = (port) => new Promise((resolve) => {
  const socket = connect({ host: '127.0.0.1', port });
  socket.once('connect', () => { socket.destroy(); resolve(true); });
  socket.once('error', () => resolve(false));
});
// A request to the sign-in's port as another program on the machine would send it; its status.
const statusOf = (url) => new Promise((resolve) => {
  get(url, (reply) => { reply.resume(); resolve(reply.statusCode); }).once('error', () => resolve(0));
});
const portOf = (consent) => Number(new URL(new URL(consent).searchParams.get('redirect_uri')).port);

const folders = runFolders('google');
const run = {};
let log = '';
try {
  const startServer = startProgram(serverPath, ['--port', '0', '--data', folders.data], { VELMARIN_HOME: folders.home }, /port (\d+)/);
  run.server = await startServer;
  const startApp = () => startProgram(appPath, ['--no-browser', '--port', '0'], {
    VELMARIN_HOME: folders.home,
    VELMARIN_SERVER_URL: `http://127.0.0.1:${run.server.match[1]}/api/v1`,
    VELMARIN_GOOGLE_CLIENT_ID: 'velmarin-test.apps.example',
    PATH: `${openerFolder}:${process.env.PATH}`,
  }, /Velmarin: (\S+)/, (chunk) => { log += chunk; });
  run.app = await startApp();
  run.context = await launchChromium(folders.profile);
  const page = run.context.pages()[0] || await run.context.newPage();
  const pageErrors = pageErrorsOf(page);
  const { byId, waitText } = pageSteps(page);
  await page.goto(run.app.match[1]);
  await byId('auth-submit').waitFor();

  let consent = '';
  await check('a waiting sign-in says to finish in the browser and shows the consent address, printed in the log too', async () => {
    await byId('google-sign-in').click();
    await byId('google-waiting').waitFor();
    await waitText('auth-submit', 'Đang xử lý…');
    assert(await page.getByText('Hãy hoàn tất đăng nhập Google trong trình duyệt').count() === 1, 'where to finish');
    consent = (await byId('google-consent-address').textContent()).trim();
    assert(consent.startsWith('https://accounts.google.com/o/oauth2/v2/auth?'), `the address shown: ${consent}`);
    assert(new URL(consent).searchParams.get('client_id') === 'velmarin-test.apps.example', 'the configured client');
    await until(() => log.includes(consent));
    assert(log.includes(`hãy mở địa chỉ này trong trình duyệt: ${consent}`), `the log: ${log}`);
    assert(await listening(portOf(consent)), 'the sign-in listens on its port');
    const cancel = await byId('google-cancel').boundingBox();
    assert(Math.round(cancel.height) >= 44 && Math.round(cancel.width) >= 44, `"Hủy" is a ${cancel.width}×${cancel.height} px target`);
  });

  await check('the consent address is a link the browser opens in a new tab, by a click or by return, and it wraps within the sheet', async () => {
    const link = byId('google-consent-address');
    const shown = await link.evaluate((a) => ({ tag: a.tagName, href: a.getAttribute('href'), target: a.getAttribute('target'), rel: (a.getAttribute('rel') || '').split(' ') }));
    assert(shown.tag === 'A' && shown.href === consent, `the address is a link to itself: ${JSON.stringify(shown)}`);
    assert(shown.target === '_blank' && shown.rel.includes('noopener') && shown.rel.includes('noreferrer'), `a new tab with no hold on this one: ${JSON.stringify(shown)}`);
    // The provider's page is answered here: nothing leaves the machine.
    const provider = 'https://accounts.google.com/**';
    await run.context.route(provider, (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '<title>consent</title>' }));
    try {
      for (const [way, open] of [['a click', () => link.click()], ['return', async () => { await link.focus(); await page.keyboard.press('Enter'); }]]) {
        const [opened] = await Promise.all([run.context.waitForEvent('page'), open()]);
        await opened.waitForLoadState();
        assert(opened.url() === new URL(consent).href, `${way} opened ${opened.url()}`);
        await opened.close();
        assert(await byId('google-waiting').count() === 1, `${way} left the sign-in waiting`);
      }
    } finally {
      await run.context.unroute(provider);
    }
    for (const [width, height] of [[390, 844], [844, 390], [1280, 800]]) {
      await page.setViewportSize({ width, height });
      const fit = await link.evaluate((a) => {
        const box = a.getBoundingClientRect();
        const scroller = a.closest('.scr').getBoundingClientRect();
        return { left: box.left, right: box.right, height: box.height, within: [scroller.left, scroller.right], overflow: a.scrollWidth - a.clientWidth };
      });
      assert(fit.left >= fit.within[0] && fit.right <= fit.within[1] && fit.overflow <= 0, `at ${width}×${height} the address overflows: ${JSON.stringify(fit)}`);
      assert(fit.height >= 44, `at ${width}×${height} the link is ${fit.height} px tall`);
    }
    await page.setViewportSize({ width: 390, height: 844 });
  });

  await check('a reloaded tab shows the same wait', async () => {
    await page.reload();
    await byId('google-waiting').waitFor();
    assert((await byId('google-consent-address').textContent()).trim() === consent, 'the same address');
    assert(await byId('google-sign-in').isDisabled(), 'the Google button stays disabled');
  });

  await check('a forged answer on the sign-in\'s port is refused and the sign-in keeps waiting', async () => {
    const port = portOf(consent);
    const state = new URL(consent).searchParams.get('state');
    assert(await statusOf(`http://127.0.0.1:${port}/?state=forged&code=x`) === 400, 'a forged state');
    assert(await statusOf(`http://localhost:${port}/?state=${state}&code=x`) === 400, 'the state through another Host');
    await page.waitForTimeout(300);
    assert(await byId('google-waiting').count() === 1, 'still waiting');
    assert(await byId('auth-error').count() === 0, 'no error shown');
    assert(await listening(port), 'still listening');
  });

  await screenshots(page, shots, 'google-waiting', [[390, 844], [844, 390], [1280, 800]]);

  await check('"Hủy" clears busy at once and closes the port', async () => {
    await byId('google-cancel').click();
    await byId('google-waiting').waitFor({ state: 'detached' });
    await waitText('auth-submit', 'Đăng nhập');
    assert(!(await byId('google-sign-in').isDisabled()), 'the Google button is back');
    assert(await byId('auth-error').count() === 0, 'a cancel shows nothing');
    assert(!(await listening(portOf(consent))), 'the port is closed');
  });

  // The scene is active while any tab is visible: a second tab that opens and closes (around a reload of
  // the first, or not) leaves the first one able to start a sign-in.
  const sequences = [
    ['a second tab opened, then closed', async () => {}],
    ['a second tab opened, the first reloaded, the second closed', async () => { await page.reload(); await byId('auth-submit').waitFor(); }],
  ];
  for (const [name, between] of sequences) {
    await check(`${name}: "Tiếp tục với Google" in the first starts the sign-in`, async () => {
      const second = await run.context.newPage();
      await second.goto(run.app.match[1]);
      await pageSteps(second).byId('auth-submit').waitFor();
      await between();
      await second.close();
      await page.waitForTimeout(300);  // the closed tab's last word and its stream's end reach the program
      await byId('google-sign-in').click();
      await Promise.race([byId('google-waiting').waitFor(), byId('auth-error').waitFor()]);
      const error = await byId('auth-error').count() ? await byId('auth-error').textContent() : '';
      assert(error === '' && await byId('google-waiting').count() === 1, `no sign-in started: "${error.trim()}"`);
      await byId('google-cancel').click();
      await byId('google-waiting').waitFor({ state: 'detached' });
    });
  }

  for (const signal of ['SIGTERM', 'SIGINT']) {
    await check(`${signal} while a sign-in waits ends the program with status 0, its files written`, async () => {
      if (!run.app) {
        run.app = await startApp();
        await page.goto(run.app.match[1]);
      }
      await byId('google-sign-in').click();
      await byId('google-waiting').waitFor();
      const waiting = (await byId('google-consent-address').textContent()).trim();
      const { child } = run.app;
      child.removeAllListeners('exit');  // the start's listener takes any exit for a failure to start
      const ended = new Promise((resolve) => child.once('exit', (code, killed) => resolve({ code, killed })));
      child.kill(signal);
      const { code, killed } = await ended;
      run.app = null;
      assert(code === 0 && killed === null, `ended with ${code ?? killed}; the log's end: ${log.slice(-400)}`);
      assert(!log.includes('terminate called'), 'no abort');
      assert(!(await listening(portOf(waiting))), 'the port went with the program');
      assert(readFileSync(join(folders.home, 'velmarin', 'defaults.json'), 'utf8').includes('velmarin_device_id'), 'the settings are on disk');
    });
  }

  await noPageErrors(pageErrors);
} finally {
  await endRun(run, folders);
  rmSync(openerFolder, { recursive: true, force: true });
}
finish();
