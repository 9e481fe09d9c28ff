// `folio targets BOOK|IMAGE...`: a book folder stands for every image its image targets track.
#include "app/commands.h"
#include "app/register_all.h"
#include "platform/engine/template.h"
#include "platform/engine/type_registry.h"
#include "scene_data/book.h"
#include "tracking/commands.h"

#include <set>

namespace folio::app {
namespace {

// Recurses depth first, a node's own components before its children. The set keeps one entry per
// file path, so an image shared by several targets comes out once, and in sorted order.
void CollectTargetImages(const TemplateNode& node, const TypeInfo& imageTarget,
                         std::set<std::string>& out) {
    for (const ComponentEntry& c : node.components) {
        if (c.type != &imageTarget)
            continue;
        for (const FieldAssignment& f : c.fields) {
            auto* asset = f.value.As<std::shared_ptr<Asset>>();
            // The value may hold another kind, the asset pointer may be null and the asset may
            // have no file. Each of these is skipped without a message.
            if (f.field && f.field->name == "image" && asset && *asset && !(*asset)->file.empty())
                out.insert((*asset)->file);
        }
    }
    for (const TemplateNode& child : node.children)
        CollectTargetImages(child, imageTarget, out);
}

// The target images of a book's scenes and templates; false when it is not a readable book.
bool BookTargetImages(const std::string& dir, std::vector<std::string>& out, std::ostream& err) {
    scene_data::Issues issues;
    auto book = scene_data::ReadBook(dir, issues);
    // `out` is still untouched here, so the caller can pass the argument on as it was written.
    if (!book)
        return false;
    // Runs before the errors are printed and before Loaded() is walked, so whatever it adds to
    // either is included.
    scene_data::ReadUnreferencedFiles(*book, issues);
    for (auto& text : issues.ErrorTexts())
        err << "targets: " << text << '\n';
    // The lookup needs RegisterAllTypes to have run, which TargetsCommand does first.
    const TypeInfo* imageTarget = TypeRegistry::Instance().Find("ImageTarget");
    if (!imageTarget)
        return false;
    std::set<std::string> images;
    for (auto& scene : book->scenes)
        for (const TemplateNode& root : scene->roots)
            CollectTargetImages(root, *imageTarget, images);
    for (auto& [key, asset] : book->reader->Loaded())
        if (auto t = std::dynamic_pointer_cast<Template>(asset))
            CollectTargetImages(t->root, *imageTarget, images);
    // Appends, so several books on one command line add up. Duplicates are merged within one book
    // only.
    out.insert(out.end(), images.begin(), images.end());
    return true;
}

} // namespace

int TargetsCommand(const std::vector<std::string>& args, std::ostream& err) {
    RegisterAllTypes();
    std::vector<std::string> expanded;
    for (const std::string& a : args) {
        // `rfind` with position 0 tests only for a leading "--". Options therefore pass through
        // unchanged, and a folder counts as a book only if it holds book.json.
        if (a.rfind("--", 0) != 0 &&
            std::filesystem::is_regular_file(std::filesystem::path(a) / "book.json")) {
            if (BookTargetImages(a, expanded, err))
                continue;
        }
        expanded.push_back(a);
    }
    return tracking::TargetsCommand(expanded);
}

} // namespace folio::app
