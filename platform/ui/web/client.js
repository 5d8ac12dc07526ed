// The Velmarin web client: forwards the page's events to the host (in order, one at a time) and
// morphs the HTML the host answers into the page; server-sent events bring the renders that timers
// and tasks cause. The tab's visibility, width, colour scheme and reduce-motion preference are sent as
// the environment. Every request carries the launch token from the page's meta tag.
(() => {
  'use strict';
  const token = document.querySelector('meta[name="vl-token"]').content;
  let version = Number(document.querySelector('meta[name="vl-version"]').content) || 0;
  const headers = { 'Content-Type': 'application/json', 'X-Velmarin-Token': token };

  let scrolledTo = '';
  function scrollIfAsked() {
    const target = document.getElementById('vl-root').dataset.scroll || '';
    if (target === scrolledTo) return;
    scrolledTo = target;
    const element = target && document.querySelector(`[data-id="${CSS.escape(target)}"]`);
    if (element) element.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
  }

  // One-line texts that may shrink (data-fit: the smallest scale) are fitted to their width, as the
  // platform's minimum scale factor does: their inner span is scaled in em of the text's own size.
  function fitTexts() {
    for (const element of document.querySelectorAll('[data-fit]')) {
      const inner = element.querySelector(':scope > .fit');
      if (!inner) continue;
      inner.style.fontSize = '';
      const available = element.clientWidth;
      const needed = inner.getBoundingClientRect().width;
      if (!available || needed <= available) continue;
      const factor = Number(element.dataset.fit) || 1;
      inner.style.fontSize = `${Math.max(factor, available / needed).toFixed(3)}em`;
    }
  }

  function apply(state) {
    if (!state || state.v <= version) return;
    version = state.v;
    morphdom(document.getElementById('vl-root'), state.html, {
      onBeforeElUpdated(from, to) {
        // Keep what the learner is typing in the focused field; take everything else.
        if (from === document.activeElement && from.tagName === 'INPUT' && from.type !== 'checkbox') {
          to.value = from.value;
        }
        return true;
      },
    });
    scrollIfAsked();
    fitTexts();
    window.dispatchEvent(new CustomEvent('vl-rendered', { detail: version }));
  }

  let queue = Promise.resolve();
  function post(event) {
    queue = queue
      .then(() => fetch('event', { method: 'POST', headers, body: JSON.stringify(event) }))
      .then((response) => (response.ok ? response.json() : null))
      .then(apply)
      .catch((error) => console.warn('velmarin: event failed', error));
    return queue;
  }
  window.velmarin = { post, get version() { return version; } };

  const keyOf = (element) => element && element.closest('[data-k]');
  const keyNames = {
    ' ': 'space', Enter: 'return', Escape: 'escape', Tab: 'tab', Backspace: 'delete',
    ArrowUp: 'upArrow', ArrowDown: 'downArrow', ArrowLeft: 'leftArrow', ArrowRight: 'rightArrow',
  };

  // Taps, selections, steppers and the back button.
  let suppressClick = false;
  document.addEventListener('click', (event) => {
    if (suppressClick) { suppressClick = false; event.preventDefault(); return; }
    const target = event.target;
    // A tap on a sheet's backdrop (not on the sheet) closes it, unless the sheet says otherwise.
    if (target.matches && target.matches('[data-dismiss]')) { post({ type: 'dismiss' }); return; }
    const back = target.closest('[data-back]');
    if (back) { post({ type: 'back', k: back.dataset.back }); return; }
    const sel = target.closest('[data-sel]');
    if (sel) { post({ type: 'select', k: keyOf(sel).dataset.k, index: Number(sel.dataset.sel) }); return; }
    const step = target.closest('[data-step]');
    if (step) { post({ type: 'step', k: keyOf(step).dataset.k, dir: Number(step.dataset.step) }); return; }
    const tap = target.closest('[data-tap]');
    if (tap) {
      if (tap.type === 'checkbox') event.preventDefault();  // the host decides; the morph shows it
      post({ type: 'tap', k: tap.dataset.k });
    }
  });

  // Presses (the pressed look, long presses) and drags.
  let drag = null;
  let dragInFlight = false;
  document.addEventListener('pointerdown', (event) => {
    const press = event.target.closest('[data-lp], button[data-tap]');
    if (press) post({ type: 'press', k: press.dataset.k, down: true });
    const draggable = event.target.closest('[data-drag]');
    if (draggable) {
      drag = { k: draggable.dataset.k, x: event.clientX, y: event.clientY, min: Number(draggable.dataset.drag), moved: false, press };
    }
    if (press && !drag) drag = { press, k: null };
  });
  document.addEventListener('pointermove', (event) => {
    if (!drag || !drag.k) return;
    const dx = event.clientX - drag.x;
    const dy = event.clientY - drag.y;
    if (!drag.moved && Math.hypot(dx, dy) < drag.min) return;
    drag.moved = true;
    if (dragInFlight) return;  // the next move carries the latest translation
    dragInFlight = true;
    post({ type: 'drag', k: drag.k, dx, dy, end: false }).then(() => { dragInFlight = false; });
  });
  const release = (event) => {
    if (!drag) return;
    if (drag.press) post({ type: 'press', k: drag.press.dataset.k, down: false });
    if (drag.k && drag.moved) {
      post({ type: 'drag', k: drag.k, dx: event.clientX - drag.x, dy: event.clientY - drag.y, end: true });
      suppressClick = true;
    }
    drag = null;
  };
  document.addEventListener('pointerup', release);
  document.addEventListener('pointercancel', release);

  // Keys: text fields keep theirs but submit on return; everything else goes to the host.
  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const field = event.target.closest && event.target.closest('input[data-text]');
    if (field) {
      if (event.key === 'Enter') post({ type: 'submit', k: field.dataset.k });
      if (event.key === 'Escape') post({ type: 'key', key: 'escape', phase: 'down' });
      return;
    }
    if (event.target.tagName === 'SELECT') return;
    const key = keyNames[event.key] || (event.key.length === 1 ? event.key : null);
    if (!key) return;
    if (key === 'space' || key.endsWith('Arrow')) event.preventDefault();
    post({ type: 'key', key, phase: event.repeat ? 'repeat' : 'down' });
  });
  document.addEventListener('input', (event) => {
    const field = event.target.closest('input[data-text]');
    if (field) post({ type: 'text', k: field.dataset.k, value: field.value });
  });
  document.addEventListener('change', (event) => {
    if (event.target.tagName === 'SELECT') post({ type: 'select', k: event.target.dataset.k, index: Number(event.target.value) });
  });
  document.addEventListener('focusin', (event) => {
    const focusable = event.target.closest('[data-focus], input[data-text]');
    if (focusable) post({ type: 'focus', k: focusable.dataset.k });
  });
  const imageEvent = (ok) => (event) => {
    if (event.target.dataset && event.target.dataset.img) post({ type: 'image', k: event.target.dataset.img, ok });
  };
  document.addEventListener('load', imageEvent(true), true);
  document.addEventListener('error', imageEvent(false), true);

  // The environment: visibility is the scene phase, the width the size class.
  const reduce = matchMedia('(prefers-reduced-motion: reduce)');
  const dark = matchMedia('(prefers-color-scheme: dark)');
  const sendEnvironment = () => post({
    type: 'env', visible: document.visibilityState === 'visible', width: window.innerWidth,
    reduceMotion: reduce.matches, dark: dark.matches,
  });
  let resizeTimer = 0;
  window.addEventListener('resize', () => {
    fitTexts();
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(sendEnvironment, 150);
  });
  fitTexts();
  document.addEventListener('visibilitychange', sendEnvironment);
  reduce.addEventListener('change', sendEnvironment);
  dark.addEventListener('change', sendEnvironment);
  sendEnvironment();

  const stream = new EventSource('events?t=' + encodeURIComponent(token));
  stream.onmessage = (event) => apply(JSON.parse(event.data));
})();
