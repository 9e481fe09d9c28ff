// The runtime's side of the page's films, under node with a stand-in for the page's
// Module.folioVideo: the film opens when its player is told to play, stays unprepared until the
// page says its element shows a picture, is prepared in the frame after, and is then told the
// book's clip time; a film the page cannot play is reported once, with its file, and closed.
//   node --no-experimental-fetch film_host.mjs RUNTIME.js BOOK
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const [runtime, book] = process.argv.slice(2);
const createFolio = createRequire(import.meta.url)(path.resolve(runtime));
const fail = (text) => { console.error(text); process.exit(1); };

async function Run(afterFrame) {
  const calls = [], events = [], reports = [];
  const folio = await createFolio({
    folioReport(level, text) { reports.push(text); },
    folioEvent(text) { events.push(text); },
  });
  folio.folioVideo = {
    Open(id, file) { calls.push(['open', id, file]); },
    Show(id, time, playing, loop) { calls.push(['show', id, time, playing, loop]); },
    Close(id) { calls.push(['close', id]); },
  };
  for (const file of ['book.json', 'scenes/start.json', 'video/keyed.mp4']) {
    folio.FS.mkdirTree(path.dirname(`/book/${file}`));
    folio.FS.writeFile(`/book/${file}`, fs.readFileSync(path.join(book, file)));
  }
  const options = JSON.stringify({ fixedDt: 0.1, trace: 'events' });
  if (folio.ccall('folio_start', 'number', ['string', 'string'], ['/book', options]) !== 0)
    fail('the book did not start: ' + reports.join('\n'));
  // The first picture is the one at book time 0, tracked before the first frame; each later one
  // is a frame.
  const first = folio._folio_camera_buffer(4, 4);
  folio.HEAPU8.fill(0, first, first + 64);
  folio._folio_camera_frame(4, 4, 0);
  for (let n = 0; n < 8; ++n) {
    folio.HEAPU8.fill(0, folio._folio_camera_buffer(4, 4), 64);
    folio._folio_camera_frame(4, 4, n * 0.1);
    afterFrame(folio, n, calls);
  }
  return { calls, events, reports };
}

// The page's picture arrives after the book's frame 3: the sync of frame 4 shows it and makes the
// player prepared, and its event comes a frame later, as natively after the first decoded picture.
const played = await Run((folio, n, calls) => {
  if (n !== 2) return;
  const id = calls.find((c) => c[0] === 'open')[1];
  folio._folio_video_frame(id, 2, 2);
});
const opens = played.calls.filter((c) => c[0] === 'open');
if (opens.length !== 1 || opens[0][2] !== '/book/video/keyed.mp4') fail('opened: ' + JSON.stringify(opens));
const loaded = played.events.filter((e) => e.includes('OnLoadVideoEvent'));
if (loaded.length !== 1 || !loaded[0].startsWith('0.5000 5 ')) fail('prepared: ' + JSON.stringify(played.events));
const shows = played.calls.filter((c) => c[0] === 'show');
const waiting = shows.slice(0, 5), following = shows.slice(5);
if (!waiting.every((c) => c[2] === 0 && c[3] === false)) fail('before its picture: ' + JSON.stringify(waiting));
const times = following.map((c) => Math.round(c[2] * 10) / 10);
if (JSON.stringify(times) !== JSON.stringify([0.1, 0.2, 0.3, 0.4]) || !following.every((c) => c[3] && c[4]))
  fail('after its picture: ' + JSON.stringify(following));
if (played.reports.length) fail('reports: ' + played.reports.join('\n'));

const broken = await Run((folio, n, calls) => {
  if (n === 1 || n === 3) folio.ccall('folio_video_failed', null, ['number', 'string'], [calls[0][1], 'the browser cannot play it']);
});
const want = ['folio: /book/video/keyed.mp4: the browser cannot play it'];
if (JSON.stringify(broken.reports) !== JSON.stringify(want)) fail('failure reports: ' + JSON.stringify(broken.reports));
if (!broken.calls.some((c) => c[0] === 'close') || broken.events.some((e) => e.includes('OnLoadVideoEvent')))
  fail('a failed film: ' + JSON.stringify(broken.calls));
console.log('film opened, prepared after its picture, following the book; a failure reported once');
process.exit(0);
