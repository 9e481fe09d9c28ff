/*
 * Reads book.json into a Book, noting faults in `issues` as it goes, and offers the loaded scenes
 * to a World. ReadBook gives up only when the file cannot be read, does not parse or is not an
 * object; otherwise it creates the shared BookReader, takes the top-level keys one by one, and
 * then runs the checks that need the whole file. Scenes are loaded through that one reader, so
 * assets named by several scenes come from the same cache. ReadUnreferencedFiles goes on with the
 * same reader and so needs a Book that ReadBook returned.
 */
#include "scene_data/book.h"

#include "platform/engine/world.h"
#include "scene_data/book_path.h"
#include "scene_data/gltf_clip_check.h"
#include "scene_data/json_lines.h"
#include "scene_data/suggest.h"
#include "scene_data/value_reader.h"

#include <algorithm>

namespace folio::scene_data {

namespace {

constexpr const char* kBookFile = "book.json";
// Counted per folder: the walk stops once this many .json files are held.
constexpr size_t kMaxLooseFiles = 4096;

void ReadString(const Json& j, const std::string& key, std::string& out, Issues& issues) {
    if (j.is_string())
        out = j.get<std::string>();
    else
        issues.Error(kBookFile, key, "expected string, got " + JsonKind(j));
}

// Each element gets its slot before it is checked, so indices stay those of the array: ["a", 5]
// gives {"a", ""} and an error at key[1].
void ReadStrings(const Json& j, const std::string& key, std::vector<std::string>& out,
                 Issues& issues) {
    if (!j.is_array()) {
        issues.Error(kBookFile, key, "expected array of strings, got " + JsonKind(j));
        return;
    }
    for (size_t i = 0; i < j.size(); ++i)
        ReadString(j[i], key + "[" + std::to_string(i) + "]", out.emplace_back(), issues);
}

bool IsContentLimit(const std::string& key) {
    static const char* const names[] = {"minCatalogVersion", "connectTimeout", "stallTimeout",
                                        "lowSpeedLimit",     "lowSpeedWindow", "deadline",
                                        "retries",           "cacheMaxBytes"};
    return std::find(std::begin(names), std::end(names), key) != std::end(names);
}

// Accepts 0 to 1e15 inclusive; whole numbers in that range are exact in a double, which holds them
// up to 2^53 (about 9.0e15). On a fault `out` is left as it was.
void ReadLimit(const Json& j, const std::string& key, double& out, Issues& issues) {
    if (j.is_number() && j.get<double>() >= 0 && j.get<double>() <= 1e15)
        out = j.get<double>();
    else
        issues.Error(kBookFile, key,
                     "expected a non-negative number, got " +
                         (j.is_number() ? j.dump() : JsonKind(j)));
}

// A limit's map entry is created before its value is checked, so "retries": -1 leaves an error and
// an entry of 0, while a limit that is not given has no entry.
void ReadContent(const Json& j, Book& book, Issues& issues) {
    if (!j.is_object()) {
        issues.Error(kBookFile, "content", "expected object, got " + JsonKind(j));
        return;
    }
    for (auto& [key, value] : j.items()) {
        if (key == "catalog")
            ReadString(value, "content.catalog", book.contentCatalog, issues);
        else if (key == "publicKey")
            ReadString(value, "content.publicKey", book.contentPublicKey, issues);
        else if (key == "ca")
            ReadString(value, "content.ca", book.contentCa, issues);
        else if (key == "publicKeys")
            ReadStrings(value, "content.publicKeys", book.contentPublicKeys, issues);
        else if (IsContentLimit(key))
            ReadLimit(value, "content." + key, book.contentLimits[key], issues);
        else
            issues.Warn(kBookFile, "content." + key, "unknown key " + key);
    }
}

// Needs book.reader to be set. A bad entry is skipped, not fatal, so the remaining scenes are
// still checked in the same run.
void ReadScenes(const Json& j, Book& book, Issues& issues) {
    if (!j.is_object()) {
        issues.Error(kBookFile, "scenes",
                     "expected object of scene name to file, got " + JsonKind(j));
        return;
    }
    for (auto& [name, value] : j.items()) {
        std::string where = "scenes." + name;
        if (!value.is_string()) {
            issues.Error(kBookFile, where, "expected file path, got " + JsonKind(value));
            continue;
        }
        auto scene = book.reader->ReadScene(value.get<std::string>(), kBookFile, where, issues);
        if (!scene)
            continue;
        if (scene->name.empty())
            scene->name = name;
        else if (scene->name != name)
            issues.Warn(scene->file, "name",
                        "the scene is named " + scene->name + " here and " + name +
                            " in book.json");
        // The book.json key wins over the name inside the file, because FindScene, RegisterScenes
        // and the startScene check go by it: key "intro" with a file named "opening" gives a
        // warning and a scene called "intro".
        scene->name = name;
        book.scenes.push_back(std::move(scene));
    }
}

std::vector<std::string> SceneNames(const Json& scenes) {
    std::vector<std::string> names;
    for (auto& [name, file] : scenes.items())
        names.push_back(name);
    return names;
}

} // namespace

// The pointer is borrowed from the book. A scene whose file was refused is not in the list, so it
// gives null here even though book.json names it.
const SceneData* Book::FindScene(const std::string& sceneName) const {
    for (auto& s : scenes)
        if (s->name == sceneName)
            return s.get();
    return nullptr;
}

std::optional<Book> ReadBook(const std::filesystem::path& dir, Issues& issues,
                             ReadOptions options) {
    std::string text;
    FileRead r = ReadFileBounded(dir / kBookFile, options.maxFileBytes, text);
    if (r != FileRead::Ok) {
        issues.Error(kBookFile, "",
                     r == FileRead::Missing
                         ? "missing file (is " + dir.string() + " a book folder?)"
                         : Describe(r, kBookFile, options.maxFileBytes));
        return std::nullopt;
    }
    Json j;
    if (!ParseJson(text, kBookFile, j, issues, options.maxFileBytes))
        return std::nullopt;
    if (!j.is_object()) {
        issues.Error(kBookFile, "", "expected object, got " + JsonKind(j));
        return std::nullopt;
    }
    Book book;
    book.root = dir;
    // The reader must exist before the key loop, since "scenes" loads through it. `options` is
    // moved from here on, so later code takes its limits from the reader.
    book.reader = std::make_shared<BookReader>(dir, std::move(options));
    for (auto& [key, value] : j.items()) {
        if (key == kSchemaKey) {
            continue;
        } else if (key == "format") {
            if (value != "folio-book/1")
                issues.Error(kBookFile, key, "expected \"folio-book/1\", got " + Dump(value));
        } else if (key == "name") {
            ReadString(value, key, book.name, issues);
        } else if (key == "version") {
            ReadString(value, key, book.version, issues);
        } else if (key == "startScene") {
            ReadString(value, key, book.startScene, issues);
        } else if (key == "scenes") {
            ReadScenes(value, book, issues);
        } else if (key == "content") {
            ReadContent(value, book, issues);
        } else {
            issues.Warn(kBookFile, key, "unknown key " + key);
        }
    }
    // Looked up in the JSON, not in book.scenes: a scene whose file failed has its own error and
    // must not also make startScene look unnamed. It waits until after the loop because either key
    // may come first.
    auto scenes = j.find("scenes");
    if (scenes == j.end())
        issues.Error(kBookFile, "scenes", "missing: the book's built-in scenes");
    if (!j.contains("startScene"))
        issues.Error(kBookFile, "startScene", "missing: the scene the book starts with");
    else if (!book.startScene.empty() && scenes != j.end() && scenes->is_object() &&
             !scenes->contains(book.startScene))
        issues.Error(kBookFile, "startScene",
                     "no scene named " + book.startScene + " in scenes" +
                         DidYouMean(book.startScene, SceneNames(*scenes)));
    CheckGltfClips(book, issues);
    AddLines(issues, dir, book.reader->Options().maxFileBytes);
    return book;
}

// The loaded objects are dropped here; the point is the issues they raise. Files a scene already
// loaded come from the reader's cache and are not parsed twice. Each file stands as its own
// referrer, as nothing else names it.
void ReadUnreferencedFiles(Book& book, Issues& issues) {
    const std::pair<const char*, FieldKind> folders[] = {{"templates", FieldKind::Template},
                                                         {"settings", FieldKind::Settings}};
    for (auto& [folder, kind] : folders) {
        std::error_code ec;
        std::vector<std::string> files;
        // With an error_code an absent folder does not throw: `ec` is set and the loop does not
        // start, so a book without templates/ raises no issue.
        std::filesystem::recursive_directory_iterator it(book.root / folder, ec), end;
        for (; !ec && it != end && files.size() < kMaxLooseFiles; it.increment(ec)) {
            if (it->is_regular_file(ec) && it->path().extension() == ".json")
                files.push_back(
                    std::filesystem::relative(it->path(), book.root, ec).generic_string());
        }
        // Directory order is unspecified; sorting keeps the order of the issues the same from run
        // to run.
        std::sort(files.begin(), files.end());
        for (auto& rel : files) {
            if (kind == FieldKind::Template)
                book.reader->LoadTemplate(rel, rel, "", issues);
            else
                book.reader->LoadSettings(rel, rel, "", issues);
        }
    }
    AddLines(issues, book.root, book.reader->Options().maxFileBytes);
}

// The builder shares ownership of the scene data, so it can outlive the Book and run more than
// once on the same unchanged roots.
SceneBuilder MakeSceneBuilder(std::shared_ptr<const SceneData> scene) {
    return [scene = std::move(scene)](World& world, Scene& target, std::string&) {
        world.BuildScene(target, scene->roots);
        return true;
    };
}

void RegisterScenes(World& world, const Book& book) {
    for (auto& scene : book.scenes)
        world.SceneLoader().Register(scene->name, MakeSceneBuilder(scene));
}

} // namespace folio::scene_data
