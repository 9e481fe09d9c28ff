/*
 * Checks how the content client treats certificates and redirects when its catalogue comes from a
 * real nginx over https. The fixture makes the certificates, packs one scene and hands the server
 * its key pair, and each test then starts the server and builds clients that share one cache
 * folder. Certificates and extra directives must be set before the server starts, because its
 * configuration is written at that moment.
 */
#include "nginx_server.h"
#include "remote/content_client.h"
#include "remote_fixtures.h"

#include <gtest/gtest.h>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;
using namespace folio::remote::testing;

// nginx over https with a certificate from an authority made for the test.
class ContentHttps : public ::testing::Test {
protected:
    // Declared first because the members below build their paths from it; it is also destroyed
    // last, after the server has been killed.
    TempDir dir;
    fs::path cache = dir / "cache";
    TestCertificates certificates;
    Nginx secure{dir / "site", dir / "tls"};

    void SetUp() override {
        if (!Nginx::Installed()) {
            GTEST_SKIP() << "nginx is not installed";
        }
        if (!MakeTestCertificates(dir / "certs", certificates)) {
            GTEST_SKIP() << "the openssl command is not installed";
        }
        MakePackageSource(dir / "src", "MainScene", 100000);
        Pack(dir / "src", dir / "site");
        fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        secure.certificate = certificates.serverCertificate;
        secure.key = certificates.serverKey;
    }
};

TEST_F(ContentHttps, APrivateAuthorityIsTrustedOnlyWhenGiven) {
    ASSERT_TRUE(secure.Start()) << secure.ErrorLog();
    {
        ContentClient client(SettingsFor(secure.Url("catalog.json"), cache));
        auto lookup = client.Locate("MainScene");
        ASSERT_TRUE(PollUntil(client, [&] { return lookup->IsDone(); }));
        EXPECT_FALSE(lookup->Succeeded());
        EXPECT_NE(lookup->Error().find("TLS certificate is not trusted"), std::string::npos)
            << lookup->Error();
        EXPECT_NE(lookup->Error().find("--ca FILE"), std::string::npos) << lookup->Error();
    }
    auto settings = SettingsFor(secure.Url("catalog.json"), cache);
    settings.caFile = certificates.authority.string();
    ContentClient client(settings);
    auto run = RunLoad(client, "MainScene");
    ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
    EXPECT_TRUE(fs::is_regular_file(run.job->ScenePath()));
}

TEST_F(ContentHttps, ARedirectNeverGoesFromHttpsToHttp) {
    // This server offers the same site, so a client that followed the redirect would find a valid
    // catalogue there.
    Nginx plain(dir / "site", dir / "plain");
    ASSERT_TRUE(plain.Start()) << plain.ErrorLog();
    secure.directives = "location = /moved.json { return 302 " + plain.Url("catalog.json") + "; }";
    ASSERT_TRUE(secure.Start()) << secure.ErrorLog();
    auto settings = SettingsFor(secure.Url("moved.json"), cache);
    // With the authority given, the failure cannot be blamed on the certificate.
    settings.caFile = certificates.authority.string();
    ContentClient client(settings);
    auto lookup = client.Locate("MainScene");
    ASSERT_TRUE(PollUntil(client, [&] { return lookup->IsDone(); }));
    EXPECT_FALSE(lookup->Succeeded());
    EXPECT_NE(lookup->Error().find("https never goes down to http"), std::string::npos)
        << lookup->Error();
    // Start only opens a bare connection, which leaves no line here, so any text would mean that
    // the client sent a request.
    EXPECT_EQ(plain.AccessLog(), "");
}

} // namespace
} // namespace folio::remote
