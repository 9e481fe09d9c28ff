// Runs a book in the wasm runtime under node, undrawn: copies BOOK into the module's /book/ (and
// DejaVu Sans into /fonts/), starts it with a fixed frame time and pushes raw RGBA camera frames
// (ffmpeg -pix_fmt rgba) one by one, each advancing the book by one frame. Prints the runtime's
// trace lines on stdout and its error and warning lines on stderr; exits 2 when the book does not
// start.
//   node --no-experimental-fetch run_book.mjs RUNTIME.js BOOK FRAMES.rgba WxH DT [TRACE]
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const [runtime, book, frames, size, dt, trace = 'events'] = process.argv.slice(2);
const [width, height] = size.split('x').map(Number);
const createFolio = createRequire(import.meta.url)(path.resolve(runtime));

let errors = 0;
const folio = await createFolio({
  folioReport(level, text) {
    if (level === 'error') ++errors;
    process.stderr.write(`${level}: ${text}\n`);
  },
  folioEvent(text) { process.stdout.write(text + '\n'); },
});

function copyTree(from, to) {
  folio.FS.mkdirTree(to);
  for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
    const source = path.join(from, entry.name);
    if (entry.isDirectory()) copyTree(source, `${to}/${entry.name}`);
    else folio.FS.writeFile(`${to}/${entry.name}`, fs.readFileSync(source));
  }
}
copyTree(book, '/book');
// The book's font, where the page puts the fonts folio web ships.
folio.FS.mkdirTree('/fonts');
folio.FS.writeFile('/fonts/DejaVuSans.ttf',
                   fs.readFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'));

const options = JSON.stringify({ fixedDt: Number(dt), trace });
const status = folio.ccall('folio_start', 'number', ['string', 'string'], ['/book', options]);
if (status !== 0) process.exit(2);

const frameBytes = width * height * 4;
const fd = fs.openSync(frames, 'r');
const picture = Buffer.alloc(frameBytes);
for (let n = 0; fs.readSync(fd, picture, 0, frameBytes, n * frameBytes) === frameBytes; ++n) {
  const buffer = folio._folio_camera_buffer(width, height);
  folio.HEAPU8.set(picture, buffer);
  folio._folio_camera_frame(width, height, n * Number(dt));
}
fs.closeSync(fd);
process.exit(errors ? 1 : 0);
