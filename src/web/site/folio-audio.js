// The book's sound in the page. Before the book starts, every sound file of the book (and every
// film's sound track) is decoded by the browser's own decoder at the mixer's rate and handed to
// the runtime; once the reader's tap allows sound, the runtime's mix plays through WebAudio: an
// AudioWorklet fed from the page's thread, or a ScriptProcessor where worklets are missing
// (pages not served from a secure origin, older browsers).
(function () {
  "use strict";

  const kRate = 48000; // the runtime's mixer runs at this rate; the output is asked for it too
  const kSound = /\.(wav|ogg|oga|mp3|m4a|aac|flac|opus)$/i;
  const kFilm = /\.(mp4|m4v|webm|mov)$/i;
  // The worklet keeps this much of the mix queued (85 ms): a long frame on the page's thread
  // delays its next answer without starving the output.
  const kQueueFrames = 4096;
  const kAskFrames = 1024;
  const kScriptFrames = 2048;

  // What tests and the console can read (folioPage.audio). With ?captureAudio=1 every pulled
  // chunk of the mix is kept, in order, in FolioAudio.capture, and `peak` is the loudest sample.
  const state = { output: "none", rate: 0, clips: 0, failed: [], pulled: 0, underruns: 0, peak: 0 };
  // With ?captureAudio=book the mixer runs by the book's time, as `folio run --audio-out`, and
  // plays nothing: Recorded(from, to) gives that stretch of the mix (seconds of book time) as
  // base64 of interleaved stereo floats.
  const captureMode = new URLSearchParams(location.search).get("captureAudio");
  const capture = captureMode === "1" ? [] : null;
  let bookClock = null;
  let outputNode = null; // kept so that the output is not collected while it plays

  // In the tap's own handler: browsers let sound start only from a reader's gesture.
  function Open() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return null;
    try {
      const context = new Context({ sampleRate: kRate, latencyHint: "interactive" });
      context.resume();
      return context;
    } catch (error) {
      console.warn("folio audio: no sound output:", error);
      return null;
    }
  }

  function FilesUnder(module, dir, out) {
    for (const name of module.FS.readdir(dir)) {
      if (name === "." || name === "..") continue;
      const path = dir + "/" + name;
      if (module.FS.isDir(module.FS.stat(path).mode)) FilesUnder(module, path, out);
      else if (kSound.test(name) || kFilm.test(name)) out.push(path);
    }
    return out;
  }

  function Hand(module, path, buffer) {
    const frames = buffer.length;
    const channels = Math.min(buffer.numberOfChannels, 2);
    const bytes = frames * channels * 4;
    const ptr = module._malloc(bytes);
    const planes = new Float32Array(module.HEAPU8.buffer, ptr, frames * channels);
    for (let c = 0; c < channels; ++c) planes.set(buffer.getChannelData(c), c * frames);
    const status = module.ccall(
      "folio_audio_clip", "number", ["string", "number", "number", "number", "number"],
      [path, ptr, frames, channels, buffer.sampleRate]);
    module._free(ptr);
    return status === 0;
  }

  // A film without a sound track the browser can read plays silent, as on the desktop; a sound
  // file the browser cannot read fails as a damaged one does.
  async function DecodeOne(module, path) {
    const film = kFilm.test(path);
    const bytes = module.FS.readFile(path);
    try {
      const decoder = new OfflineAudioContext(2, 1, kRate);
      const buffer = await decoder.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
      if (Hand(module, path, buffer)) state.clips++;
      else state.failed.push(path);
    } catch (error) {
      const why = film ? "no audio track the browser can decode" : "the browser cannot decode it (" + error.message + ")";
      module.ccall("folio_audio_clip_failed", null, ["string", "string"], [path, why]);
      if (!film) state.failed.push(path);
    }
  }

  // A runtime built without sound (or a stand-in) has no clip call: the book plays silent. The
  // runtime asks for a downloaded package's folder the same way, before it reads the package.
  async function DecodeBook(module, root) {
    module.folioDecodeFolder = (dir) => DecodeBook(module, dir);
    if (!module._folio_audio_clip || typeof OfflineAudioContext === "undefined") return;
    const files = FilesUnder(module, root, []);
    await Promise.all(files.map((path) => DecodeOne(module, path)));
  }

  function Pull(module, frames) {
    const ptr = module._folio_audio_pull(frames);
    const chunk = new Float32Array(module.HEAPU8.buffer, ptr, frames * 2).slice();
    state.pulled += frames;
    if (capture) {
      capture.push(chunk.slice());
      for (let i = 0; i < chunk.length; ++i) state.peak = Math.max(state.peak, Math.abs(chunk[i]));
    }
    return chunk;
  }

  // Runs in the audio thread: plays queued chunks of interleaved stereo and asks the page for
  // more whenever the queue runs low (a positive count); a negative one tells of silence played
  // for want of samples.
  const kWorklet = `
class FolioOut extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = []; this.offset = 0; this.queued = 0; this.asked = 0; this.fed = false;
    this.port.onmessage = (e) => {
      this.chunks.push(e.data); this.queued += e.data.length / 2; this.asked -= e.data.length / 2;
      this.fed = true;
    };
    this.Ask();
  }
  Ask() {
    const want = ${kQueueFrames} - this.queued - this.asked;
    if (want >= ${kAskFrames}) { this.asked += want; this.port.postMessage(want); }
  }
  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1] || left;
    let i = 0;
    while (i < left.length && this.chunks.length) {
      const chunk = this.chunks[0];
      for (; i < left.length && this.offset < chunk.length; ++i, this.offset += 2) {
        left[i] = chunk[this.offset]; right[i] = chunk[this.offset + 1];
      }
      if (this.offset >= chunk.length) { this.chunks.shift(); this.offset = 0; }
    }
    this.queued -= i;
    if (i < left.length && this.fed) this.port.postMessage(i - left.length);
    this.Ask();
    return true;
  }
}
registerProcessor("folio-out", FolioOut);`;

  async function WorkletOut(module, context) {
    const url = URL.createObjectURL(new Blob([kWorklet], { type: "text/javascript" }));
    try {
      await context.audioWorklet.addModule(url);
    } finally {
      URL.revokeObjectURL(url);
    }
    const node = new AudioWorkletNode(context, "folio-out", { numberOfInputs: 0, outputChannelCount: [2] });
    node.port.onmessage = (event) => {
      if (event.data < 0) {
        state.underruns -= event.data;
        return;
      }
      const chunk = Pull(module, event.data);
      node.port.postMessage(chunk, [chunk.buffer]);
    };
    node.connect(context.destination);
    return node;
  }

  function ScriptOut(module, context) {
    const node = context.createScriptProcessor(kScriptFrames, 0, 2);
    node.onaudioprocess = (event) => {
      const out = event.outputBuffer;
      const chunk = Pull(module, out.length);
      const left = out.getChannelData(0), right = out.getChannelData(1);
      for (let i = 0; i < out.length; ++i) {
        left[i] = chunk[2 * i];
        right[i] = chunk[2 * i + 1];
      }
    };
    node.connect(context.destination);
    return node;
  }

  // Once the book runs: the mixer starts on the output's clock.
  async function Play(module, context) {
    if (!module._folio_audio_start) return;
    if (captureMode === "book") {
      state.rate = module._folio_audio_start(1);
      state.output = "book";
      bookClock = module;
      return;
    }
    const rate = module._folio_audio_start(0);
    state.rate = context.sampleRate;
    if (context.sampleRate !== rate) {
      console.warn("folio audio: the output runs at " + context.sampleRate + " Hz, not " + rate + ": no sound");
      return;
    }
    if (context.audioWorklet && typeof AudioWorkletNode !== "undefined") {
      try {
        outputNode = await WorkletOut(module, context);
        state.output = "worklet";
        return;
      } catch (error) {
        console.warn("folio audio: no AudioWorklet, playing through a ScriptProcessor:", error);
      }
    }
    outputNode = ScriptOut(module, context);
    state.output = "script";
  }

  function Recorded(from, to) {
    if (!bookClock) return "";
    const frames = bookClock._folio_audio_recorded_frames();
    const first = Math.min(frames, Math.round(from * kRate));
    const last = Math.min(frames, Math.round(to * kRate));
    const at = bookClock._folio_audio_recorded() + first * 8;
    const bytes = bookClock.HEAPU8.subarray(at, at + (last - first) * 8);
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  window.FolioAudio = { Open, DecodeBook, Play, Recorded, state, capture };
})();
