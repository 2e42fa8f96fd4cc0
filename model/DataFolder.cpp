/*
 * Chooses the folder the program keeps its data in: the one HALCYRA_DATA_DIR names, or a default
 * under the application-data folder when the variable is unset or empty. classify() sorts the
 * text, datadir::resolved() makes an absolute path canonical, and dataFolder() turns the result
 * into a juce::File. A relative or non-UTF-8 value gives an empty juce::File, not the default, and
 * refusalMessage() words the reason.
 */
#include "model/DataFolder.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"

#include <cstdlib>
#include <mutex>

namespace vesk::appdata
{
namespace
{
constexpr const char* kVariable = "HALCYRA_DATA_DIR";

const char* environmentText()
{
    return std::getenv (kVariable);
}
}

bool isUtf8 (const char* text, std::size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    std::size_t i = 0;

    while (i < length)
    {
        const unsigned char lead = bytes[i];
        std::size_t extra = 0;
        char32_t value = 0;
        char32_t smallest = 0;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The lead byte gives the number of continuation bytes, the first bits of the value and
        // the smallest value that needs this length. E2 82 AC starts with value 2, then becomes
        // 0x82 and 0x20AC, above the smallest 0x800.
        if ((lead & 0xE0) == 0xC0)      { extra = 1; value = lead & 0x1F; smallest = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { extra = 2; value = lead & 0x0F; smallest = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { extra = 3; value = lead & 0x07; smallest = 0x10000; }
        else                            return false;

        // i is below length, so the subtraction cannot wrap; a sequence cut off by the end of the
        // text is refused before its bytes are read.
        if (extra > length - i - 1)
            return false;

        for (std::size_t k = 1; k <= extra; ++k)
        {
            const unsigned char c = bytes[i + k];
            if ((c & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (c & 0x3F);
        }

        // Refuses overlong forms (C0 80 gives 0, below 0x80), values past Unicode's end and UTF-16
        // surrogates.
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;

        i += extra + 1;
    }

    return true;
}

EnvFolder classify (const char* text)
{
    if (text == nullptr || *text == '\0')
        return {};

    const std::size_t length = std::strlen (text);
    if (! isUtf8 (text, length))
        return { EnvFolder::Kind::notUtf8, {} };

    std::filesystem::path folder (std::string (text, length));
    // Only a leading root counts: "/data/x" is absolute, while "data/x" and "~/x" are relative, as
    // no shell expands them here.
    const auto kind = folder.has_root_directory() ? EnvFolder::Kind::absolute : EnvFolder::Kind::relative;
    return { kind, std::move (folder) };
}

// Gives the folder as written, where datadir::current() also resolves links.
EnvFolder fromEnvironment()
{
    return classify (environmentText());
}

juce::File defaultFolder (const juce::File& applicationData)
{
    return applicationData.getChildFile ("Halcyra");
}

juce::File dataFolder (const EnvFolder& env, const juce::File& applicationData)
{
    switch (env.kind)
    {
        case EnvFolder::Kind::absolute: return juce::File (juce::String::fromUTF8 (env.folder.string().c_str()));
        case EnvFolder::Kind::unset:    return defaultFolder (applicationData);
        case EnvFolder::Kind::relative:
        case EnvFolder::Kind::notUtf8:  break;
    }
    return {};
}

juce::File applicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File currentDataFolder()
{
    return dataFolder (datadir::current(), applicationDataFolder());
}

std::string libraryPath()
{
    return pathString (currentDataFolder().getChildFile ("library.db"));
}

juce::File settingsFile()
{
    return currentDataFolder().getChildFile ("settings.xml");
}

std::string pathString (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

juce::String refusalMessage (Start why, const char* variableText)
{
    const char* reason = nullptr;
    switch (why)
    {
        case Start::notUtf8:      reason = "HALCYRA_DATA_DIR is not UTF-8 text"; break;
        case Start::relativePath: reason = "HALCYRA_DATA_DIR gives a relative path; it needs the folder's full path"; break;
        // Any other Start value shares this reason, so reason is never null below.
        case Start::cannotMake:
        default:                  reason = "the folder cannot be made there"; break;
    }

    // The variable's own bytes, even when they are not UTF-8: the user must recognise what they set.
    const juce::String folder = variableText == nullptr ? juce::String()
                                                        : juce::String::fromUTF8 (variableText);
    return korvell::appkit::i18n::fill (vesk::tr ("The data folder could not be used: {why}.\n\n{folder}"),
                                        { { "why", vesk::tr (reason) }, { "folder", folder } });
}

// Any non-empty value counts, even one that dataFolder() refuses.
bool moreThanOneInstanceAllowed()
{
    const char* text = environmentText();
    return text != nullptr && *text != '\0';
}
}

namespace vesk::datadir
{
appdata::EnvFolder resolved (const char* text)
{
    auto env = appdata::classify (text);
    if (env.kind != appdata::EnvFolder::Kind::absolute)
        return env;

    static std::mutex guard;
    static std::string value;
    static std::filesystem::path named;

    std::lock_guard lock (guard);
    // Once an existing folder is resolved, the same text keeps giving that path: if /link led to
    // /disk1 and is later pointed at /disk2, the answer stays /disk1. Another text that resolves
    // to a folder replaces the entry.
    if (! named.empty() && value == text)
        return { env.kind, named };

    std::error_code error;
    auto canonical = std::filesystem::canonical (env.folder, error);
    if (! error && std::filesystem::is_directory (canonical, error) && ! error)
    {
        value = text;
        named = canonical;
        return { env.kind, std::move (canonical) };
    }

    error.clear();
    // For a folder that does not exist yet, this resolves the part that does and keeps the rest.
    // The result is not stored, so a later call can resolve the folder in full once it has been
    // made.
    auto weak = std::filesystem::weakly_canonical (env.folder, error);
    if (! error)
        return { env.kind, std::move (weak) };
    return env;
}

appdata::EnvFolder current()
{
    return resolved (std::getenv ("HALCYRA_DATA_DIR"));
}
}
