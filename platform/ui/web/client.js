// The Velmarin web client: forwards the page's events to the host (in order, one at a time) and
// applies what the host answers: what changed since the version the page holds, or the page whole,
// morphed in; server-sent events bring the renders that timers and tasks cause, and those of the
// page's own events while the stream is open. The tab's
// visibility, colour scheme and reduce-motion preference are sent as the environment; its width
// chooses its own layout among those the host draws. Every
// request carries the launch token from the page's meta tag.
// Arranged as the renderer is (platform/ui/html): the connection, then what each family of views
// does in the page (stacks and lists, text and images, controls, navigation), then the document's
// events that several families share, each asking the families in turn, and the environment.
(() => {
  'use strict';
  const token = document.querySelector('meta[name="vl-token"]').content;
  let version = Number(document.querySelector('meta[name="vl-version"]').content) || 0;
  const headers = { 'Content-Type': 'application/json', 'X-Velmarin-Token': token };
  // The page's own layout: the host draws what both need (a sidebar, a tab bar) and this page's width
  // against the breakpoint shows one, so two tabs at two widths each keep theirs (style.css).
  // Its height likewise: under the compact height (a phone held sideways) the frame compacts and the
  // views marked for a short window take their short form (html[data-vsize], style.css).
  const regularWidth = Number(document.querySelector('meta[name="vl-regular-width"]')?.content) || 700;
  const compactHeight = Number(document.querySelector('meta[name="vl-compact-height"]')?.content) || 500;
  const sizeToWindow = () => {
    const size = window.innerWidth >= regularWidth ? 'regular' : 'compact';
    if (document.documentElement.dataset.size !== size) document.documentElement.dataset.size = size;
    const vsize = window.innerHeight < compactHeight ? 'compact' : 'regular';
    if (document.documentElement.dataset.vsize !== vsize) document.documentElement.dataset.vsize = vsize;
  };
  sizeToWindow();
  // This page among the pages showing the window: a geometry reader builds its content for each page's
  // size, and the page shows the variant built for its own (or the first, until it has one).
  const pageId = [...crypto.getRandomValues(new Uint8Array(8))].map((b) => b.toString(16).padStart(2, '0')).join('');
  const ownVariant = document.createElement('style');
  ownVariant.textContent = `.geo-for:not([data-pages~="${pageId}"]) { display: none; }
.geo:not(:has(> .geo-for[data-pages~="${pageId}"])) > .geo-for:first-child { display: contents; }`;
  document.head.appendChild(ownVariant);

  // ---- The connection: events posted, renders applied, the event stream, the stopped notice.

  const morphOptions = {
    onBeforeElUpdated(from, to) {
      // Keep what the learner is typing in the focused field; take everything else.
      if (from === document.activeElement && from.tagName === 'INPUT' && from.type !== 'checkbox') {
        to.value = from.value;
      }
      // A text area's text is its content in the page; keep the one being typed in.
      if (from === document.activeElement && from.tagName === 'TEXTAREA') to.textContent = from.value;
      return true;
    },
  };

  // What changed, as the host lists it (platform/ui/PageDiff.h): each operation names its node by the
  // child indexes from the root and the tag it expects there; a node that is not as expected throws,
  // and the page then asks for the page whole.
  const svgSpace = 'http://www.w3.org/2000/svg';
  const decoder = document.createElement('textarea');
  const decode = (markup) => {
    if (!markup.includes('&')) return markup;
    decoder.innerHTML = markup;
    return decoder.value;
  };
  function nodeAt(root, path) {
    let node = root;
    for (const index of path) {
      node = node.childNodes[index];
      if (!node) throw new Error(`no node at ${path}`);
    }
    return node;
  }
  function element(node, tag) {
    if (node.nodeType !== Node.ELEMENT_NODE || node.nodeName.toLowerCase() !== tag.toLowerCase()) {
      throw new Error(`expected <${tag}>, found ${node.nodeName}`);
    }
    return node;
  }
  // Elements read from their HTML as they will stand: inside an <svg>, as SVG.
  function elementsOf(html, parent, count) {
    const template = document.createElement('template');
    const foreign = parent.namespaceURI === svgSpace;
    template.innerHTML = foreign ? `<svg>${html}</svg>` : html;
    const nodes = [...(foreign ? template.content.firstChild.childNodes : template.content.childNodes)];
    if (nodes.length !== count) throw new Error(`expected ${count} elements, read ${nodes.length}`);
    return nodes;
  }
  function reshape(parent, count, entries) {
    const old = [...parent.childNodes];
    if (old.length !== count) throw new Error(`expected ${count} children, found ${old.length}`);
    const fresh = entries.filter((entry) => typeof entry === 'string');
    const made = fresh.length ? elementsOf(fresh.join(''), parent, fresh.length) : [];
    let next = 0;
    const wanted = entries.map((entry) => {
      if (typeof entry === 'number') {
        if (!old[entry]) throw new Error(`no child ${entry}`);
        return old[entry];
      }
      if (typeof entry === 'string') return made[next++];
      return document.createTextNode(decode(entry[0]));
    });
    const kept = new Set(wanted);
    for (const node of old) if (!kept.has(node)) node.remove();
    let cursor = parent.firstChild;
    for (const node of wanted) {
      if (node === cursor) cursor = cursor.nextSibling;
      else parent.insertBefore(node, cursor);
    }
  }
  // An element the host's change gives another explicit id (data-id) now draws another view: what it
  // was still moving toward belongs to the view it drew before, as on the platform, so its transitions
  // end where they were going (a card rated while it turned does not turn back as the next card).
  function endCarriedTransitions(renamed) {
    for (const element of renamed) {
      for (const animation of element.getAnimations({ subtree: true })) {
        if (animation instanceof CSSTransition) animation.finish();
      }
    }
  }
  function applyOps(root, ops) {
    const renamed = [];
    let last = [];
    for (const [written, code, ...rest] of ops) {
      // [-k, ...rest]: the first k indexes of the path before, then the rest.
      const path = written.length && written[0] < 0 ? last.slice(0, -written[0]).concat(written.slice(1)) : written;
      last = path;
      const node = nodeAt(root, path);
      if (code === 't') {
        if (node.nodeType !== Node.TEXT_NODE) throw new Error(`expected a text at ${path}`);
        node.data = decode(rest[0]);
      } else if (code === 'a') {
        const [tag, set, removed] = rest;
        element(node, tag);
        for (let i = 0; i < set.length; i += 2) {
          let value = decode(set[i + 1]);
          // A key "~/rest": the nearest key around the element, then the rest.
          if (set[i] === 'data-k' && value.startsWith('~/')) value = node.parentElement.closest('[data-k]').dataset.k + value.slice(1);
          if (set[i] === 'data-id') renamed.push(node);
          node.setAttribute(set[i], value);
        }
        for (const name of removed) node.removeAttribute(name);
      } else if (code === 'r') {
        const [tag, html] = rest;
        element(node, tag);
        const [fresh] = elementsOf(html, node.parentNode, 1);
        morphdom(node, fresh, morphOptions);
      } else if (code === 'c') {
        const [tag, count, entries] = rest;
        reshape(element(node, tag), count, entries);
      } else {
        throw new Error(`unknown operation ${code}`);
      }
    }
    endCarriedTransitions(renamed);
  }

  // An answer is what changed since the version the page holds ({v, base, ops}), the page whole
  // ({v, html}), or the version alone (the event stream brings the page). A change that cannot be
  // applied leaves the page waiting for the page whole, which it asks for.
  let broken = false;
  let asking = false;
  // What the page took, for its tests and measurements: changes applied, pages taken whole, pages asked
  // for after a change that did not apply, and the length (UTF-16 units) of the last answer that carried a render.
  const answers = { changes: 0, whole: 0, asked: 0, lastLength: 0 };
  function askWholePage() {
    if (asking) return;
    asking = true;
    answers.asked += 1;
    fetch('page', { headers, cache: 'no-store' })
      .then((response) => (response.ok ? response.json() : null))
      .then((state) => { asking = false; apply(state); })
      .catch((error) => { asking = false; console.warn('velmarin: page failed', error); watchProgram(); });
  }
  function apply(state, length) {
    if (!state || state.v <= version) return;
    if (state.ops || state.html !== undefined) answers.lastLength = length || 0;
    const root = document.getElementById('vl-root');
    if (state.ops) {
      if (broken || state.base !== version) { askWholePage(); return; }
      try {
        applyOps(root, state.ops);
        answers.changes += 1;
      } catch (error) {
        console.warn('velmarin: a change did not apply; asking for the page', error);
        broken = true;
        askWholePage();
        return;
      }
    } else if (state.html !== undefined) {
      morphdom(root, state.html, morphOptions);
      broken = false;
      answers.whole += 1;
    } else {
      return;
    }
    version = state.v;
    settleStages();
    markPendingPictures();
    keepScrollPlaces();
    scrollIfAsked();
    shareIfAsked();
    keepOpenRow();
    fitTexts();
    markScrollers();
    syncLazyLists();
    focusPushedScreens();
    revealAlerts();
    window.dispatchEvent(new CustomEvent('vl-rendered', { detail: version }));
  }

  // While the event stream is open it brings every render as soon as it is made, before the event's
  // answer: the answer then need not carry the page a second time, to be read and dropped.
  let stream = null;
  const streamOpen = () => (stream && stream.readyState === EventSource.OPEN ? 'open' : 'closed');
  let queue = Promise.resolve();
  function post(event) {
    queue = queue
      .then(() => fetch('event', {
        method: 'POST',
        headers: { ...headers, 'X-Velmarin-Stream': streamOpen(), 'X-Velmarin-Version': String(version) },
        body: JSON.stringify(event),
      }))
      .then((response) => (response.ok ? response.text() : null))
      .then((text) => {
        // The version answered: the page holds the event's render once it holds this version.
        if (!text) return 0;
        const state = JSON.parse(text);
        apply(state, text.length);
        return state.v || 0;
      })
      .catch((error) => {
        console.warn('velmarin: event failed', error);
        if (error instanceof TypeError) watchProgram();  // no answer at all: the program may have stopped
      });
    return queue;
  }
  window.velmarin = { post, answers, get version() { return version; } };

  // The program stopped: the stream ends and requests fail. The page says so over the screen, takes no
  // taps or keys, and asks again every second; when the program answers at this address again (it keeps
  // its port and token), the page loads afresh from it. A stream that ended while the program still
  // answers is opened again.
  let notice = null;
  let watching = false;
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const probe = () => fetch('client.js?t=' + encodeURIComponent(token), { cache: 'no-store' }).then((r) => r.status, () => 0);
  function showStopped(text) {
    if (!notice) {
      notice = document.createElement('div');
      notice.className = 'vl-stopped';
      notice.setAttribute('role', 'alertdialog');
      notice.setAttribute('aria-modal', 'true');
      notice.innerHTML = '<div class="vl-stopped-box"><p></p></div>';
      document.body.appendChild(notice);
      document.getElementById('vl-root').inert = true;
    }
    notice.querySelector('p').textContent = text;
    notice.setAttribute('aria-label', text);
  }
  async function watchProgram() {
    if (watching) return;
    watching = true;
    for (;;) {
      const status = await probe();
      if (status === 200) {
        if (notice) { location.reload(); return; }
        watching = false;
        await pause(1000);
        if (!stream) openStream();
        return;
      }
      showStopped(status === 403 ? 'Velmarin đã chạy lại ở địa chỉ mới — hãy mở địa chỉ Velmarin vừa in ra'
                                 : 'Velmarin đã dừng — chạy lại Velmarin để tiếp tục');
      await pause(1000);
    }
  }
  function openStream() {
    stream = new EventSource(`events?t=${encodeURIComponent(token)}&v=${version}&p=${pageId}`);
    stream.onmessage = (event) => apply(JSON.parse(event.data), event.data.length);
    // The host forgets a page's sizes as its stream ends: a stream opened again tells them afresh.
    stream.onopen = () => { geoAsked.clear(); measureReaders(); };
    stream.onerror = () => {
      stream.close();
      stream = null;
      watchProgram();
    };
  }

  // ---- Stacks and lists.

  let scrolledTo = '';
  // How far the vertical scroll view holding `element` must move to line it up with `block`; a view
  // without a box of its own (a component or a group, display: contents) by the box its content makes.
  // An element taller than the view is lined up by its top whatever the block: its first row (a title,
  // its own buttons) is what the learner must see, and centring it would push that row out of sight.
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
    const delta = block === 'start' || (tall && block !== 'nearest') ? above
      : block === 'end' ? below
      : block === 'center' ? (box.top + box.bottom - view.top - view.bottom) / 2
      : above < 0 || tall ? above : below > 0 ? Math.min(below, above) : 0;
    return { scroller, delta };
  }
  function scrollIfAsked() {
    const asked = document.getElementById('vl-root').dataset;
    const target = asked.scroll || '';
    const request = target + '\n' + (asked.scrollN || '');
    if (request === scrolledTo) return;
    scrolledTo = request;
    const element = target && document.querySelector(`[data-id="${CSS.escape(target)}"]`);
    if (!element) return;
    const block = asked.scrollBlock || 'nearest';
    const first = alignment(element, block);
    if (!first) {
      if (element.getClientRects().length) element.scrollIntoView({ block, behavior: 'smooth' });
      return;
    }
    first.scroller.scrollBy({ top: first.delta, behavior: 'smooth' });
    // What opens or closes beside it as it is asked for (the word that was open collapsing) moves it
    // while it comes: once those transitions end, it is lined up again where it now stands. An endless
    // animation (a spinner) never ends and moves nothing, so it is not waited for.
    const moving = first.scroller.getAnimations({ subtree: true })
      .filter((animation) => Number.isFinite(animation.effect?.getComputedTiming().endTime));
    if (!moving.length) return;
    Promise.all(moving.map((animation) => animation.finished.catch(() => null))).then(() => {
      if (scrolledTo !== request || !element.isConnected) return;
      const again = alignment(element, block);
      if (again && Math.abs(again.delta) > 2) again.scroller.scrollBy({ top: again.delta, behavior: 'smooth' });
    });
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
  function swipeRelease() {
    if (swipe && swipe.active) {
      endSwipe(swipe.row, swipe.offset);
      suppressClick = true;
    }
    swipe = null;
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
    if ((own && measured === own.dataset.geo) || measured === geoAsked.get(k)) return;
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

  // ---- Text and images.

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
    if (event.target.dataset && event.target.dataset.img) post({ type: 'image', k: event.target.dataset.img, ok });
  };
  document.addEventListener('load', imageEvent(true), true);
  document.addEventListener('error', imageEvent(false), true);

  // ---- Controls: buttons, toggles, pickers and tab bars (selections), steppers, fields, share links.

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
      if (tap.dataset.key && !tap.dataset.keyMods) sendSwapping(tap.dataset.key, { type: 'tap', k: tap.dataset.k });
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
  function pressRelease(event) {
    if (!drag) return;
    if (drag.press) post({ type: 'press', k: drag.press.dataset.k, down: false });
    if (drag.k && drag.moved) {
      post({ type: 'drag', k: drag.k, dx: event.clientX - drag.x, dy: event.clientY - drag.y, end: true });
      suppressClick = true;
    }
    drag = null;
  }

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
      if (version < answered) return;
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

  // ---- Stages: a view drawn with the one a key gives way to (View::upcoming) shows that one in its place
  // as the key goes down, in the key's own event, so the press shows on the page's next frame. Left to
  // the host's answer it would wait longer while anything moves: Chromium runs no task of a page after a
  // key until the frame that follows it, and the answer's own frame comes one beat later. The host's
  // render settles the swap: once the view that came is in the page (by its id), the swap ends and that
  // view's entrance goes on from where the shown one stood; a press the host did not act on (the first
  // view still there once the key's answer is in) shows the first view again.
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
    } else if (waiting && version < swap.answered) {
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

  // Keys: text fields keep theirs but submit on return; everything else goes to the host.
  document.addEventListener('keydown', (event) => {
    if (notice) return;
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
    else sendSwapping(key, { type: 'key', key, phase: 'down' });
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
      method: 'POST',
      headers: {
        'X-Velmarin-Token': token, 'Content-Type': 'application/octet-stream',
        'X-Velmarin-Stream': streamOpen(), 'X-Velmarin-Version': String(version),
      },
      body,
    });
    const upload = () => (max && file.size > max
      ? send('', 'too-large')
      : file.arrayBuffer().then((bytes) => send(bytes), () => send('', 'unreadable')));
    queue = queue
      .then(upload)
      .then((response) => (response.status === 413 ? send('', 'too-large') : response))
      .then((response) => (response.ok ? response.text() : null))
      .then((text) => text && apply(JSON.parse(text), text.length))
      .catch((error) => {
        console.warn('velmarin: a chosen file was not sent', error);
        if (error instanceof TypeError) watchProgram();
      });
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

  // ---- Navigation and presentations: a stack's back button; a tap on a sheet's backdrop (not on the
  // sheet) closes it, unless the sheet says otherwise.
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
  // a form's button is seen. Each alert is brought in once for each text it says; one already in view
  // moves nothing.
  let alertsRevealed = new Map();
  function revealAlerts() {
    const revealed = new Map();
    for (const alert of document.querySelectorAll('#vl-root [role="alert"]')) {
      if (!alert.getClientRects().length) continue;  // the other layout's, hidden
      const said = alert.textContent;
      revealed.set(alert, said);
      if (alertsRevealed.get(alert) !== said) alert.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    }
    alertsRevealed = revealed;
  }

  // ---- The document's events that several families share, asked in turn.
  let suppressClick = false;  // a swipe or drag just ended: the click it makes is no tap
  document.addEventListener('click', (event) => {
    if (suppressClick) { suppressClick = false; event.preventDefault(); return; }
    if (!navigationClick(event.target)) controlClick(event);
  });
  document.addEventListener('pointerdown', (event) => {
    swipePointerDown(event);
    pressPointerDown(event);
    locatedPointerDown(event);
  });
  document.addEventListener('pointermove', (event) => {
    if (locatedPointerMove(event)) return;
    if (!swipePointerMove(event)) dragPointerMove(event);
  });
  const release = (event) => {
    swipeRelease();
    pressRelease(event);
    locatedRelease(event);
  };
  document.addEventListener('pointerup', release);
  document.addEventListener('pointercancel', release);
  document.addEventListener('wheel', (event) => {
    if (!wheelSlidesRow(event)) wheelPulls(event);
  }, { passive: true });


  // ---- The microphone (platform/ui/PageMicrophone.h). The host's request rides on the root (data-mic,
  // data-mic-kind) and the first visible page to claim it serves it: "ask" is the browser's prompt;
  // "capture" opens the microphone with the browser's processing off (true levels) and posts each
  // 1024-frame mono buffer of the worklet, in order, one post at a time. A request that leaves the root,
  // or a post the host refuses as over, stops the tracks. The page reports the browser's permission and
  // whether it has an audio input whenever either changes.
  // Only a page whose server has a microphone (meta vl-microphone) takes part.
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

  // ---- The camera (platform/ui/PageCamera.h), on the microphone's route: the host's request rides on
  // the root (data-cam) and the first visible page to claim it serves it. It opens the camera (the
  // browser's prompt), shows it in every video[data-camera] of the page, and posts stills as JPEG, one
  // at a time and a few a second, while the host takes them. A request that leaves the root, or a post
  // the host refuses as over, stops the tracks; a refusal is reported by its DOMException's name.
  // Only a page whose server has a camera (meta vl-camera) takes part.
  const camOn = Boolean(document.querySelector('meta[name="vl-camera"]'));
  const cam = { handled: 0, serving: 0, stream: null, source: null };
  const camStillEvery = 250;  // ms between one still's answer and the next still
  const camLongest = 1920;     // a still's longer side at most, in pixels
  function camPost(path, body, type) {
    return fetch(path, {
      method: 'POST', cache: 'no-store', body,
      headers: { 'X-Velmarin-Token': token, 'Content-Type': type || 'application/json' },
    });
  }
  function camShow() {
    for (const video of document.querySelectorAll('video[data-camera]')) {
      if (video.srcObject === cam.stream) continue;
      video.srcObject = cam.stream;
      if (cam.stream) video.play().catch(() => {});
    }
  }
  function camStop() {
    if (cam.stream) cam.stream.getTracks().forEach((track) => track.stop());
    cam.stream = null;
    cam.source = null;
    cam.serving = 0;
    camShow();
  }
  function camEnded(id) {
    if (cam.serving !== id) return;
    camStop();
    navigator.sendBeacon(`camera/ended?r=${id}&t=${encodeURIComponent(token)}`);
  }
  async function camOpen(id) {
    try {
      if (!navigator.mediaDevices) throw Object.assign(new Error('no media devices'), { name: 'NotFoundError' });
      const stream = await navigator.mediaDevices.getUserMedia({
        video: { facingMode: 'environment', width: { ideal: 1920 }, height: { ideal: 1080 } }, audio: false,
      });
      if (cam.handled !== id) { stream.getTracks().forEach((track) => track.stop()); return; }
      cam.stream = stream;
      cam.serving = id;
      // The stills come from a video of their own, whatever the page shows.
      const source = document.createElement('video');
      source.muted = true;
      source.playsInline = true;
      source.srcObject = stream;
      await source.play();
      cam.source = source;
      camShow();
      stream.getVideoTracks().forEach((track) => track.addEventListener('ended', () => camEnded(id)));
      const response = await camPost(`camera/started?r=${id}`, '');
      if (!response.ok) { camStop(); return; }
      camStills(id);
    } catch (error) {
      console.warn('velmarin: the camera did not open', error);
      if (cam.handled === id) camStop();
      camPost(`camera/failed?r=${id}`, JSON.stringify({ error: String((error && error.name) || error) })).catch(() => {});
    }
  }
  async function camStills(id) {
    const canvas = document.createElement('canvas');
    while (cam.serving === id) {
      const source = cam.source;
      if (source && source.videoWidth && source.videoHeight) {
        const scale = Math.min(1, camLongest / Math.max(source.videoWidth, source.videoHeight));
        canvas.width = Math.round(source.videoWidth * scale);
        canvas.height = Math.round(source.videoHeight * scale);
        canvas.getContext('2d').drawImage(source, 0, 0, canvas.width, canvas.height);
        const still = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9));
        let status = 0;
        try {
          if (still && cam.serving === id) status = (await camPost(`camera/still?r=${id}`, still, 'image/jpeg')).status;
        } catch (error) {
          console.warn('velmarin: a still was not delivered', error);
        }
        // Over (409) or no answer: stop. A host still looking at the last still (503) dropped this one.
        if (status === 409 || status === 0) { if (cam.serving === id) camStop(); break; }
      }
      await new Promise((resolve) => setTimeout(resolve, camStillEvery));
    }
  }
  function camRequest() {
    if (!camOn) return;
    const id = Number(document.getElementById('vl-root').dataset.cam || 0);
    if (!id) {
      cam.handled = 0;
      if (cam.stream || cam.serving) camStop();
      return;
    }
    camShow();
    if (id === cam.handled || document.visibilityState !== 'visible') return;
    cam.handled = id;
    if (cam.serving) camStop();
    // The page names itself as its event stream does: its claim ends with the stream.
    camPost(`camera/claim?r=${id}&p=${pageId}`, '')
      .then((response) => { if (response.status === 200) camOpen(id); })  // 204: another page serves it
      .catch(() => {});
  }
  window.addEventListener('vl-rendered', camRequest);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && cam.serving) camEnded(cam.serving);
    else if (document.visibilityState === 'visible') camRequest();
  });
  window.addEventListener('pagehide', () => { if (cam.serving) camEnded(cam.serving); });
  camRequest();

  // The environment: visibility is the scene phase, which the host keeps active while any page is
  // visible, so each page names itself.
  const reduce = matchMedia('(prefers-reduced-motion: reduce)');
  const dark = matchMedia('(prefers-color-scheme: dark)');
  const sendEnvironment = () => post({
    type: 'env', page: pageId, visible: document.visibilityState === 'visible', reduceMotion: reduce.matches, dark: dark.matches,
  });
  window.addEventListener('resize', () => {
    sizeToWindow();
    fitTexts();
    markScrollers();
  });
  keepScrollPlaces();
  markPendingPictures();
  fitTexts();
  markScrollers();
  measureReaders();
  focusPushedScreens();
  revealAlerts();
  document.addEventListener('visibilitychange', sendEnvironment);
  reduce.addEventListener('change', sendEnvironment);
  dark.addEventListener('change', sendEnvironment);
  sendEnvironment();
  openStream();
})();
