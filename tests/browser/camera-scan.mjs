// Browser tests of the answer-sheet scan with the page's camera, in headless Chromium with its fake
// camera playing photographs the suite makes: a sheet from the answer-sheet tool laid on a table, turned
// and tilted in perspective (drawn by Chromium itself with CSS 3D transforms), written as Y4M video.
// In a running exam-mode paper "Quét" shows the camera; a sheet that keeps moving is outlined where it
// lies but not taken; a sheet held still is found, straightened and read (the grid counts its marks,
// which go into the paper). With the camera refused the panel says so in Vietnamese and a tilted
// photo chosen as a file is straightened and read the same way.
// Screenshots (--screenshots DIR): the camera with the moving sheet outlined, and the grid read from
// the camera's sheet, at phone and desktop widths, light and dark.
// Exits non-zero when a check fails.
// Usage: node tests/browser/camera-scan.mjs <build folder> [--screenshots DIR]
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import {
  checker, endRun, launchChromium, pageErrorsOf, pageSteps, runFolders, screenshots, signIn, startServerAndApp, suiteArguments,
} from './harness.mjs';

const { build, shots, appPath, serverPath } = suiteArguments('camera-scan.mjs <build folder> [--screenshots DIR]');
const { check, assert, finish, noPageErrors } = checker('camera scan browser tests');
const sizes = [[390, 844], [1280, 800]];
const marks = 'A . C D . B . . . .';  // questions 1, 3, 4 and 6: A, C, D, B

// The sheet on a table, `poses` one frame each (a CSS transform of the sheet), as Y4M (4:2:0) and the
// first frame as PNG.
async function photographs(sheetPng, width, height, poses) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
  const page = await browser.newPage({ viewport: { width, height } });
  await page.setContent(`<body style="margin:0;width:${width}px;height:${height}px;overflow:hidden;perspective:1400px;
      background:repeating-linear-gradient(100deg,#6b4a33 0 18px,#76523a 18px 31px,#5f412c 31px 44px)">
    <img id="sheet" src="data:image/png;base64,${sheetPng.toString('base64')}" style="position:absolute;transform-origin:50% 50%"></body>`);
  await page.waitForFunction(() => document.getElementById('sheet').complete);
  const header = Buffer.from(`YUV4MPEG2 W${width} H${height} F30:1 Ip A1:1 C420jpeg\n`);
  const frames = [];
  let first = null;
  for (const pose of poses) {
    await page.evaluate(([style]) => { document.getElementById('sheet').style.cssText += style; }, [pose]);
    const png = await page.screenshot();
    first = first || png;
    // The frame's planes (Y, then U and V at half size, as Y4M's 4:2:0 lays them), made in a page and
    // handed over as base64: a frame's worth of numbers is too much for one answer.
    const planes = await page.evaluate(async (data) => {
      const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${data}`)).blob());
      const w = bitmap.width, h = bitmap.height;
      const canvas = new OffscreenCanvas(w, h);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const rgba = context.getImageData(0, 0, w, h).data;
      const out = new Uint8Array(w * h * 3 / 2);
      const clamp = (x) => Math.max(0, Math.min(255, Math.round(x)));
      for (let row = 0; row < h; row++) {
        for (let col = 0; col < w; col++) {
          const i = (row * w + col) * 4;
          out[row * w + col] = clamp(0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2]);
          if (row % 2 === 0 && col % 2 === 0) {
            const j = (row / 2) * (w / 2) + col / 2;
            out[w * h + j] = clamp(128 - 0.168736 * rgba[i] - 0.331264 * rgba[i + 1] + 0.5 * rgba[i + 2]);
            out[w * h * 5 / 4 + j] = clamp(128 + 0.5 * rgba[i] - 0.418688 * rgba[i + 1] - 0.081312 * rgba[i + 2]);
          }
        }
      }
      let text = '';
      for (let at = 0; at < out.length; at += 0x8000) text += String.fromCharCode(...out.subarray(at, at + 0x8000));
      return btoa(text);
    }, png.toString('base64'));
    frames.push(Buffer.from('FRAME\n'), Buffer.from(planes, 'base64'));
  }
  await browser.close();
  return { y4m: Buffer.concat([header, ...frames]), png: first };
}

const folders = runFolders('camera-scan');
const sheetPath = join(folders.home, 'phieu.png');
execFileSync(join(build, 'tools/answer-sheet/velmarin-answer-sheet'), ['-o', sheetPath, '--answers', marks, '--width', '900']);
const sheet = readFileSync(sheetPath);
const held = await photographs(sheet, 1280, 720,
  ['left:430px;top:40px;width:420px;transform:rotateX(28deg) rotateZ(-12deg)']);
const stillPath = join(folders.home, 'held.y4m');
writeFileSync(stillPath, held.y4m);
// A circle of thirty places, one a frame: no two stills a quarter of a second apart find it in one place.
const moving = await photographs(sheet, 640, 480, Array.from({ length: 30 }, (_, i) => {
  const angle = (2 * Math.PI * i) / 30;
  return `left:${Math.round(215 + 60 * Math.cos(angle))}px;top:${Math.round(60 + 30 * Math.sin(angle))}px;width:210px;transform:rotateX(24deg) rotateZ(9deg)`;
}));
const movingPath = join(folders.home, 'moving.y4m');
writeFileSync(movingPath, moving.y4m);

const camera = (file, allow = true) => [
  '--use-fake-device-for-media-stream', `--use-file-for-fake-video-capture=${file}`,
  allow ? '--use-fake-ui-for-media-stream' : '--deny-permission-prompts',
];

// The program and Chromium with its fake camera playing `file`, signed in, on a running exam-mode paper
// of ten questions.
async function paper(run, name, file, allow) {
  Object.assign(run, await startServerAndApp({ serverPath, appPath }, folders));
  run.context = await launchChromium(join(folders.profile, name), { width: 390, height: 844 }, camera(file, allow));
  run.page = run.context.pages()[0] || await run.context.newPage();
  run.pageErrors = pageErrorsOf(run.page);
  await run.page.goto(run.app.match[1]);
  await signIn(run.page, { name: 'Lý Thu', email: `thu-${name}@velmarin.app`, password: 'matkhau-321' });
  const steps = pageSteps(run.page);
  await steps.byId('study-start').waitFor();
  await steps.openSection('Luyện thi', 'exam');
  await steps.byId('exam-setup').waitFor();
  await steps.byId('exam-count').getByText('10', { exact: true }).click();
  await steps.byId('exam-mode').getByText('Nộp cả bài', { exact: true }).click();
  await steps.byId('exam-start').click();
  await steps.byId('exam-taking').waitFor();
  return steps;
}

async function close(run) {
  await run.context.close();
  run.context = null;
  for (const program of [run.app, run.server]) program.child.kill('SIGTERM');
  await new Promise((resolve) => setTimeout(resolve, 300));
}

const run = {};
try {
  {
    const steps = await paper(run, 'moving', movingPath, true);
    const consoleErrors = [];
    const logErrors = (tab) => tab.on('console', (message) => {
      if (message.type() === 'error') consoleErrors.push(`${message.text()} (${message.location().url})`);
    });
    logErrors(run.page);
    await check('"Quét" shows the camera; a sheet that keeps moving is outlined where it lies, not taken', async () => {
      await steps.byId('exam-omr-scan').click();
      await steps.byId('omr-camera').waitFor();
      await run.page.waitForFunction(() => {
        const video = document.querySelector('[data-testid="omr-camera"] video[data-camera]');
        return video && video.srcObject && video.videoWidth > 0;
      }, null);
      await run.page.waitForSelector('[data-testid="omr-camera"] svg.cam-sheet polygon');
      await steps.waitText('omr-camera-state', 'Đã thấy phiếu — giữ yên máy ảnh…');
      assert(await steps.byId('omr-photo').count() === 1, 'the photo file stays offered beside the camera');
      // The preview fills the frame the scan gives it (300 points tall, the panel's width), so the
      // learner sees the camera's picture, not an empty band.
      const box = await run.page.locator('[data-testid="omr-camera"] video[data-camera]').boundingBox();
      assert(box && box.height >= 290 && box.width >= 200, `the camera's picture is shown (${JSON.stringify(box)})`);
      await screenshots(run.page, shots, 'camera-scan-found', sizes);
      assert(await steps.byId('omr-apply').count() === 0, 'a moving sheet is not taken');
    });
    await check('a second tab opened on the scan claims the camera too late, and neither tab logs an error', async () => {
      const other = await run.context.newPage();
      logErrors(other);
      const claim = other.waitForResponse((response) => response.url().includes('/camera/claim'));
      await other.goto(run.app.match[1]);
      assert((await claim).status() === 204, `the late claim is told there is nothing for it (${(await claim).status()})`);
      assert(await run.page.locator('[data-testid="omr-camera"] video[data-camera]').evaluate((video) => Boolean(video.srcObject)),
        'the first tab keeps the camera');
      await other.close();
      assert(consoleErrors.length === 0, `no console error in either tab: ${consoleErrors.join('; ')}`);
    });
    await noPageErrors(run.pageErrors);
    await close(run);
  }
  {
    const steps = await paper(run, 'held', stillPath, true);
    await check('a sheet held still is found, straightened and read; its marks go into the paper', async () => {
      await steps.byId('exam-omr-scan').click();
      await steps.byId('omr-apply').waitFor();
      assert(await run.page.getByText('Nhận 4/10 ô — chạm ô sai để sửa').count() === 1,
        `four marks read, saw "${await run.page.locator('body').innerText()}"`);
      // A chosen bubble's letter is white on the seal colour.
      const letter = (id) => steps.byId(id).evaluate((e) => {
        const leaf = [...e.querySelectorAll('*')].find((n) => n.children.length === 0 && n.textContent.trim().length === 1) || e;
        return getComputedStyle(leaf).color;
      });
      for (const [q, o] of [[0, 0], [2, 2], [3, 3], [5, 1]]) {
        assert(await letter(`omr-q${q}-${o}`) === 'rgb(255, 255, 255)', `question ${q + 1} reads option ${o}`);
        assert(await letter(`omr-q${q}-${(o + 1) % 4}`) !== 'rgb(255, 255, 255)', `question ${q + 1} reads one option`);
      }
      const tracks = await run.page.evaluate(() => document.getElementById('vl-root').dataset.cam);
      assert(!tracks, 'the camera request left the page once the sheet was taken');
      await screenshots(run.page, shots, 'camera-scan-read', sizes);
      await steps.byId('omr-apply').click();
      await steps.waitText('exam-sheet', '4/10');
    });
    await noPageErrors(run.pageErrors);
    await close(run);
  }
  {
    const steps = await paper(run, 'refused', stillPath, false);
    await check('a refused camera is told in Vietnamese; a tilted photo file is straightened and read', async () => {
      await steps.byId('exam-omr-scan').click();
      await steps.waitText('omr-camera-error',
        'Trình duyệt không cho dùng máy ảnh — hãy cho phép trong cài đặt của trang, hoặc chọn ảnh phiếu.', 10000);
      await screenshots(run.page, shots, 'camera-scan-refused', sizes, { schemes: ['light'] });
      await run.page.locator('[data-testid="omr-photo"] input[type="file"]').setInputFiles({ name: 'anh.png', mimeType: 'image/png', buffer: held.png });
      await steps.byId('omr-apply').waitFor();
      assert(await run.page.getByText('Nhận 4/10 ô — chạm ô sai để sửa').count() === 1, 'four marks read from the photo');
    });
    await noPageErrors(run.pageErrors);
  }
} finally {
  await endRun(run, folders);
}
finish();
