/*
 * Checks a book's remote content in two forms: the source folders it is packed from, and the
 * packed archives its catalogue lists. Both end in CheckPackageScenes, which reads a package's
 * scenes with a reader of its own and runs the link, canvas, glyph and scene name checks on them;
 * an archive is first compared with its catalogue entry and unpacked into a scratch folder.
 * Problems go into the caller's issue list, and a broken package does not stop the next one from
 * being checked. Content on a server is passed over.
 */
#include "app/content_check.h"

#include "app/book_checks.h"
#include "app/glyph_check.h"
#include "app/scene_names.h"
#include "remote/archive_unpacker.h"
#include "remote/cache_layout.h"
#include "remote/catalog.h"
#include "remote/catalog_signature.h"
#include "remote/sha256_stream.h"
#include "remote/url.h"
#include "scene_data/json_lines.h"
#include "scene_data/required_links.h"

#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace folio::app {

namespace fs = std::filesystem;

namespace {

// 16 << 20 is 16,777,216 bytes, the limit handed to the read of the catalogue.
constexpr size_t kMaxCatalogBytes = 16u << 20;

// True for file URLs too, so CheckCatalogue asks PathFromFileUrl separately before it treats a
// catalogue as remote.
bool IsUrl(const std::string& s) {
    return s.find("://") != std::string::npos;
}

// A fresh folder under the system's temporary folder, removed with this object.
class ScratchFolder {
public:
    // Process id and counter keep folders apart between running processes and within one, as in
    // folio-check-4711-0. A folder left by an earlier process with the same id is emptied first.
    ScratchFolder() {
        static std::atomic<int> counter{0};
        path = fs::temp_directory_path() /
               ("folio-check-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::error_code ec;
        fs::remove_all(path, ec);
        fs::create_directories(path, ec);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // A copy would remove the same folder a second time, while the other object may still be using
    // it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    fs::path path;
};

std::string Relative(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    auto rel = fs::relative(path, root, ec);
    // Falls back to the full path, so a message still names the file when no relative one can be
    // made.
    return ec || rel.empty() ? path.string() : rel.generic_string();
}

// The packages' folder the catalogue sits in, book-relative, for the `folio pack` hint.
std::string PackHint(const scene_data::Book& book) {
    // For root `mybook` and catalogue `packages/catalog.json` the hint ends in `--out
    // mybook/packages`; a catalogue directly in the root gives `--out mybook/.`.
    std::string out = fs::path(book.contentCatalog).parent_path().generic_string();
    std::string src = fs::exists(book.root / kContentSources) ? kContentSources : "SRC";
    std::string dir = book.root.generic_string();
    return "folio pack " + dir + "/" + src + " --out " + dir + "/" + (out.empty() ? "." : out);
}

void CheckPackedPackage(const scene_data::Book& book, const std::string& catalogRel,
                        const std::string& key, const remote::CatalogEntry& entry,
                        const KnownScenes& known, scene_data::Issues& issues) {
    std::string where = "packages." + key;
    auto file = remote::PathFromFileUrl(entry.url);
    if (!file)
        return; // on a server: a run fetches and checks it
    std::string rel = Relative(*file, book.root);
    std::error_code ec;
    if (!fs::is_regular_file(*file, ec)) {
        issues.Error(catalogRel, where, "missing file " + rel);
        return;
    }
    // The size is compared first, so an archive of the wrong length is refused without hashing it.
    if (fs::file_size(*file, ec) != entry.size || remote::Sha256OfFile(*file) != entry.sha256) {
        issues.Error(catalogRel, where,
                     rel + " does not match its size and sha256 here; pack again (" +
                         PackHint(book) + ")");
        return;
    }
    // Has to live until CheckPackageScenes returns, since the scenes are read from it; each return
    // below removes it.
    ScratchFolder scratch;
    auto unpacked = remote::UnpackArchive(*file, scratch.path, {});
    if (!unpacked.ok) {
        issues.Error(rel, "", "cannot unpack: " + unpacked.error);
        return;
    }
    auto manifest = remote::ReadPackageManifest(scratch.path, key);
    if (!manifest.manifest) {
        issues.Error(rel, "", manifest.error);
        return;
    }
    // The archive's path serves as a folder prefix, so an issue names the archive and then the
    // file inside it.
    CheckPackageScenes(scratch.path, *manifest.manifest, rel + "/", book.reader->Options(), issues,
                       &known);
}

} // namespace

void CheckRequiredLinksOf(const std::vector<std::shared_ptr<const scene_data::SceneData>>& scenes,
                          const scene_data::BookReader& reader, scene_data::Issues& issues) {
    for (auto& scene : scenes) {
        std::vector<const TemplateNode*> roots;
        for (auto& r : scene->roots)
            roots.push_back(&r);
        scene_data::CheckRequiredLinks(scene->file, roots, "objects", issues);
    }
    // Templates come from the reader's loaded assets, so one used by several scenes is checked
    // once per loaded entry and not once per use.
    for (auto& [key, asset] : reader.Loaded())
        if (auto t = std::dynamic_pointer_cast<Template>(asset))
            scene_data::CheckRequiredLinks(t->name, {&t->root}, "", issues);
}

// Issues go into `found` first because AddLines needs file names relative to `folder`. Only then
// is the prefix put in front and the list appended to the caller's; the other order would look for
// the files under the wrong names.
void CheckPackageScenes(const fs::path& folder, const remote::PackageManifest& manifest,
                        const std::string& prefix, const scene_data::ReadOptions& options,
                        scene_data::Issues& issues, const KnownScenes* known) {
    scene_data::BookReader reader(folder, options);
    scene_data::Issues found;
    std::vector<std::shared_ptr<const scene_data::SceneData>> scenes;
    for (auto& scene : manifest.scenes)
        if (auto read =
                reader.ReadScene(scene.path, remote::kManifestFile, "scenes." + scene.name, found))
            scenes.push_back(std::move(read));
    CheckRequiredLinksOf(scenes, reader, found);
    CheckCanvasResolutions(scenes, reader, found);
    CheckGlyphsOf(scenes, reader, found);
    if (known)
        CheckSceneNamesOf(scenes, reader, *known, found);
    scene_data::AddLines(found, folder, options.maxFileBytes);
    found.PrefixFiles(prefix);
    issues.Append(found);
}

void CheckContentSources(const scene_data::Book& book, scene_data::Issues& issues) {
    std::error_code ec;
    std::vector<fs::path> folders;
    // A book without this folder sets `ec` and gives an empty range, so having no content sources
    // is not an issue.
    for (const auto& item : fs::directory_iterator(book.root / kContentSources, ec))
        if (item.is_directory(ec))
            folders.push_back(item.path());
    // Directory order is unspecified; sorting keeps the order of the issues the same from run to
    // run.
    std::sort(folders.begin(), folders.end());
    KnownScenes known = KnownSceneNames(book);
    for (auto& folder : folders) {
        std::string prefix = Relative(folder, book.root) + "/";
        auto manifest = remote::ReadPackageManifest(folder, folder.filename().string());
        if (!manifest.manifest) {
            issues.Error(prefix + remote::kManifestFile, "", manifest.error);
            continue;
        }
        CheckPackageScenes(folder, *manifest.manifest, prefix, book.reader->Options(), issues,
                           &known);
    }
}

// Empty when there is nothing to warn of: no catalogue named, one given as a URL, or a file that
// exists.
std::string MissingCatalogueWarning(const scene_data::Book& book) {
    if (book.contentCatalog.empty() || IsUrl(book.contentCatalog))
        return {};
    std::error_code ec;
    if (fs::exists(book.root / book.contentCatalog, ec))
        return {};
    return "the catalogue " + (book.root / book.contentCatalog).generic_string() +
           " does not exist: no remote scene can load; make it with `" + PackHint(book) + "`";
}

void CheckCatalogue(const scene_data::Book& book, scene_data::Issues& issues) {
    if (book.contentCatalog.empty())
        return;
    // A catalogue that does not exist yet is a warning; one that exists but cannot be read or
    // parsed is an error further down.
    if (std::string warning = MissingCatalogueWarning(book); !warning.empty()) {
        issues.Warn("book.json", "content.catalog", warning);
        return;
    }
    // Stays empty for a URL; a file URL then fills it in below, so an empty path means the
    // catalogue is not local.
    fs::path path =
        IsUrl(book.contentCatalog) ? fs::path() : fs::absolute(book.root / book.contentCatalog);
    if (auto local = remote::PathFromFileUrl(book.contentCatalog))
        path = *local;
    if (path.empty())
        return; // on a server: a run fetches and verifies it
    std::string rel = Relative(path, book.root);
    std::string text;
    if (!remote::ReadWholeFile(path, text, kMaxCatalogBytes)) {
        issues.Error(rel, "", "cannot read the catalogue");
        return;
    }
    auto parsed = remote::ParseCatalog(text, remote::AbsoluteLocation(path.string()));
    if (!parsed.catalog) {
        issues.Error(rel, "", parsed.error);
        return;
    }
    // The signature is looked at only when the book names a key. It is checked against the parsed
    // catalogue's canonical text, not the bytes read, and a failure is recorded without skipping
    // the packages below.
    if (!book.contentPublicKey.empty()) {
        std::string error;
        if (parsed.catalog->signature.empty())
            issues.Error(rel, "", "not signed, and book.json names a content.publicKey");
        else if (!remote::VerifyText(parsed.catalog->canonicalText, parsed.catalog->signature,
                                     book.contentPublicKey, error))
            issues.Error(rel, "signature",
                         error.empty() ? "does not verify with content.publicKey" : error);
    }
    KnownScenes known = KnownSceneNames(book);
    for (auto& [key, entry] : parsed.catalog->packages)
        CheckPackedPackage(book, rel, key, entry, known, issues);
}

} // namespace folio::app
