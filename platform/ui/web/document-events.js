// The web client, the document's events that several families share: each event asks the families in
// turn (navigation before controls for a click; a stroke, then a swipe, then a drag for a move).
(() => {
  'use strict';
  const { lists, controls, strokes, navigation } = window.velmarin;
  let suppressClick = false;  // a swipe or drag just ended: the click it makes is no tap
  document.addEventListener('click', (event) => {
    if (suppressClick) { suppressClick = false; event.preventDefault(); return; }
    if (!navigation.navigationClick(event.target)) controls.controlClick(event);
  });
  document.addEventListener('pointerdown', (event) => {
    lists.swipePointerDown(event);
    controls.pressPointerDown(event);
    strokes.locatedPointerDown(event);
  });
  document.addEventListener('pointermove', (event) => {
    if (strokes.locatedPointerMove(event)) return;
    if (!lists.swipePointerMove(event)) controls.dragPointerMove(event);
  });
  const release = (event) => {
    if (lists.swipeRelease()) suppressClick = true;
    if (controls.pressRelease(event)) suppressClick = true;
    strokes.locatedRelease(event);
  };
  document.addEventListener('pointerup', release);
  document.addEventListener('pointercancel', release);
  document.addEventListener('wheel', (event) => {
    if (!lists.wheelSlidesRow(event)) lists.wheelPulls(event);
  }, { passive: true });
})();
