// A run that cannot do what was asked says so and fails before the book starts.
#include "app/commands.h"
#include "app/options.h"
#include "app/tracer.h"
#include "app_test_util.h"

#include <gtest/gtest.h>
#include <sstream>

namespace folio::test {
namespace {

// One source looks like a device and the other like a video file, so both ways of naming a camera
// are tried. The message has to repeat the source, and the empty output shows that the book did
// not start.
TEST(RunRefusals, ACameraThatCannotBeOpenedExitsTwoBeforeTheRun) {
    ScratchBooks folder;
    auto book = folder.Copy("broken_remote");
    for (const char* source : {"/dev/video93", "no-such-footage.avi"}) {
        std::ostringstream out, err;
        EXPECT_EQ(app::RunCommand({book.string(), "--camera", source}, out, err), 2) << source;
        EXPECT_NE(err.str().find("folio: "), std::string::npos) << err.str();
        EXPECT_NE(err.str().find(source), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "") << "nothing of the book may run";
    }
}

TEST(RunRefusals, HelpNamesEveryTraceKind) {
    for (const std::string& kind : app::TraceKinds::Names()) {
        app::TraceKinds kinds;
        std::string error;
        EXPECT_TRUE(kinds.Parse(kind, error)) << error;
        // The line break, the indent and the space after the name match an entry of the help's
        // list, so a mention inside a sentence does not count.
        EXPECT_NE(std::string(app::kRunHelp).find("\n                       " + kind + " "),
                  std::string::npos)
            << kind;
    }
}

} // namespace
} // namespace folio::test
