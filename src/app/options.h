// Command lines of `folio run` and `folio check`: every option known, anything else an error.
#pragma once

#include "app/tracer.h"
#include "platform/engine/application.h"
#include "scene_data/json_io.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folio::app {

struct RunOptions {
    std::string book;
    std::string script;
    double dt = 1.0 / 60.0;
    std::optional<double> until;
    uint64_t seed = 0;
    std::string prefs;
    std::optional<NetworkReachability> online;
    TraceKinds trace;
    // Passed through to the remote-content system and the camera feed.
    std::string cacheDir;
    long throttleBytesPerSecond = 0;
    std::string camera;
    std::string audioOut;                            // WAV file of the mixed sound
    size_t maxFileBytes = scene_data::kMaxJsonBytes; // of one scene, template or settings file
    std::string calibration;
    bool help = false;
};

struct CheckOptions {
    std::string book;
    size_t maxFileBytes = scene_data::kMaxJsonBytes;
    bool help = false;
};

// False with `error` set on a bad command line.
bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& out, std::string& error);
bool ParseCheckOptions(const std::vector<std::string>& args, CheckOptions& out, std::string& error);

extern const char* const kRunHelp;
extern const char* const kCheckHelp;

} // namespace folio::app
