// Two raw stereo float32 mixes at 48 kHz are the same sample for sample (before UNTIL seconds,
// if given), and the first holds a sound that begins at ONSET seconds over a quieter bed (so
// that the sameness is not two silences).
//   node compare_mix.mjs NATIVE.f32 WASM.f32 ONSET [UNTIL]
import fs from 'node:fs';

const [nativeFile, wasmFile, onset, until] = process.argv.slice(2);
const read = (f) => { const b = fs.readFileSync(f); return new Float32Array(b.buffer, b.byteOffset, b.length / 4); };
const native = read(nativeFile), wasm = read(wasmFile);
const fail = (text) => { console.error(text); process.exit(1); };

if (native.length !== wasm.length) fail(`${native.length / 2} frames natively, ${wasm.length / 2} in wasm`);
const compared = until === undefined ? native.length : Math.round(Number(until) * 48000) * 2;
for (let i = 0; i < compared; ++i)
  if (native[i] !== wasm[i])
    fail(`frame ${i >> 1} (${((i >> 1) / 48000).toFixed(5)} s) channel ${i & 1}: ${native[i]} natively, ${wasm[i]} in wasm`);
let loud = -1;
for (let i = 0; i < native.length && loud < 0; ++i) if (Math.abs(native[i]) > 0.1) loud = i >> 1;
const at = Math.round(Number(onset) * 48000);
if (loud < at || loud > at + 20) fail(`the loud sound begins at frame ${loud}, not at ${at}`);
console.log(`${compared / 2} frames alike; the sound begins at frame ${loud}`);
