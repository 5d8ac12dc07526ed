// The web client, stacks and lists: a scroll view scrolled to what the host asks for, kept where it
// was left and marked where it has more to show; swipe actions; lazy lists' spacers and the rows they
// ask for; geometry readers' sizes; pull to refresh; context menus; a view dragged out as its text.
(() => {
  'use strict';
  const velmarin = window.velmarin;
  const { post, pageId } = velmarin;

  let scrolledTo = '';
  const fade = 28;  // the fade at a scroll view's edge with more beyond (style.css)
  // How far the vertical scroll view holding `element` must move to line it up with `block`; a view
  // without a box of its own (a component or a group, display: contents) by the box its content makes.
  // An element taller than the view is lined up by its top whatever the block: its first row (a title,
  // its own buttons) is what the learner must see, and centring it would push that row out of sight.
  // Brought just into view ('nearest'), it stands clear of the fade on a side with more beyond.
  function alignment(element, block) {
    const scroller = element.closest('.scr:not(.scr-h)');
    if (!scroller) return null;
    let box = element.getBoundingClientRect();
    if (!element.getClientRects().length) {
      const range = document.createRange();
      range.selectNodeContents(element);
      box = range.getBoundingClientRect();
    }
    if (!box.height) return null;
    const view = scroller.getBoundingClientRect();
    const below = box.bottom - view.bottom, above = box.top - view.top;
    const tall = box.height > view.height;
    const fadeAbove = scroller.scrollTop > 1 ? fade : 0;
    const fadeBelow = scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop > 1 ? fade : 0;
    const clearAbove = above - fadeAbove, clearBelow = below + fadeBelow;
    const delta = block === 'start' || (tall && block !== 'nearest') ? above
      : block === 'end' ? below
      : block === 'center' ? (box.top + box.bottom - view.top - view.bottom) / 2
      : clearAbove < 0 || tall ? clearAbove : clearBelow > 0 ? Math.min(clearBelow, clearAbove) : 0;
    return { scroller, delta };
  }
  // Scrolls `element` to `block` in its scroll view. What opens or closes as it comes (the word that was
  // open collapsing, its own entrance, the sheet it stands in) moves it meanwhile: once those end it
  // is lined up again where it now stands, while `current()` holds. An endless animation (a spinner)
  // never ends and moves nothing, so it is not waited for.
  function bringIntoView(element, block, current = () => true) {
    const first = alignment(element, block);
    if (!first) {
      if (element.getClientRects().length) element.scrollIntoView({ block, behavior: 'smooth' });
      return;
    }
    // To a place, not by a distance: lined up again while the first scroll still runs, it ends where it
    // is asked to, not that far past wherever the running scroll stood.
    const scrollTo = ({ scroller, delta }) => scroller.scrollTo({ top: scroller.scrollTop + delta, behavior: 'smooth' });
    if (first.delta) scrollTo(first);
    const moving = document.getAnimations()
      .filter((animation) => Number.isFinite(animation.effect?.getComputedTiming().endTime));
    if (!moving.length) return;
    Promise.all(moving.map((animation) => animation.finished.catch(() => null))).then(() => {
      if (!current() || !element.isConnected) return;
      const again = alignment(element, block);
      if (again && Math.abs(again.delta) > 2) scrollTo(again);
    });
  }
  function scrollIfAsked() {
    const asked = document.getElementById('vl-root').dataset;
    const target = asked.scroll || '';
    const request = target + '\n' + (asked.scrollN || '');
    if (request === scrolledTo) return;
    scrolledTo = request;
    const element = target && document.querySelector(`[data-id="${CSS.escape(target)}"]`);
    if (element) bringIntoView(element, asked.scrollBlock || 'nearest', () => scrolledTo === request);
  }

  // Each scroll view its own position: the page remembers where each identity (data-sk) was scrolled, and
  // an element that shows another identity than before (one the page reused for another section's
  // screen, or a detail made anew) or is new stands where that identity was left, else at its top.
  const scrollPlaces = new Map();      // identity → { top, left }, the most recently scrolled last
  const scrollShown = new WeakMap();   // element → the identity it shows
  const keptPlaces = 256;
  function keepScrollPlaces() {
    for (const scroller of document.querySelectorAll('[data-sk]')) {
      const sk = scroller.dataset.sk;
      if (scrollShown.get(scroller) === sk) continue;
      const known = scrollShown.has(scroller);
      scrollShown.set(scroller, sk);
      const place = scrollPlaces.get(sk);
      if (!place && !known) continue;  // a new element already stands at its top
      scroller.scrollTop = place ? place.top : 0;
      scroller.scrollLeft = place ? place.left : 0;
    }
  }
  document.addEventListener('scroll', (event) => {
    const scroller = event.target;
    if (!(scroller instanceof Element) || !scroller.dataset.sk || scrollShown.get(scroller) !== scroller.dataset.sk) return;
    scrollPlaces.delete(scroller.dataset.sk);
    scrollPlaces.set(scroller.dataset.sk, { top: scroller.scrollTop, left: scroller.scrollLeft });
    if (scrollPlaces.size > keptPlaces) scrollPlaces.delete(scrollPlaces.keys().next().value);
  }, true);

  // A scroll view says that it scrolls: the side with more to see fades out (classes more-start and
  // more-end sideways, more-above and more-below up and down), kept true after every render, resize
  // and scroll. Overlay scroll bars show only while scrolling, so without it a text cut at the edge of a
  // card's scroll area reads as the card's end.
  function markScrollers() {
    for (const row of document.querySelectorAll('.scr-h')) {
      const end = row.scrollWidth - row.clientWidth - row.scrollLeft;
      row.classList.toggle('more-start', row.scrollLeft > 1);
      row.classList.toggle('more-end', end > 1);
    }
    for (const column of document.querySelectorAll('.scr:not(.scr-h)')) {
      const below = column.scrollHeight - column.clientHeight - column.scrollTop;
      column.classList.toggle('more-above', column.scrollTop > 1);
      column.classList.toggle('more-below', below > 1);
    }
  }
  document.addEventListener('scroll', (event) => {
    if (event.target instanceof Element && event.target.matches('.scr')) markScrollers();
  }, true);

  // Swipe actions: a row slides sideways over its buttons; let go past half the buttons' width it stays
  // open on them, past half the row's width (where allowed) the first button runs at once.
  let swipe = null;    // the gesture under way
  let openRow = null;  // { k, offset }: a row left open on its buttons, kept across renders
  const rowOf = (k) => document.querySelector(`.swp[data-k="${CSS.escape(k)}"]`);
  function slide(row, offset, live) {
    row.classList.toggle('swiping', live);
    row.classList.toggle('open', !live && offset !== 0);
    for (const child of row.children) {
      if (!child.classList.contains('swipe-acts')) child.style.transform = offset ? `translateX(${offset}px)` : '';
    }
  }
  function clampSwipe(row, offset) {
    return row.dataset.swipe.startsWith('trailing') ? Math.min(0, offset) : Math.max(0, offset);
  }
  function closeOpenRow() {
    const row = openRow && rowOf(openRow.k);
    if (row) slide(row, 0, false);
    openRow = null;
  }
  function keepOpenRow() {
    const row = openRow && rowOf(openRow.k);
    if (row) slide(row, openRow.offset, false);
    else openRow = null;
  }
  function endSwipe(row, offset) {
    const actions = row.querySelector(':scope > .swipe-acts');
    const width = actions ? actions.offsetWidth : 0;
    if (row.dataset.swipe.endsWith('full') && Math.abs(offset) > row.clientWidth / 2) {
      slide(row, 0, false);
      openRow = null;
      post({ type: 'swipe', k: row.dataset.k, full: true });
    } else if (width && Math.abs(offset) > width / 2) {
      openRow = { k: row.dataset.k, offset: Math.sign(offset) * width };
      slide(row, openRow.offset, false);
    } else {
      slide(row, 0, false);
      openRow = null;
    }
  }
  function swipePointerDown(event) {
    const row = event.target.closest('.swp');
    if (openRow && (!row || row.dataset.k !== openRow.k)) closeOpenRow();
    if (row && event.button === 0) {
      const base = openRow && openRow.k === row.dataset.k ? openRow.offset : 0;
      swipe = { row, x: event.clientX, y: event.clientY, base, active: false, offset: base };
    }
  }
  // Whether the move slides a row (then it is no drag).
  function swipePointerMove(event) {
    if (!swipe) return false;
    const dx = event.clientX - swipe.x;
    const dy = event.clientY - swipe.y;
    if (!swipe.active && Math.abs(dx) > 10 && Math.abs(dx) > Math.abs(dy)) swipe.active = true;
    else if (!swipe.active && Math.abs(dy) > 10) swipe = null;
    if (!swipe || !swipe.active) return false;
    swipe.offset = clampSwipe(swipe.row, swipe.base + dx);
    slide(swipe.row, swipe.offset, true);
    return true;
  }
  // Whether a swipe ended (then the click it makes is no tap).
  function swipeRelease() {
    const ended = Boolean(swipe && swipe.active);
    if (ended) endSwipe(swipe.row, swipe.offset);
    swipe = null;
    return ended;
  }
  // A horizontal wheel (a trackpad's two-finger swipe) slides a row as a pointer does.
  let wheelSwipe = null;
  function wheelSlidesRow(event) {
    const row = event.target.closest && event.target.closest('.swp');
    if (!row || Math.abs(event.deltaX) <= Math.abs(event.deltaY)) return false;
    if (!wheelSwipe || wheelSwipe.row !== row) {
      wheelSwipe = { row, offset: openRow && openRow.k === row.dataset.k ? openRow.offset : 0 };
    }
    wheelSwipe.offset = clampSwipe(row, wheelSwipe.offset - event.deltaX);
    slide(row, wheelSwipe.offset, true);
    clearTimeout(wheelSwipe.timer);
    const ending = wheelSwipe;
    ending.timer = setTimeout(() => { endSwipe(ending.row, ending.offset); if (wheelSwipe === ending) wheelSwipe = null; }, 160);
    return true;
  }

  // Lazy lists: the page sizes the spacers that stand for the rows not built by the height of the rows
  // it measures, and tells the host which rows the list shows when they come near the built ones' edge
  // (the host builds a margin of rows around them).
  const lazyAsked = new Map();  // list key → the "top,rows" last posted
  const lazyEdge = 3;
  // A row's height with its gap, from the space between the two spacers (a row may draw as several
  // elements, or as none of its own).
  function rowHeight(before, after, built, gap) {
    if (!built) return 64;
    const region = after.getBoundingClientRect().top - before.getBoundingClientRect().bottom;
    return Math.max(1, (region - gap) / built);
  }
  function syncLazyLists() {
    for (const list of document.querySelectorAll('.list.lazy')) {
      const first = Number(list.dataset.first);
      const count = Number(list.dataset.count);
      const built = Number(list.dataset.built);
      const style = getComputedStyle(list);
      const gap = parseFloat(style.rowGap) || 0;
      // The spacers by class: layers the list carries (an overlay) are its children too.
      const [before, after] = list.querySelectorAll(':scope > .lz-sp');
      if (!before || !after) continue;
      const height = rowHeight(before, after, built, gap);
      before.style.height = `${Math.max(0, first * height - gap)}px`;
      after.style.height = `${Math.max(0, (count - first - built) * height - gap)}px`;
      const top = Math.min(count, Math.max(0, Math.floor((list.scrollTop - (parseFloat(style.paddingTop) || 0)) / height)));
      const rows = Math.max(1, Math.ceil(list.clientHeight / height) + 1);
      const end = Math.min(count, top + rows);
      const coveredAbove = first === 0 || top >= first + lazyEdge;
      const coveredBelow = first + built >= count || end + lazyEdge <= first + built;
      if (coveredAbove && coveredBelow) continue;
      const asked = `${top},${rows}`;
      if (lazyAsked.get(list.dataset.lazy) === asked) continue;
      lazyAsked.set(list.dataset.lazy, asked);
      post({ type: 'scroll', k: list.dataset.lazy, index: top, rows });
    }
  }
  let lazyFrame = 0;
  function scheduleLazy() {
    if (lazyFrame) return;
    lazyFrame = requestAnimationFrame(() => {
      lazyFrame = 0;
      syncLazyLists();
    });
  }
  document.addEventListener('scroll', (event) => {
    if (event.target instanceof Element && event.target.matches('.list.lazy')) scheduleLazy();
  }, true);
  window.addEventListener('resize', scheduleLazy);

  // Geometry readers: the page measures each one's box and tells the host its size whenever it differs
  // from the size its own variant was built for (data-geo), so the host builds the content for it.
  const geoAsked = new Map();  // reader key → the size last posted
  const sizeText = (width, height) => `${Math.round(width * 100) / 100} ${Math.round(height * 100) / 100}`;
  function reportSize(reader) {
    const k = reader.dataset.k;
    // A reader inside another page's variant is not drawn here: it has no size of this page's to tell.
    if (!k || !reader.isConnected || !reader.getClientRects().length) return;
    const style = getComputedStyle(reader);
    const width = Math.max(0, reader.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0));
    const height = Math.max(0, reader.clientHeight - (parseFloat(style.paddingTop) || 0) - (parseFloat(style.paddingBottom) || 0));
    const measured = sizeText(width, height);
    const own = reader.querySelector(`:scope > .geo-for[data-pages~="${pageId}"]`);
    // Told once while the host builds for it; but a reader with nothing built for this page (one that
    // left and came back under the same key, whose sizes the host let go) is told again.
    if (own && (measured === own.dataset.geo || measured === geoAsked.get(k))) return;
    geoAsked.set(k, measured);
    post({ type: 'size', k, page: pageId, width: Math.round(width * 100) / 100, height: Math.round(height * 100) / 100 });
  }
  const geoObserver = new ResizeObserver((entries) => { for (const entry of entries) reportSize(entry.target); });
  function measureReaders() {
    for (const reader of document.querySelectorAll('.geo[data-k]')) {
      geoObserver.observe(reader);
      reportSize(reader);
    }
  }
  window.addEventListener('vl-rendered', measureReaders);

  // Pull to refresh: a wheel pushed up past the top of a refreshable scroll view pulls it.
  let wheelPull = null;
  function wheelPulls(event) {
    const owner = event.target.closest && event.target.closest('[data-refresh]');
    if (!owner || event.deltaY >= 0 || !atTop(owner)) { wheelPull = null; return; }
    if (!wheelPull) wheelPull = { k: owner.dataset.k, pulled: 0, sent: false };
    wheelPull.pulled -= event.deltaY;
    clearTimeout(wheelPull.timer);
    wheelPull.timer = setTimeout(() => { wheelPull = null; }, 400);
    if (!wheelPull.sent && wheelPull.pulled > 240) {
      wheelPull.sent = true;
      post({ type: 'refresh', k: wheelPull.k });
    }
  }
  // Pull to refresh by touch: a finger pulled 70 px down from the top of a refreshable scroll view.
  function atTop(owner) {
    const scroller = owner.matches('.scr') ? owner : owner.querySelector('.scr') || owner;
    return scroller.scrollTop <= 0 && window.scrollY <= 0;
  }
  let pull = null;
  document.addEventListener('touchstart', (event) => {
    const owner = event.target.closest('[data-refresh]');
    pull = owner && atTop(owner) ? { k: owner.dataset.k, y: event.touches[0].clientY } : null;
  }, { passive: true });
  document.addEventListener('touchend', (event) => {
    if (pull && event.changedTouches[0].clientY - pull.y > 70) post({ type: 'refresh', k: pull.k });
    pull = null;
  });

  // A secondary click, or a long press where the browser reports one, opens the view's context menu.
  document.addEventListener('contextmenu', (event) => {
    const owner = event.target.closest('[data-menu]');
    if (!owner) return;
    event.preventDefault();
    post({ type: 'menu', k: owner.dataset.k });
  });

  // Dragging a view out hands over its text; a sideways move on a swipeable row is a swipe instead.
  document.addEventListener('dragstart', (event) => {
    const source = event.target.closest && event.target.closest('[data-drag-text]');
    if (!source) return;
    if (swipe && Math.abs(event.clientX - swipe.x) >= Math.abs(event.clientY - swipe.y)) {
      event.preventDefault();
      return;
    }
    swipe = null;
    event.dataTransfer.setData('text/plain', source.dataset.dragText);
    event.dataTransfer.effectAllowed = 'copy';
  });

  velmarin.lists = {
    keepScrollPlaces, scrollIfAsked, bringIntoView, keepOpenRow, markScrollers, syncLazyLists, measureReaders,
    // The host forgets a page's sizes as its stream ends: a stream opened again tells them afresh.
    tellSizesAfresh() { geoAsked.clear(); measureReaders(); },
    swipePointerDown, swipePointerMove, swipeRelease, wheelSlidesRow, wheelPulls,
  };
})();
