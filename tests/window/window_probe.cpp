// Test helper for the window test: `grab NAME OUT.png` saves the pixels of the first window whose
// title starts with NAME; `psnr A.png B.png MIN_DB` exits 0 when the pictures match that well;
// `pixel IMG.png X Y` prints the pixel's red, green and blue.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <string>
#include <vector>

namespace {

// Searches depth first, testing a window's own title before its children, and returns 0 when no
// title starts with the prefix. Xlib allocates the name and the child list, so both are released
// here.
Window FindWindow(Display* d, Window w, const char* prefix) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        bool match = std::strncmp(name, prefix, std::strlen(prefix)) == 0;
        XFree(name);
        if (match)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = FindWindow(d, children[i], prefix);
        if (children)
            XFree(children);
    }
    return found;
}

// Returns 0 once the PNG is written and 2 on any failure it detects.
int Grab(const char* prefix, const char* out) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "grab: no display\n");
        return 2;
    }
    Window w = FindWindow(d, DefaultRootWindow(d), prefix);
    if (!w) {
        std::fprintf(stderr, "grab: no window titled %s...\n", prefix);
        return 2;
    }
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    // Read from the screen, where the window's picture is (no compositor keeps it elsewhere).
    Window root = DefaultRootWindow(d), child;
    int x = 0, y = 0;
    // Finds the window's top left corner on the screen; the position in the attributes is relative
    // to the parent, which may be a window manager's frame.
    XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child);
    XImage* img = XGetImage(d, root, x, y, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) {
        std::fprintf(stderr, "grab: XGetImage failed\n");
        return 2;
    }
    std::vector<unsigned char> rgb(static_cast<size_t>(a.width) * a.height * 3);
    // These x and y count from the image's own corner and hide the screen position above.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            unsigned char* o = &rgb[(static_cast<size_t>(y) * a.width + x) * 3];
            // The mask picks the channel and the shift moves it to the low bits: with mask
            // 0xff0000 the shift is 16, and pixel 0x123456 gives 0x12.
            o[0] = (p & img->red_mask) >> __builtin_ctzl(img->red_mask);
            o[1] = (p & img->green_mask) >> __builtin_ctzl(img->green_mask);
            o[2] = (p & img->blue_mask) >> __builtin_ctzl(img->blue_mask);
        }
    XDestroyImage(img);
    XCloseDisplay(d);
    return stbi_write_png(out, a.width, a.height, 3, rgb.data(), a.width * 3) ? 0 : 2;
}

// Returns 0 when the pictures are close enough, 1 when they are not and 2 when they cannot be
// compared. Both load as three channels, so alpha plays no part.
int Psnr(const char* a, const char* b, double minDb) {
    int wa, ha, wb, hb, n;
    unsigned char* pa = stbi_load(a, &wa, &ha, &n, 3);
    unsigned char* pb = stbi_load(b, &wb, &hb, &n, 3);
    if (!pa || !pb || wa != wb || ha != hb) {
        std::fprintf(stderr, "psnr: cannot compare %s and %s (missing or sizes differ)\n", a, b);
        return 2;
    }
    double sum = 0;
    size_t count = static_cast<size_t>(wa) * ha * 3;
    for (size_t i = 0; i < count; ++i) {
        double e = double(pa[i]) - double(pb[i]);
        sum += e * e;
    }
    stbi_image_free(pa);
    stbi_image_free(pb);
    double mse = sum / double(count);
    // Equal pictures would divide by zero, so they count as 99 dB. Otherwise a mean squared error
    // of 65.025 gives 65025 / 65.025 = 1000, which is 30 dB.
    double db = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    std::printf("psnr %.2f dB\n", db);
    return db >= minDb ? 0 : 1;
}

int Pixel(const char* file, int x, int y) {
    int w, h, n;
    unsigned char* p = stbi_load(file, &w, &h, &n, 3);
    // The pointer is tested first, because w and h are not set when loading fails.
    if (!p || x < 0 || y < 0 || x >= w || y >= h) {
        std::fprintf(stderr, "pixel: %s has no pixel %d %d\n", file, x, y);
        stbi_image_free(p);
        return 2;
    }
    const unsigned char* o = &p[(static_cast<size_t>(y) * w + x) * 3];
    std::printf("%d %d %d\n", o[0], o[1], o[2]);
    stbi_image_free(p);
    return 0;
}

} // namespace

// argc includes the program's name, so grab with its two arguments makes 4. Wrong usage exits with
// 2 like the other failures, which leaves 1 to mean a psnr below the limit.
int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "grab")
        return Grab(argv[2], argv[3]);
    if (argc == 5 && std::string(argv[1]) == "psnr")
        return Psnr(argv[2], argv[3], std::atof(argv[4]));
    if (argc == 5 && std::string(argv[1]) == "pixel")
        return Pixel(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr, "usage: window_probe grab TITLE OUT.png | psnr A.png B.png MIN_DB | "
                         "pixel IMG.png X Y\n");
    return 2;
}
