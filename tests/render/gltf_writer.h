// Small glTF files written by a test: typed arrays become accessors in one embedded buffer, and
// the test gives the rest of the document as JSON members.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace folio::render {

class GltfWriter {
public:
    // An accessor over `values`, `type` "SCALAR", "VEC2" … ; returns its index.
    int Floats(const std::vector<float>& values, const char* type) {
        return Add(values.data(), values.size() * 4, values.size() / Width(type), type, 5126,
                   false);
    }
    int Shorts(const std::vector<uint16_t>& values, const char* type, bool normalized = false) {
        return Add(values.data(), values.size() * 2, values.size() / Width(type), type, 5123,
                   normalized);
    }
    // A buffer view over raw bytes, for accessors written by hand; returns its index.
    int View(const void* data, size_t bytes) {
        while (bin.size() % 4)
            bin.push_back('\0');
        views += std::string(viewCount ? ", " : "") +
                 "{\"buffer\": 0, \"byteOffset\": " + std::to_string(bin.size()) +
                 ", \"byteLength\": " + std::to_string(bytes) + "}";
        bin.append(static_cast<const char*>(data), bytes);
        return viewCount++;
    }
    // An accessor given as JSON; returns its index.
    int Accessor(const std::string& json) {
        accessors += std::string(added ? ", " : "") + json;
        return added++;
    }
    // `members`: the document's other members, e.g. "\"meshes\": [...], \"nodes\": [...]".
    void Write(const std::filesystem::path& file, const std::string& members) const {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file);
        out << "{\"asset\": {\"version\": \"2.0\"}, \"buffers\": [{\"byteLength\": " << bin.size()
            << ", \"uri\": \"data:application/octet-stream;base64," << Base64(bin)
            << "\"}], \"bufferViews\": [" << views << "], \"accessors\": [" << accessors << "], "
            << members << "}\n";
    }

private:
    static size_t Width(const std::string& type) {
        return type == "SCALAR" ? 1
               : type == "VEC2" ? 2
               : type == "VEC3" ? 3
               : type == "VEC4" ? 4
                                : 16;
    }
    int Add(const void* data, size_t bytes, size_t count, const char* type, int component,
            bool normalized) {
        int view = View(data, bytes);
        return Accessor("{\"bufferView\": " + std::to_string(view) +
                        ", \"componentType\": " + std::to_string(component) +
                        ", \"count\": " + std::to_string(count) + ", \"type\": \"" + type + "\"" +
                        (normalized ? ", \"normalized\": true" : "") + "}");
    }
    static std::string Base64(const std::string& in) {
        static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (size_t i = 0; i < in.size(); i += 3) {
            uint32_t n = uint32_t(uint8_t(in[i])) << 16;
            if (i + 1 < in.size())
                n |= uint32_t(uint8_t(in[i + 1])) << 8;
            if (i + 2 < in.size())
                n |= uint8_t(in[i + 2]);
            out += k[n >> 18 & 63];
            out += k[n >> 12 & 63];
            out += i + 1 < in.size() ? k[n >> 6 & 63] : '=';
            out += i + 2 < in.size() ? k[n & 63] : '=';
        }
        return out;
    }

    std::string bin, views, accessors;
    int added = 0, viewCount = 0;
};

} // namespace folio::render
