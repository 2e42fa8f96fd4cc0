/*
 * Asks a release source on a background thread whether a newer version exists. check() keeps the
 * callback and starts the thread; run() fetches and reads the reply, stores the result and
 * triggers an async update; handleAsyncUpdate() then writes the settings and calls the callback,
 * neither of which run() touches. The source is the product's site when productId is set,
 * otherwise GitHub. The lock guards the last result and the pointer to the request in flight,
 * through which the destructor cancels a blocked connection.
 */
#include "kit/appkit/UpdateChecker.h"

#include "kit/appkit/UpdateReply.h"
#include "kit/appkit/Utf8Text.h"
#include "kit/appkit/VersionText.h"

#include <algorithm>

namespace korvell::appkit
{
namespace
{
constexpr int kMinTimeoutMs = 1000;
constexpr int kMaxTimeoutMs = 30000;
// The destructor waits this much beyond the connection limit for the thread to give up.
constexpr int kStopGraceMs = 3000;
constexpr int kMaxRedirects = 3;
constexpr int kMaxProductIdChars = 64;

bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The id goes into the query unescaped, so only characters that need no escaping pass: "quib-2" is
// accepted, "Quib", "-quib" and an empty id are not.
bool isProductId (const juce::String& id)
{
    return id.isNotEmpty() && id.length() <= kMaxProductIdChars && ! id.startsWithChar ('-')
        && id.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-");
}

juce::String userAgentLine (const juce::String& codeName)
{
    // Blanks are removed so that the name stays a single token: "My App" becomes
    // MyApp-UpdateChecker.
    return "User-Agent: " + codeName.removeCharacters (" \t") + "-UpdateChecker";
}

juce::String now()
{
    return juce::String (juce::Time::getCurrentTime().toMilliseconds());
}
}

//==============================================================================
UpdateChecker::WebRequest::WebRequest (const juce::URL& url, const juce::String& extraHeaders, int timeout)
    : headers (extraHeaders), timeoutMs (timeout), address (url)
{
}

UpdateChecker::WebRequest::~WebRequest() = default;

bool UpdateChecker::WebRequest::connect()
{
    // Redirects are followed here, one stream per hop, with the stream's own following switched
    // off. A limit of 3 redirects means at most four connections.
    for (int hop = 0;; ++hop)
    {
        auto next = std::make_unique<juce::WebInputStream> (address, false);
        next->withExtraHeaders (headers).withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);
        auto* current = next.get();
        {
            // Testing cancelled and storing the stream under one lock leaves no gap: cancel()
            // either came first and is seen here, or comes later and finds the new stream.
            const juce::ScopedLock hold (streamLock);
            if (cancelled)
                return false;
            stream = std::move (next);
        }

        // Connecting happens outside the lock, so that cancel() can get in while this call blocks.
        if (! current->connect (nullptr) || cancelled)
            return false;
        const int status = current->getStatusCode();
        if (! isRedirect (status) || hop == kMaxRedirects)
            return true;

        // A redirect is followed only to another HTTPS address; anything else ends the request at
        // the redirect's own status, which no reader takes for an answer.
        const auto location = current->getResponseHeaders()["Location"].trim();
        // A path such as "/v2/latest" keeps the current host and port. One that starts with "//"
        // names a host, so it leaves the target empty.
        juce::String target;
        if (location.startsWithIgnoreCase ("https://"))
            target = location;
        else if (location.startsWithChar ('/') && ! location.startsWith ("//")
                 && address.getScheme().equalsIgnoreCase ("https"))
            target = "https://" + address.getDomain()
                   + (address.getPort() > 0 ? ":" + juce::String (address.getPort()) : juce::String()) + location;
        if (target.isEmpty())
            return true;
        address = juce::URL (target);
        bodyBytes = 0;
    }
}

int UpdateChecker::WebRequest::statusCode()
{
    return cancelled || stream == nullptr ? 0 : stream->getStatusCode();
}

int UpdateChecker::WebRequest::read (void* buffer, int most)
{
    if (cancelled || stream == nullptr)
        return 0;
    const int got = stream->read (buffer, most);
    if (got > 0)
        bodyBytes += got;
    return got;
}

bool UpdateChecker::WebRequest::finished()
{
    if (cancelled || stream == nullptr || stream->isError() || ! stream->isExhausted())
        return false;
    // A negative length means none was declared, so reaching the end of the stream has to do. With
    // 500 bytes declared and 420 read, an uncompressed reply counts as cut short.
    const auto declared = stream->getTotalLength();
    const auto encoding = stream->getResponseHeaders()["Content-Encoding"].trim();
    // A compressed reply declares its compressed length, which says nothing of the bytes read.
    return declared < 0 || (encoding.isNotEmpty() && ! encoding.equalsIgnoreCase ("identity"))
        || bodyBytes >= declared;
}

void UpdateChecker::WebRequest::cancel()
{
    const juce::ScopedLock hold (streamLock);
    cancelled = true;
    if (stream != nullptr)
        stream->cancel();
}

//==============================================================================
UpdateChecker::UpdateChecker (Config config)
    : juce::Thread (config.codeName + " UpdateChecker"),
      settingsConfig (std::move (config))
{
    // Limited once here, because the connection, the read deadline and the destructor's wait are
    // all derived from it.
    settingsConfig.timeoutMs = std::clamp (settingsConfig.timeoutMs, kMinTimeoutMs, kMaxTimeoutMs);

    if (auto* file = settingsFile())
    {
        file->reload();
        const auto& key = settingsConfig.lastSeenKey;
        // Once the running version has caught up with the remembered one, the entry is dropped.
        if (file->containsKey (key) && ! detail::isNewerVersion (settingsConfig.version, file->getValue (key)))
        {
            file->removeValue (key);
            file->saveIfNeeded();
        }
    }
}

UpdateChecker::~UpdateChecker()
{
    // The flag is raised before the lock is taken. fetch() tests it under the same lock before it
    // publishes its request, so a request is either cancelled below or not started.
    signalThreadShouldExit();
    {
        const juce::ScopedLock hold (lock);
        if (inFlight != nullptr)
            inFlight->cancel();
    }
    stopThread (settingsConfig.timeoutMs + kStopGraceMs);
    // Comes after the thread has been stopped, since a running thread could still trigger another
    // update.
    cancelPendingUpdate();
    waiting = nullptr;
}

juce::PropertiesFile* UpdateChecker::settingsFile() const
{
    return settingsConfig.settings ? settingsConfig.settings() : nullptr;
}

void UpdateChecker::check (Callback callback)
{
    waiting = std::move (callback);
    // A check under way is joined, not restarted: the new callback has already replaced the
    // waiting one, which is then not called.
    if (isThreadRunning() || isUpdatePending())
        return;
    // When no thread can be started, the callback gets a default result at once, from within
    // check().
    if (! startThread())
    {
        auto told = std::move (waiting);
        waiting = nullptr;
        if (told)
            told (Result {});
    }
}

bool UpdateChecker::autoCheck (Callback callback)
{
    auto* file = settingsFile();
    // Without a settings file no automatic check runs, though check() still works. A missing
    // switch counts as on.
    if (file == nullptr || ! file->getBoolValue (settingsConfig.autoCheckKey, true) || ! isDue())
        return false;
    check (std::move (callback));
    return true;
}

bool UpdateChecker::isDue() const
{
    auto* file = settingsFile();
    if (file == nullptr)
        return true;
    const auto last = file->getValue (settingsConfig.lastCheckKey, "0").getLargeIntValue();
    const auto current = juce::Time::currentTimeMillis();
    std::int64_t elapsed = 0;
    // On overflow the sign of the stored time decides: a hugely negative one means a span too long
    // to hold, which is due.
    if (__builtin_sub_overflow (current, last, &elapsed))
        return last < 0;
    return elapsed >= settingsConfig.intervalMs;
}

void UpdateChecker::setAutoCheck (bool on)
{
    if (auto* file = settingsFile())
    {
        file->setValue (settingsConfig.autoCheckKey, on);
        file->saveIfNeeded();
    }
}

juce::String UpdateChecker::siteHost() const
{
    if (settingsConfig.productId.isNotEmpty())
        return detail::siteHostOf (settingsConfig.siteBase);
    return detail::siteHostOf (detail::kGitHubWebBase);
}

UpdateChecker::Result UpdateChecker::lastResult() const
{
    // run() writes the result on its own thread, so it is copied out under the lock.
    const juce::ScopedLock hold (lock);
    return last;
}

std::optional<UpdateChecker::Outgoing> UpdateChecker::outgoing (const Config& config)
{
    if (config.productId.isNotEmpty())
    {
        // With no request to send, run() still delivers a default result, so the callback is not
        // left waiting.
        if (! isProductId (config.productId) || ! detail::passesSiteCheck (config.siteBase))
            return std::nullopt;
        const auto parts = detail::parseVersion (config.version);
        // The version is rebuilt from its first three parsed parts, so other text in
        // config.version stays out of the address.
        const auto sent = juce::String (parts[0]) + "." + juce::String (parts[1]) + "." + juce::String (parts[2]);
        return Outgoing { juce::URL (config.siteBase + "/api/latest?product=" + config.productId + "&v=" + sent),
                          userAgentLine (config.codeName) + "\r\nAccept: application/json" };
    }

    // The single latest release need not carry the tag prefix, so with a prefix up to 20 releases
    // are requested for readGitHubReply to choose from.
    const auto path = "/repos/" + config.repository
                    + (config.tagPrefix.isEmpty() ? "/releases/latest" : "/releases?per_page=20");
    return Outgoing { juce::URL (juce::String (detail::kGitHubApiBase) + path),
                      userAgentLine (config.codeName)
                          + "\r\nAccept: application/vnd.github+json\r\nX-GitHub-Api-Version: 2022-11-28" };
}

void UpdateChecker::run()
{
    Result result;
    if (const auto request = outgoing (settingsConfig))
    {
        auto made = settingsConfig.makeRequest
                      ? settingsConfig.makeRequest (request->url, request->headers, settingsConfig.timeoutMs)
                      : std::make_unique<WebRequest> (request->url, request->headers, settingsConfig.timeoutMs);
        if (made != nullptr)
            result = fetch (std::move (made), settingsConfig.productId.isNotEmpty());
    }

    // The destructor is waiting for the thread here, so nothing is stored or delivered.
    if (threadShouldExit())
        return;
    {
        const juce::ScopedLock hold (lock);
        last = result;
    }
    triggerAsyncUpdate();
}

UpdateChecker::Result UpdateChecker::fetch (std::unique_ptr<Request> request, bool site)
{
    Result result;
    {
        const juce::ScopedLock hold (lock);
        if (threadShouldExit())
            return result;
        inFlight = request.get();
    }

    juce::MemoryBlock body;
    bool complete = false;
    const bool connected = request->connect();
    if (connected && request->statusCode() == 200)
    {
        // The connection limit alone would not stop a reply that trickles in, so the whole body
        // gets twice that time: 20 seconds for a limit of 10. It is tested between reads.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 2.0 * settingsConfig.timeoutMs;
        char piece[kReadPieceBytes];
        for (;;)
        {
            if (body.getSize() >= kMaxBodyBytes || threadShouldExit()
                || juce::Time::getMillisecondCounterHiRes() >= deadline)
                break;
            // The last piece is cut to the space left, so the body cannot grow past kMaxBodyBytes.
            const auto most = static_cast<int> (std::min<std::size_t> (kReadPieceBytes, kMaxBodyBytes - body.getSize()));
            const int got = request->read (piece, most);
            if (got <= 0)
            {
                complete = request->finished() && juce::Time::getMillisecondCounterHiRes() < deadline;
                break;
            }
            // The count is capped in case a Request reports more bytes than it was asked for,
            // which would read past the buffer.
            body.append (piece, static_cast<std::size_t> (std::min (got, most)));
        }
    }

    {
        // The pointer is cleared under the lock before the request is destroyed, so the destructor
        // cannot cancel an object that is gone.
        const juce::ScopedLock hold (lock);
        inFlight = nullptr;
    }
    request.reset();

    // Tells only that a connection was made; a 404 leaves reached true and answered false.
    result.reached = connected;
    if (threadShouldExit() || body.isEmpty())
        return result;

    const std::string_view text (static_cast<const char*> (body.getData()), body.getSize());
    std::optional<detail::Release> release;
    if (site)
    {
        // A site reply stopped by the size cap, the deadline or a broken connection is not read at
        // all.
        if (complete)
            release = detail::readSiteReply (text, settingsConfig.siteBase, settingsConfig.productPage);
    }
    else if (detail::isUtf8UpToNul (text))
    {
        // find gives npos when there is no NUL, and the minimum turns that into the full length.
        const auto length = std::min (text.find ('\0'), text.size());
        release = detail::readGitHubReply (fromUtf8 (text.substr (0, length)),
                                           settingsConfig.tagPrefix, settingsConfig.repository);
    }

    if (release)
    {
        result.answered = true;
        result.version = release->version;
        result.url = release->url;
        result.notes = release->notes;
        result.newer = detail::isNewerVersion (settingsConfig.version, release->version);
    }
    return result;
}

void UpdateChecker::handleAsyncUpdate()
{
    // run() has nothing left to do once it has asked for delivery; waiting for it lets a callback
    // that starts the next check find the thread stopped.
    waitForThreadToExit (kStopGraceMs);

    const auto result = lastResult();
    if (auto* file = settingsFile())
    {
        if (result.answered)
        {
            if (result.newer && result.version.isNotEmpty())
            {
                file->setValue (settingsConfig.lastSeenKey, result.version);
                file->setValue (settingsConfig.lastCheckKey, now());
            }
            else
            {
                // The source answered with nothing newer, so newerReleaseKnown() must stop
                // reporting an earlier find.
                file->removeValue (settingsConfig.lastSeenKey);
            }
            file->saveIfNeeded();
        }
        // A site that was reached but said nothing usable still counts as a check; the code
        // host counts only an answer.
        if (result.answered || (settingsConfig.productId.isNotEmpty() && result.reached))
        {
            file->setValue (settingsConfig.lastCheckKey, now());
            file->saveIfNeeded();
        }
    }

    // Emptied before the call; clearing it afterwards would wipe the callback of a check started
    // from inside this one.
    auto told = std::move (waiting);
    waiting = nullptr;
    if (told)
        told (result);
}

bool newerReleaseKnown (const UpdateChecker& checker)
{
    // Answers from the settings alone, without a request. The remembered version is compared
    // again, so an entry equal to the running version does not count as news.
    const auto& config = checker.config();
    auto* file = config.settings ? config.settings() : nullptr;
    if (file == nullptr || ! file->containsKey (config.lastSeenKey))
        return false;
    return detail::isNewerVersion (config.version, file->getValue (config.lastSeenKey));
}
}
