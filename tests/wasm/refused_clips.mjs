// Clips the page could not hand over refuse the book at its start, each with its file and place:
// one decoded at a rate other than the mixer's, one the browser could not decode at all.
//   node --no-experimental-fetch refused_clips.mjs RUNTIME.js BOOK
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const [runtime, book] = process.argv.slice(2);
const createFolio = createRequire(import.meta.url)(path.resolve(runtime));
const reports = [];
const folio = await createFolio({ folioReport(level, text) { reports.push(`${level} ${text}`); }, folioEvent() {} });
for (const file of ['book.json', 'scenes/start.json', 'audio/hum.wav', 'audio/bell.wav']) {
  folio.FS.mkdirTree(path.dirname(`/book/${file}`));
  folio.FS.writeFile(`/book/${file}`, fs.readFileSync(path.join(book, file)));
}
const samples = folio._malloc(4 * 4800);
const kept = folio.ccall('folio_audio_clip', 'number', ['string', 'number', 'number', 'number', 'number'],
                         ['/book/audio/hum.wav', samples, 4800, 1, 44100]);
folio.ccall('folio_audio_clip_failed', null, ['string', 'string'],
            ['/book/audio/bell.wav', 'the browser cannot decode it (EncodingError)']);
const started = folio.ccall('folio_start', 'number', ['string', 'string'], ['/book', '{}']);
const want = [
  'error scenes/start.json:5:60: error: objects[0]{Hum}.components[0].clip: audio/hum.wav: decoded at 44100 Hz, the mixer runs at 48000 Hz',
  'error scenes/start.json:6:61: error: objects[1]{Bell}.components[0].clip: audio/bell.wav: the browser cannot decode it (EncodingError)',
];
if (kept !== 1 || started === 0 || JSON.stringify(reports) !== JSON.stringify(want)) {
  console.error(`kept ${kept}, started ${started}, reports:\n${reports.join('\n')}`);
  process.exit(1);
}
console.log('both clips refused, the book not started');
