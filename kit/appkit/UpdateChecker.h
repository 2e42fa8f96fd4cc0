#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace korvell::appkit
{
// Asks once, on a thread of its own, which release of the product is the latest, and hands the
// answer back on the message thread. Only the product id, the running version and the client
// name are sent. It remembers in the settings file when it last asked and the newest release it
// saw. Everything but the request runs on the message thread.
class UpdateChecker : private juce::Thread, private juce::AsyncUpdater
{
public:
    // One HTTP request. cancel() may come from another thread while the others run.
    class Request
    {
    public:
        virtual ~Request() = default;
        // Connected and the reply's headers received.
        virtual bool connect() = 0;
        virtual int statusCode() = 0;
        // Bytes read into the buffer; 0 or less at the end.
        virtual int read (void* buffer, int most) = 0;
        // The whole body has been read.
        virtual bool finished() = 0;
        virtual void cancel() = 0;
    };

    // A GET through the framework's web stream. Redirects are followed by hand, at most three,
    // and only to "https://" addresses: a reply that would send the request elsewhere ends it at
    // that redirect's status.
    class WebRequest final : public Request
    {
    public:
        WebRequest (const juce::URL& url, const juce::String& extraHeaders, int timeoutMs);
        ~WebRequest() override;

        bool connect() override;
        int statusCode() override;
        int read (void* buffer, int most) override;
        bool finished() override;
        void cancel() override;

    private:
        juce::String headers;
        int timeoutMs;
        juce::URL address;
        std::unique_ptr<juce::WebInputStream> stream;
        juce::CriticalSection streamLock; // guards swapping the stream against cancel()
        std::atomic<bool> cancelled { false };
        std::int64_t bodyBytes = 0;
    };

    using MakeRequest = std::function<std::unique_ptr<Request> (const juce::URL&, const juce::String&, int)>;

    struct Config
    {
        juce::String repository; // "owner/name" on the code host
        juce::String tagPrefix;  // code host: only tags that begin with it count
        juce::String codeName;   // thread name and User-Agent
        juce::String version;    // the running version
        std::function<juce::PropertiesFile*()> settings;
        juce::String lastSeenKey = "updateLastSeenLatest";
        juce::String lastCheckKey = "updateLastCheckEpoch";
        juce::String autoCheckKey = "updateAutoCheck";
        std::int64_t intervalMs = 86'400'000; // one day between automatic checks
        int timeoutMs = 5000;                 // connection limit; held within 1000..30000
        juce::String productId;               // set: ask the maker's site for this product
        juce::String siteBase = "https://korvell.audio";
        juce::String productPage;             // the download page when the reply names none
        MakeRequest makeRequest;              // set: makes the request in place of WebRequest
    };

    struct Result
    {
        bool answered = false; // a reply was understood and named a valid latest version
        bool newer = false;    // that version is newer than the running one
        juce::String version;  // three numbers joined by "."
        juce::String url;
        juce::String notes;    // the site's notes, or the release's title on the code host
        bool reached = false;  // the server was reached
    };

    using Callback = std::function<void (Result)>;

    // A reply is never held beyond this many bytes; a body that reaches it counts as cut off.
    static constexpr std::size_t kMaxBodyBytes = 1'048'576;
    static constexpr int kReadPieceBytes = 1024;

    explicit UpdateChecker (Config config);
    ~UpdateChecker() override;

    // Runs one check; only the latest caller's callback is called (once, on the message thread).
    void check (Callback callback);
    // Checks when the settings allow it and a check is due; false (and no callback) otherwise.
    bool autoCheck (Callback callback);
    // No settings, or at least the interval since the last counted check.
    bool isDue() const;
    void setAutoCheck (bool on);
    // The host a check talks to, for the privacy notes; empty for a maker's site that is refused.
    juce::String siteHost() const;

    const Config& config() const noexcept { return settingsConfig; }
    // The answer of the last check that ran to its end.
    Result lastResult() const;

    // The request the checker sends: its address and extra headers; none when the product id or
    // the maker's site is refused.
    struct Outgoing
    {
        juce::URL url;
        juce::String headers;
    };
    static std::optional<Outgoing> outgoing (const Config& config);

private:
    Config settingsConfig;
    Callback waiting;
    Result last;
    juce::CriticalSection lock;
    Request* inFlight = nullptr; // set and cleared only under the lock

    juce::PropertiesFile* settingsFile() const;
    void run() override;
    void handleAsyncUpdate() override;
    Result fetch (std::unique_ptr<Request> request, bool site);
};

// A newer release than the running version is remembered in the settings.
bool newerReleaseKnown (const UpdateChecker& checker);
}
