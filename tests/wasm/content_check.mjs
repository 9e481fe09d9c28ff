// The wasm content client against a `folio serve` on loopback: each case starts the book in a
// fresh module (its own file system) with the catalogue it names, runs frames until the remote
// page loads or the load fails, and checks the outcome and what the cache kept. A case may start
// from another case's cache, as the page does from IndexedDB on a later visit. A case may stand in
// for the page's sound decoder (folio-audio.js), which the runtime asks before a package is read.
//   node content_check.mjs RUNTIME.js BOOK BASE_URL KEY.pub OTHER.pub SERVER_PID
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const [runtime, book, base, publicPem, otherPem, serverPid] = process.argv.slice(2);
const publicKey = fs.readFileSync(publicPem, 'utf8');
const otherKey = fs.readFileSync(otherPem, 'utf8');
const createFolio = createRequire(import.meta.url)(path.resolve(runtime));
const wasmBinary = fs.readFileSync(runtime.replace(/\.js$/, '.wasm'));
let failures = 0;

function copyIn(folio, from, to) {
  folio.FS.mkdirTree(to);
  for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
    const source = path.join(from, entry.name);
    if (entry.isDirectory()) copyIn(folio, source, `${to}/${entry.name}`);
    else folio.FS.writeFile(`${to}/${entry.name}`, fs.readFileSync(source));
  }
}

// Every file under `root` of a module's file system: path -> bytes.
function snapshot(folio, root, files = new Map()) {
  if (!folio.FS.analyzePath(root).exists) return files;
  for (const name of folio.FS.readdir(root)) {
    if (name === '.' || name === '..') continue;
    const at = `${root}/${name}`;
    if (folio.FS.isDir(folio.FS.stat(at).mode)) snapshot(folio, at, files);
    else files.set(at, folio.FS.readFile(at));
  }
  return files;
}

async function run(name, { catalog, key = publicKey, cache = new Map(), decode, expect }) {
  const reports = [];
  const events = [];
  const folio = await createFolio({
    wasmBinary,
    folioReport(level, text) { reports.push(text); },
    folioEvent(text) { events.push(text); },
  });
  if (decode) folio.folioDecodeFolder = (dir) => decode(dir, events);
  copyIn(folio, book, '/book');
  const about = JSON.parse(fs.readFileSync(path.join(book, 'book.json'), 'utf8'));
  about.content = { catalog, publicKey: key, retries: 0, stallTimeout: 5 };
  folio.FS.writeFile('/book/book.json', JSON.stringify(about));
  for (const [at, bytes] of cache) {
    folio.FS.mkdirTree(at.slice(0, at.lastIndexOf('/')));
    folio.FS.writeFile(at, bytes);
  }
  const options = JSON.stringify({ trace: 'events,remote' });
  if (folio.ccall('folio_start', 'number', ['string', 'string'], ['/book', options]) !== 0) {
    throw new Error(`${name}: the book did not start: ${reports.join('; ')}`);
  }
  const ended = () => events.some((e) => /remote load MainScene (succeeded|failed)|locating MainScene failed/.test(e)) ||
    reports.some((r) => /remote: /.test(r));
  const until = Date.now() + 30000;
  while (!ended() && Date.now() < until) await new Promise((resolve) => setTimeout(resolve, 20));
  const kept = snapshot(folio, '/cache/folio');
  const problems = expect({ events, reports, kept });
  const progress = events.filter((e) => /onProgress/.test(e)).map((e) => Number(e.split(' ').pop()));
  if (progress.some((p, i) => i > 0 && p < progress[i - 1])) problems.push('progress went backwards');
  folio.pauseMainLoop();
  for (const problem of problems) {
    ++failures;
    console.log(`FAIL ${name}: ${problem}\n  reports: ${reports.join('\n           ')}\n  events: ${events.join('\n          ')}`);
  }
  if (problems.length === 0) console.log(`ok ${name}`);
  return kept;
}

const loaded = ({ events }) =>
  events.some((e) => /remote load MainScene succeeded/.test(e)) ? [] : ['MainScene did not load'];
const packages = (kept) => [...kept.keys()].filter((at) => /\/packages\/[0-9a-f]{64}\.pkg$/.test(at));
// Refused with `message`, and nothing of the package kept in the cache; a transfer cut short
// keeps its partial file, to be resumed by the next load.
const refused = (message, resumable = false) => ({ reports, kept }) => {
  const problems = reports.some((r) => message.test(r)) ? [] : [`no report matching ${message}`];
  const kinds = resumable ? /\/(packages|unpacked)\// : /\/(packages|unpacked|partial)\//;
  const left = [...kept.keys()].filter((at) => kinds.test(at));
  if (left.length) problems.push(`the cache kept ${left.join(', ')}`);
  return problems;
};

const visited = await run('downloads, verifies and unpacks the page', {
  catalog: `${base}/good/catalog.json`,
  expect: (seen) => {
    const problems = loaded(seen);
    if (packages(seen.kept).length !== 1) problems.push('no verified package in the cache');
    if (![...seen.kept.keys()].some((at) => /\/catalogs\/[^/]+\.json$/.test(at)))
      problems.push('no catalogue in the cache');
    return problems;
  },
});
const decoded = [];
await run('the page decodes a package before its scene is read', {
  catalog: `${base}/good/catalog.json`,
  decode: (dir, events) => new Promise((resolve) => setTimeout(() => {
    decoded.push({ dir, early: events.some((e) => /remote load MainScene succeeded/.test(e)) });
    resolve();
  }, 200)),
  expect: (seen) => {
    const problems = loaded(seen);
    if (decoded.length !== 1 || !/^\/cache\/folio\/unpacked\/[0-9a-f]{64}$/.test(decoded[0].dir))
      problems.push(`decoded: ${JSON.stringify(decoded)}`);
    else if (decoded[0].early) problems.push('the scene was read before the page decoded it');
    return problems;
  },
});
await run('a page decoder that fails fails the load', {
  catalog: `${base}/good/catalog.json`,
  decode: () => Promise.reject(new Error('out of memory')),
  expect: ({ events, reports }) => {
    const problems = events.some((e) => /remote load MainScene failed: .*the browser did not decode its sounds: out of memory/.test(e))
      ? [] : ['no failed load naming the decoder'];
    if (!reports.some((r) => /MainScene: the browser did not decode its sounds: out of memory/.test(r)))
      problems.push('no report naming the decoder');
    return problems;
  },
});
await run('a package whose bytes differ from its hash', {
  catalog: `${base}/tampered/catalog.json`, expect: refused(/sha256 mismatch/),
});
await run('a package cut short', {
  catalog: `${base}/truncated/catalog.json`, expect: refused(/truncated: received \d+ of \d+ bytes/, true),
});
await run('a catalogue signed by another key', {
  catalog: `${base}/good/catalog.json`, key: otherKey,
  expect: refused(/catalogue signature does not match the content public key/),
});

process.kill(Number(serverPid));
await new Promise((resolve) => setTimeout(resolve, 300));
await run('offline: the page opened before opens from the cache', {
  catalog: `${base}/good/catalog.json`, cache: visited, expect: loaded,
});
await run('offline: a page never downloaded fails', {
  catalog: `${base}/good/catalog.json`, expect: refused(/locating MainScene failed: .*cannot connect/),
});
process.exit(failures ? 1 : 0);
