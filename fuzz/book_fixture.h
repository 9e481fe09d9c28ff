// A small book folder the book-file harnesses read around the fuzzed file: a template, a settings
// file, a picture and a sound that scene data may name.
#pragma once

#ifdef FOLIO_FUZZ_ALL_TYPES
#include "app/register_all.h"
#else
#include "platform/engine/platform_types.h"
#endif
#include "fuzz_support.h"

#include <filesystem>
#include <string>

namespace folio::fuzz {

inline const std::filesystem::path& FixtureBook() {
    static const std::filesystem::path dir = [] {
#ifdef FOLIO_FUZZ_ALL_TYPES
        app::RegisterAllTypes();
#else
        RegisterPlatformTypes();
#endif
        auto d = ScratchDir() / "book";
        WriteText(d / "book.json",
                  R"({"format":"folio-book/1","name":"F","version":"1","startScene":"S",)"
                  R"("scenes":{"S":"scenes/s.json"}})");
        WriteText(d / "scenes/s.json",
                  R"({"format":"folio-scene/1","name":"S","objects":[{"name":"Root"}]})");
        WriteText(d / "templates/t.json",
                  R"({"name":"T","components":[{"type":"Text","text":"x"}]})");
        WriteText(d / "settings/vb.json",
                  R"({"type":"VirtualButtonSetting","timeFede":0.5,"colors":[[1,0,0,1]]})");
        // Headers are all the readers look at: an 8x4 PNG, a one-second 8 kHz mono WAV.
        const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0,
                                     13,   'I', 'H', 'D', 'R',  0,    0,    0,    8, 0, 0,
                                     0,    4,   8,   6,   0,    0,    0,    0,    0, 0, 0};
        WriteBytes(d / "images/p.png", png, sizeof png);
        std::string wav = "RIFF\x24\x1f\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00"
                          "\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00"
                          "data\x40\x1f\x00\x00";
        wav.resize(wav.size() + 8000, '\x80');
        WriteText(d / "audio/a.wav", wav);
        return d;
    }();
    return dir;
}

} // namespace folio::fuzz
