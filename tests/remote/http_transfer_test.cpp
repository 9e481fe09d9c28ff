#include "fault_server.h"
#include "remote/http_transfer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>

namespace folio::remote {
namespace {

using namespace folio::remote::testing;
using Clock = std::chrono::steady_clock;

// A sink that takes every block but refuses the one that would complete the body, reached
// through the given way of pausing first.
struct RefusalCase {
    const char* name;
    size_t bytesPerPoll;  // small: the pool's own share pauses the transfer before the last block
    bool sinkPausesFirst; // the sink pauses the last block once before refusing it
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class LastBlockRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LastBlockRefused, TheTransferFailsWithTheSinksReason) {
    const RefusalCase& c = GetParam();
    constexpr size_t kBody = 600 * 1024;
    FaultServer server;
    server.Route("/file", std::string(kBody, 'x'));
    TransferPool pool(c.bytesPerPoll);
    size_t taken = 0;
    bool paused = false;
    std::optional<HttpEnd> ended;
    HttpEvents events;
    events.onStart = [](const HttpResponseStart& r) { return r.status == 200; };
    events.onData = [&](const char*, size_t size) {
        if (taken + size < kBody) {
            taken += size;
            return DataVerdict::Take;
        }
        if (c.sinkPausesFirst && !paused) {
            paused = true;
            return DataVerdict::Pause;
        }
        return DataVerdict::Abort;
    };
    events.canResume = [] { return true; };
    events.onEnd = [&](const HttpEnd& end) { ended = end; };
    HttpRequest request;
    request.url = server.Url("/file");
    pool.Start(request, std::move(events));
    auto until = Clock::now() + std::chrono::seconds(10);
    while (!ended && Clock::now() < until) {
        pool.Poll();
        pool.Wait(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(ended.has_value()) << "the transfer never ended";
    EXPECT_FALSE(ended->ok) << "taken " << taken << " of " << kBody;
    EXPECT_EQ(ended->error, "transfer aborted");
    EXPECT_EQ(pool.Active(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, LastBlockRefused,
                         ::testing::Values(RefusalCase{"InOneShare", 8u << 20, false},
                                           RefusalCase{"AfterTheShareRanOut", 100 * 1024, false},
                                           RefusalCase{"AfterTheSinkPaused", 8u << 20, true},
                                           RefusalCase{"AfterBothPauses", 100 * 1024, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace folio::remote
