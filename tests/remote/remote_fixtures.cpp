/*
 * Builds the inputs for remote content tests and drives a client through them. Package source
 * folders are written first and packed into archives with a catalogue; a catalogue URL then goes
 * into the client's settings, and a load is advanced by repeated polling in the caller's thread.
 * Hand-written catalogues and archives skip the packer, so a test can choose wrong hashes, sizes
 * or member names. A temporary folder must outlive whatever reads from it.
 */
#include "remote_fixtures.h"

#include "remote/commands.h"

#include <archive.h>
#include <archive_entry.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

namespace folio::remote::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "folio-remote-XXXXXX").string();
    // mkdtemp overwrites the six trailing X characters in place, so it needs a writable string,
    // which afterwards holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    std::error_code error;
    fs::remove_all(path, error);
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string RandomBytes(size_t size, uint32_t seed) {
    // The standard fixes this generator's output for a seed, so the same size and seed give the
    // same bytes on each run.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        byte = static_cast<char>(random() & 0xff);
    }
    return bytes;
}

void MakePackageSource(const fs::path& source, const std::string& key, size_t blobBytes) {
    fs::path folder = source / key;
    // The key is pasted in unescaped, so it must not contain quotes or backslashes, nor be Extra,
    // which would name that scene twice.
    WriteText(folder / "manifest.json",
              R"({"format": "folio-package/1", "scenes": {")" + key +
                  R"(": "scenes/main.json", "Extra": "scenes/extra.json"}})");
    WriteText(folder / "scenes/main.json",
              R"({"format": "folio-scene/1", "name": ")" + key + R"(", "objects": []})");
    WriteText(folder / "scenes/extra.json",
              R"({"format": "folio-scene/1", "name": "Extra", "objects": []})");
    // The seed is the key's length, so the keys Sea and Bay, both 3 long, get equal blobs for one
    // size.
    WriteText(folder / "assets/blob.bin",
              RandomBytes(blobBytes, static_cast<uint32_t>(key.size())));
}

PackedSite Pack(const fs::path& source, const fs::path& out,
                const std::vector<std::string>& extra) {
    std::vector<std::string> args = {source.string(), "--out", out.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ::testing::internal::CaptureStdout();
    int code = PackCommand(args);
    ::testing::internal::GetCapturedStdout();
    // A fatal assertion cannot be used in a function that returns a value, so a failed pack still
    // goes on to read catalog.json.
    EXPECT_EQ(code, 0);
    return {out, ReadText(out / "catalog.json")};
}

std::string PackedSite::ArchiveName(const std::string& key) const {
    auto catalog = nlohmann::json::parse(catalogText);
    return catalog["packages"][key]["url"].get<std::string>();
}

std::string CatalogFor(const std::string& key, const std::string& url, const std::string& sha256,
                       uint64_t size, uint64_t version) {
    return R"({"format": "folio-catalog/1", "version": )" + std::to_string(version) +
           R"(, "packages": {")" + key + R"(": {"url": ")" + url + R"(", "sha256": ")" + sha256 +
           R"(", "size": )" + std::to_string(size) + "}}}";
}

ContentSettings SettingsFor(const std::string& catalogUrl, const fs::path& cache) {
    ContentSettings settings;
    settings.catalogUrl = catalogUrl;
    settings.cacheDir = cache;
    settings.connectTimeoutSeconds = 2;
    settings.stallTimeoutSeconds = 2;
    settings.retryRounds = 0; // one try per mirror unless a test asks for more
    return settings;
}

bool PollUntil(ContentClient& client, const std::function<bool()>& condition, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the first poll and again after each one, so one that already
    // holds returns true without polling.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        client.Poll();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

LoadRun RunLoad(ContentClient& client, const std::string& key) {
    LoadRun run;
    run.job = client.Load(key);
    run.job->SetOnDone([&run] { ++run.completions; });
    // The check that finds the job done has also recorded a reading. The timeout result is
    // dropped: after about 20 seconds the run comes back with an unfinished job.
    PollUntil(client, [&] {
        run.progress.push_back(run.job->PercentComplete());
        return run.job->IsDone();
    });
    // A few more polls show that the completion is not repeated.
    for (int i = 0; i < 3; ++i) {
        client.Poll();
    }
    // The callback refers to the local run, whose address may end with this function, while the
    // job lives on through its shared pointer.
    run.job->SetOnDone(nullptr);
    return run;
}

size_t CountFiles(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error)) {
        return 0;
    }
    size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         it != fs::recursive_directory_iterator(); ++it) {
        count += it->is_regular_file() ? 1 : 0;
    }
    return count;
}

void WriteArchive(const fs::path& path, const std::vector<Member>& members, bool zip) {
    archive* writer = archive_write_new();
    if (zip) {
        archive_write_set_format_zip(writer);
    } else {
        archive_write_set_format_pax_restricted(writer);
        archive_write_add_filter_gzip(writer);
    }
    ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    for (const auto& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.c_str());
        archive_entry_set_filetype(entry, static_cast<unsigned>(member.type));
        archive_entry_set_perm(entry, 0644);
        if (member.hardLink) {
            archive_entry_set_hardlink(entry, member.link.c_str());
        } else if (!member.link.empty()) {
            archive_entry_set_symlink(entry, member.link.c_str());
        }
        // The header records the size, so it must be set before the header is written.
        archive_entry_set_size(entry, static_cast<la_int64_t>(member.data.size()));
        archive_write_header(writer, entry);
        if (!member.data.empty()) {
            archive_write_data(writer, member.data.data(), member.data.size());
        }
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

} // namespace folio::remote::testing
