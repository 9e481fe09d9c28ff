/*
 * Makes the sounds and folders that the media tests work on, and the measures they compare with.
 * Tone and Noise build samples in memory, WriteSound puts them on disk inside a TempFolder, and
 * after decoding or mixing Left and Correlation reduce the result to one channel and one number.
 * Apart from the folder counter no state is shared.
 */
#include "media_fixtures.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <random>
#include <sndfile.h>
#include <unistd.h>

namespace folio::test {

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, and the counter does so for
    // folders within one process.
    root = std::filesystem::temp_directory_path() /
           ("folio-media-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Clears what an earlier process with the same id may have left behind.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The overload with an error code does not throw, which would end the program from a
    // destructor.
    std::filesystem::remove_all(root, ec);
}

void TempFolder::Write(const std::string& rel, const std::string& content) const {
    auto path = root / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

Sound Tone(double hz, double seconds, int rate, int channels, float amplitude) {
    Sound s{rate, channels, {}};
    // Rounded, not cut off, so a product just below a whole number does not lose a frame.
    size_t frames = size_t(std::llround(seconds * rate));
    s.samples.resize(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.samples[i * size_t(channels) + size_t(c)] =
                amplitude * float(std::sin(2 * M_PI * hz * double(i) / rate));
    return s;
}

Sound Noise(double seconds, int rate, int channels, float amplitude, unsigned seed) {
    Sound s{rate, channels, {}};
    // The same seed and arguments repeat the same samples, so a test can rebuild its reference.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    s.samples.resize(size_t(std::llround(seconds * rate)) * size_t(channels));
    for (auto& v : s.samples)
        v = d(gen);
    return s;
}

bool WriteSound(const std::filesystem::path& file, const Sound& s, int format) {
    SF_INFO info{};
    info.samplerate = s.rate;
    info.channels = s.channels;
    info.format = format;
    // Needs rate, channels and format filled in first.
    if (!sf_format_check(&info))
        return false;
    std::filesystem::create_directories(file.parent_path());
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    sf_count_t n = sf_writef_float(f, s.samples.data(), sf_count_t(s.Frames()));
    // The file is closed even after a short write, because sf_close comes first in the condition.
    return sf_close(f) == 0 && n == sf_count_t(s.Frames());
}

std::vector<float> Left(const std::vector<float>& stereo) {
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = stereo[2 * i];
    return out;
}

double Correlation(const float* a, const float* b, size_t n) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    // Silence gives 0 instead of a division by zero. Loudness cancels out: a signal at half volume
    // still scores 1.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

} // namespace folio::test
