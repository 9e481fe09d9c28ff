// A book folder: book.json, its built-in scenes and everything they name, read and checked in full
// before anything runs.
#pragma once

#include "platform/engine/scene_manager.h"
#include "scene_data/book_reader.h"
#include "scene_data/issues.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace folio {
class World;
}

namespace folio::scene_data {

struct Book {
    std::filesystem::path root;
    std::string name;
    std::string version; // empty: not given
    std::string startScene;
    std::string contentCatalog;   // content.catalog: a book-relative path or a URL; empty: none
    std::string contentPublicKey; // content.publicKey: catalogues must be signed with its key
    std::vector<std::string> contentPublicKeys; // content.publicKeys: more trusted keys (rotation)
    std::string contentCa;                      // content.ca: book-relative PEM of a private CA
    // content.minCatalogVersion, connectTimeout, stallTimeout, lowSpeedLimit, lowSpeedWindow,
    // deadline, retries, cacheMaxBytes: non-negative numbers, by name
    std::map<std::string, double> contentLimits;
    std::vector<std::shared_ptr<const SceneData>> scenes; // in book.json order
    std::shared_ptr<BookReader> reader;                   // keeps the shared assets for the run

    const SceneData* FindScene(const std::string& sceneName) const;
};

// Reads book.json and every scene it names. The book is returned even with errors (for `check`);
// nothing may run unless `issues` holds none.
std::optional<Book> ReadBook(const std::filesystem::path& dir, Issues& issues,
                             ReadOptions options = {});

// Also reads the template and settings files under templates/ and settings/ that no scene names.
void ReadUnreferencedFiles(Book& book, Issues& issues);

// Builds the scene's objects into a fresh scene of the world.
SceneBuilder MakeSceneBuilder(std::shared_ptr<const SceneData> scene);
// Every built-in scene of the book, by its name in book.json.
void RegisterScenes(World& world, const Book& book);

} // namespace folio::scene_data
