// The web client, the microphone (platform/ui/PageMicrophone.h). The host's request rides on the root
// (data-mic, data-mic-kind) and the first visible page to claim it serves it: "ask" is the browser's
// prompt; "capture" opens the microphone with the browser's processing off (true levels) and posts each
// 1024-frame mono buffer of the worklet, in order, one post at a time. A request that leaves the root,
// or a post the host refuses as over, stops the tracks. The page reports the browser's permission and
// whether it has an audio input whenever either changes.
// Only a page whose server has a microphone (meta vl-microphone) takes part.
(() => {
  'use strict';
  const { token } = window.velmarin;
  const micOn = Boolean(document.querySelector('meta[name="vl-microphone"]'));
  const mic = { handled: 0, serving: 0, stream: null, context: null, queue: [], posting: false, permission: 'prompt' };
  const micMaxQueue = 32;  // buffers waiting in the page (0.7 s); past that the oldest are dropped
  const micConstraints = {
    audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 1 },
  };
  function micPost(path, body, type) {
    return fetch(path, {
      method: 'POST', cache: 'no-store', body,
      headers: { 'X-Velmarin-Token': token, 'Content-Type': type || 'application/json' },
    });
  }
  async function micReport() {
    let input = false;
    try {
      input = (await navigator.mediaDevices.enumerateDevices()).some((device) => device.kind === 'audioinput');
    } catch (error) {
      console.warn('velmarin: no device list', error);
    }
    micPost('mic/state', JSON.stringify({ permission: mic.permission, input })).catch(() => {});
  }
  async function micWatch() {
    if (!micOn || !navigator.mediaDevices) return;  // no media here: the page never captures, the host hears no input
    try {
      const status = await navigator.permissions.query({ name: 'microphone' });
      mic.permission = status.state;
      status.addEventListener('change', () => { mic.permission = status.state; micReport(); });
    } catch (error) {
      console.warn('velmarin: the microphone permission is not readable; it counts as not yet asked', error);
    }
    navigator.mediaDevices.addEventListener('devicechange', micReport);
    micReport();
  }
  function micStop() {
    if (mic.stream) mic.stream.getTracks().forEach((track) => track.stop());
    if (mic.context) mic.context.close().catch(() => {});
    mic.stream = null;
    mic.context = null;
    mic.queue = [];
    mic.serving = 0;
  }
  async function micAsk(id) {
    let granted = false;
    try {
      const stream = await navigator.mediaDevices.getUserMedia(micConstraints);
      stream.getTracks().forEach((track) => track.stop());
      granted = true;
    } catch (error) {
      console.warn('velmarin: the microphone was refused', error);
    }
    await micPost(`mic/answer?r=${id}`, JSON.stringify({ granted })).catch(() => {});
    micReport();
  }
  async function micCapture(id) {
    try {
      const stream = await navigator.mediaDevices.getUserMedia(micConstraints);
      if (mic.handled !== id) { stream.getTracks().forEach((track) => track.stop()); return; }
      mic.stream = stream;
      mic.serving = id;
      const context = new AudioContext();
      mic.context = context;
      await context.audioWorklet.addModule(`microphone-worklet.js?t=${encodeURIComponent(token)}`);
      if (context.state === 'suspended') await context.resume();
      if (mic.serving !== id) return;
      const node = new AudioWorkletNode(context, 'velmarin-capture', { channelCount: 1, channelCountMode: 'explicit' });
      node.port.onmessage = (event) => micSend(id, event.data);
      // The graph runs only toward the output: the worklet feeds a silent gain.
      const mute = context.createGain();
      mute.gain.value = 0;
      context.createMediaStreamSource(stream).connect(node).connect(mute).connect(context.destination);
      stream.getAudioTracks().forEach((track) => track.addEventListener('ended', () => micEnded(id)));
      const response = await micPost(`mic/started?r=${id}`, JSON.stringify({ sampleRate: context.sampleRate }));
      if (!response.ok) micStop();
    } catch (error) {
      console.warn('velmarin: the microphone did not open', error);
      if (mic.handled === id) micStop();
      micPost(`mic/failed?r=${id}`, JSON.stringify({ error: String((error && error.name) || error) })).catch(() => {});
    }
  }
  function micSend(id, samples) {
    if (mic.serving !== id) return;
    mic.queue.push(samples);
    if (mic.queue.length > micMaxQueue) mic.queue.shift();
    micPump(id);
  }
  async function micPump(id) {
    if (mic.posting) return;
    mic.posting = true;
    while (mic.serving === id && mic.queue.length) {
      let status = 0;
      try {
        status = (await micPost(`mic/audio?r=${id}`, mic.queue.shift(), 'application/octet-stream')).status;
      } catch (error) {
        console.warn('velmarin: audio not delivered', error);
      }
      // Over (409) or no answer: stop. A host that is behind (503) dropped that buffer only.
      if (status === 409 || status === 0) { if (mic.serving === id) micStop(); break; }
    }
    mic.posting = false;
  }
  function micEnded(id) {
    if (mic.serving !== id) return;
    micStop();
    navigator.sendBeacon(`mic/ended?r=${id}&t=${encodeURIComponent(token)}`);
  }
  function micRequest() {
    if (!micOn) return;
    const root = document.getElementById('vl-root');
    const id = Number(root.dataset.mic || 0);
    if (!id) {
      mic.handled = 0;
      if (mic.stream || mic.serving) micStop();
      return;
    }
    if (id === mic.handled) return;
    mic.handled = id;
    if (mic.serving) micStop();
    if (document.visibilityState !== 'visible' || !navigator.mediaDevices) return;
    const kind = root.dataset.micKind;
    micPost(`mic/claim?r=${id}`, '')
      .then((response) => {
        if (response.status !== 200) return;  // 204: another page serves it, or it is over
        if (kind === 'ask') micAsk(id);
        else micCapture(id);
      })
      .catch(() => {});
  }
  window.addEventListener('vl-rendered', micRequest);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && mic.serving) micEnded(mic.serving);
  });
  window.addEventListener('pagehide', () => { if (mic.serving) micEnded(mic.serving); });
  micWatch();
  micRequest();
})();
