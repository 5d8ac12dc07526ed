// Browser tests of the paper answer sheet in headless Chromium, against the local study server: in a
// running exam-mode paper "Quét" opens the scan's panel; a file that is no photo, and a screenshot
// with no answer sheet in it, are refused there with the reason and the panel stays; a photo of a
// marked sheet (made by the answer-sheet tool as a phone stores it: a JPEG turned sideways with its
// orientation tag) chosen through the page's file chooser
// fills the correction grid; one bubble corrected; "Áp dụng …" closes the sheet and the paper counts the
// answers; in a short landscape window (844×390) the grid scrolls with "Áp dụng" in view. Screenshots
// (--screenshots DIR): the panel with its refusal, the grid and the paper after, at phone and desktop
// widths (the grid also at 844×390), light and dark.
// Exits non-zero when a check fails.
// Usage: node tests/browser/answer-sheet.mjs <build folder> [--screenshots DIR]
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  checker, endRun, pageSteps, runFolders, screenshots, startSignedIn, suiteArguments,
} from './harness.mjs';

const { build, shots, appPath, serverPath } = suiteArguments('answer-sheet.mjs <build folder> [--screenshots DIR]');
const { check, assert, finish, noPageErrors } = checker('answer-sheet browser tests');
const sizes = [[390, 844], [1280, 800]];

const folders = runFolders('answer-sheet');
const run = {};
try {
  // Questions 1, 3, 4 and 6 marked A, C, D and B; the rest left empty.
  const photoPath = join(folders.home, 'phieu.jpg');
  execFileSync(join(build, 'tools/answer-sheet/velmarin-answer-sheet'),
    ['-o', photoPath, '--answers', 'A . C D . B . . . .', '--width', '1600', '--sideways']);
  const photo = readFileSync(photoPath);

  await startSignedIn({ serverPath, appPath }, folders, run, { name: 'Đỗ Hạnh', email: 'hanh@velmarin.app', password: 'matkhau-654' });
  const { page, pageErrors } = run;
  const { byId, text, waitText, openSection } = pageSteps(page);
  const chooser = () => page.locator('[data-testid="omr-photo"] input[type="file"]');

  await check('"Quét" in a running paper opens the panel that takes a photo of the sheet', async () => {
    await byId('study-start').waitFor();
    await openSection('Luyện thi', 'exam');
    await byId('exam-setup').waitFor();
    await byId('exam-count').getByText('10', { exact: true }).click();
    await byId('exam-mode').getByText('Nộp cả bài', { exact: true }).click();
    await byId('exam-start').click();
    await byId('exam-taking').waitFor();
    await waitText('exam-sheet', '0/10');
    await byId('exam-omr-scan').click();
    await byId('omr-photo').waitFor();
    assert(await chooser().count() === 1, 'the chooser is a file input');
    assert(await chooser().getAttribute('accept') === 'image/png,image/jpeg', 'PNG and JPEG are offered');
    const box = await byId('omr-photo').boundingBox();
    assert(box.height >= 44, `the chooser is a 44-point target (${box.height})`);
  });

  await check('a file that is no photo is refused with its reason, and the panel stays', async () => {
    await chooser().setInputFiles({ name: 'ghi-chu.txt', mimeType: 'text/plain', buffer: Buffer.from('Không phải ảnh') });
    await waitText('omr-photo-error', 'Tệp này không phải ảnh PNG hay JPEG.');
    assert(await byId('omr-apply').count() === 0, 'no grid for a refused file');
    await screenshots(page, shots, 'answer-sheet-refused', sizes);
  });

  await check('a screenshot of the app, with no answer sheet in it, is refused with the reason; nothing is read', async () => {
    await chooser().setInputFiles({ name: 'man-hinh.png', mimeType: 'image/png', buffer: await page.screenshot() });
    await waitText('omr-photo-error', 'Không tìm thấy phiếu trả lời của bài thi này trong ảnh — hãy chụp cả tờ phiếu, trên nền tối hơn phiếu.');
    assert(await byId('omr-apply').count() === 0, 'no grid for a picture without a sheet');
    await waitText('exam-sheet', '0/10');
  });

  await check('the photo of the sheet fills the grid; a correction; the answers go into the paper', async () => {
    await chooser().setInputFiles({ name: 'phieu.jpg', mimeType: 'image/jpeg', buffer: photo });
    await byId('omr-apply').waitFor();
    assert(await page.getByText('Nhận 4/10 ô — chạm ô sai để sửa').count() === 1, 'four marks read');
    await waitText('omr-apply', 'Áp dụng 4 câu đã nhận');
    await screenshots(page, shots, 'answer-sheet-grid', [...sizes, [844, 390]]);
    // In a short landscape window the grid scrolls and "Áp dụng" stays in view at the sheet's foot.
    await page.setViewportSize({ width: 844, height: 390 });
    await page.waitForTimeout(300);
    const foot = await page.evaluate(() => {
      const button = document.querySelector('[data-testid="omr-apply"]');
      const b = (button.matches('button') ? button : button.querySelector('button')).getBoundingClientRect();
      const sheet = button.closest('.sheet').getBoundingClientRect();
      return { top: b.top, bottom: b.bottom, sheetBottom: Math.min(sheet.bottom, innerHeight) };
    });
    assert(foot.top >= 0 && foot.bottom <= foot.sheetBottom + 0.5, `"Áp dụng" spans ${foot.top}–${foot.bottom}, the sheet ends at ${foot.sheetBottom}`);
    await page.setViewportSize({ width: 390, height: 844 });
    await byId('omr-q1-1').click();  // question 2 was left empty on paper: B
    await waitText('omr-apply', 'Áp dụng 5 câu đã nhận');
    await byId('omr-q2-2').click();  // question 3 read C: cleared
    await waitText('omr-apply', 'Áp dụng 4 câu đã nhận');
    await byId('omr-apply').click();
    await byId('omr-apply').waitFor({ state: 'detached' });
    await waitText('exam-sheet', '4/10');
    await waitText('exam-position', 'CÂU 1 / 10');
    const marked = await byId('exam-opt-0').evaluate((e) => getComputedStyle(e.querySelector('[style*="background"]') || e).backgroundColor);
    assert(marked !== '', 'question 1 shows its mark');
    await byId('exam-sheet').click();
    await byId('exam-question-sheet').waitFor();
    await screenshots(page, shots, 'answer-sheet-applied', sizes);
  });

  await noPageErrors(pageErrors);
} finally {
  await endRun(run, folders);
}
finish();
