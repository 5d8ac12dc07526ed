// The web client, controls: buttons, toggles, pickers and tab bars (selections), steppers, presses and
// drags, the keys (a shortcut, a field's return, a focused button), fields, share links, file choosers.
(() => {
  'use strict';
  const velmarin = window.velmarin;
  const { post } = velmarin;

  const keyOf = (element) => element && element.closest('[data-k]');
  const keyNames = {
    ' ': 'space', Enter: 'return', Escape: 'escape', Tab: 'tab', Backspace: 'delete',
    ArrowUp: 'upArrow', ArrowDown: 'downArrow', ArrowLeft: 'leftArrow', ArrowRight: 'rightArrow',
  };

  // Taps, selections and steppers.
  function controlClick(event) {
    const target = event.target;
    if (target.closest('a[href]')) return;  // a link is the browser's to follow: nothing around it is tapped
    const sel = target.closest('[data-sel]');
    if (sel) { post({ type: 'select', k: keyOf(sel).dataset.k, index: Number(sel.dataset.sel) }); return; }
    const step = target.closest('[data-step]');
    if (step) { post({ type: 'step', k: keyOf(step).dataset.k, dir: Number(step.dataset.step) }); return; }
    const tap = target.closest('[data-tap]');
    if (tap) {
      if (tap.type === 'checkbox') event.preventDefault();  // the host decides; the morph shows it
      // A button that a key also presses brings on what that key would.
      if (tap.dataset.key && !tap.dataset.keyMods) velmarin.stages.sendSwapping(tap.dataset.key, { type: 'tap', k: tap.dataset.k });
      else post({ type: 'tap', k: tap.dataset.k });
    }
  }

  // Presses (the pressed look, long presses) and drags.
  let drag = null;
  let dragInFlight = false;
  function pressPointerDown(event) {
    const press = event.target.closest('[data-lp], button[data-tap], [role="button"][data-tap]');
    if (press) post({ type: 'press', k: press.dataset.k, down: true });
    const draggable = event.target.closest('[data-drag]');
    if (draggable) {
      drag = { k: draggable.dataset.k, x: event.clientX, y: event.clientY, min: Number(draggable.dataset.drag), moved: false, press };
    }
    if (press && !drag) drag = { press, k: null };
  }
  function dragPointerMove(event) {
    if (!drag || !drag.k) return;
    const dx = event.clientX - drag.x;
    const dy = event.clientY - drag.y;
    if (!drag.moved && Math.hypot(dx, dy) < drag.min) return;
    drag.moved = true;
    if (dragInFlight) return;  // the next move carries the latest translation
    dragInFlight = true;
    post({ type: 'drag', k: drag.k, dx, dy, end: false }).then(() => { dragInFlight = false; });
  }
  // Whether a drag ended (then the click it makes is no tap).
  function pressRelease(event) {
    if (!drag) return false;
    if (drag.press) post({ type: 'press', k: drag.press.dataset.k, down: false });
    const ended = Boolean(drag.k && drag.moved);
    if (ended) post({ type: 'drag', k: drag.k, dx: event.clientX - drag.x, dy: event.clientY - drag.y, end: true });
    drag = null;
    return ended;
  }

  // Whether the focus last moved by a pointer (a click) rather than by the keyboard (tab).
  let focusedByPointer = true;
  document.addEventListener('pointerdown', () => { focusedByPointer = true; }, true);
  document.addEventListener('keydown', (event) => { if (event.key === 'Tab') focusedByPointer = false; }, true);

  // A key held with Control, Option or Command goes to the host only where a shortcut of the page asks
  // for exactly those modifiers; every other such key is the browser's or the desktop's.
  function modifiedShortcut(event) {
    const mods = [];
    if (event.metaKey) mods.push('command');
    if (event.ctrlKey) mods.push('control');
    if (event.altKey) mods.push('option');
    if (event.shiftKey) mods.push('shift');
    const key = keyNames[event.key] || (event.key.length === 1 ? event.key.toLowerCase() : null);
    if (!key) return null;
    const wanted = mods.sort().join(',');
    for (const element of document.querySelectorAll('[data-key-mods]')) {
      if (element.dataset.key === key && element.dataset.keyMods === wanted && !element.disabled) return { key, mods };
    }
    return null;
  }


  // Keys: text fields keep theirs but submit on return; everything else goes to the host.
  document.addEventListener('keydown', (event) => {
    if (velmarin.stopped) return;
    if (event.ctrlKey || event.metaKey || event.altKey) {
      const shortcut = modifiedShortcut(event);
      if (!shortcut) return;
      event.preventDefault();
      post({ type: 'key', key: shortcut.key, mods: shortcut.mods, phase: event.repeat ? 'repeat' : 'down' });
      return;
    }
    const field = event.target.closest && event.target.closest('input[data-text], textarea[data-text]');
    if (field) {
      if (event.key === 'Enter' && field.tagName === 'INPUT') post({ type: 'submit', k: field.dataset.k });
      if (event.key === 'Escape') post({ type: 'key', key: 'escape', phase: 'down' });
      return;
    }
    if (event.target.tagName === 'SELECT') return;
    // Space and return on a button the keyboard focused press it, as the platform's keyboard does: the
    // browser clicks it and focus stays on it. A button a pointer clicked holds no keys (the platform's
    // buttons take no focus from a click), so space still reaches the screen's shortcuts.
    if ((event.key === ' ' || event.key === 'Enter') && !focusedByPointer && event.target.matches && event.target.matches('button.b')) return;
    // Return on a focused link follows it, as in any page; the screen's shortcuts hear nothing of it.
    if (event.key === 'Enter' && event.target.matches && event.target.matches('a[href]')) return;
    const key = keyNames[event.key] || (event.key.length === 1 ? event.key : null);
    if (!key) return;
    if (key === 'space' || key.endsWith('Arrow')) event.preventDefault();
    if (event.repeat) post({ type: 'key', key, phase: 'repeat' });
    else velmarin.stages.sendSwapping(key, { type: 'key', key, phase: 'down' });
  });
  document.addEventListener('input', (event) => {
    const field = event.target.closest('input[data-text], textarea[data-text]');
    if (field) post({ type: 'text', k: field.dataset.k, value: field.value });
  });
  document.addEventListener('change', (event) => {
    if (event.target.tagName === 'SELECT') post({ type: 'select', k: event.target.dataset.k, index: Number(event.target.value) });
  });
  document.addEventListener('focusin', (event) => {
    const focusable = event.target.closest('[data-focus], input[data-text], textarea[data-text]');
    if (focusable) post({ type: 'focus', k: focusable.dataset.k });
  });

  // Shares: each new text a share link handed over goes to the browser's share sheet where there is
  // one, else it is downloaded as a text file.
  let sharesSeen = Number(document.getElementById('vl-root').dataset.shares || 0);
  function download(text) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
    link.download = 'velmarin.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  function shareIfAsked() {
    const root = document.getElementById('vl-root');
    const count = Number(root.dataset.shares || 0);
    if (count <= sharesSeen) return;
    sharesSeen = count;
    const text = root.dataset.share || '';
    if (navigator.share) navigator.share({ text }).catch((error) => { if (error.name !== 'AbortError') download(text); });
    else download(text);
  }

  // File choosers: the chosen file goes to the page server on its own route, in turn with the events,
  // and the answer is applied as an event's is. A file past the chooser's cap (data-max) is not sent,
  // nor one the browser cannot read: the host hears why instead.
  function sendChosenFile(chooser, file) {
    const max = Number(chooser.dataset.max || 0);
    const send = (body, refused) => fetch('choose?k=' + encodeURIComponent(chooser.dataset.k) + (refused ? '&refused=' + refused : ''), {
      method: 'POST', headers: velmarin.headersFor('application/octet-stream'), body,
    });
    const upload = () => (max && file.size > max
      ? send('', 'too-large')
      : file.arrayBuffer().then((bytes) => send(bytes), () => send('', 'unreadable')));
    velmarin.sendInTurn(() => upload().then((response) => (response.status === 413 ? send('', 'too-large') : response)),
      'a chosen file was not sent');
  }
  document.addEventListener('change', (event) => {
    const input = event.target;
    if (!input.matches || !input.matches('input[type="file"][data-file]')) return;
    const chooser = input.closest('[data-k]');
    const file = input.files && input.files[0];
    input.value = '';  // the same file chosen again is a new choice
    if (chooser && file) sendChosenFile(chooser, file);
  });
  // A button drawn inside another (an element in the button's role) takes space and return as a
  // button does: as its tap.
  document.addEventListener('keydown', (event) => {
    if ((event.key === ' ' || event.key === 'Enter') && event.target.matches && event.target.matches('[role="button"][data-tap]')) {
      event.stopPropagation();
      event.preventDefault();
      event.target.click();
    }
  }, true);
  // Space and return open a focused chooser, as the browser does, rather than going to the host.
  document.addEventListener('keydown', (event) => {
    if ((event.key === ' ' || event.key === 'Enter') && event.target.matches && event.target.matches('input[type="file"]')) {
      event.stopPropagation();
    }
  }, true);

  velmarin.controls = { controlClick, pressPointerDown, dragPointerMove, pressRelease, shareIfAsked };
})();
