// The web client, its start, after every other part is in: the environment (the tab's visibility,
// colour scheme and reduce-motion preference) sent now and whenever it changes, the page as served made
// ready, and the event stream opened. Visibility is the scene phase, which the host keeps active while
// any page is visible, so each page names itself.
(() => {
  'use strict';
  const { post, pageId, sizeToWindow, openStream, lists, text, navigation } = window.velmarin;
  const reduce = matchMedia('(prefers-reduced-motion: reduce)');
  const dark = matchMedia('(prefers-color-scheme: dark)');
  const sendEnvironment = () => post({
    type: 'env', page: pageId, visible: document.visibilityState === 'visible', reduceMotion: reduce.matches, dark: dark.matches,
  });
  window.addEventListener('resize', () => {
    sizeToWindow();
    text.fitTexts();
    lists.markScrollers();
  });
  // The page as the host served it, made ready as a render is.
  lists.keepScrollPlaces();
  text.markPendingPictures();
  text.fitTexts();
  lists.markScrollers();
  lists.measureReaders();
  navigation.focusPushedScreens();
  navigation.revealAppearing();
  document.addEventListener('visibilitychange', sendEnvironment);
  reduce.addEventListener('change', sendEnvironment);
  dark.addEventListener('change', sendEnvironment);
  sendEnvironment();
  openStream();
})();
