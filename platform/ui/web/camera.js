// The web client, the camera (platform/ui/PageCamera.h), on the microphone's route: the host's request
// rides on the root (data-cam) and the first visible page to claim it serves it. It opens the camera
// (the browser's prompt), shows it in every video[data-camera] of the page, and posts stills as JPEG,
// one at a time and a few a second, while the host takes them. A request that leaves the root, or a
// post the host refuses as over, stops the tracks; a refusal is reported by its DOMException's name.
// Only a page whose server has a camera (meta vl-camera) takes part.
(() => {
  'use strict';
  const { token, pageId } = window.velmarin;
  const camOn = Boolean(document.querySelector('meta[name="vl-camera"]'));
  const cam = { handled: 0, serving: 0, stream: null, source: null };
  const camStillEvery = 250;  // ms between one still's answer and the next still
  const camLongest = 1920;     // a still's longer side at most, in pixels
  function camPost(path, body, type) {
    return fetch(path, {
      method: 'POST', cache: 'no-store', body,
      headers: { 'X-Velmarin-Token': token, 'Content-Type': type || 'application/json' },
    });
  }
  function camShow() {
    for (const video of document.querySelectorAll('video[data-camera]')) {
      if (video.srcObject === cam.stream) continue;
      video.srcObject = cam.stream;
      if (cam.stream) video.play().catch(() => {});
    }
  }
  function camStop() {
    if (cam.stream) cam.stream.getTracks().forEach((track) => track.stop());
    cam.stream = null;
    cam.source = null;
    cam.serving = 0;
    camShow();
  }
  function camEnded(id) {
    if (cam.serving !== id) return;
    camStop();
    navigator.sendBeacon(`camera/ended?r=${id}&t=${encodeURIComponent(token)}`);
  }
  async function camOpen(id) {
    try {
      if (!navigator.mediaDevices) throw Object.assign(new Error('no media devices'), { name: 'NotFoundError' });
      const stream = await navigator.mediaDevices.getUserMedia({
        video: { facingMode: 'environment', width: { ideal: 1920 }, height: { ideal: 1080 } }, audio: false,
      });
      if (cam.handled !== id) { stream.getTracks().forEach((track) => track.stop()); return; }
      cam.stream = stream;
      cam.serving = id;
      // The stills come from a video of their own, whatever the page shows.
      const source = document.createElement('video');
      source.muted = true;
      source.playsInline = true;
      source.srcObject = stream;
      await source.play();
      cam.source = source;
      camShow();
      stream.getVideoTracks().forEach((track) => track.addEventListener('ended', () => camEnded(id)));
      const response = await camPost(`camera/started?r=${id}`, '');
      if (!response.ok) { camStop(); return; }
      camStills(id);
    } catch (error) {
      console.warn('velmarin: the camera did not open', error);
      if (cam.handled === id) camStop();
      camPost(`camera/failed?r=${id}`, JSON.stringify({ error: String((error && error.name) || error) })).catch(() => {});
    }
  }
  async function camStills(id) {
    const canvas = document.createElement('canvas');
    while (cam.serving === id) {
      const source = cam.source;
      if (source && source.videoWidth && source.videoHeight) {
        const scale = Math.min(1, camLongest / Math.max(source.videoWidth, source.videoHeight));
        canvas.width = Math.round(source.videoWidth * scale);
        canvas.height = Math.round(source.videoHeight * scale);
        canvas.getContext('2d').drawImage(source, 0, 0, canvas.width, canvas.height);
        const still = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9));
        let status = 0;
        try {
          if (still && cam.serving === id) status = (await camPost(`camera/still?r=${id}`, still, 'image/jpeg')).status;
        } catch (error) {
          console.warn('velmarin: a still was not delivered', error);
        }
        // Over (409) or no answer: stop. A host still looking at the last still (503) dropped this one.
        if (status === 409 || status === 0) { if (cam.serving === id) camStop(); break; }
      }
      await new Promise((resolve) => setTimeout(resolve, camStillEvery));
    }
  }
  function camRequest() {
    if (!camOn) return;
    const id = Number(document.getElementById('vl-root').dataset.cam || 0);
    if (!id) {
      cam.handled = 0;
      if (cam.stream || cam.serving) camStop();
      return;
    }
    camShow();
    if (id === cam.handled || document.visibilityState !== 'visible') return;
    cam.handled = id;
    if (cam.serving) camStop();
    // The page names itself as its event stream does: its claim ends with the stream.
    camPost(`camera/claim?r=${id}&p=${pageId}`, '')
      .then((response) => { if (response.status === 200) camOpen(id); })  // 204: another page serves it
      .catch(() => {});
  }
  window.addEventListener('vl-rendered', camRequest);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && cam.serving) camEnded(cam.serving);
    else if (document.visibilityState === 'visible') camRequest();
  });
  window.addEventListener('pagehide', () => { if (cam.serving) camEnded(cam.serving); });
  camRequest();
})();
