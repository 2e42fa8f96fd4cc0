/*
 * Exercises the update check from version parsing and reply reading up to whole checks with stored
 * settings. The table tests call the parsing functions directly; the fixture tests run an
 * UpdateChecker whose makeRequest hands out a fake request, and both sides meet in one shared
 * Exchange. A test fills the Exchange first, starts a check, then waits while the message loop
 * delivers the answer. The last two tests use the real WebRequest against a local server, to cover
 * headers, cut-off bodies and redirects.
 */
#include "kit/appkit/UpdateChecker.h"
#include "kit/appkit/UpdateReply.h"
#include "kit/appkit/VersionText.h"

#include "LocalServer.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <condition_variable>

using korvell::appkit::UpdateChecker;
namespace detail = korvell::appkit::detail;

namespace
{
// The site is written in the form the checker accepts: https, lower case, no port and no slash at
// the end. Its link tests also count on this exact length.
constexpr const char* kSite = "https://updates.example.org";
constexpr const char* kPage = "https://example.org/halcyra";
// Carries neither a url nor notes, so a test that uses it also goes through the fallback for the
// link.
constexpr const char* kGoodReply = R"({"schema": 1, "latest": "1.2.3", "outdated": false})";

// What a fake request was asked and what it hands back.
struct Exchange
{
    // The first three fields and the count of requests are written by makeRequest; connects,
    // status, body and finished are set by the test before the check starts.
    juce::String url;
    juce::String headers;
    int timeoutMs = 0;
    bool connects = true;
    int status = 200;
    std::string body;
    bool finished = true;
    bool blockInConnect = false; // waits in connect until cancelled
    // Atomic because the test looks at these while a request may still be waiting inside connect.
    std::atomic<bool> cancelled { false };
    std::atomic<int> made { 0 };
    std::atomic<bool> inConnect { false }; // the request got as far as its connect
    std::mutex mutex;
    std::condition_variable wake;
};

// Plays a request from the values in the Exchange. It keeps only a reference, so the Exchange must
// outlive it, but has its own read position, so each new request reads the body from the start.
class FakeRequest final : public UpdateChecker::Request
{
public:
    explicit FakeRequest (Exchange& e) : exchange (e) {}
    bool connect() override
    {
        // Set before any waiting, so a test can tell that the request is in flight even though
        // connect has not returned.
        exchange.inConnect = true;
        if (exchange.blockInConnect)
        {
            std::unique_lock<std::mutex> hold (exchange.mutex);
            // The condition is checked before sleeping, so a cancel that came earlier still ends
            // the wait.
            exchange.wake.wait (hold, [this] { return exchange.cancelled.load(); });
            return false;
        }
        return exchange.connects;
    }
    int statusCode() override { return exchange.status; }
    int read (void* buffer, int most) override
    {
        // Hands out at most what is left of the body. Once at equals the body's size this copies
        // nothing and returns 0, which marks the end.
        const auto n = std::min<std::size_t> (static_cast<std::size_t> (most), exchange.body.size() - at);
        std::memcpy (buffer, exchange.body.data() + at, n);
        at += n;
        return static_cast<int> (n);
    }
    bool finished() override { return exchange.finished; }
    void cancel() override
    {
        // The flag changes under the mutex that connect waits with. Otherwise the notification
        // could fall between connect's look at the flag and its going to sleep, and be lost.
        std::lock_guard<std::mutex> hold (exchange.mutex);
        exchange.cancelled = true;
        exchange.wake.notify_all();
    }

private:
    Exchange& exchange;
    std::size_t at = 0;
};

// A settings file in a fresh folder, and a message loop to deliver answers on.
class CheckerTest : public ::testing::Test
{
protected:
    // Declared first so that it is destroyed last: the message loop is there before the settings
    // file is made and outlasts it.
    juce::ScopedJuceInitialiser_GUI framework;
    juce::TemporaryFile folder;
    std::unique_ptr<juce::PropertiesFile> settings;
    Exchange exchange;

    void SetUp() override
    {
        // TemporaryFile only chooses an unused path, so the folder has to be created before a file
        // can be saved in it.
        folder.getFile().createDirectory();
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        settings = std::make_unique<juce::PropertiesFile> (folder.getFile().getChildFile ("settings.xml"), options);
    }

    void TearDown() override { folder.getFile().deleteRecursively(); }

    // Builds a configuration for the site mode. Its functions capture the fixture, so a checker
    // made from it must not outlive the test.
    UpdateChecker::Config siteConfig()
    {
        UpdateChecker::Config config;
        // The space is deliberate input: the User-Agent expected below reads "Lumenfold", without
        // it.
        config.codeName = "Lumen fold";
        config.version = "v0.4.0";
        config.productId = "halcyra";
        config.siteBase = kSite;
        config.productPage = kPage;
        config.settings = [this] { return settings.get(); };
        config.makeRequest = [this] (const juce::URL& url, const juce::String& headers, int timeoutMs)
        {
            // Passing true keeps the query in the text, which the tests compare along with the
            // path.
            exchange.url = url.toString (true);
            exchange.headers = headers;
            exchange.timeoutMs = timeoutMs;
            // Raised after the plain fields are written, so a test that has seen the new count can
            // also read the url and headers.
            ++exchange.made;
            return std::make_unique<FakeRequest> (exchange);
        };
        return config;
    }

    // One check to its delivery.
    std::optional<UpdateChecker::Result> checkOnce (UpdateChecker& checker)
    {
        std::optional<UpdateChecker::Result> answer;
        checker.check ([&] (UpdateChecker::Result r) { answer = r; });
        // The answer arrives through the message loop, so the test has to keep it running here. If
        // the wait ends without an answer the result is empty, which is why callers assert
        // has_value before using it.
        testwait::until ([&] { return answer.has_value(); });
        return answer;
    }
};
}

TEST (VersionText, NewerVersionTable)
{
    struct Case { const char* running; const char* candidate; bool newer; };
    // Parts compare as numbers, so 1.10.0 is above 1.9.9. A running version that cannot be read
    // ranks below any real release: "dev" takes 1.0.0 as newer. A candidate that cannot be read is
    // not newer, as with the seven-digit "1234567.0.0" or the leading space in " 2.0.1". Suffixes
    // and a fourth part do not count, so 1.2.3-rc equals 1.2.3.
    const Case cases[] = {
        { "v0.4.0", "0.4.1", true },    { "v0.4.0", "v0.4.0", false },     { "", "1.0.0", true },
        { "dev", "1.0.0", true },       { "1.0.0", "1.0", false },         { "1.0.0", "1.0.0.1", false },
        { "1.0.0", "1234567.0.0", false }, { "9.9.9", "10.0.0", true },    { "v", "0.0.1", true },
        { "1.0.0", "0.0.0", false },    { "1.2.3", "1.2.3-rc", false },    { "0.9.9", "V1.0.0", true },
        { "1.10.0", "1.9.9", false },   { "1.2.3-beta", "1.2.3", true },   { "2.0.0", " 2.0.1", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (detail::isNewerVersion (c.running, c.candidate), c.newer) << c.running << " -> " << c.candidate;
}

TEST (VersionText, ParseIsLenientButBounded)
{
    struct Case { const char* text; detail::VersionParts parts; };
    // Missing parts become 0, so "1.2" gives 1, 2, 0, and reading stops at a suffix or after the
    // third part. One number that is too long makes the whole result 0, 0, 0 rather than a partly
    // read version.
    const Case cases[] = {
        { "1.2", { 1, 2, 0 } },         { "1.2.3-beta.4", { 1, 2, 3 } }, { "v", { 0, 0, 0 } },
        { "V7.8.9", { 7, 8, 9 } },      { "1.2.3.4", { 1, 2, 3 } },      { "1234567.1.1", { 0, 0, 0 } },
        { "", { 0, 0, 0 } },            { "v0.4.0", { 0, 4, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (detail::parseVersion (c.text), c.parts) << c.text;
}

TEST (UpdateRequest, UrlAndHeadersForEachMode)
{
    UpdateChecker::Config site;
    site.codeName = "Lumen fold";
    // The prefix and suffix must not reach the site: the expected query has v=0.4.0.
    site.version = "v0.4.0-dev";
    site.productId = "halcyra";
    site.siteBase = kSite;

    UpdateChecker::Config latest;
    latest.codeName = "Lumenfold";
    latest.repository = "korvell/halcyra";

    auto tagged = latest;
    // A tag prefix changes the address from the single latest release to a list of 20, because the
    // newest release of the repository may carry another prefix.
    tagged.tagPrefix = "halcyra-";

    struct Case { UpdateChecker::Config config; const char* url; const char* headers; };
    const Case cases[] = {
        { site, "https://updates.example.org/api/latest?product=halcyra&v=0.4.0",
          "User-Agent: Lumenfold-UpdateChecker\r\nAccept: application/json" },
        { latest, "https://api.github.com/repos/korvell/halcyra/releases/latest",
          "User-Agent: Lumenfold-UpdateChecker\r\nAccept: application/vnd.github+json\r\nX-GitHub-Api-Version: 2022-11-28" },
        { tagged, "https://api.github.com/repos/korvell/halcyra/releases?per_page=20",
          "User-Agent: Lumenfold-UpdateChecker\r\nAccept: application/vnd.github+json\r\nX-GitHub-Api-Version: 2022-11-28" },
    };
    for (const auto& c : cases)
    {
        const auto out = UpdateChecker::outgoing (c.config);
        // An ASSERT, because the next lines dereference the optional.
        ASSERT_TRUE (out.has_value());
        EXPECT_EQ (out->url.toString (true), c.url);
        EXPECT_EQ (out->headers, c.headers);
    }
}

TEST (UpdateRequest, RefusedProductIdsAndSitesSendNothing)
{
    // Each id breaks one rule: a leading hyphen, an upper-case letter, a space, a slash.
    const char* badIds[] = { "-halcyra", "Halcyra", "hal cyra", "hal/cyra" };
    // The site must be a bare https origin in lower case. A trailing slash, a port, a dot at
    // either end of the host or an empty host is refused, even the port 443 that https uses
    // anyway.
    const char* badSites[] = { "http://updates.example.org", "https://updates.example.org/", "https://Updates.example.org",
                               "https://updates.example.org:443", "https://.example.org", "https://example.org.", "https://" };
    UpdateChecker::Config config;
    config.siteBase = kSite;
    for (const auto* id : badIds)
    {
        config.productId = id;
        EXPECT_FALSE (UpdateChecker::outgoing (config).has_value()) << id;
    }
    // The letter itself is allowed, so length alone refuses this id.
    config.productId = juce::String::repeatedString ("a", 65);
    EXPECT_FALSE (UpdateChecker::outgoing (config).has_value());
    // A good id again, so that the refusals below can come only from the site.
    config.productId = "halcyra";
    for (const auto* base : badSites)
    {
        config.siteBase = base;
        EXPECT_FALSE (UpdateChecker::outgoing (config).has_value()) << base;
    }
}

TEST (SiteReply, OnlyAStrictFlatObjectAnswers)
{
    // Three required members plus k3 to k31, which are 29 more, make exactly 32, the most an
    // answer may hold.
    const std::string thirtyTwo = [] {
        std::string body = R"({"schema":1,"latest":"1.2.3","outdated":true)";
        for (int i = 3; i < 32; ++i)
            body += ",\"k" + std::to_string (i) + "\":null";
        return body + "}";
    }();
    // Takes off the closing brace and adds one member, which makes 33.
    const std::string thirtyThree = thirtyTwo.substr (0, thirtyTwo.size() - 1) + R"(,"one":"more"})";

    // The body is a std::string, not a char pointer, because one row carries NUL bytes after the
    // closing brace. Built with an explicit length of 48 it keeps them; read as a C string it
    // would look like a good reply.
    struct Case { std::string body; bool answers; };
    // The schema must be the integer 1, so 1.0 and "1" fail. Nested values, repeated keys,
    // trailing commas and text after the object end the reading. Whole numbers are accepted up to
    // 9007199254740991, which is 2^53 - 1, and refused one above it. Strings must be valid
    // Unicode: a lone surrogate, an overlong UTF-8 form or a raw tab fails, while a proper
    // surrogate pair passes. Notes of the wrong type refuse the reply, but a url of the wrong type
    // is tolerated.
    const std::vector<Case> cases = {
        { kGoodReply, true },
        { " \r\n\t{\"outdated\":true,\"latest\":\"0.10.0\",\"schema\":1,\"extra\":-2.5e3}\n", true },
        { R"({"schema":2,"latest":"1.2.3","outdated":false})", false },
        { R"({"schema":1.0,"latest":"1.2.3","outdated":false})", false },
        { R"({"schema":"1","latest":"1.2.3","outdated":false})", false },
        { R"({"schema":1,"latest":"v1.2.3","outdated":false})", false },
        { R"({"schema":1,"latest":"01.2.3","outdated":false})", false },
        { R"({"schema":1,"latest":"1.2","outdated":false})", false },
        { R"({"schema":1,"latest":"0.0.0","outdated":false})", false },
        { R"({"schema":1,"latest":"1.2.3"})", false },
        { R"({"schema":1,"latest":"1.2.3","outdated":"no"})", false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"latest":"1.2.4"})", false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"more":{"a":1}})", false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"more":[1]})", false },
        { thirtyTwo, true },
        { thirtyThree, false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,})", false },
        { std::string (kGoodReply) + " x", false },
        { std::string (kGoodReply) + "{}", false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"n":9007199254740991})", true },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"n":9007199254740992})", false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"n":-9007199254740992})", false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"n":012})", false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"notes":"a\u0000b"})", false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"notes":"\udc00"})", false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"notes":"\ud83d"})", false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"notes":"\ud83d\ude00 \u00E9"})", true },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"notes":"\x"})", false },
        { "{\"schema\":1,\"latest\":\"1.2.3\",\"outdated\":false,\"notes\":\"tab\there\"}", false },
        { "{\"schema\":1,\"latest\":\"1.2.3\",\"outdated\":false,\"notes\":\"\xc0\xaf\"}", false },
        { "{\"schema\":1,\"latest\":\"1.2.3\",\"outdated\":false,\"notes\":\"\xed\xa0\x80\"}", false },
        { std::string ("{\"schema\":1,\"latest\":\"1.2.3\",\"outdated\":false}\0", 48), false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"notes":7})", false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"notes":null,"url":7})", true },
        { R"({"schema":1,"latest":"1.2.3","outdated":false,"notes":"unterminated})", false },
        { R"({"schema":1,"latest":"1.2.3","outdated":false, "t":tru})", false },
        { "", false },
        { "{}", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (detail::readSiteReply (c.body, kSite, kPage).has_value(), c.answers) << c.body;
}

TEST (SiteReply, DownloadLinkOnlyOnTheSiteOverHttps)
{
    struct Case { std::string url; bool used; };
    const std::vector<Case> cases = {
        { "https://updates.example.org/halcyra/1.2.3", true },
        { "https://UPDATES.example.org?x=1#top", true },
        { "https://updates.example.org", true },
        { "https://updates.example.org.evil.com/x", false },
        { "https://evil.com/updates.example.org", false },
        { "https://updates.example.org:8443/x", false },
        { "https://updates.example.org@evil.com/", false },
        { "http://updates.example.org/x", false },
        { "https://updates.example.org/a b", false },
        { "https://updates.example.org/" + std::string (2048, 'a'), false },
        { "https://updates.example.org/" + std::string (2048 - 28, 'a'), true },
        { "https://updates.example.or", false },
    };
    for (const auto& c : cases)
    {
        const auto body = R"({"schema":1,"latest":"1.2.3","outdated":false,"url":")" + c.url + "\"}";
        const auto release = detail::readSiteReply (body, kSite, kPage);
        // A link that is not used does not spoil the reply: the release still answers and points
        // to the product page.
        ASSERT_TRUE (release.has_value()) << c.url;
        EXPECT_EQ (release->url, c.used ? juce::String (c.url) : juce::String (kPage)) << c.url;
    }
    // With no product page set, the link falls back to the site itself.
    const auto withoutPage = detail::readSiteReply (kGoodReply, kSite, {});
    ASSERT_TRUE (withoutPage.has_value());
    EXPECT_EQ (withoutPage->url, kSite);
}

TEST (SiteReply, NotesLoseInvisibleAndDirectionCharacters)
{
    // The literals are split because a, b, c, d, e and f are hex digits: written in one piece,
    // "\xAE" followed by "abc" would be read as one long escape.
    EXPECT_EQ (detail::cleanNotes ("\xE2\x80\xAE" "abc" "\xE2\x80\x8B" "def" "\xEF\xBB\xBF"), "abcdef");
    // The tab and the carriage return each become a space, which leaves "line " before the line
    // feed that is kept. Blanks and control characters at both ends are gone.
    EXPECT_EQ (detail::cleanNotes ("\n  first\tline\r\nsecond\x01\xC2\x85 \n"), juce::String::fromUTF8 ("first line \nsecond"));
    EXPECT_EQ (detail::cleanNotes (std::string (1500, 'n')).length(), 1000);
    // The four-byte character is an invisible tag and is dropped on its own. The byte 0xFF is not
    // valid UTF-8, and there the text ends, so "lost" is not kept.
    EXPECT_EQ (detail::cleanNotes ("ok\xF3\xA0\x80\x81 then" "\xFF" "lost"), "ok then");
}

TEST (GitHubReply, PicksTheNewestPublishedReleaseWithThePrefix)
{
    // The higher versions are passed over as a draft, a prerelease, a tag with nothing after the
    // prefix and a tag with another prefix. Of the rest, 1.4.0 appears twice and the first one
    // listed is kept, so a later equal version does not replace it. Spaces around a tag are
    // ignored.
    const juce::String list = R"([
        {"tag_name": "halcyra-v9.0.0", "draft": true, "html_url": "https://github.com/k/h/releases/tag/9"},
        {"tag_name": "halcyra-v8.0.0", "prerelease": true},
        {"tag_name": "halcyra-", "html_url": "https://github.com/k/h/x"},
        {"tag_name": "other-v7.0.0"},
        {"tag_name": " halcyra-1.4.0 ", "name": "First 1.4", "html_url": "https://github.com/k/h/releases/tag/a"},
        {"tag_name": "halcyra-v1.4.0", "name": "Second 1.4"},
        {"tag_name": "halcyra-1.3.9"}
    ])";
    const auto release = detail::readGitHubReply (list, "halcyra-", "k/h");
    ASSERT_TRUE (release.has_value());
    EXPECT_EQ (release->version, "1.4.0");
    // These entries have a name and no body, and the name serves as the notes.
    EXPECT_EQ (release->notes, "First 1.4");
    EXPECT_EQ (release->url, "https://github.com/k/h/releases/tag/a");

    // A tag that is only the prefix leaves no version, so a list with nothing else gives no
    // release.
    EXPECT_FALSE (detail::readGitHubReply (R"([{"tag_name":"halcyra-","draft":false}])", "halcyra-", "k/h"));
    // With a prefix the reply has to be a list. The next test has the reverse: without a prefix, a
    // list is refused.
    EXPECT_FALSE (detail::readGitHubReply (R"({"tag_name":"v1.0.0"})", "halcyra-", "k/h"));
}

TEST (GitHubReply, LatestReleaseAndItsLinkStayOnTheCodeHost)
{
    struct Case { const char* body; bool answers; const char* version; const char* url; };
    // A link is kept only when it is https on github.com itself. Otherwise the release still
    // answers, with a link built from the repository name. A tag that holds no version gives no
    // release at all.
    const Case cases[] = {
        { R"({"tag_name":"v2.0.1","html_url":"https://github.com/k/h/releases/tag/v2.0.1"})", true, "2.0.1",
          "https://github.com/k/h/releases/tag/v2.0.1" },
        { R"({"tag_name":"2.0.1","html_url":"http://github.com/k/h"})", true, "2.0.1", "https://github.com/k/h/releases/latest" },
        { R"({"tag_name":"2.0.1","html_url":"https://github.com.evil.io/k"})", true, "2.0.1", "https://github.com/k/h/releases/latest" },
        { R"({"tag_name":"2.0.1"})", true, "2.0.1", "https://github.com/k/h/releases/latest" },
        { R"({"tag_name":"release-2"})", false, "", "" },
        { R"([{"tag_name":"2.0.1"}])", false, "", "" },
    };
    for (const auto& c : cases)
    {
        const auto release = detail::readGitHubReply (c.body, {}, "k/h");
        ASSERT_EQ (release.has_value(), c.answers) << c.body;
        // Rows that expect no answer come this far with an empty optional, so their version and
        // url are not compared.
        if (release)
        {
            EXPECT_EQ (release->version, c.version);
            EXPECT_EQ (release->url, c.url);
        }
    }
}

TEST_F (CheckerTest, SendsItsRequestAndRemembersANewerRelease)
{
    exchange.body = R"({"schema":1,"latest":"0.5.0","outdated":true,"url":"https://updates.example.org/get","notes":" New "})";
    UpdateChecker checker (siteConfig());
    const auto answer = checkOnce (checker);
    ASSERT_TRUE (answer.has_value());

    EXPECT_EQ (exchange.url, "https://updates.example.org/api/latest?product=halcyra&v=0.4.0");
    EXPECT_EQ (exchange.headers, "User-Agent: Lumenfold-UpdateChecker\r\nAccept: application/json");
    // siteConfig sets no time limit, so this is the default.
    EXPECT_EQ (exchange.timeoutMs, 5000);
    EXPECT_TRUE (answer->answered && answer->newer && answer->reached);
    EXPECT_EQ (answer->version, "0.5.0");
    EXPECT_EQ (answer->url, "https://updates.example.org/get");
    EXPECT_EQ (answer->notes, "New");
    EXPECT_EQ (settings->getValue ("updateLastSeenLatest"), "0.5.0");
    // The stored time lies somewhere between the start of the check and this line, so it is
    // compared with a minute's tolerance.
    EXPECT_NEAR (static_cast<double> (settings->getValue ("updateLastCheckEpoch").getLargeIntValue()),
                 static_cast<double> (juce::Time::currentTimeMillis()), 60'000.0);
    EXPECT_TRUE (korvell::appkit::newerReleaseKnown (checker));
    EXPECT_FALSE (checker.isDue());

    // Asked again after an answer without a newer release, the remembered one is forgotten.
    exchange.body = R"({"schema":1,"latest":"0.4.0","outdated":false})";
    // isDue was false just above, yet this check runs: the daily interval holds back autoCheck,
    // not check.
    const auto second = checkOnce (checker);
    ASSERT_TRUE (second.has_value());
    EXPECT_TRUE (second->answered);
    EXPECT_FALSE (second->newer);
    EXPECT_FALSE (settings->containsKey ("updateLastSeenLatest"));
    EXPECT_FALSE (korvell::appkit::newerReleaseKnown (checker));
}

TEST_F (CheckerTest, BodyOfTheFullLimitCountsAsCutOff)
{
    const std::string reply = kGoodReply;
    struct Case { std::size_t bytes; bool finished; bool answers; };
    // The limit itself is already refused, because a body of exactly that size cannot be told from
    // a longer one cut off there. The last row is short and complete as text, but finished reports
    // false, and that alone refuses it.
    const Case cases[] = {
        { UpdateChecker::kMaxBodyBytes - 1, true, true },
        { UpdateChecker::kMaxBodyBytes, true, false },
        { UpdateChecker::kMaxBodyBytes + 5000, true, false },
        { reply.size(), false, false }, // the transport did not see the whole body
    };
    UpdateChecker checker (siteConfig());
    for (const auto& c : cases)
    {
        // Spaces after the object are allowed, so only the size changes between rows. The
        // subtraction is unsigned: a row smaller than the reply would wrap to a huge count.
        exchange.body = reply + std::string (c.bytes - reply.size(), ' ');
        exchange.finished = c.finished;
        const auto answer = checkOnce (checker);
        ASSERT_TRUE (answer.has_value());
        EXPECT_EQ (answer->answered, c.answers) << c.bytes;
        // A refused body still counts as having reached the site.
        EXPECT_TRUE (answer->reached);
    }
}

TEST_F (CheckerTest, WhatCountsAsACheckDependsOnTheMode)
{
    struct Case { bool site; bool connects; int status; bool counted; };
    const Case cases[] = {
        { true, true, 500, true },   // the site was reached
        { true, false, 0, false },   // offline
        { false, true, 500, false }, // the code host counts only an answer
    };
    for (const auto& c : cases)
    {
        // Starts each row without the time the previous one may have stored; otherwise the first
        // row's entry would make the others look counted.
        settings->clear();
        settings->saveIfNeeded();
        auto config = siteConfig();
        if (! c.site)
        {
            // An empty product id with a repository set selects the code host, even though
            // siteBase stays filled.
            config.productId = {};
            config.repository = "k/h";
        }
        exchange.connects = c.connects;
        exchange.status = c.status;
        UpdateChecker checker (config);
        const auto answer = checkOnce (checker);
        ASSERT_TRUE (answer.has_value());
        EXPECT_FALSE (answer->answered);
        EXPECT_EQ (answer->reached, c.connects);
        EXPECT_EQ (settings->containsKey ("updateLastCheckEpoch"), c.counted) << c.site << c.status;
    }
}

TEST_F (CheckerTest, DailyIntervalDecidesWhenAnAutomaticCheckIsDue)
{
    const auto now = juce::Time::currentTimeMillis();
    struct Case { juce::String stored; bool due; };
    // The interval is 86,400,000 ms, one day. A time one second older than that is due. The row
    // just inside it leaves a full minute, so that a slow run does not cross the edge. For the
    // large negative number, plain subtraction from the present time would overflow an int64; it
    // must come out as due.
    const Case cases[] = {
        { {}, true },
        { juce::String (now - 86'400'000 - 1000), true },
        { juce::String (now - 86'400'000 + 60'000), false },
        { juce::String (now + 3'600'000), false }, // a clock that went back: wait a day past it
        { "-9223372036854775807", true },
        { "garbage", true },
    };
    UpdateChecker checker (siteConfig());
    EXPECT_EQ (checker.config().intervalMs, 86'400'000);
    for (const auto& c : cases)
    {
        // An empty entry stands for a key that does not exist, so it is removed rather than stored
        // as empty text.
        if (c.stored.isEmpty())
            settings->removeValue ("updateLastCheckEpoch");
        else
            settings->setValue ("updateLastCheckEpoch", c.stored);
        EXPECT_EQ (checker.isDue(), c.due) << c.stored;
    }

    auto noFile = siteConfig();
    // The cast gives the lambda a PropertiesFile pointer as its return type; a bare nullptr would
    // have a type of its own.
    noFile.settings = [] { return static_cast<juce::PropertiesFile*> (nullptr); };
    UpdateChecker bare (noFile);
    EXPECT_TRUE (bare.isDue());
    // Without a settings file a check counts as due, but the automatic one refuses to start.
    EXPECT_FALSE (bare.autoCheck ({}));
}

TEST_F (CheckerTest, AutomaticCheckContactsNothingWhenSwitchedOff)
{
    UpdateChecker checker (siteConfig());
    checker.setAutoCheck (false);
    // The default passed here is true, so the expectation holds only if false was really stored.
    EXPECT_FALSE (settings->getBoolValue ("updateAutoCheck", true));
    bool calledWhileOff = false, called = false;
    EXPECT_FALSE (checker.autoCheck ([&] (UpdateChecker::Result) { calledWhileOff = true; }));
    EXPECT_EQ (exchange.made.load(), 0);

    // A check that runs to its answer shows what the refused one would have done by then: the
    // one request is its own, and only its own callback was called.
    checker.setAutoCheck (true);
    // The body is empty, so this check ends without an answer. The site was reached all the same,
    // which stores the time and makes the last expectation of this test hold.
    EXPECT_TRUE (checker.autoCheck ([&] (UpdateChecker::Result) { called = true; }));
    EXPECT_TRUE (testwait::until ([&] { return called; }));
    // Lets messages already posted be delivered, so a stray call of the first callback would show
    // before the flag is read.
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_FALSE (calledWhileOff);
    EXPECT_EQ (exchange.made.load(), 1);
    EXPECT_FALSE (checker.autoCheck ({})); // no longer due
}

TEST_F (CheckerTest, ForgetsARememberedReleaseThatIsNotNewer)
{
    struct Case { const char* stored; bool kept; };
    // The running version is 0.4.0, so an equal release is forgotten as well as an older one or
    // text that is no version.
    const Case cases[] = { { "0.3.9", false }, { "0.4.0", false }, { "0.4.1", true }, { "junk", false } };
    for (const auto& c : cases)
    {
        settings->setValue ("updateLastSeenLatest", c.stored);
        settings->saveIfNeeded();
        // No check runs in this loop: constructing the checker is enough to drop the stale entry,
        // so the value has to be stored before it.
        UpdateChecker checker (siteConfig());
        EXPECT_EQ (settings->containsKey ("updateLastSeenLatest"), c.kept) << c.stored;
        EXPECT_EQ (korvell::appkit::newerReleaseKnown (checker), c.kept);
    }
}

TEST_F (CheckerTest, OnlyTheLatestCallerIsTold)
{
    exchange.body = kGoodReply;
    // Keeps the first request waiting in connect, so the second call comes while a check is still
    // running.
    exchange.blockInConnect = true;
    UpdateChecker checker (siteConfig());
    int first = 0, second = 0;
    checker.check ([&] (UpdateChecker::Result) { ++first; });
    checker.check ([&] (UpdateChecker::Result) { ++second; });
    // The second call starts no request of its own; it only replaces the callback that will be
    // told.
    ASSERT_TRUE (testwait::until ([&] { return exchange.made.load() == 1; }));
    {
        std::lock_guard<std::mutex> hold (exchange.mutex);
        exchange.blockInConnect = false;
        exchange.cancelled = true; // lets connect return; the check ends without an answer
        exchange.wake.notify_all();
    }
    // The callback runs even when the check ends without an answer, so a caller is not left
    // waiting.
    EXPECT_TRUE (testwait::until ([&] { return second == 1; }));
    EXPECT_EQ (first, 0);
    EXPECT_EQ (exchange.made.load(), 1);
}

TEST_F (CheckerTest, DestroyingCancelsTheRequestInFlight)
{
    exchange.blockInConnect = true;
    bool called = false;
    {
        // The inner scope ends the checker while its request still waits in connect; the
        // destructor has to cancel it to get through.
        UpdateChecker checker (siteConfig());
        checker.check ([&] (UpdateChecker::Result) { called = true; });
        // In connect, not only made: a checker that goes before its request is in flight never
        // sends it, and has nothing to cancel.
        ASSERT_TRUE (testwait::until ([&] { return exchange.inConnect.load(); }));
    }
    EXPECT_TRUE (exchange.cancelled.load());
    ASSERT_TRUE (testwait::throughQueue()); // an answer posted before the checker went has come by now
    EXPECT_FALSE (called);
}

TEST_F (CheckerTest, WebRequestSendsTheHeadersAndReadsTheWholeBody)
{
    // The lambda has no declared return type, so each branch must yield a std::string; that is why
    // the plain literals are wrapped.
    LocalServer server ([] (const std::string& request)
    {
        if (request.rfind ("GET /api/latest", 0) == 0)
            return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string (std::strlen (kGoodReply))
                 + "\r\nConnection: close\r\n\r\n" + kGoodReply;
        if (request.rfind ("GET /short", 0) == 0)
            return std::string ("HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\nonly this");
        return std::string ("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    // Without a bound port the server is not listening, and the checks below would say nothing
    // about the checker.
    ASSERT_GT (server.port(), 0);

    auto config = siteConfig();
    const auto base = server.base();
    // base is captured by value because the function is kept in the configuration.
    config.makeRequest = [base] (const juce::URL& url, const juce::String& headers, int timeoutMs)
    {
        // The same request, sent to the test's own server in place of the maker's site.
        const auto local = base + url.toString (true).fromFirstOccurrenceOf (kSite, false, false);
        // Cuts off everything up to the end of the site's name, so the path and query,
        // "/api/latest?product=halcyra&v=0.4.0", reach the local server unchanged.
        return std::make_unique<UpdateChecker::WebRequest> (juce::URL (local), headers, timeoutMs);
    };
    UpdateChecker checker (config);
    const auto answer = checkOnce (checker);
    ASSERT_TRUE (answer.has_value());
    EXPECT_TRUE (answer->answered);
    EXPECT_EQ (answer->version, "1.2.3");

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    // rfind with position 0 matches only at the very start, so this compares the whole request
    // line.
    EXPECT_EQ (requests[0].rfind ("GET /api/latest?product=halcyra&v=0.4.0 HTTP/1.1\r\n", 0), 0u) << requests[0];
    // The line break on each side makes this match a complete header line and not part of another.
    EXPECT_NE (requests[0].find ("\r\nUser-Agent: Lumenfold-UpdateChecker\r\n"), std::string::npos) << requests[0];
    EXPECT_NE (requests[0].find ("\r\nAccept: application/json\r\n"), std::string::npos);

    // The server promises 500 bytes, sends the nine of "only this" and closes.
    UpdateChecker::WebRequest cut (juce::URL (base + "/short"), {}, 2000);
    ASSERT_TRUE (cut.connect());
    char buffer[1024];
    // finished is asked only after reading has stopped, since until then an incomplete body is
    // normal.
    while (cut.read (buffer, sizeof (buffer)) > 0) {}
    EXPECT_FALSE (cut.finished());
}

TEST_F (CheckerTest, WebRequestFollowsRedirectsOnlyToHttps)
{
    // Speaks no TLS: it notes the first bytes of a connection and hangs up unless they begin like
    // a GET. That is enough to see whether a redirect to https was followed.
    LocalServer tls ([] (const std::string&) { return std::string(); });
    const auto tlsPort = tls.port();
    // The framework drops the first header line of a reply it reads through curl, so every reply
    // here leads with one that does not matter.
    LocalServer server ([tlsPort] (const std::string& request)
    {
        if (request.rfind ("GET /plain", 0) == 0)
            return std::string ("HTTP/1.1 302 Found\r\nServer: t\r\nLocation: http://127.0.0.1/elsewhere\r\nContent-Length: 0\r\n\r\n");
        if (request.rfind ("GET /relative", 0) == 0)
            return std::string ("HTTP/1.1 301 Moved\r\nServer: t\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n");
        return "HTTP/1.1 307 Temporary\r\nServer: t\r\nLocation: https://127.0.0.1:" + std::to_string (tlsPort)
             + "/secure\r\nContent-Length: 0\r\n\r\n";
    });

    // The longest limit the checker takes: a loaded machine's servers answer late, never wrongly.
    constexpr int kPatientMs = 30000;
    for (const auto* path : { "/plain", "/relative" })
    {
        UpdateChecker::WebRequest request (juce::URL (server.base() + path), {}, kPatientMs);
        EXPECT_TRUE (request.connect()) << path;
        // An unfollowed redirect is handed to the caller as it came, so connect succeeds and the
        // status is 302 or 301.
        EXPECT_EQ (request.statusCode() / 100, 3) << path;
    }
    EXPECT_EQ (server.requests().size(), 2u); // neither redirect was followed

    // This path matches neither of the server's first two branches, so it gets the 307 that points
    // to the other server.
    UpdateChecker::WebRequest secure (juce::URL (server.base() + "/secure-hop"), {}, kPatientMs);
    // The result is left unused; the status and the bytes recorded by the other server are what
    // count here.
    secure.connect();
    EXPECT_EQ (secure.statusCode(), 0); // followed, and the test's server speaks no TLS
    const auto openings = tls.openings();
    ASSERT_EQ (openings.size(), 1u);
    // 0x16 is the record type that opens a TLS handshake, so the hop really went out as https and
    // not as a plain request.
    EXPECT_EQ (static_cast<unsigned char> (openings[0].front()), 0x16u); // a TLS handshake began
}
