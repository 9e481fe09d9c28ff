// Stands in for the page's camera (installed before the page loads): the footage's lossless
// frames, served beside the page as camera/frame_NNNNN.png, decoded to the exact pixels the
// native run reads from the same files. It gives frames up to `until` and holds there, so that
// the test can look at the picture of a known frame; the next one is fetched while the book
// takes this one.
window.folioTestCamera = {
  width: WIDTH,
  height: HEIGHT,
  count: COUNT,
  until: 0,
  given: 0,
  pending: null,
  Fetch(index) {
    const name = "camera/frame_" + String(index).padStart(5, "0") + ".png";
    return fetch(name)
      .then((response) => {
        if (!response.ok) throw new Error(name + ": HTTP " + response.status);
        return response.blob();
      })
      .then((blob) => createImageBitmap(blob, { colorSpaceConversion: "none", premultiplyAlpha: "none" }))
      .then((bitmap) => {
        const surface = new OffscreenCanvas(this.width, this.height);
        const context = surface.getContext("2d", { willReadFrequently: true });
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, this.width, this.height).data;
      });
  },
  async Next() {
    if (this.given >= Math.min(this.until, this.count)) return null;
    const pixels = await (this.pending || this.Fetch(this.given));
    this.given++;
    this.pending = this.given < this.count ? this.Fetch(this.given) : null;
    return pixels;
  },
};
