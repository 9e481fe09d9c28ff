/*
 * Writes a Sound as a 44-byte WAV header followed by its samples as 16-bit integers. The Put
 * helpers split numbers into bytes, low byte first, so the file is the same on any host.
 */
#include "wav_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace folio::demo {

namespace {

void Put16(std::ofstream& out, uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void Put32(std::ofstream& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xffff));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

} // namespace

bool WriteWav(const std::filesystem::path& file, const Sound& sound) {
    std::ofstream out(file, std::ios::binary);
    if (!out)
        return false;
    const uint32_t dataBytes = static_cast<uint32_t>(sound.samples.size() * 2);
    out.write("RIFF", 4);
    // Counts everything after this field: 8000 samples give 16000 data bytes and 16036 here.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, static_cast<uint32_t>(sound.sampleRate));
    Put32(out, static_cast<uint32_t>(sound.sampleRate * 2));
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (float s : sound.samples) {
        // Clamping comes before scaling, so that 1.5 becomes 32767 instead of overflowing 16 bits.
        float clamped = std::clamp(s, -1.0f, 1.0f);
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(clamped * 32767.0f))));
    }
    return static_cast<bool>(out);
}

} // namespace folio::demo
