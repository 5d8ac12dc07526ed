// The web client, strokes: every location of a located drag (a stroke on a writing board) goes to the
// host in order, and where the view asks for it the page inks the stroke under the finger itself while
// the host's answer is on its way.
(() => {
  'use strict';
  const velmarin = window.velmarin;
  const { post } = velmarin;
  const svgSpace = 'http://www.w3.org/2000/svg';

  // Located drags: every location from the press on, in the view's own points, goes to the host in
  // order; while a post is in flight the locations wait and go together in the next one (at most
  // maxLocations a post). The press is the first location, so a tap is a stroke of one location.
  const maxLocations = 512;
  let located = null;  // { k, element, pointer, pending, began, inFlight, ink }
  // The view's element as the page holds it now: a render that replaced it mid-stroke (the host's
  // drawing of the stroke changed its subtree) left the one pressed out of the page, boxless.
  function liveElement(stroke) {
    if (!stroke.element.isConnected) {
      const again = document.querySelector(`[data-ldrag][data-k="${CSS.escape(stroke.k)}"]`);
      if (again) stroke.element = again;
    }
    return stroke.element;
  }
  function locationIn(stroke, event) {
    const box = liveElement(stroke).getBoundingClientRect();
    stroke.pending.push(event.clientX - box.left, event.clientY - box.top);
    inkTo(stroke, box, event.clientX - box.left, event.clientY - box.top);
  }
  // Answers the post's promise (the version answered), or nothing where nothing was posted.
  function sendLocations(stroke, end) {
    if (!end && (stroke.inFlight || stroke.pending.length === 0)) return undefined;
    while (stroke.pending.length > 2 * maxLocations) {
      post({ type: 'points', k: stroke.k, pts: stroke.pending.splice(0, 2 * maxLocations), start: !stroke.began, end: false });
      stroke.began = true;
    }
    const event = { type: 'points', k: stroke.k, pts: stroke.pending.splice(0), start: !stroke.began, end };
    stroke.began = true;
    stroke.inFlight = true;
    const sent = post(event);
    sent.then(() => {
      stroke.inFlight = false;
      if (located === stroke) sendLocations(stroke, false);
    });
    return sent;
  }
  function locatedPointerDown(event) {
    const element = event.button === 0 && event.target.closest && event.target.closest('[data-ldrag]');
    if (!element || element.closest('.off')) return;
    event.preventDefault();  // no text selection, no focus change: the finger writes
    if (element.setPointerCapture) element.setPointerCapture(event.pointerId);
    located = { k: element.dataset.k, element, pointer: event.pointerId, pending: [], began: false, inFlight: false, ink: null };
    inkStart(located);
    locationIn(located, event);
    sendLocations(located, false);
  }
  // Whether the move belongs to a located drag.
  function locatedPointerMove(event) {
    if (!located || event.pointerId !== located.pointer) return false;
    // The browser hands moves over once a frame at most: the ones in between come with the last.
    const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
    for (const move of moves.length ? moves : [event]) locationIn(located, move);
    sendLocations(located, false);
    return true;
  }
  function locatedRelease(event) {
    if (!located || event.pointerId !== located.pointer) return;
    const stroke = located;
    located = null;
    inkUntilAnswered(stroke, sendLocations(stroke, true));
  }

  // Ink: where the view asks for it (data-ink: the style of its own drawing of the stroke), the page
  // draws the stroke under the finger itself as each location comes, through the same points it sends,
  // so the stroke follows the finger without waiting for the host's round trip. The ink is an SVG over
  // the view's box, outside the rendered tree (renders and their diffs never meet it), above the view's
  // own drawing, which it matches point for point. A view that stops asking hides it mid-stroke. It goes
  // when the page holds the render that answers the release: the host's drawing of the stroke then
  // stands alone, or nothing where the stroke was judged, refused or cancelled.
  const maxInkLocations = 4096;  // as many as the host takes in a stroke
  const inkWait = 2000;          // ms: an answer's render that never comes takes the ink away still
  function inkStart(stroke) {
    const style = stroke.element.dataset.ink;
    if (style === undefined) return;
    const svg = document.createElementNS(svgSpace, 'svg');
    svg.setAttribute('class', 'vl-ink');
    svg.setAttribute('aria-hidden', 'true');
    svg.style.color = getComputedStyle(stroke.element).color;  // a style in currentColor takes the view's
    const line = document.createElementNS(svgSpace, 'polyline');
    line.setAttribute('style', style);
    svg.appendChild(line);
    document.body.appendChild(svg);
    stroke.ink = { svg, line };
  }
  // Over the view's box as it stands (a scroll, a resize or a render may move it mid-stroke).
  function inkPlace(stroke, box = liveElement(stroke).getBoundingClientRect()) {
    const at = stroke.ink.svg.style;
    at.left = `${box.left}px`;
    at.top = `${box.top}px`;
    at.width = `${box.width}px`;
    at.height = `${box.height}px`;
    at.display = stroke.element.isConnected && stroke.element.hasAttribute('data-ink') ? '' : 'none';
  }
  const inkMoved = () => { if (located && located.ink) inkPlace(located); };
  window.addEventListener('vl-rendered', inkMoved);
  window.addEventListener('resize', inkMoved);
  document.addEventListener('scroll', inkMoved, true);
  function inkTo(stroke, box, x, y) {
    const ink = stroke.ink;
    if (!ink) return;
    inkPlace(stroke, box);
    if (ink.line.points.numberOfItems >= maxInkLocations) return;
    const point = ink.svg.createSVGPoint();
    point.x = x;
    point.y = y;
    ink.line.points.appendItem(point);
  }
  function inkUntilAnswered(stroke, sent) {
    const ink = stroke.ink;
    if (!ink) return;
    stroke.ink = null;
    let answered = Infinity;
    let timer = 0;
    const rendered = () => {
      if (velmarin.version < answered) return;
      ink.svg.remove();
      window.removeEventListener('vl-rendered', rendered);
      clearTimeout(timer);
    };
    window.addEventListener('vl-rendered', rendered);
    sent.then((v) => {
      answered = v || 0;
      timer = setTimeout(() => { answered = 0; rendered(); }, inkWait);
      rendered();
    });
  }

  velmarin.strokes = { locatedPointerDown, locatedPointerMove, locatedRelease };
})();
