// `folio check`: every scene, template and settings file of a book, its content sources and its
// packed packages, read but not run.
#include "app/book_checks.h"
#include "app/commands.h"
#include "app/content_check.h"
#include "app/glyph_check.h"
#include "app/options.h"
#include "app/register_all.h"
#include "app/scene_names.h"
#include "render/image_io.h"
#include "scene_data/book.h"
#include "scene_data/gltf_size_check.h"
#include "scene_data/json_io.h"
#include "scene_data/json_lines.h"

#include <algorithm>

namespace folio::app {

namespace {

// Headers were read with the book; a picture must also decode to be drawn.
void CheckImagesDecode(const scene_data::Book& book, scene_data::Issues& issues) {
    // Goes through what the book's reader has loaded, so it has to follow the reading. Assets that
    // are not sprites, and sprites without a file, drop out before the decoder is called.
    for (auto& [key, asset] : book.reader->Loaded()) {
        auto sprite = std::dynamic_pointer_cast<Sprite>(asset);
        render::ImageData image;
        std::string why;
        if (sprite && !sprite->file.empty() && !render::DecodeImageFile(sprite->file, image, why))
            issues.Error(sprite->name, "", why);
    }
}

void PrintJson(const scene_data::Issues& issues, std::ostream& out) {
    scene_data::Json list = scene_data::Json::array();
    for (auto& i : issues.All())
        list.push_back({{"file", i.file},
                        {"line", i.line},
                        {"column", i.line > 0 ? std::max(i.column, 1) : 0},
                        {"severity", i.warning ? "warning" : "error"},
                        {"path", i.where},
                        {"message", i.message}});
    scene_data::Json report = {{"issues", std::move(list)},
                               {"errors", issues.ErrorCount()},
                               {"warnings", issues.WarningCount()}};
    out << scene_data::Dump(report) << '\n';
}

} // namespace

// Returns 2 both for bad options and for a book with errors; warnings alone still give 0. Issues
// are collected across all the checks and printed at the end, so one failing check does not hide
// the others.
int CheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CheckOptions options;
    std::string error;
    if (!ParseCheckOptions(args, options, error)) {
        err << "folio check: " << error << "\n\n" << kCheckHelp;
        return 2;
    }
    if (options.help) {
        out << kCheckHelp;
        return 0;
    }
    RegisterAllTypes();
    scene_data::Issues issues;
    scene_data::ReadOptions read;
    read.maxFileBytes = options.maxFileBytes;
    auto book = scene_data::ReadBook(options.book, issues, read);
    // Without a book the checks are skipped, but the issues found while reading are still printed
    // and still decide the exit status.
    if (book) {
        scene_data::ReadUnreferencedFiles(*book, issues);
        CheckRequiredLinksOf(book->scenes, *book->reader, issues);
        CheckSceneNamesOf(book->scenes, *book->reader, KnownSceneNames(*book), issues);
        CheckCanvasResolutions(*book, issues);
        if (options.targets)
            CheckTargetRatings(*book, issues);
        CheckAudioSignatures(*book, issues);
        CheckContentSources(*book, issues);
        CheckCatalogue(*book, issues);
        CheckGlyphs(*book, issues);
        // Works on the issues gathered so far, with files relative to the book's root. Those of
        // content sources and packed packages were already given their lines against their own
        // folders. The image and model checks below add theirs afterwards.
        scene_data::AddLines(issues, book->root, options.maxFileBytes);
        CheckImagesDecode(*book, issues);
        scene_data::WarnHeavyGltfModels(book->reader->Loaded(), issues);
    }
    // JSON output is a single object with the counts inside, so the summary line belongs to the
    // text form alone.
    if (options.json) {
        PrintJson(issues, out);
    } else {
        for (auto& i : issues.All())
            out << i.Text() << '\n';
        out << options.book << ": " << issues.ErrorCount() << " error(s), " << issues.WarningCount()
            << " warning(s)\n";
    }
    return issues.HasErrors() ? 2 : 0;
}

} // namespace folio::app
