// Runs a book in the wasm runtime under node and writes its mix as raw interleaved stereo
// float32: the book's WAV files are decoded here (the page does it with the browser's
// decodeAudioData) and handed to the runtime, blank camera frames advance it one fixed frame
// each, and after frame CLICK_FRAME a tap lands in the middle of the screen. CLOCK `engine`
// records the mix by the book's time; `device` pulls it as the page's output does, one frame's
// worth of samples after each frame.
//   node --no-experimental-fetch mix_book.mjs RUNTIME.js BOOK DT FRAMES CLICK_FRAME CLOCK OUT.f32
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const [runtime, book, dt, frames, clickFrame, clock, out] = process.argv.slice(2);
const createFolio = createRequire(import.meta.url)(path.resolve(runtime));

let errors = 0;
const folio = await createFolio({
  folioReport(level, text) {
    if (level === 'error') ++errors;
    process.stderr.write(`${level}: ${text}\n`);
  },
  folioEvent(text) { process.stdout.write(text + '\n'); },
});

// 16-bit PCM WAV into planar floats, scaled as libsndfile scales them.
function ReadWav(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let channels = 0, rate = 0, data = null;
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = bytes.toString('ascii', at, at + 4), size = view.getUint32(at + 4, true);
    if (id === 'fmt ') {
      channels = view.getUint16(at + 10, true);
      rate = view.getUint32(at + 12, true);
      if (view.getUint16(at + 22, true) !== 16) throw new Error('not 16-bit PCM');
    } else if (id === 'data') {
      data = [at + 8, size];
    }
    at += 8 + size + (size & 1);
  }
  const count = data[1] / 2 / channels;
  const planar = new Float32Array(count * channels);
  for (let i = 0; i < count; ++i)
    for (let c = 0; c < channels; ++c)
      planar[c * count + i] = view.getInt16(data[0] + 2 * (i * channels + c), true) / 32768;
  return { planar, count, channels, rate };
}

function CopyTree(from, to) {
  folio.FS.mkdirTree(to);
  for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
    const source = path.join(from, entry.name);
    if (entry.isDirectory()) { CopyTree(source, `${to}/${entry.name}`); continue; }
    const bytes = fs.readFileSync(source);
    folio.FS.writeFile(`${to}/${entry.name}`, bytes);
    if (!entry.name.endsWith('.wav')) continue;
    const wav = ReadWav(bytes);
    const ptr = folio._malloc(wav.planar.byteLength);
    folio.HEAPU8.set(new Uint8Array(wav.planar.buffer), ptr);
    const file = `${to}/${entry.name}`;
    const status = folio.ccall('folio_audio_clip', 'number',
      ['string', 'number', 'number', 'number', 'number'], [file, ptr, wav.count, wav.channels, wav.rate]);
    folio._free(ptr);
    if (status !== 0) throw new Error(`${file}: refused`);
  }
}
CopyTree(book, '/book');

const options = JSON.stringify({ fixedDt: Number(dt) });
if (folio.ccall('folio_start', 'number', ['string', 'string'], ['/book', options]) !== 0) process.exit(2);
const rate = folio._folio_audio_start(clock === 'engine' ? 1 : 0);
const pulled = [];
// The first picture is the one at book time 0, tracked before the first frame; each later one
// is a frame.
const first = folio._folio_camera_buffer(4, 4);
folio.HEAPU8.fill(0, first, first + 64);
folio._folio_camera_frame(4, 4, 0);
for (let n = 0; n < Number(frames); ++n) {
  const buffer = folio._folio_camera_buffer(4, 4);
  folio.HEAPU8.fill(0, buffer, buffer + 64);
  folio._folio_camera_frame(4, 4, n * Number(dt));
  if (n === Number(clickFrame)) {
    folio._folio_pointer(0, 540, 960);
    folio._folio_pointer(2, 540, 960);
  }
  if (clock === 'device') {
    const count = Math.round((n + 1) * Number(dt) * rate) - Math.round(n * Number(dt) * rate);
    const ptr = folio._folio_audio_pull(count);
    pulled.push(Buffer.from(folio.HEAPU8.buffer.slice(ptr, ptr + count * 8)));
  }
}
if (clock === 'device') {
  fs.writeFileSync(out, Buffer.concat(pulled));
} else {
  const ptr = folio._folio_audio_recorded();
  fs.writeFileSync(out, Buffer.from(folio.HEAPU8.buffer, ptr, folio._folio_audio_recorded_frames() * 8));
}
process.exit(errors ? 1 : 0);
