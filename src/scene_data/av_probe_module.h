// The entry points of the FFmpeg clip probe module: 1 with `seconds` set, else 0 with the reason
// in `why` (cut to `whySize`).
#pragma once

#include <cstddef>

extern "C" {
using FolioProbeFunction = int (*)(const char* file, double* seconds, char* why, size_t whySize);
int FolioProbeAudio(const char* file, double* seconds, char* why, size_t whySize);
int FolioProbeVideo(const char* file, double* seconds, char* why, size_t whySize);
}
