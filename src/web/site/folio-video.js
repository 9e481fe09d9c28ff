// The book's films in the page: the runtime opens a muted <video> element for each film that is
// told to play, and after every book frame says where the book's clock has the clip; the element
// follows (playing, pausing, seeking when it drifts). Each new picture it shows is told to the
// runtime, whose renderer then uploads the element straight into the film's texture (Upload, on
// the renderer's own WebGL2 context) and draws and keys it as on the desktop: no picture is read
// back into the module's memory. The film's sound is not the element's: it was decoded with the
// book's sounds and plays in the mix.
(function () {
  "use strict";

  const kTypes = { mp4: "video/mp4", m4v: "video/mp4", mov: "video/quicktime", webm: "video/webm" };
  // Playing, the element may run this far from the book's clock before it is put back.
  const kPlayingDrift = 0.15;
  const kStillDrift = 0.02;

  // What tests and the console can read (folioPage.video).
  // pictures: new pictures told to the runtime; uploads: of those, uploaded into its texture.
  const state = { open: 0, opened: 0, pictures: 0, uploads: 0, seeks: 0, failed: [] };

  function Attach(module) {
    const films = new Map(); // the runtime's element id -> film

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

    // The element's picture into the texture bound on `gl` (the renderer's context), rows top
    // first as the runtime's pictures are; `same`: the texture already has this size.
    function Upload(id, gl, format, width, height, same) {
      const film = films.get(id);
      const video = film && film.video;
      if (!video || video.readyState < 2) return false;
      try {
        if (same && video.videoWidth === width && video.videoHeight === height) {
          gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, gl.RGBA, gl.UNSIGNED_BYTE, video);
        } else {
          gl.texImage2D(gl.TEXTURE_2D, 0, format, gl.RGBA, gl.UNSIGNED_BYTE, video);
        }
      } catch (error) {
        console.warn("folio video: uploading the picture failed:", error);
        return false;
      }
      state.uploads++;
      return true;
    }

    // Each new picture, once, told to the runtime.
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
        module._folio_video_frame(film.id, width, height);
        state.pictures++;
      }
      requestAnimationFrame(Pump);
    }
    requestAnimationFrame(Pump);

    module.folioVideo = { Open, Show, Close, Upload };
  }

  window.FolioVideo = { Attach, state };
})();
