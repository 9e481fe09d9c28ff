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
    std::string caFile;
    // Transfer limits; unset: the book's content settings, else the defaults.
    std::optional<double> connectTimeout, stallTimeout, lowSpeedLimit, lowSpeedWindow, deadline;
    std::string camera;
    std::string audioOut;                            // WAV file of the mixed sound
    size_t maxFileBytes = scene_data::kMaxJsonBytes; // of one scene, template or settings file
    // Drawing: a picture of every frame (0 x 0: none), and a video of them.
    int renderWidth = 0, renderHeight = 0;
    std::string record;
    int msaa = 4;                   // samples per pixel: 0 or 4
    size_t triangleBudget = 200000; // a model with more is drawn in less detail where small
    std::string calibration;
    bool help = false;
};

// "WxH" with sides 16..8192; false on anything else.
bool ParseSize(const std::string& text, int& width, int& height);

struct CheckOptions {
    std::string book;
    size_t maxFileBytes = scene_data::kMaxJsonBytes;
    bool json = false;    // --format json
    bool targets = false; // --targets: rate the target images too
    bool help = false;
};

// False with `error` set on a bad command line.
bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& out, std::string& error);
bool ParseCheckOptions(const std::vector<std::string>& args, CheckOptions& out, std::string& error);

extern const char* const kRunHelp;
extern const char* const kCheckHelp;

} // namespace folio::app
