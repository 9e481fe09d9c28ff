// Writes the mix to a WAV file (32-bit float stereo), frame by frame as a run goes.
#pragma once

#include <string>

typedef struct sf_private_tag SNDFILE;

namespace folio::media {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& file, int rate, std::string& why);
    bool Write(const float* stereo, size_t frames);
    // Finishes the header; false if the file could not be completed.
    bool Close();

private:
    SNDFILE* out = nullptr;
    bool failed = false;
};

} // namespace folio::media
