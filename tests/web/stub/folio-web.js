// A stand-in for the wasm runtime with its exports and none of its work: it draws each camera
// frame it is given onto the canvas, answers a tap in its lower right corner with a page turn, and
// reports every call, so that the page's own behaviour can be checked on its own.
var createFolio = function (settings) {
  "use strict";
  const module = Object.assign({}, settings);
  const files = new Map();
  const heap = new Uint8Array(32 << 20);
  const bufferOffset = 4096;
  let frame = 0;
  let context = null;
  const calls = (self.folioStubCalls = []);
  self.folioStubModule = module;

  function Event(kind, details) {
    frame++;
    module.folioEvent((frame / 30).toFixed(4) + " " + frame + " " + kind + " " + details);
  }
  module.HEAPU8 = heap;
  module.FS = {
    mkdirTree() {},
    writeFile(path, bytes) {
      files.set(path, bytes);
    },
  };
  module.ccall = function (name, returns, types, args) {
    return module["_" + name].apply(null, args);
  };
  module._folio_start = function (bookDir, optionsJson) {
    calls.push(["start", bookDir, optionsJson]);
    const book = files.get(bookDir + "/book.json");
    try {
      JSON.parse(new TextDecoder().decode(book));
    } catch (error) {
      module.folioReport(0, "book.json: 1: not a JSON document");
      return 1;
    }
    context = module.canvas.getContext("2d");
    return 0;
  };
  module._folio_camera_buffer = function (width, height) {
    calls.push(["buffer", width, height]);
    return bufferOffset;
  };
  module._folio_camera_frame = function (width, height, time) {
    // The picture's top and bottom rows tell a flipped readback from a right one.
    const row = width * 4;
    let top = 0;
    let bottom = 0;
    for (let x = 0; x < row; x += 4) {
      top += heap[bufferOffset + x];
      bottom += heap[bufferOffset + (height - 1) * row + x];
    }
    module.stubRows = [top / width, bottom / width];
    const pixels = new ImageData(new Uint8ClampedArray(heap.buffer, bufferOffset, row * height).slice(), width, height);
    createImageBitmap(pixels).then((bitmap) => {
      context.drawImage(bitmap, 0, 0, module.canvas.width, module.canvas.height);
    });
    calls.push(["frame", width, height, time]);
  };
  module._folio_camera_unavailable = function (reason) {
    calls.push(["unavailable", reason]);
    Event("camera", "unavailable " + reason);
  };
  module._folio_pointer = function (kind, x, y) {
    calls.push(["pointer", kind, x, y]);
    if (kind === 2 && x > module.canvas.width * 0.75 && y > module.canvas.height * 0.85) Event("event", "/PagePlayer/Next Button.onClick");
  };
  module._folio_resize = function (width, height) {
    calls.push(["resize", width, height]);
  };
  return Promise.resolve(module);
};
