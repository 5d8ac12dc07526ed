// The web client, navigation and presentations: back buttons and sheets' backdrops, the focus moved
// into a pushed screen, and an alert or a view marked to be revealed brought into view where it appears.
(() => {
  'use strict';
  const velmarin = window.velmarin;
  const { post } = velmarin;

  // A stack's back button; a tap on a sheet's backdrop (not on the sheet) closes it, unless the sheet
  // says otherwise.
  function navigationClick(target) {
    if (target.matches && target.matches('[data-dismiss]')) { post({ type: 'dismiss' }); return true; }
    const back = target.closest('[data-back]');
    if (back) { post({ type: 'back', k: back.dataset.back }); return true; }
    return false;
  }
  // A push moves the focus into the pushed screen, as on the platform: the stack takes it (the focus no
  // longer rests on the row that pushed, gone with the screen before, or falls back to the page's
  // start), so the next Tab reaches the new screen's back button and not the status line and tab bar.
  // A stack not on the page is forgotten: shown again, it is not a push.
  let stackDepths = new Map();
  function focusPushedScreens() {
    const depths = new Map();
    for (const stack of document.querySelectorAll('.nav[data-nav]')) {
      if (!stack.getClientRects().length) continue;  // the other layout's, hidden
      const depth = Number(stack.dataset.depth);
      const was = stackDepths.get(stack.dataset.nav);
      depths.set(stack.dataset.nav, depth);
      if (was !== undefined && depth > was) stack.focus({ preventScroll: true });
    }
    stackDepths = depths;
  }

  // An alert (a message that something failed, role="alert") comes into view where it appears: the
  // scroll views around it scroll just enough to show it, whatever the window's size, so an error under
  // a form's button is seen. So does a view marked to be revealed (data-reveal: what a tap made appear
  // below the fold, an answer's explanation), in its scroll view, clear of the fade at its edge. Each is
  // brought in once for each text it says; one already in view moves nothing.
  let revealedTexts = new Map();
  function revealAppearing() {
    const revealed = new Map();
    for (const element of document.querySelectorAll('#vl-root [role="alert"], #vl-root [data-reveal]')) {
      if (!element.getClientRects().length) continue;  // the other layout's, hidden
      const said = element.textContent;
      revealed.set(element, said);
      if (revealedTexts.get(element) === said) continue;
      if (element.hasAttribute('data-reveal')) velmarin.lists.bringIntoView(element, 'nearest', () => revealedTexts.get(element) === said);
      else element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    }
    revealedTexts = revealed;
  }

  velmarin.navigation = { navigationClick, focusPushedScreens, revealAppearing };
})();
