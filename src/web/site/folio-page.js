// The page around the Folio runtime: it checks the browser, and after the reader's tap loads the
// book's files into the runtime's file system, opens the rear camera and hands the runtime camera
// frames, pointers and the canvas size. It never leaves the screen blank: every failure ends in a
// message in the book's language, and the runtime's own lines go to the console.
(function () {
  "use strict";

  const TEXT = {
    ready: "Нажмите «Начать» и наведите камеру на обложку книги.",
    loading: "Загружаем книгу…",
    noWebGL2:
      "Этот браузер не умеет показывать трёхмерную графику (WebGL 2). " +
      "Откройте страницу в свежей версии Chrome, Firefox или Safari.",
    noSimd:
      "Этот браузер слишком старый для книги (нет WebAssembly SIMD). " +
      "Обновите браузер и откройте страницу снова.",
    loadFailed:
      "Не удалось загрузить книгу. Проверьте подключение к интернету и обновите страницу.",
    brokenBook: "Книга повреждена, её нельзя открыть. Подробности — в консоли браузера.",
    cameraDenied:
      "Нет доступа к камере. Разрешите его в настройках браузера и обновите страницу.",
    cameraAbsent: "Камера не найдена. Книга работает без камеры.",
    cameraFailed: "Камеру не удалось включить. Закройте другие приложения с камерой и обновите страницу.",
  };

  // The state tests and the console can read.
  const page = (window.folioPage = {
    state: "idle",
    message: "",
    reports: [],
    events: [],
    eventMs: [], // when each event line arrived, from the page's start
    framesPushed: 0,
    pointers: 0,
    camera: null,
    options: null,
    // When each step of the start was done, from the page's start: where a slow start goes.
    stepMs: {},
  });
  const Step = (name) => (page.stepMs[name] = performance.now());

  const canvas = document.getElementById("folio-canvas");
  const overlay = document.getElementById("folio-overlay");
  const messageBox = document.getElementById("folio-message");
  const startButton = document.getElementById("folio-start");
  let folio = null;

  function Show(text, isError) {
    page.message = text;
    messageBox.textContent = text;
    messageBox.classList.toggle("folio-error", Boolean(isError));
    overlay.classList.remove("folio-hidden");
  }

  function Fail(state, text, detail) {
    page.state = state;
    if (detail) console.error("folio page:", detail);
    startButton.hidden = true;
    Show(text, true);
  }

  // ?fixedDt=0.0333&trace=events: a reproducible run, as `folio run --dt --trace` gives natively;
  // &frames=N holds the book still after N camera frames, to compare its picture with another run.
  const query = new URLSearchParams(location.search);
  const frameLimit = Number(query.get("frames")) || Infinity;
  function Options() {
    const options = { fixedDt: Number(query.get("fixedDt")) || 0, trace: query.get("trace") || "" };
    page.options = options;
    return options;
  }

  function HasWebGL2() {
    try {
      return Boolean(document.createElement("canvas").getContext("webgl2"));
    } catch (error) {
      return false;
    }
  }

  // One function returning i8x16.splat(0): valid only where wasm SIMD is.
  const kSimdProbe = new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6, 0, 65, 0, 253,
    15, 11,
  ]);
  function HasSimd() {
    return typeof WebAssembly === "object" && WebAssembly.validate(kSimdProbe);
  }

  async function FetchOk(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ": HTTP " + response.status);
    return response;
  }

  function LoadScript(url) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = url;
      script.onload = resolve;
      script.onerror = () => reject(new Error(url + ": cannot load"));
      document.head.appendChild(script);
    });
  }

  // The fonts folio web shipped (the runtime has none of its own), written under /fonts/.
  async function LoadFonts(module) {
    const list = await (await FetchOk("fonts/files.json")).json();
    const bodies = await Promise.all(
      list.files.map(async (name) => new Uint8Array(await (await FetchOk("fonts/" + name)).arrayBuffer()))
    );
    module.FS.mkdirTree("/fonts");
    list.files.forEach((name, i) => module.FS.writeFile("/fonts/" + name, bodies[i]));
  }

  // The book's files, fetched side by side, written under /book/ as files.json lists them.
  async function LoadBook(module) {
    const list = await (await FetchOk("book/files.json")).json();
    const bodies = await Promise.all(
      list.files.map(async (file) => new Uint8Array(await (await FetchOk("book/" + file.path)).arrayBuffer()))
    );
    list.files.forEach((file, i) => {
      const path = "/book/" + file.path;
      module.FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
      module.FS.writeFile(path, bodies[i]);
    });
  }

  function OnReport(level, text) {
    const warning = level === 1 || /warn/i.test(String(level));
    page.reports.push(text);
    (warning ? console.warn : console.error)(text);
  }

  function OnEvent(text) {
    page.events.push(text);
    page.eventMs.push(performance.now());
    console.log(text);
  }

  // The canvas backing store follows its CSS size times the device-pixel ratio, through rotations
  // and the browser's own resizes (the address bar showing and hiding).
  function Resize() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width === width && canvas.height === height && page.size) return;
    canvas.width = width;
    canvas.height = height;
    page.size = [width, height];
    if (folio && page.state !== "broken") folio._folio_resize(width, height);
  }

  // Pointer events in CSS pixels become the canvas's backing pixels, top-left origin; one finger
  // at a time, as the book's pointer is one.
  let activePointer = null;
  function ToCanvas(event) {
    const box = canvas.getBoundingClientRect();
    return [
      ((event.clientX - box.left) * canvas.width) / box.width,
      ((event.clientY - box.top) * canvas.height) / box.height,
    ];
  }
  function OnPointer(kind, event) {
    if (!folio || page.state !== "running") return;
    if (kind === 0) {
      if (activePointer !== null) return;
      activePointer = event.pointerId;
      canvas.setPointerCapture(event.pointerId);
    } else if (event.pointerId !== activePointer) {
      return;
    }
    if (kind >= 2) activePointer = null;
    event.preventDefault();
    const [x, y] = ToCanvas(event);
    page.pointers++;
    folio._folio_pointer(kind, x, y);
  }
  function WatchPointers() {
    canvas.addEventListener("pointerdown", (e) => OnPointer(0, e));
    canvas.addEventListener("pointermove", (e) => OnPointer(1, e));
    canvas.addEventListener("pointerup", (e) => OnPointer(2, e));
    canvas.addEventListener("pointercancel", (e) => OnPointer(3, e));
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  }

  async function OpenCamera() {
    if (window.folioTestCamera) return { test: window.folioTestCamera };
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
      return { reason: "absent", text: TEXT.cameraAbsent };
    }
    try {
      const stream = await navigator.mediaDevices.getUserMedia({
        audio: false,
        video: { facingMode: "environment", width: { ideal: 1280 }, height: { ideal: 720 } },
      });
      const video = document.createElement("video");
      video.muted = true;
      video.playsInline = true;
      video.srcObject = stream;
      await video.play();
      return { video };
    } catch (error) {
      console.warn("folio page: camera:", error.name, error.message);
      if (error.name === "NotAllowedError" || error.name === "SecurityError") {
        return { reason: "denied", text: TEXT.cameraDenied };
      }
      if (error.name === "NotFoundError" || error.name === "OverconstrainedError") {
        return { reason: "absent", text: TEXT.cameraAbsent };
      }
      return { reason: "failed", text: TEXT.cameraFailed };
    }
  }

  // Reads a video frame straight into the runtime's buffer: a WebGL2 readback of the frame's
  // texture lands in wasm memory with no copy on the JavaScript side; a 2D canvas is the fallback.
  function FrameReader() {
    const surface = document.createElement("canvas");
    surface.width = surface.height = 1;
    // &reader=2d: the 2D canvas from the start (to compare the two).
    const gl = query.get("reader") === "2d" ? null : surface.getContext("webgl2", {
      alpha: true,
      antialias: false,
      depth: false,
      stencil: false,
      premultipliedAlpha: false,
      powerPreference: "low-power",
    });
    let context2d = null;
    let texture = null;
    let framebuffer = null;
    if (gl) {
      texture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      framebuffer = gl.createFramebuffer();
    }
    function ReadGL(video, width, height, heap, offset) {
      gl.bindTexture(gl.TEXTURE_2D, texture);
      // Row 0 of the texture is the picture's top row, and a readback of the attached texture
      // starts at row 0: the buffer comes out top-down, as the runtime wants it.
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, video);
      gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, heap, offset);
    }
    function Read2D(video, width, height, heap, offset) {
      if (!context2d) context2d = document.createElement("canvas").getContext("2d", { willReadFrequently: true });
      const target = context2d.canvas;
      if (target.width !== width || target.height !== height) {
        target.width = width;
        target.height = height;
      }
      context2d.drawImage(video, 0, 0, width, height);
      heap.set(context2d.getImageData(0, 0, width, height).data, offset);
    }
    // getError waits for the browser's GPU side: asked only of the first picture of each size.
    let checkedSize = "";
    return {
      kind: gl ? "webgl2" : "2d",
      Read(video, width, height, heap, offset) {
        if (this.kind === "webgl2") {
          try {
            ReadGL(video, width, height, heap, offset);
            const size = width + "x" + height;
            if (size === checkedSize) return;
            if (gl.getError() === gl.NO_ERROR) {
              checkedSize = size;
              return;
            }
          } catch (error) {
            console.warn("folio page: WebGL readback failed, reading through a 2D canvas:", error);
          }
          this.kind = "2d";
        }
        Read2D(video, width, height, heap, offset);
      },
    };
  }

  // One camera frame per new video frame (each one the camera delivers, once), so that a fixed
  // frame time makes a run reproducible; requestAnimationFrame where frame callbacks are missing.
  function PushFrames(video) {
    const reader = FrameReader();
    page.camera = { reader: reader.kind, skipped: 0 };
    let lastTime = -1;
    const track = video.srcObject.getVideoTracks()[0];
    const rate = (track && track.getSettings().frameRate) || 0;
    function Push(now, metadata) {
      const width = video.videoWidth;
      const height = video.videoHeight;
      const time = metadata ? metadata.mediaTime : video.currentTime;
      const fresh = time !== lastTime && page.framesPushed < frameLimit;
      if (width > 0 && height > 0 && fresh && page.state === "running") {
        const offset = folio._folio_camera_buffer(width, height);
        // Memory may grow inside the call: take the heap's view after it.
        reader.Read(video, width, height, folio.HEAPU8, offset);
        page.camera.reader = reader.kind;
        page.camera.size = [width, height];
        folio._folio_camera_frame(width, height, now / 1000);
        if (page.framesPushed++ === 0) {
          page.firstFrameMs = performance.now();
          page.camera.firstMediaTime = time;
        } else if (rate > 0) {
          // Frames the camera made that the book was too slow to take.
          page.camera.skipped += Math.max(0, Math.round((time - lastTime) * rate) - 1);
        }
        page.memoryBytes = folio.HEAPU8.length;
        lastTime = time;
      }
      Next();
    }
    function Next() {
      if (video.requestVideoFrameCallback) video.requestVideoFrameCallback(Push);
      else requestAnimationFrame((now) => Push(now, null));
    }
    Next();
  }

  // A stand-in camera a test sets before the page loads (window.folioTestCamera): its frames
  // come one per animation frame, each only after the book took the one before, so that a run
  // with a fixed frame time does not depend on how busy the machine is. It has `width`,
  // `height` and `Next()`, a promise of the next RGBA picture, or null while it holds.
  function PushTestFrames(source) {
    page.camera = { reader: "test", skipped: 0, size: [source.width, source.height] };
    let waiting = false;
    async function Push() {
      waiting = true;
      const pixels = page.framesPushed < frameLimit ? await source.Next() : null;
      if (pixels && page.state === "running") {
        const offset = folio._folio_camera_buffer(source.width, source.height);
        folio.HEAPU8.set(pixels, offset);
        folio._folio_camera_frame(source.width, source.height, performance.now() / 1000);
        if (page.framesPushed++ === 0) page.firstFrameMs = performance.now();
        page.memoryBytes = folio.HEAPU8.length;
      }
      waiting = false;
    }
    function Frame() {
      if (!waiting) Push();
      requestAnimationFrame(Frame);
    }
    requestAnimationFrame(Frame);
  }

  async function Start() {
    // Sound may start only from the reader's tap: its output is opened here, before any wait.
    const sound = window.FolioAudio ? window.FolioAudio.Open() : null;
    page.audio = window.FolioAudio ? window.FolioAudio.state : null;
    page.video = window.FolioVideo ? window.FolioVideo.state : null;
    startButton.disabled = true;
    Step("tap");
    page.state = "loading";
    Show(TEXT.loading, false);
    // Asked for at the tap, while the runtime loads: a camera takes seconds to start.
    const camera = OpenCamera();
    const Release = () =>
      camera.then((opened) => {
        if (opened.video) opened.video.srcObject.getTracks().forEach((track) => track.stop());
      });
    try {
      await LoadScript("folio-web.js");
      const module = await createFolio({
        canvas,
        folioReport: OnReport,
        folioEvent: OnEvent,
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        onAbort: (what) => Fail("load-failed", TEXT.loadFailed, what),
      });
      Step("runtime");
      await LoadFonts(module);
      Step("fonts");
      await LoadBook(module);
      if (window.FolioAudio) await window.FolioAudio.DecodeBook(module, "/book");
      if (window.FolioVideo) window.FolioVideo.Attach(module);
      if (window.folioFetch) await window.folioFetch.OpenCache(module);
      Step("book");
      folio = module;
    } catch (error) {
      Release();
      Fail("load-failed", TEXT.loadFailed, error);
      return;
    }
    Resize();
    const status = folio.ccall("folio_start", "number", ["string", "string"], ["/book", JSON.stringify(Options())]);
    if (status !== 0) {
      Release();
      Fail("broken", TEXT.brokenBook, "the book did not start (" + status + ")");
      return;
    }
    page.state = "running";
    if (sound) window.FolioAudio.Play(folio, sound);
    Step("started");
    // Frames are pushed only from here: the book's first is the picture the camera shows now.
    const opened = await camera;
    if (!opened.video && !opened.test) {
      page.camera = { unavailable: opened.reason };
      folio.ccall("folio_camera_unavailable", null, ["string"], [opened.reason]);
      startButton.hidden = true;
      Show(opened.text, true);
      return;
    }
    Step("camera");
    overlay.classList.add("folio-hidden");
    if (opened.test) PushTestFrames(opened.test);
    else PushFrames(opened.video);
  }

  function Prepare() {
    Resize();
    window.addEventListener("resize", Resize);
    window.addEventListener("orientationchange", Resize);
    if (window.ResizeObserver) new ResizeObserver(Resize).observe(canvas);
    if (!HasWebGL2()) return Fail("unsupported", TEXT.noWebGL2, "no WebGL2");
    if (!HasSimd()) return Fail("unsupported", TEXT.noSimd, "no WebAssembly SIMD");
    WatchPointers();
    Show(TEXT.ready, false);
    startButton.addEventListener("click", Start, { once: true });
    Step("ready");
    page.state = "ready";
  }

  window.addEventListener("error", (event) => {
    if (page.state === "loading" || page.state === "running") Fail("load-failed", TEXT.loadFailed, event.error || event.message);
  });
  Prepare();
  if (window.folioFetch) window.folioFetch.RegisterOffline();
})();
