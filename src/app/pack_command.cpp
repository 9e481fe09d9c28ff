// `folio pack` with the book's own reading rules: a package whose scenes do not build is not
// packed, and every fault of every package is printed first.
#include "app/commands.h"
#include "app/content_check.h"
#include "app/register_all.h"
#include "remote/commands.h"

namespace folio::app {

int PackCommand(const std::vector<std::string>& args) {
    RegisterAllTypes();
    return remote::PackCheckedCommand(args, [](const std::filesystem::path& folder,
                                               const remote::PackageManifest& manifest,
                                               std::ostream& err) {
        scene_data::Issues issues;
        std::string prefix = folder.generic_string() + "/";
        CheckPackageScenes(folder, manifest, prefix, {}, issues);
        for (auto& i : issues.All())
            if (!i.warning)
                err << i.Text() << '\n';
        return !issues.HasErrors();
    });
}

} // namespace folio::app
