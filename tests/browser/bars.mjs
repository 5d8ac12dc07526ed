// Timing a take's level bars, as the pronunciation suites measure the main actor while the microphone
// runs: `timeBars` goes into the page (an init script) and records when each audio buffer was posted and,
// for every pushed page, when it arrived and when its morph and the layout of the bars were done;
// `barTimings` reads those records into latencies.
import { median, percentile } from './harness.mjs';

// In the page: when each audio buffer was posted, and for every pushed page, when it arrived and when
// its morph and the layout of the bars were done, with the bars' heights then.
export function timeBars() {
  window.__posts = [];
  window.__pushes = [];
  const nativeFetch = window.fetch;
  window.fetch = function (resource, options) {
    if (!String(resource).startsWith('mic/audio')) return nativeFetch.call(this, resource, options);
    const posted = performance.now();
    window.__posts.push(posted);
    return nativeFetch.call(this, resource, options).then((reply) => { (window.__replies ||= []).push(performance.now() - posted); return reply; });
  };
  const Native = window.EventSource;
  window.EventSource = class extends Native {
    set onmessage(handle) {
      super.onmessage = (event) => {
        const arrived = performance.now();
        handle(event);
        const waveform = document.querySelector('[data-testid="pron-waveform"]');
        const bars = waveform ? [...waveform.querySelectorAll('[data-id]')] : [];
        const heights = bars.map((bar) => bar.getBoundingClientRect().height);  // the layout of the bars
        window.__pushes.push({ arrived, drawn: performance.now(), heights: heights.join(',') });
      };
    }
    get onmessage() { return super.onmessage; }
  };
}

// The pushes that changed the bars, each timed from its own arrival, and end to end from the one audio
// post since the bars last changed (redraws with more posts between them are not timed end to end).
export function barTimings(posts, pushes) {
  const redraws = [];
  let before = null;
  for (const push of pushes) {
    if (push.heights === before || !push.heights) { before = push.heights || before; continue; }
    before = push.heights;
    redraws.push(push);
  }
  const pushToBars = redraws.map((r) => r.drawn - r.arrived);
  const postToBars = [];
  for (let i = 1; i < redraws.length; ++i) {
    const since = posts.filter((t) => t > redraws[i - 1].drawn && t < redraws[i].arrived);
    if (since.length === 1) postToBars.push(redraws[i].drawn - since[0]);
  }
  const figures = (values) => (values.length
    ? { medianMs: median(values), p95Ms: percentile(values, 0.95), maxMs: Math.max(...values), samples: values.length }
    : { samples: 0 });
  return { redraws: redraws.length, posts: posts.length, pushToBars: figures(pushToBars), postToBars: figures(postToBars) };
}
