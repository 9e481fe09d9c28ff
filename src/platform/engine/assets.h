// Assets that scene data names by file: sprites, audio and video clips, templates, settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace folio {

class Asset {
public:
    virtual ~Asset() = default;
    // The file path relative to the book, or a descriptor's name: how scripts and traces show it.
    std::string name;
    // Where the file is on this machine, for assets read from a file (the tracker reads images).
    std::string file;
};

struct Sprite : Asset {
    int width = 0, height = 0;
};

// What a MeshRenderer draws: a built-in shape ("cube", "sphere", "quad", "cylinder") or, with no
// primitive, the glTF 2.0 file in `file`.
struct Mesh : Asset {
    std::string primitive;
    std::string root; // the book folder that the file's textures and buffers must stay inside
    // What reading a glTF file found: its animation names in the file's order, the triangles
    // of its meshes and the longest side of its largest image.
    std::vector<std::string> animations;
    size_t triangles = 0;
    int imageSide = 0;
};

struct AudioClip : Asset {
    double length = 0; // seconds
};

struct VideoClip : Asset {
    double length = 0;      // seconds
    double prepareTime = 0; // seconds from play request to prepared
};

// A settings object shared by every reference to its file for the whole run.
class SettingsObject : public Asset {};

} // namespace folio
