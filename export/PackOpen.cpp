/*
 * Turns a picked path into an Outcome, holding either a verified pack or a stage with its refusal.
 * open first rules out the library in use, then sends a name ending in ".zip" through openZip and
 * any other name straight to pack::read. openZip lets checkZipDirectory judge the end record
 * before juce::ZipFile is built, wants exactly one pack entry, inflates it into a private folder
 * and reads that copy as a pack. The Outcome is moved from step to step, and its stage stays at
 * opened unless a step refuses.
 */
#include "export/PackOpen.h"

#include "persist/FileId.h"
#include "persist/HeldHere.h"
#include "persist/PackFolders.h"

#include <juce_core/juce_core.h>

#include <array>
#include <fstream>
#include <system_error>
#include <vector>

namespace vesk::packopen
{
namespace
{
using pack::RefusalKind;

constexpr const char* kContext = "The pack was not opened";
constexpr const char* kPickedName = "picked.cabpack";
constexpr int kOutputBuffer = 16384;
constexpr int kChunk = 65536;

// Only the name is folded to lower case, so ending must be given in lower case. A name that is
// nothing but the ending fails: ".zip" has 4 characters, which is not more than 4.
bool endsWithNoCase (std::string_view name, std::string_view ending)
{
    if (name.size() <= ending.size())
        return false;
    const auto tail = name.substr (name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i)
    {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

// Cuts at either kind of slash, as zip entries may carry both: "a/b\\c.zip" gives "c.zip", and a
// name ending in a slash gives an empty view. The view points into the caller's text.
std::string_view baseName (std::string_view name)
{
    const auto slash = name.find_last_of ("/\\");
    return slash == std::string_view::npos ? name : name.substr (slash + 1);
}

pack::Refusal opener (RefusalKind kind, std::string detail)
{
    return pack::Refusal { kind, {}, std::move (detail), 0 };
}

// Keeps a refusal made elsewhere whole, with its own message and step, where refusedOutcome builds
// a new one from a kind and a detail.
Outcome refusedBy (Outcome outcome, pack::Refusal refusal)
{
    outcome.stage = static_cast<int> (Stage::refused);
    outcome.refusal = std::move (refusal);
    return outcome;
}

Outcome afterRead (Outcome outcome, pack::ReadResult read)
{
    if (auto* verified = std::get_if<pack::Verified> (&read))
    {
        // The stage is not set here: it is still the 0 (opened) that open's fresh Outcome began
        // with.
        outcome.pack = std::move (*verified);
        return outcome;
    }
    return refusedBy (std::move (outcome), std::move (std::get<pack::Refusal> (read)));
}

bool isLibraryInUse (const std::filesystem::path& picked)
{
    // Links are resolved first so that the library is also recognised through a symbolic link. If
    // that fails the picked path is used as it is, and a file without an identity counts as not in
    // use, leaving the later steps to report what is wrong with it.
    std::error_code error;
    auto resolved = std::filesystem::canonical (picked, error);
    if (error)
        resolved = picked;
    const auto id = library::transfer::fileIdentity (resolved.string());
    return id && library::transfer::HeldHere::contains (*id);
}

std::uint32_t little (const unsigned char* p, int bytes)
{
    // Runs from the highest byte down, so the bytes 16 00 (hex) give 22. The result has 32 bits,
    // so bytes may be 4 at most.
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

struct ZipEntryRow
{
    std::string name;
    std::uint64_t size = 0;
};

Outcome openZip (Outcome outcome, const std::filesystem::path& picked, const std::filesystem::path& base,
                 const pack::ReadLimits& limits)
{
    std::error_code statusError;
    // status follows links, so a link to a folder is refused below as not a regular file.
    const auto status = std::filesystem::status (picked, statusError);
    if (statusError)
        return refusedOutcome (std::move (outcome), Stage::refused, RefusalKind::ioFailed, statusError.message());
    if (! std::filesystem::is_regular_file (status))
        return refusedOutcome (std::move (outcome), Stage::refused, RefusalKind::notAPack, "not a regular file");

    const juce::File file (juce::String::fromUTF8 (picked.string().c_str()));
    {
        // Opened only to learn the system's error text, since the zip reader would merely show a
        // file it cannot open as having no entries. The scope closes it again before the checks.
        juce::FileInputStream probe (file);
        if (probe.failedToOpen())
            return refusedOutcome (std::move (outcome), Stage::refused, RefusalKind::ioFailed,
                                   probe.getStatus().getErrorMessage().toStdString());
    }

    // Has to come before the ZipFile below, whose constructor already loads the directory.
    if (auto fault = detail::checkZipDirectory (picked))
        return refusedOutcome (std::move (outcome), fault->stage, fault->kind, std::move (fault->detail));

    juce::ZipFile zip (file);
    std::vector<ZipEntryRow> listing;
    std::vector<int> indices;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (const auto* entry = zip.getEntry (i))
        {
            // A negative size would turn into a huge unsigned number, so it is raised to 0. This
            // size is just what the directory claims; extractEntry counts the real bytes again.
            listing.push_back ({ entry->filename.toStdString(), static_cast<std::uint64_t> (std::max<juce::int64> (0, entry->uncompressedSize)) });
            // Keeps the zip's own index for each row, because a skipped null entry would shift the
            // two: if entry 0 is null, row 0 stands for entry 1.
            indices.push_back (i);
        }
    if (listing.empty())
        return refusedOutcome (std::move (outcome), Stage::zipUnreadable, RefusalKind::notAPack, "no entries");

    int packs = 0;
    std::size_t first = 0;
    // The counter rises for pack entries alone, and first is set at the first of them. With two or
    // more nothing is chosen, and the zip is refused.
    for (std::size_t i = 0; i < listing.size(); ++i)
        if (isPackEntry (listing[i].name) && packs++ == 0)
            first = i;
    if (packs == 0)
        return refusedOutcome (std::move (outcome), Stage::noPackInZip, RefusalKind::notAPack, {});
    if (packs > 1)
        return refusedOutcome (std::move (outcome), Stage::severalPacksInZip, RefusalKind::notAPack, {});

    // Checked before the folder is made, so an entry that admits to being too large costs no
    // inflating.
    if (listing[first].size > limits.maxBytes)
        return refusedOutcome (std::move (outcome), Stage::refused, RefusalKind::tooLarge,
                               std::to_string (listing[first].size) + " bytes");

    auto folder = pack::detail::makePrivateFolder (base, true, limits.log);
    // The copy gets a fixed name, so the entry's own name, which could hold "../", plays no part
    // in where it is written. The outcome keeps the name of the picked zip.
    const auto target = pack::detail::join (folder.path, kPickedName);
    if (auto refusal = extractEntry (zip, indices[first], target, limits.maxBytes, limits.cancel))
        outcome = refusedBy (std::move (outcome), std::move (*refusal));
    else
        outcome = afterRead (std::move (outcome), pack::read (target, base, limits));
    // Must follow pack::read, which works on the copy in this folder. A refused extraction comes
    // through here too, which clears its partial copy.
    pack::detail::removeFolder (folder);
    return outcome;
}
}

// Only the last ending counts: "Amp.cabpack.zip" is a zip and "Amp.zip.cabpack" is a pack.
NameKind isPackName (std::string_view name)
{
    const auto base = baseName (name);
    if (endsWithNoCase (base, ".cabpack"))
        return NameKind::pack;
    if (endsWithNoCase (base, ".zip"))
        return NameKind::zip;
    return NameKind::other;
}

bool isPackEntry (std::string_view name)
{
    if (name.empty() || name.back() == '/' || name.back() == '\\')
        return false;
    // Matches the folder at the top or after a slash, so "my__MACOSX/a.cabpack" still counts as a
    // pack.
    if (name.starts_with ("__MACOSX/") || name.find ("/__MACOSX/") != std::string_view::npos)
        return false;
    const auto base = baseName (name);
    // "._Amp.cabpack" has the pack ending too; counted, it would make a zip with one real pack
    // look like one with several.
    if (base.size() >= 2 && base.starts_with ("._"))
        return false;
    return isPackName (base) == NameKind::pack;
}

std::optional<pack::Refusal> extractEntry (juce::ZipFile& zip, int index, const std::filesystem::path& target,
                                           std::uint64_t limit, const std::atomic<bool>* cancel)
{
    std::unique_ptr<juce::InputStream> input (zip.createStreamForEntry (index));
    if (input == nullptr)
        return opener (RefusalKind::ioFailed, "the zip's entry could not be opened");

    // JUCE opens an existing file at its end, so target must be a name not yet taken or the entry
    // would be appended to it.
    juce::FileOutputStream output (juce::File (juce::String::fromUTF8 (target.string().c_str())), kOutputBuffer);
    if (output.failedToOpen())
        return opener (RefusalKind::ioFailed, "the extracted copy could not be made");

    std::vector<char> buffer (kChunk, 0);
    std::uint64_t total = 0;
    for (;;)
    {
        if (cancel != nullptr && cancel->load())
            return opener (RefusalKind::cancelled, {});
        const int count = input->read (buffer.data(), kChunk);
        if (count < 0)
            return opener (RefusalKind::ioFailed, "the zip's entry could not be read");
        if (count == 0)
            break;
        // Added up before the write, so the copy never grows past limit. With a limit of 100000, a
        // first read of 65536 is written and a second one makes 131072 and is refused; exactly
        // 100000 passes.
        total += static_cast<std::uint64_t> (count);
        if (total > limit)
            return opener (RefusalKind::tooLarge, "the zip's entry inflates past " + std::to_string (limit) + " bytes");
        if (! output.write (buffer.data(), static_cast<std::size_t> (count)))
            return opener (RefusalKind::ioFailed, "the extracted copy could not be written");
    }
    // The last bytes may still sit in the output's buffer, so a full disk can show up only here.
    output.flush();
    if (output.getStatus().failed())
        return opener (RefusalKind::ioFailed, "the extracted copy could not be written");
    return std::nullopt;
}

Outcome refusedOutcome (Outcome outcome, Stage stage, pack::RefusalKind kind, std::string detail)
{
    outcome.stage = static_cast<int> (stage);
    outcome.refusal = opener (kind, std::move (detail));
    return outcome;
}

Outcome open (const std::filesystem::path& picked, const std::filesystem::path& base, const pack::ReadLimits& limits)
{
    Outcome outcome;
    try
    {
        outcome.fileName = picked.filename().string();
        // Comes before any reading of the file, for packs and zips alike.
        if (isLibraryInUse (picked))
            return refusedOutcome (std::move (outcome), Stage::libraryInUse, RefusalKind::isLibrary, "the library in use");
        if (isPackName (outcome.fileName) != NameKind::zip)
            return afterRead (std::move (outcome), pack::read (picked, base, limits));
        return openZip (std::move (outcome), picked, base, limits);
    }
    catch (...)
    {
        // Whatever was thrown ends here as a refusal. The pack is dropped so that an outcome never
        // carries a pack and a refusal together.
        outcome.pack.reset();
        outcome.stage = static_cast<int> (Stage::refused);
        outcome.refusal = pack::detail::refusalText (kContext, true);
        return outcome;
    }
}
}

namespace vesk::packopen::detail
{
// Scans the file's tail backwards for the end record's signature and judges the first one met from
// the end. It returns a fault, or nothing when the directory's numbers fit the file and the
// limits.
std::optional<ZipDirectoryFault> checkZipDirectory (const std::filesystem::path& zip)
{
    constexpr std::uint64_t kRecord = 22;
    constexpr std::uint64_t kMostComment = 65535;
    constexpr std::uint64_t kDirectoryHeader = 46;
    const auto unreadable = [] (std::string detail)
    {
        return ZipDirectoryFault { Stage::zipUnreadable, pack::RefusalKind::notAPack, std::move (detail) };
    };

    std::ifstream in (zip, std::ios::binary);
    in.seekg (0, std::ios::end);
    const auto end = in.tellg();
    if (! in || end < 0)
        return ZipDirectoryFault { Stage::refused, pack::RefusalKind::ioFailed, "the zip could not be read" };
    const auto length = static_cast<std::uint64_t> (end);
    if (length < kRecord)
        return unreadable ("no entries");

    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    const auto tailLength = std::min (length, kRecord + kMostComment);
    std::vector<unsigned char> tail (tailLength);
    in.seekg (static_cast<std::streamoff> (length - tailLength));
    in.read (reinterpret_cast<char*> (tail.data()), static_cast<std::streamsize> (tailLength));
    if (! in)
        return ZipDirectoryFault { Stage::refused, pack::RefusalKind::ioFailed, "the zip could not be read" };

    // at is signed so that the loop can end below 0. In a 1000-byte zip with a 10-byte comment it
    // starts at 978 and finds the record at 968.
    for (auto at = static_cast<std::int64_t> (tailLength - kRecord); at >= 0; --at)
    {
        const auto* record = tail.data() + at;
        if (little (record, 4) != 0x06054b50u)
            continue;
        const auto recordAt = length - tailLength + static_cast<std::uint64_t> (at);
        // Widened to 64 bits so that the sum below cannot wrap: 4294967295 + 46 would come out as
        // 45 in 32 bits.
        const std::uint64_t entries = little (record + 10, 2);
        const std::uint64_t directoryBytes = little (record + 12, 4);
        const std::uint64_t directoryAt = little (record + 16, 4);
        if (entries == 0)
            return unreadable ("no entries");
        // Once this holds, directoryAt is no greater than recordAt, so length - directoryAt
        // further down cannot go below zero.
        if (directoryAt + directoryBytes > recordAt)
            return unreadable ("the zip's directory lies outside the file");
        if (entries > kMostZipEntries || directoryBytes > kMostZipDirectoryBytes)
            return ZipDirectoryFault { Stage::refused, pack::RefusalKind::tooLarge,
                                       "the zip's directory lists " + std::to_string (entries) + " entries in "
                                           + std::to_string (directoryBytes) + " bytes" };
        // Each entry takes at least its 46-byte fixed header, so 3 entries need 138 bytes and a
        // directory of 100 is refused.
        if (entries * kDirectoryHeader > directoryBytes)
            return unreadable ("the zip's directory is shorter than its entries");
        // The zip reader takes the directory from its offset to the file's end into memory.
        if (length - directoryAt > kMostZipDirectoryBytes + kRecord + kMostComment)
            return unreadable ("the zip's directory lies outside the file");
        // The test just above also stops a small directory placed far from the end: 46 bytes at
        // offset 0 of a 50 MB file pass the earlier checks, yet would have the whole file loaded.
        return std::nullopt;
    }
    // A file that is no zip at all, such as a renamed text, ends here after the whole tail was
    // searched.
    return unreadable ("no entries");
}
}
