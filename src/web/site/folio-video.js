// The book's films in the page: the runtime opens a muted <video> element for each film that is
// told to play, and after every book frame says where the book's clock has the clip; the element
// follows (playing, pausing, seeking when it drifts), and each new picture it shows is read into
// the runtime's buffer for that film, which the renderer draws and keys as on the desktop. The
// film's sound is not the element's: it was decoded with the book's sounds and plays in the mix.
(function () {
  "use strict";

  const kTypes = { mp4: "video/mp4", m4v: "video/mp4", mov: "video/quicktime", webm: "video/webm" };
  // Playing, the element may run this far from the book's clock before it is put back.
  const kPlayingDrift = 0.15;
  const kStillDrift = 0.02;

  // What tests and the console can read (folioPage.video).
  const state = { open: 0, opened: 0, pictures: 0, seeks: 0, failed: [], reader: "" };

  // Reads an element's picture into the module's memory, top row first: a WebGL2 upload of the
  // element and a readback of that texture, or a 2D canvas where WebGL2 fails.
  function PictureReader() {
    const gl = document.createElement("canvas").getContext("webgl2", {
      antialias: false, depth: false, stencil: false, premultipliedAlpha: false,
    });
    let texture = null, framebuffer = null, context2d = null;
    if (gl) {
      texture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, texture);
      for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
        [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]]) {
        gl.texParameteri(gl.TEXTURE_2D, name, value);
      }
      framebuffer = gl.createFramebuffer();
    }
    let kind = gl ? "webgl2" : "2d";
    function Read2D(video, width, height, heap, offset) {
      if (!context2d) context2d = document.createElement("canvas").getContext("2d", { willReadFrequently: true });
      const canvas = context2d.canvas;
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      context2d.drawImage(video, 0, 0, width, height);
      heap.set(context2d.getImageData(0, 0, width, height).data, offset);
    }
    return {
      get kind() { return kind; },
      Read(video, width, height, heap, offset) {
        if (kind === "webgl2") {
          try {
            gl.bindTexture(gl.TEXTURE_2D, texture);
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, video);
            gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
            gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
            gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, heap, offset);
            if (gl.getError() === gl.NO_ERROR) return;
          } catch (error) {
            console.warn("folio video: WebGL readback failed, reading through a 2D canvas:", error);
          }
          kind = "2d";
        }
        Read2D(video, width, height, heap, offset);
      },
    };
  }

  function Attach(module) {
    const films = new Map(); // the runtime's element id -> film
    let reader = null;

    function Fail(id, why) {
      const film = films.get(id);
      if (film) state.failed.push(film.path + ": " + why);
      module.ccall("folio_video_failed", null, ["number", "string"], [id, why]);
    }

    function Open(id, path) {
      let bytes;
      try {
        bytes = module.FS.readFile(path);
      } catch (error) {
        Fail(id, "cannot read it");
        return;
      }
      const extension = path.slice(path.lastIndexOf(".") + 1).toLowerCase();
      const url = URL.createObjectURL(new Blob([bytes], { type: kTypes[extension] || "" }));
      const video = document.createElement("video");
      video.muted = true;
      video.playsInline = true;
      video.preload = "auto";
      // Kept in the document (invisible): some browsers do not decode a detached element.
      video.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;pointer-events:none";
      const film = { id, path, video, url, canPlay: false, fresh: false, want: null, shownTime: -1 };
      films.set(id, film);
      video.addEventListener("canplay", () => {
        film.canPlay = true;
        film.fresh = true;
        Follow(film);
      });
      video.addEventListener("seeked", () => (film.fresh = true));
      video.addEventListener("error", () => {
        const error = video.error;
        Fail(id, "the browser cannot play it" + (error && error.message ? " (" + error.message + ")" : ""));
      });
      if (video.requestVideoFrameCallback) {
        const OnPicture = () => {
          film.fresh = true;
          if (films.get(id) === film) video.requestVideoFrameCallback(OnPicture);
        };
        video.requestVideoFrameCallback(OnPicture);
      }
      video.src = url;
      document.body.appendChild(video);
      state.open = films.size;
      state.opened++;
    }

    // The element at the book's moment of the clip.
    function Follow(film) {
      const want = film.want;
      const video = film.video;
      if (!want || !film.canPlay) return;
      video.loop = want.loop;
      if (video.seeking) return; // where it goes is where the book was a moment ago
      const duration = video.duration;
      let target = want.time;
      if (Number.isFinite(duration) && duration > 0) target = want.loop ? target % duration : Math.min(target, duration);
      const drift = Math.abs(video.currentTime - target);
      if (want.playing) {
        if (drift > kPlayingDrift) {
          video.currentTime = target;
          state.seeks++;
        }
        if (video.paused) video.play().catch(() => {});
      } else {
        if (!video.paused) video.pause();
        if (drift > kStillDrift && !video.seeking) {
          video.currentTime = target;
          state.seeks++;
        }
      }
    }

    function Show(id, time, playing, loop) {
      const film = films.get(id);
      if (!film) return;
      if (!film.want) film.want = {};
      film.want.time = time;
      film.want.playing = playing;
      film.want.loop = loop;
      Follow(film);
    }

    function Close(id) {
      const film = films.get(id);
      if (!film) return;
      films.delete(id);
      film.video.pause();
      film.video.removeAttribute("src");
      film.video.load();
      film.video.remove();
      URL.revokeObjectURL(film.url);
      state.open = films.size;
    }

    // Each new picture, once, into the film's buffer in the runtime.
    function Pump() {
      for (const film of films.values()) {
        const video = film.video;
        // A hidden element may never be composited, and then frame callbacks do not come.
        if (video.currentTime !== film.shownTime) film.fresh = true;
        if (!film.fresh || !film.canPlay || video.readyState < 2) continue;
        const width = video.videoWidth, height = video.videoHeight;
        if (width <= 0 || height <= 0) continue;
        film.fresh = false;
        film.shownTime = video.currentTime;
        if (!reader) reader = PictureReader();
        const ptr = module._folio_video_buffer(film.id, width, height);
        if (!ptr) continue;
        // Memory may grow inside the call: take the heap's view after it.
        reader.Read(video, width, height, module.HEAPU8, ptr);
        module._folio_video_frame(film.id);
        state.pictures++;
        state.reader = reader.kind;
      }
      requestAnimationFrame(Pump);
    }
    requestAnimationFrame(Pump);

    module.folioVideo = { Open, Show, Close };
  }

  window.FolioVideo = { Attach, state };
})();
