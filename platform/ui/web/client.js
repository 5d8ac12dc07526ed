// The Velmarin web client, its connection: forwards the page's events to the host (in order, one at a
// time; the browser's own reports, a picture loaded, beside them) and applies what the host answers: what changed since the version the page holds, or the page
// whole, morphed in; server-sent events bring the renders that timers and tasks cause, and those of the
// page's own events while the stream is open. Every request carries the launch token from the page's
// meta tag. It also gives the page its layout (its width and height against the host's breakpoints)
// and its name among the pages showing the window.
// The client is several scripts, each one job, that the page runs in the order it lists them
// (platform/ui/WebServerPage.cpp): this connection first, which makes what the others share
// (window.velmarin, at its end); then what each family of views does in the page, arranged as the
// renderer is (platform/ui/html): lists.js, text.js, controls.js with strokes.js, stages.js,
// navigation.js; then document-events.js, the document's events that several families share, each
// asking the families in turn; the devices, microphone.js and camera.js; and start.js last, which sends
// the environment and opens the event stream.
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

  // Events posted, renders applied, the event stream, the stopped notice.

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
    // Each family's own after a render, in this order: a stage settled first (what it shows is laid
    // out anew), the scroll places before what is scrolled to, texts fitted before scrollers measured.
    const { stages, text, lists, controls, navigation } = velmarin;
    stages.settle();
    text.markPendingPictures();
    lists.keepScrollPlaces();
    lists.scrollIfAsked();
    controls.shareIfAsked();
    lists.keepOpenRow();
    text.fitTexts();
    lists.markScrollers();
    lists.syncLazyLists();
    navigation.focusPushedScreens();
    navigation.revealAppearing();
    window.dispatchEvent(new CustomEvent('vl-rendered', { detail: version }));
  }

  // While the event stream is open it brings every render as soon as it is made, before the event's
  // answer: the answer then need not carry the page a second time, to be read and dropped.
  let stream = null;
  const streamOpen = () => (stream && stream.readyState === EventSource.OPEN ? 'open' : 'closed');
  let queue = Promise.resolve();
  // The headers of a request that goes in turn with the events: the host answers it as it answers an event.
  const headersFor = (type) => ({
    'Content-Type': type, 'X-Velmarin-Token': token,
    'X-Velmarin-Stream': streamOpen(), 'X-Velmarin-Version': String(version),
  });
  // Sends a request (`send` makes it) once the ones before it are answered, and applies its answer.
  // Answers the version answered: the page holds the request's render once it holds this version.
  function sendInTurn(send, failure) {
    queue = queue
      .then(send)
      .then((response) => (response.ok ? response.text() : null))
      .then((text) => {
        if (!text) return 0;
        const state = JSON.parse(text);
        apply(state, text.length);
        return state.v || 0;
      })
      .catch((error) => {
        console.warn(`velmarin: ${failure}`, error);
        if (error instanceof TypeError) watchProgram();  // no answer at all: the program may have stopped
      });
    return queue;
  }
  const sendEvent = (event) => () => fetch('event', { method: 'POST', headers: headersFor('application/json'), body: JSON.stringify(event) });
  function post(event) {
    return sendInTurn(sendEvent(event), 'event failed');
  }
  // A report of what the browser did by itself (a picture loaded), which no event of the learner's
  // follows from: sent at once beside the events in turn, so a key pressed as it goes is not held until
  // it is answered (a round trip, and the frame Chromium waits for after a key). Its answer is applied
  // as it comes; the host takes either one first.
  function report(event) {
    sendEvent(event)()
      .then((response) => (response.ok ? response.text() : null))
      .then((text) => { if (text) apply(JSON.parse(text), text.length); })
      .catch((error) => {
        console.warn('velmarin: report failed', error);
        if (error instanceof TypeError) watchProgram();
      });
  }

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
    stream.onopen = () => velmarin.lists.tellSizesAfresh();
    stream.onerror = () => {
      stream.close();
      stream = null;
      watchProgram();
    };
  }

  // What the client's other parts share: the connection's own here, and the steps of each family that
  // the connection and the shared events call, which that family's part adds under its name (lists,
  // text, controls, strokes, stages, navigation). The page's tests and measurements read `answers` and `version`.
  const velmarin = {
    post, report, sendInTurn, headersFor, answers, token, pageId, sizeToWindow, openStream,
    get version() { return version; },
    get stopped() { return notice !== null; },  // the stopped notice is up: the page takes no keys
  };
  window.velmarin = velmarin;
})();
