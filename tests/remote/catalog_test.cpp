/*
 * Feeds catalogue text to ParseCatalog, CanonicalCatalogText and the signing helpers and compares
 * the results with values worked out by hand. Most catalogue tests run a table of cases: Entry
 * wraps one package's fields into a whole document, the parser gets it with the address it came
 * from, and either the resolved result or a piece of the error text is checked. The signature
 * tests work on plain strings and freshly made keys, so they do not depend on the parser. Nothing
 * here touches the network or the disk, and the tests share no state but the constant hash.
 */
#include "remote/catalog.h"
#include "remote/catalog_signature.h"

#include <gtest/gtest.h>

namespace folio::remote {
namespace {

// Has the form the parser accepts, 64 lowercase hex digits; the same length in capitals is refused
// further down. It matches no real archive, which is fine because parsing does not fetch anything.
const std::string kSha(64, 'a');

// Puts the fields in as raw JSON, so a caller can leave one out or give it a bad value while the
// rest of the document stays valid. The version is fixed at 3, which the first test reads back.
std::string Entry(const std::string& fields) {
    return R"({"format": "folio-catalog/1", "version": 3, "packages": {"MainScene": )" + fields +
           "}}";
}

TEST(Catalog, ResolvesPackageUrlsAgainstTheCatalogue) {
    struct Case {
        std::string base;
        std::string url;
        std::string expected;
    };
    // The last part of the base is dropped before joining: "main.tar.gz" lands beside
    // catalog.json, "../b/" climbs out of a/, a leading slash keeps just scheme and host, and a
    // full URL replaces the base.
    const Case cases[] = {
        {"http://cdn.test/books/a/catalog.json", "main.tar.gz",
         "http://cdn.test/books/a/main.tar.gz"},
        {"http://cdn.test/books/a/catalog.json", "../b/main.tar.gz",
         "http://cdn.test/books/b/main.tar.gz"},
        {"http://cdn.test/books/a/catalog.json", "/root.tar.gz", "http://cdn.test/root.tar.gz"},
        {"https://cdn.test/c.json", "https://other.test/x.zip", "https://other.test/x.zip"},
        {"file:///srv/site/catalog.json", "pkg/main.tar.gz", "file:///srv/site/pkg/main.tar.gz"},
    };
    for (const auto& c : cases) {
        auto parsed = ParseCatalog(
            Entry(R"({"url": ")" + c.url + R"(", "sha256": ")" + kSha + R"(", "size": 7})"),
            c.base);
        // An assertion, not an expectation, because the lines below dereference the catalogue.
        ASSERT_TRUE(parsed.catalog) << parsed.error;
        EXPECT_EQ(parsed.catalog->version, 3u);
        EXPECT_EQ(parsed.catalog->packages.at("MainScene").url, c.expected) << c.url;
        EXPECT_EQ(parsed.catalog->packages.at("MainScene").size, 7u);
    }
}

TEST(Catalog, APlaceOnTheNetworkNamesOnlyPlacesOnTheNetwork) {
    struct Case {
        std::string base;
        std::string url;
        std::string errorPart; // empty: accepted
    };
    // A package may sit on a scheme at least as strict as the catalogue's: https leads to https,
    // http to http or https, and file to all three. The capitalised FILE: shows that the scheme is
    // compared without regard to case.
    const Case cases[] = {
        {"http://cdn.test/c.json", "file:///etc/passwd", "names only http(s) places"},
        {"http://cdn.test/c.json", "FILE:///tmp/fifo", "names only http(s) places"},
        {"https://cdn.test/c.json", "file:///etc/passwd", "names only https places"},
        {"https://cdn.test/c.json", "http://cdn.test/p.tar.gz", "names only https places"},
        {"http://cdn.test/c.json", "ftp://cdn.test/p.tar.gz", "names only http(s) places"},
        {"file:///srv/c.json", "gopher://x.test/p", "only http, https and file"},
        {"http://cdn.test/c.json", "https://cdn.test/p.tar.gz", ""},
        {"file:///srv/c.json", "file:///srv/p.tar.gz", ""},
        {"file:///srv/c.json", "https://cdn.test/p.tar.gz", ""},
    };
    for (const auto& c : cases) {
        auto parsed = ParseCatalog(
            Entry(R"({"url": ")" + c.url + R"(", "sha256": ")" + kSha + R"(", "size": 7})"),
            c.base);
        if (c.errorPart.empty()) {
            EXPECT_TRUE(parsed.catalog) << c.url << ": " << parsed.error;
        } else {
            EXPECT_FALSE(parsed.catalog) << c.url;
            // Checking the wording proves that the scheme rule refused the entry, and not some
            // other parse error.
            EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
        }
    }
}

TEST(Catalog, MirrorsGiveEveryPackageOneUrlEachInOrder) {
    std::string text = R"({"format": "folio-catalog/1", "mirrors": ["https://a.test/b", "../o/"],
        "expires": "2030-01-02T03:04:05Z",
        "packages": {"MainScene": {"url": "m.tar.gz", "sha256": ")" +
                       kSha + R"(", "size": 7}, "Abs": {"url": "https://z.test/x", "sha256": ")" +
                       kSha + R"(", "size": 7}}})";
    auto parsed = ParseCatalog(text, "https://cdn.test/books/c.json");
    ASSERT_TRUE(parsed.catalog) << parsed.error;
    EXPECT_EQ(
        parsed.catalog->packages.at("MainScene").urls,
        (std::vector<std::string>{"https://a.test/b/m.tar.gz", "https://cdn.test/o/m.tar.gz"}));
    // A package with a full URL is not multiplied by the mirrors, so it keeps one address.
    EXPECT_EQ(parsed.catalog->packages.at("Abs").urls,
              (std::vector<std::string>{"https://z.test/x"}));
    // 2030-01-01 begins at 1893456000; one day (86400) and 3:04:05 (11045 seconds) more give this
    // value. The next line converts it back, so both directions must agree.
    EXPECT_EQ(parsed.catalog->expiresAt, 1893553445);
    EXPECT_EQ(FormatUtcTime(1893553445), "2030-01-02T03:04:05Z");

    // In turn: an empty mirror list, an http mirror under an https catalogue, a time without T and
    // Z, and a time given as a number. The packages object is empty, so nothing else can cause the
    // refusal.
    for (std::string bad : {R"("mirrors": [])", R"("mirrors": ["http://down.test/"])",
                            R"("expires": "2030-01-02 03:04:05")", R"("expires": 1893553445)"}) {
        std::string broken = R"({"format": "folio-catalog/1", )" + bad + R"(, "packages": {}})";
        EXPECT_FALSE(ParseCatalog(broken, "https://cdn.test/c.json").catalog) << bad;
    }
}

TEST(Catalog, RefusesMalformedCatalogues) {
    struct Case {
        std::string text;
        std::string errorPart;
    };
    // Each text breaks one rule, and the expected piece of the message names the field or rule at
    // fault. A new case should keep everything else valid, or an earlier check may answer first.
    const Case cases[] = {
        {"not json", "not valid JSON"},
        {"[]", "not a JSON object"},
        {R"({"format": "folio-catalog/2", "packages": {}})", "format"},
        {R"({"format": "folio-catalog/1"})", "packages"},
        {R"({"format": "folio-catalog/1", "version": -1, "packages": {}})", "version"},
        {Entry(R"({"sha256": ")" + kSha + R"(", "size": 1})"), "url"},
        {Entry(R"({"url": "a", "sha256": "abc", "size": 1})"), "sha256"},
        {Entry(R"({"url": "a", "sha256": ")" + std::string(64, 'A') + R"(", "size": 1})"),
         "sha256"},
        {Entry(R"({"url": "a", "sha256": ")" + kSha + R"(", "size": -4})"), "size"},
        {Entry(R"({"url": "a", "sha256": ")" + kSha + R"("})"), "size"},
        // Writing the canonical text back out recurses once per level.
        {R"({"format": "folio-catalog/1", "packages": {}, "x": )" + std::string(100000, '[') +
             std::string(100000, ']') + "}",
         "nests deeper than 32 levels"},
    };
    for (const auto& c : cases) {
        auto parsed = ParseCatalog(c.text, "http://cdn.test/catalog.json");
        EXPECT_FALSE(parsed.catalog) << c.text;
        EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
    }
}

TEST(Catalog, CanonicalTextIgnoresLayoutKeyOrderAndSignature) {
    // Same content in two layouts. The hash "s" would not pass ParseCatalog, so canonical text
    // must be made without checking the entries.
    std::string a =
        R"({"format":"folio-catalog/1","version":1,"packages":{"K":{"url":"u","sha256":"s","size":1}}})";
    std::string b = R"({ "signature": "xyz", "packages": { "K": { "size": 1, "sha256": "s",
                        "url": "u" } }, "version": 1, "format": "folio-catalog/1" })";
    EXPECT_EQ(CanonicalCatalogText(a), CanonicalCatalogText(b));
    // Pins the exact bytes: keys sorted at both levels, no spaces, signature left out. A signature
    // cannot cover itself, and a change in this form would stop existing signatures from matching.
    EXPECT_EQ(
        *CanonicalCatalogText(a),
        R"({"format":"folio-catalog/1","packages":{"K":{"sha256":"s","size":1,"url":"u"}},"version":1})");
}

TEST(CatalogSignature, VerifiesWithEitherKeyFormAndRejectsTampering) {
    auto keys = GenerateSigningKey();
    std::string text = "the canonical catalogue";
    std::string signature = SignText(text, keys.privatePem);
    std::string error;
    // The PEM and the Base64 form of one public key must be interchangeable.
    EXPECT_TRUE(VerifyText(text, signature, keys.publicPem, error)) << error;
    EXPECT_TRUE(VerifyText(text, signature, keys.publicBase64, error)) << error;
    // A single added space is enough to break the match, since the signature covers the exact
    // bytes.
    EXPECT_FALSE(VerifyText(text + " ", signature, keys.publicBase64, error));
    EXPECT_NE(error.find("does not match"), std::string::npos);

    auto other = GenerateSigningKey();
    EXPECT_FALSE(VerifyText(text, signature, other.publicBase64, error));
    // An empty signature gets its own message, so a reader can tell an unsigned text from an
    // altered one.
    EXPECT_FALSE(VerifyText(text, "", keys.publicBase64, error));
    EXPECT_NE(error.find("not signed"), std::string::npos);
    EXPECT_FALSE(VerifyText(text, signature, "bm90IGEga2V5", error));
    EXPECT_NE(error.find("not an Ed25519 key"), std::string::npos);
}

TEST(CatalogSignature, Base64RoundTrips) {
    // Lengths 1, 2 and 3 cover the padding cases: two, one and no equals signs. The last string
    // gives its length as 4 because it starts with a zero byte, which would otherwise end it at
    // once.
    for (std::string bytes : {std::string(), std::string("a"), std::string("ab"),
                              std::string("abc"), std::string("\0\xff\x10\x7f", 4)}) {
        std::string decoded;
        if (bytes.empty()) {
            EXPECT_EQ(Base64Encode(bytes), "");
            continue;
        }
        ASSERT_TRUE(Base64Decode(Base64Encode(bytes), decoded));
        EXPECT_EQ(decoded, bytes);
    }
    std::string ignored;
    // Three characters are not a full group of four, so text without its padding is refused.
    EXPECT_FALSE(Base64Decode("abc", ignored));
}

} // namespace
} // namespace folio::remote
