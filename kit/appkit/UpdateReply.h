#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading the two kinds of update reply. Everything here is a pure function of its inputs and may
// be called from any thread.
namespace korvell::appkit::detail
{
// What a reply names: the latest release, where to get it and its notes or title.
struct Release
{
    juce::String version;
    juce::String url;
    juce::String notes;
};

// One value of a flat JSON object.
struct JsonValue
{
    enum class Kind { string, number, boolean, null };

    Kind kind = Kind::null;
    std::string text;                   // strings, decoded UTF-8
    std::optional<std::int64_t> integer; // numbers without fraction or exponent
    bool flag = false;                  // booleans
};

struct JsonMember
{
    std::string key;
    JsonValue value;
};

// A site reply holds no more members than this; more refuses the reply.
inline constexpr std::size_t kMaxReplyMembers = 32;

// The strict reader of the maker's site: exactly one flat object ({"key": value, ...}) with
// string, number, boolean and null values, at most 32 members, no key twice, strict UTF-8, no NUL
// byte, nothing but white space around it. Anything else gives no object.
std::optional<std::vector<JsonMember>> readFlatObject (std::string_view body);

// True when the bytes up to the end, or up to the first NUL byte, are well-formed UTF-8.
bool isUtf8UpToNul (std::string_view bytes);

// "https://" and a host of lower-case letters, digits, "." and "-" (1 to 253 characters, not
// starting with "-" or ".", not ending with "."), with no port, path or trailing "/".
bool passesSiteCheck (const juce::String& siteBase);

// The host part of a base that passes the site check, else empty.
juce::String siteHostOf (const juce::String& siteBase);

// An "https://" link on the host of base (ASCII case ignored), ending there or going on with
// "/", "?" or "#", at most 2,048 characters of the safe URL set. Base must pass the site check.
bool isDownloadLinkOn (const juce::String& url, const juce::String& base);

// Release notes fit to show: strict UTF-8 up to the first fault, without control, invisible and
// direction-changing characters, tab and carriage return made blanks, at most 1,000 characters,
// blanks and line feeds trimmed at both ends.
juce::String cleanNotes (std::string_view utf8);

// The maker's site reply; the link falls back to the product page (or the site) when the reply
// names none on the site's own host.
std::optional<Release> readSiteReply (std::string_view body, const juce::String& siteBase,
                                      const juce::String& productPage);

// The code host's reply: one release (no tag prefix) or a list of up to twenty whose newest
// non-draft, non-pre-release tag with the prefix wins. The link falls back to the repository's
// releases page when the reply names none on the code host's web site.
std::optional<Release> readGitHubReply (const juce::String& body, const juce::String& tagPrefix,
                                        const juce::String& repository);

// The code host's addresses.
inline constexpr const char* kGitHubApiBase = "https://api.github.com";
inline constexpr const char* kGitHubWebBase = "https://github.com";
}
