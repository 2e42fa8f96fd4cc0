/*
 * Turns the body of an update reply into a Release, or into nothing when the body breaks a rule. A
 * site reply goes through FlatReader, which works on raw bytes and builds a list of members, and
 * readSiteReply then checks the members by name and kind. A code host reply goes through the
 * framework's JSON parser instead, and readGitHubReply picks the release. Both paths end in
 * isDownloadLinkOn, which keeps a link on the expected host or has it replaced by a fallback page.
 * No state outlives a call.
 */
#include "kit/appkit/UpdateReply.h"

#include "kit/appkit/Utf8Text.h"
#include "kit/appkit/VersionText.h"

#include <set>

namespace korvell::appkit::detail
{
namespace
{
// The largest integer a double holds exactly; the site never needs more.
constexpr std::uint64_t kMaxSafeInteger = (std::uint64_t { 1 } << 53) - 1;
constexpr int kMaxHostChars = 253;
// Compared with a byte count, which equals the character count for a link that is accepted, since
// isLinkCharacter passes only ASCII.
constexpr int kMaxLinkChars = 2048;
// Counts code points that were kept, before the ends are trimmed, so the result can be shorter
// even when the input was longer.
constexpr int kMaxNotesChars = 1000;

// Decodes one well-formed UTF-8 sequence at bytes[at]; 0 on a fault (overlong forms, surrogates,
// past U+10FFFF, cut off), else its length.
std::size_t decodeUtf8 (std::string_view bytes, std::size_t at, std::uint32_t& codePoint)
{
    // The bytes are made unsigned first, because a plain char may be signed and would then compare
    // as negative from 0x80 up.
    const auto byte = [&] (std::size_t i) { return static_cast<unsigned char> (bytes[i]); };
    const auto b0 = byte (at);
    if (b0 < 0x80)
    {
        codePoint = b0;
        return 1;
    }

    std::size_t length = 0;
    // These bounds apply to the second byte only, and some lead bytes narrow them. E0 80 would be
    // an overlong form, ED A0 a surrogate and F4 90 a value past U+10FFFF, so all three fail here.
    // Lead bytes C0 and C1 could only start overlong forms and match no branch.
    unsigned char low = 0x80, high = 0xbf;
    if (b0 >= 0xc2 && b0 <= 0xdf)      { length = 2; codePoint = b0 & 0x1fu; }
    else if (b0 >= 0xe0 && b0 <= 0xef) { length = 3; codePoint = b0 & 0x0fu; low = b0 == 0xe0 ? 0xa0 : 0x80; high = b0 == 0xed ? 0x9f : 0xbf; }
    else if (b0 >= 0xf0 && b0 <= 0xf4) { length = 4; codePoint = b0 & 0x07u; low = b0 == 0xf0 ? 0x90 : 0x80; high = b0 == 0xf4 ? 0x8f : 0xbf; }
    else
        return 0;

    if (at + length > bytes.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        const auto b = byte (at + i);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xbf))
            return 0;
        // Each further byte adds its low six bits. C2 B7 starts as 0x02 and becomes (0x02 << 6) |
        // 0x37 = 0xB7. On a fault codePoint may hold a partial value, so callers must look at the
        // length first.
        codePoint = (codePoint << 6) | (b & 0x3fu);
    }
    return length;
}

// Expects a valid code point, as it checks nothing itself; readEscape has refused zero and lone
// surrogates before calling it. U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8 (std::string& out, std::uint32_t cp)
{
    if (cp < 0x80)
        out += static_cast<char> (cp);
    else if (cp < 0x800)
    {
        out += static_cast<char> (0xc0 | (cp >> 6));
        out += static_cast<char> (0x80 | (cp & 0x3f));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char> (0xe0 | (cp >> 12));
        out += static_cast<char> (0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (cp & 0x3f));
    }
    else
    {
        out += static_cast<char> (0xf0 | (cp >> 18));
        out += static_cast<char> (0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char> (0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (cp & 0x3f));
    }
}

// A reader for one pass over one body: each helper moves the position on past what it accepts, and
// a failed helper may leave it in the middle, so any failure has to end the whole read. It keeps
// only a view, so the text must outlive it.
class FlatReader
{
public:
    explicit FlatReader (std::string_view text) : body (text) {}

    std::optional<std::vector<JsonMember>> read()
    {
        if (body.find ('\0') != std::string_view::npos)
            return std::nullopt;
        skipWhiteSpace();
        if (! take ('{'))
            return std::nullopt;

        std::vector<JsonMember> members;
        std::set<std::string> keys;
        skipWhiteSpace();
        if (! take ('}'))
        {
            for (;;)
            {
                JsonMember member;
                skipWhiteSpace();
                if (! readString (member.key))
                    return std::nullopt;
                skipWhiteSpace();
                if (! take (':'))
                    return std::nullopt;
                skipWhiteSpace();
                if (! readValue (member.value))
                    return std::nullopt;
                if (! keys.insert (member.key).second || members.size() == kMaxReplyMembers)
                    return std::nullopt;
                members.push_back (std::move (member));
                skipWhiteSpace();
                if (take ('}'))
                    break;
                // After a comma the loop demands another key, so a comma right before the closing
                // brace is refused.
                if (! take (','))
                    return std::nullopt;
            }
        }

        skipWhiteSpace();
        // Anything left after the closing brace and white space, such as a second object, refuses
        // the whole body.
        if (at != body.size())
            return std::nullopt;
        return members;
    }

private:
    std::string_view body;
    std::size_t at = 0;

    bool more() const { return at < body.size(); }
    char peek() const { return body[at]; }

    bool take (char c)
    {
        if (more() && peek() == c)
        {
            ++at;
            return true;
        }
        return false;
    }

    bool takeWord (std::string_view word)
    {
        // At the end of the body substr gives an empty view, so the comparison fails without
        // reading past the end. What follows the word is not checked here: in "trueish" the caller
        // stumbles over the "i".
        if (body.substr (at, word.size()) != word)
            return false;
        at += word.size();
        return true;
    }

    void skipWhiteSpace()
    {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++at;
    }

    bool readHex4 (std::uint32_t& value)
    {
        if (at + 4 > body.size())
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char c = body[at++];
            const int digit = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (c));
            if (digit < 0)
                return false;
            value = (value << 4) | static_cast<std::uint32_t> (digit);
        }
        return true;
    }

    bool readEscape (std::string& out)
    {
        if (! more())
            return false;
        switch (body[at++])
        {
            case '"':  out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/':  out += '/'; return true;
            case 'b':  out += '\b'; return true;
            case 'f':  out += '\f'; return true;
            case 'n':  out += '\n'; return true;
            case 'r':  out += '\r'; return true;
            case 't':  out += '\t'; return true;
            case 'u':  break;
            default:   return false;
        }

        std::uint32_t cp = 0;
        // A low surrogate may not come first; it is valid only as the second half of a pair, read
        // below.
        if (! readHex4 (cp) || cp == 0 || (cp >= 0xdc00 && cp <= 0xdfff))
            return false;
        if (cp >= 0xd800 && cp <= 0xdbff)
        {
            std::uint32_t low = 0;
            if (! takeWord ("\\u") || ! readHex4 (low) || low < 0xdc00 || low > 0xdfff)
                return false;
            // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
        }
        appendUtf8 (out, cp);
        return true;
    }

    bool readString (std::string& out)
    {
        if (! take ('"'))
            return false;
        while (more())
        {
            const auto c = static_cast<unsigned char> (peek());
            if (c == '"')
            {
                ++at;
                return true;
            }
            if (c == '\\')
            {
                ++at;
                if (! readEscape (out))
                    return false;
                // The escape has already moved the position on, and an escaped quote must not be
                // looked at again as the closing one.
                continue;
            }
            // JSON allows control characters in a string only as escapes, so a raw line feed or
            // tab is refused.
            if (c < 0x20)
                return false;
            std::uint32_t cp = 0;
            const auto length = decodeUtf8 (body, at, cp);
            if (length == 0)
                return false;
            out.append (body.substr (at, length));
            at += length;
        }
        return false;
    }

    bool readDigits()
    {
        const auto start = at;
        while (more() && peek() >= '0' && peek() <= '9')
            ++at;
        return at > start;
    }

    bool readNumber (JsonValue& value)
    {
        const auto start = at;
        take ('-');
        const auto digitsStart = at;
        // A leading zero must stand alone. In "01" the number ends after the 0, and read() then
        // refuses the 1 because it expects a comma or brace.
        if (take ('0'))
        {
        }
        else if (! readDigits())
            return false;
        const auto digitsEnd = at;

        bool exact = true;
        if (take ('.'))
        {
            exact = false;
            if (! readDigits())
                return false;
        }
        if (more() && (peek() == 'e' || peek() == 'E'))
        {
            ++at;
            exact = false;
            if (! take ('+'))
                take ('-');
            if (! readDigits())
                return false;
        }

        value.kind = JsonValue::Kind::number;
        // A number with a fraction or exponent is valid but leaves integer empty, so 1.0 does not
        // pass a test for the integer 1.
        if (! exact)
            return true;

        std::uint64_t magnitude = 0;
        for (auto i = digitsStart; i < digitsEnd; ++i)
        {
            // The limit is tested after every digit, so the value before each step is below 2^53
            // and ten times that still fits in 64 bits. The cast to a signed type below cannot
            // overflow for the same reason.
            magnitude = magnitude * 10 + static_cast<std::uint64_t> (body[i] - '0');
            if (magnitude > kMaxSafeInteger)
                return false;
        }
        const auto signedValue = static_cast<std::int64_t> (magnitude);
        value.integer = body[start] == '-' ? -signedValue : signedValue;
        return true;
    }

    bool readValue (JsonValue& value)
    {
        if (! more())
            return false;
        const char c = peek();
        if (c == '"')
        {
            value.kind = JsonValue::Kind::string;
            return readString (value.text);
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return readNumber (value);
        if (takeWord ("true") || takeWord ("false"))
        {
            value.kind = JsonValue::Kind::boolean;
            // Both words end in "e", so the letter before it tells them apart: "u" in true, "s" in
            // false.
            value.flag = body[at - 1] == 'e' && body[at - 2] == 'u';
            return true;
        }
        if (takeWord ("null"))
        {
            value.kind = JsonValue::Kind::null;
            return true;
        }
        return false; // arrays, objects and anything else
    }
};

// The pointer leads into the given vector and is valid only while that stays unchanged. Null means
// the key is absent, which differs from a member whose value is JSON null.
const JsonValue* member (const std::vector<JsonMember>& members, std::string_view key)
{
    for (const auto& m : members)
        if (m.key == key)
            return &m.value;
    return nullptr;
}

// Tab, line feed and carriage return pass, because cleanNotes deals with them. The zero-width
// joiner and non-joiner (U+200D, U+200C) also pass, as some scripts and joined emoji need them.
bool isDropped (std::uint32_t cp)
{
    return (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r')
        || (cp >= 0x7f && cp <= 0x9f)
        || cp == 0x200b || cp == 0x200e || cp == 0x200f || cp == 0x061c
        || (cp >= 0x2028 && cp <= 0x202e)
        || (cp >= 0x2066 && cp <= 0x2069)
        || cp == 0xfeff
        || (cp >= 0xe0000 && cp <= 0xe007f);
}

bool isLinkCharacter (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::string_view ("#%&+,-./:=?@_~").find (c) != std::string_view::npos;
}
}

std::optional<std::vector<JsonMember>> readFlatObject (std::string_view body)
{
    return FlatReader (body).read();
}

bool isUtf8UpToNul (std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();)
    {
        // Tested before decoding, since decodeUtf8 takes a zero byte as an ordinary one-byte
        // character.
        if (bytes[at] == '\0')
            return true;
        std::uint32_t cp = 0;
        const auto length = decodeUtf8 (bytes, at, cp);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

bool passesSiteCheck (const juce::String& siteBase)
{
    if (! siteBase.startsWith ("https://"))
        return false;
    const auto host = siteBase.substring (8);
    if (host.isEmpty() || host.length() > kMaxHostChars)
        return false;
    if (host.startsWithChar ('-') || host.startsWithChar ('.') || host.endsWithChar ('.'))
        return false;
    // The allowed set has no ":" or "/", which is what rules out a port, a path and a trailing
    // slash. It is pure ASCII, so isDownloadLinkOn may use the length of a base as a byte count.
    return host.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789.-");
}

juce::String siteHostOf (const juce::String& siteBase)
{
    return passesSiteCheck (siteBase) ? siteBase.substring (8) : juce::String();
}

bool isDownloadLinkOn (const juce::String& url, const juce::String& base)
{
    if (! passesSiteCheck (base))
        return false;
    const auto text = url.toStdString();
    const auto baseLength = static_cast<std::size_t> (base.length());
    if (text.size() > kMaxLinkChars || text.size() < baseLength || text.rfind ("https://", 0) != 0)
        return false;
    for (char c : text)
        if (! isLinkCharacter (c))
            return false;
    if (! juce::String (text.substr (8, baseLength - 8)).equalsIgnoreCase (siteHostOf (base)))
        return false;
    return text.size() == baseLength || std::string_view ("/?#").find (text[baseLength]) != std::string_view::npos;
}

juce::String cleanNotes (std::string_view utf8)
{
    juce::String kept;
    int count = 0;
    for (std::size_t at = 0; at < utf8.size() && count < kMaxNotesChars;)
    {
        std::uint32_t cp = 0;
        const auto length = decodeUtf8 (utf8, at, cp);
        if (length == 0)
            break;
        at += length;
        // Dropped characters do not count towards the limit, because the counter moves only when
        // one is kept.
        if (isDropped (cp))
            continue;
        if (cp == '\t' || cp == '\r')
            cp = ' ';
        kept += juce::String::charToString (static_cast<juce::juce_wchar> (cp));
        ++count;
    }

    auto start = kept.getCharPointer();
    // Stops at the terminating zero at the latest, so notes made only of blanks end up empty.
    while (*start == ' ' || *start == '\n')
        ++start;
    juce::String trimmed (start);
    while (trimmed.endsWithChar (' ') || trimmed.endsWithChar ('\n'))
        trimmed = trimmed.dropLastCharacters (1);
    return trimmed;
}

std::optional<Release> readSiteReply (std::string_view body, const juce::String& siteBase,
                                      const juce::String& productPage)
{
    const auto members = readFlatObject (body);
    if (! members)
        return std::nullopt;

    const auto* schema = member (*members, "schema");
    const auto* latest = member (*members, "latest");
    const auto* outdated = member (*members, "outdated");
    const auto* url = member (*members, "url");
    const auto* notes = member (*members, "notes");

    // An absent integer compares unequal to 1, so a fraction or exponent is refused along with
    // other numbers.
    if (schema == nullptr || schema->kind != JsonValue::Kind::number || schema->integer != 1)
        return std::nullopt;
    if (latest == nullptr || latest->kind != JsonValue::Kind::string || ! isPlainVersion (fromUtf8 (latest->text)))
        return std::nullopt;
    if (outdated == nullptr || outdated->kind != JsonValue::Kind::boolean)
        return std::nullopt;
    if (notes != nullptr && notes->kind != JsonValue::Kind::string && notes->kind != JsonValue::Kind::null)
        return std::nullopt;

    Release release;
    release.version = fromUtf8 (latest->text);
    // A missing, wrongly typed or foreign link costs only the link, not the reply. Notes of a
    // wrong kind, in contrast, have already refused it above.
    if (url != nullptr && url->kind == JsonValue::Kind::string && isDownloadLinkOn (fromUtf8 (url->text), siteBase))
        release.url = fromUtf8 (url->text);
    else
        release.url = productPage.isNotEmpty() ? productPage : siteBase;
    if (notes != nullptr && notes->kind == JsonValue::Kind::string)
        release.notes = cleanNotes (notes->text);
    return release;
}

std::optional<Release> readGitHubReply (const juce::String& body, const juce::String& tagPrefix,
                                        const juce::String& repository)
{
    const auto reply = juce::JSON::parse (body);
    juce::var chosen;
    juce::String tag;

    if (tagPrefix.isEmpty())
    {
        if (! reply.isObject())
            return std::nullopt;
        chosen = reply;
        tag = reply["tag_name"].toString();
    }
    else
    {
        const auto* list = reply.getArray();
        if (list == nullptr)
            return std::nullopt;
        const auto prefix = tagPrefix.toStdString();
        juce::String best;
        for (const auto& element : *list)
        {
            // A missing property reads as false, so an element without these flags counts as a
            // full release.
            if (static_cast<bool> (element["draft"]) || static_cast<bool> (element["prerelease"]))
                continue;
            const auto name = element["tag_name"].toString().trim();
            const auto bytes = name.toStdString();
            // Skips tags with nothing after the prefix, including a missing tag, which reads as
            // empty. Sizes and the cut below are all in bytes, so "app-1.2.3" with the prefix
            // "app-" leaves "1.2.3".
            if (bytes.size() <= prefix.size() || bytes.compare (0, prefix.size(), prefix) != 0)
                continue;
            const auto version = fromUtf8 (bytes.substr (prefix.size()));
            if (! isExactVersion (version) || parseVersion (version) == VersionParts { 0, 0, 0 })
                continue;
            // The version comparison decides, not the place in the list, so a newer release
            // further down still wins.
            if (best.isEmpty() || isNewerVersion (best, version))
            {
                best = version;
                chosen = element;
            }
        }
        if (best.isEmpty())
            return std::nullopt;
        tag = best;
    }

    tag = tag.trim();
    if ((tag.startsWithChar ('v') || tag.startsWithChar ('V')) && isExactVersion (tag))
        tag = tag.substring (1);
    if (! isExactVersion (tag))
        return std::nullopt;

    Release release;
    release.version = tag;
    release.url = chosen["html_url"].toString();
    release.notes = chosen["name"].toString();
    // A link that is not on the code host's own web site is never offered: the releases page is.
    if (! isDownloadLinkOn (release.url, kGitHubWebBase))
        release.url = juce::String (kGitHubWebBase) + "/" + repository
                    + (tagPrefix.isNotEmpty() ? "/releases" : "/releases/latest");
    return release;
}
}
