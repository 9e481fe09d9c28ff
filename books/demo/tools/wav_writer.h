// Mono 16-bit PCM WAV files: the simplest form every audio reader accepts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace folio::demo {

struct Sound {
    int sampleRate = 16000;
    std::vector<float> samples; // -1..1

    double Seconds() const { return static_cast<double>(samples.size()) / sampleRate; }
};

bool WriteWav(const std::filesystem::path& file, const Sound& sound);

} // namespace folio::demo
