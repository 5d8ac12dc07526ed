// The web client, text and images: one-line texts fitted to their width, and pictures marked while
// they load (each one's load or failure told to the host where it asks, beside the events in turn).
(() => {
  'use strict';
  const velmarin = window.velmarin;
  const { report } = velmarin;

  // One-line texts that may shrink (data-fit: the smallest scale) are fitted to their width, as the
  // platform's minimum scale factor does: their inner span is scaled in em of the text's own size.
  // Every text is reset, then all are measured, then the shrunk ones are written: one layout for all,
  // where measuring each after the last one's write would lay the page out once per text.
  function fitTexts() {
    const fitted = [];
    for (const element of document.querySelectorAll('[data-fit]')) {
      const inner = element.querySelector(':scope > .fit');
      if (!inner) continue;
      inner.style.fontSize = '';
      fitted.push([element, inner]);
    }
    const scales = fitted.map(([element, inner]) => {
      const available = element.clientWidth;
      const needed = inner.getBoundingClientRect().width;
      if (!available || needed <= available) return null;
      return Math.max(Number(element.dataset.fit) || 1, available / needed);
    });
    fitted.forEach(([, inner], i) => { if (scales[i] !== null) inner.style.fontSize = `${scales[i].toFixed(3)}em`; });
  }

  // A picture from a file stands in the page before the browser has fetched and decoded it, and a large
  // one (a worksheet page) takes a while: until then its place shows progress, as an empty box would tell
  // nothing. Only pictures still loading when a render lands are marked, so one the browser already
  // holds (a card's picture its loader fetched) never shows a spinner for a frame.
  const pendingPicture = (picture, pending) => {
    if (pending === ('pending' in picture.dataset)) return;
    if (pending) {
      picture.dataset.pending = '';
      picture.setAttribute('aria-busy', 'true');
    } else {
      delete picture.dataset.pending;
      picture.removeAttribute('aria-busy');
    }
  };
  function markPendingPictures() {
    for (const picture of document.querySelectorAll('img.im')) pendingPicture(picture, !picture.complete);
  }
  const imageEvent = (ok) => (event) => {
    if (event.target instanceof HTMLImageElement && event.target.classList.contains('im')) pendingPicture(event.target, false);
    if (event.target.dataset && event.target.dataset.img) report({ type: 'image', k: event.target.dataset.img, ok });
  };
  document.addEventListener('load', imageEvent(true), true);
  document.addEventListener('error', imageEvent(false), true);

  velmarin.text = { fitTexts, markPendingPictures };
})();
