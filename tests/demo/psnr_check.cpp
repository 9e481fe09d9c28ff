// Compares drawn key frames with their reference pictures:
//   psnr_check MIN_DB REFERENCE.png=DRAWN.png...
// Prints each pair's PSNR and exits 1 when one is below MIN_DB, differs in size or is missing.
#include <cstdio>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: psnr_check MIN_DB REFERENCE.png=DRAWN.png...\n");
        return 2;
    }
    double minimum = std::atof(argv[1]);
    // Failures are counted instead of ending the run, so one call reports on every pair.
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // The first '=' splits the pair: r.png=d=1.png gives r.png and d=1.png, so a reference
        // path cannot contain '='.
        size_t eq = arg.find('=');
        std::string reference = arg.substr(0, eq),
                    drawn = eq == std::string::npos ? "" : arg.substr(eq + 1);
        cv::Mat a = cv::imread(reference, cv::IMREAD_COLOR),
                b = cv::imread(drawn, cv::IMREAD_COLOR);
        // imread reports failure with an empty picture, not an exception. When both are
        // unreadable, the reference is the one named.
        if (a.empty() || b.empty()) {
            std::printf("%s: cannot read the picture\n", (a.empty() ? reference : drawn).c_str());
            ++failed;
            continue;
        }
        // PSNR needs two pictures of equal size, so this check has to come first.
        if (a.size() != b.size()) {
            std::printf("%s: %dx%d, the reference %s is %dx%d\n", drawn.c_str(), b.cols, b.rows,
                        reference.c_str(), a.cols, a.rows);
            ++failed;
            continue;
        }
        double db = cv::PSNR(a, b);
        // A higher PSNR means a closer match, and a value equal to the minimum passes.
        bool ok = db >= minimum;
        std::printf("%s: %.1f dB against %s%s\n", drawn.c_str(), db, reference.c_str(),
                    ok ? "" : " (too different)");
        failed += ok ? 0 : 1;
    }
    return failed ? 1 : 0;
}
