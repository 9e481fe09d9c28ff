// Media files made by the tests: sounds written with libsndfile, small numbered-frame videos
// encoded with FFmpeg's libraries, in a temporary folder removed afterwards.
#pragma once

#include "media/pcm.h"

#include <filesystem>
#include <string>
#include <vector>

namespace folio::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path operator/(const std::string& rel) const { return root / rel; }
    const std::filesystem::path& Path() const { return root; }
    void Write(const std::string& rel, const std::string& content) const;

private:
    std::filesystem::path root;
};

// Interleaved samples of `channels` channels.
struct Sound {
    int rate = 48000;
    int channels = 1;
    std::vector<float> samples;
    size_t Frames() const { return samples.size() / size_t(channels); }
};

Sound Tone(double hz, double seconds, int rate = 48000, int channels = 1, float amplitude = 0.5f);
// Deterministic noise: a signal that correlates with nothing but itself.
Sound Noise(double seconds, int rate = 48000, int channels = 1, float amplitude = 0.3f,
            unsigned seed = 1);
// `format` is an SF_FORMAT_* major|minor pair; false if libsndfile cannot write it here.
bool WriteSound(const std::filesystem::path& file, const Sound& s, int format);
// The mixer's stereo as one mono channel (left).
std::vector<float> Left(const std::vector<float>& stereo);
// Normalised cross-correlation of b against a at offset 0, over b's length.
double Correlation(const float* a, const float* b, size_t n);

} // namespace folio::test
