// The web client, stages: a view drawn with the one a key gives way to (View::upcoming) shows that one
// in its place as the key goes down, in the key's own event, so the press shows on the page's next
// frame. Left to the host's answer it would wait longer while anything moves: Chromium runs no task of
// a page after a key until the frame that follows it, and the answer's own frame comes one beat later.
// The host's render settles the swap: once the view that came is in the page (by its id), the swap ends
// and that view's entrance goes on from where the shown one stood; a press the host did not act on (the
// first view still there once the key's answer is in) shows the first view again.
(() => {
  'use strict';
  const velmarin = window.velmarin;
  const { post } = velmarin;

  // { from, to, at, answered, entrances }: the ids swapped, when, the version answering the key, and the
  // entrances of the views brought on.
  let swap = null;
  const unswapAll = () => { for (const stage of document.querySelectorAll('[data-swapped]')) delete stage.dataset.swapped; };
  function swapStage(key) {
    if (swap) return null;
    const stage = [...document.querySelectorAll('[data-stage-keys]')]
      .find((s) => s.dataset.stageKeys.split(' ').includes(key) && s.checkVisibility());
    if (!stage) return null;
    stage.dataset.swapped = '';
    const to = stage.dataset.stageNext;
    // The entrances of the views brought on, by their place among the elements of that id, for the views
    // that come to go on with (the page may change an element it holds into one, which has none running).
    const entrances = [...stage.querySelectorAll(`:scope > .stage-next [data-id="${CSS.escape(to)}"]`)].map((element) =>
      element.getAnimations().filter((a) => a.animationName).map((a) => ({ keyframes: a.effect.getKeyframes(), timing: a.effect.getTiming() })));
    swap = { from: stage.dataset.stageNow, to, at: performance.now(), answered: Infinity, entrances };
    return swap;
  }
  function settleStages() {
    if (!swap) return;
    const byId = (id) => [...document.querySelectorAll(`[data-id="${CSS.escape(id)}"]`)].filter((e) => !e.closest('.stage-next'));
    const came = byId(swap.to);
    const waiting = document.querySelector(`[data-stage-now="${CSS.escape(swap.from)}"]`);
    if (came.length) {
      unswapAll();
      const elapsed = performance.now() - swap.at;
      // Each entrance goes on timed from the key, as the one shown began then: given its start time, it
      // ends when the shown one would have, not a frame or more later (a new animation given only its
      // current time waits for the next frame to begin). A key that comes as it ends then finds the
      // page still, and its answer shows in the next frame.
      came.forEach((element, i) => {
        for (const animation of element.getAnimations({ subtree: true })) {
          const finite = Number.isFinite(animation.effect?.getComputedTiming().endTime);
          if (finite && animation.animationName && animation.currentTime < elapsed) animation.startTime = swap.at;
        }
        if (element.getAnimations().some((a) => a.animationName)) return;
        for (const { keyframes, timing } of swap.entrances[i] || []) {
          if (elapsed < timing.duration) element.animate(keyframes, { ...timing, delay: 0 }).startTime = swap.at;
        }
      });
      swap = null;
    } else if (waiting && velmarin.version < swap.answered) {
      waiting.dataset.swapped = '';  // a render before the key's own drew the stage afresh
    } else {
      unswapAll();
      swap = null;
    }
  }
  // Sends a key or a tap that `key` names, swapping the stage it brings on first.
  function sendSwapping(key, event) {
    const swapped = swapStage(key);
    const sent = post(event);
    if (swapped) {
      sent.then((answered) => {
        if (swap !== swapped) return;
        swapped.answered = answered || 0;
        settleStages();
      });
    }
  }

  velmarin.stages = { settle: settleStages, sendSwapping };
})();
