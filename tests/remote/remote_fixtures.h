#pragma once

#include "remote/content_client.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace folio::remote::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }

private:
    std::filesystem::path path;
};

void WriteText(const std::filesystem::path& path, const std::string& text);
std::string ReadText(const std::filesystem::path& path);
std::string RandomBytes(size_t size, uint32_t seed);

// SRC/<key>/ with manifest.json naming scenes/main.json first and an incompressible blob.
void MakePackageSource(const std::filesystem::path& source, const std::string& key,
                       size_t blobBytes);

struct PackedSite {
    std::filesystem::path dir; // catalog.json and <key>-<sha256>.tar.gz
    std::string catalogText;

    std::string ArchiveName(const std::string& key) const; // as the catalogue names it
    std::filesystem::path Archive(const std::string& key) const { return dir / ArchiveName(key); }
};

// Runs `folio pack` for SRC into OUT; extra arguments such as --sign go to the command.
PackedSite Pack(const std::filesystem::path& source, const std::filesystem::path& out,
                const std::vector<std::string>& extra = {});

// A catalogue with one entry, written by hand so that tests can lie about sha256 or size.
std::string CatalogFor(const std::string& key, const std::string& url, const std::string& sha256,
                       uint64_t size, uint64_t version = 1);

ContentSettings SettingsFor(const std::string& catalogUrl, const std::filesystem::path& cache);

// Polls until the condition holds or about `seconds` of wall time pass; true when it held.
bool PollUntil(ContentClient& client, const std::function<bool()>& condition, double seconds = 20);

// Percent-complete readings sampled once per poll until done.
struct LoadRun {
    std::shared_ptr<PackageJob> job;
    std::vector<float> progress;
    int completions = 0;
};
LoadRun RunLoad(ContentClient& client, const std::string& key);

size_t CountFiles(const std::filesystem::path& folder);

struct Member {
    Member(std::string name, int type = 0100000, std::string data = {}, std::string link = {},
           bool hardLink = false)
        : name(std::move(name)), type(type), data(std::move(data)), link(std::move(link)),
          hardLink(hardLink) {}

    std::string name;
    int type; // AE_IF* file type; a regular file by default
    std::string data;
    std::string link; // symbolic or hard link target
    bool hardLink;
};
// A tar.gz (or zip) holding exactly these members, hostile ones included.
void WriteArchive(const std::filesystem::path& path, const std::vector<Member>& members,
                  bool zip = false);

} // namespace folio::remote::testing
