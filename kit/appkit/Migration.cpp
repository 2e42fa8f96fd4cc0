/*
 * Carries an app's data from the places of its former names to its current place. carry asks the
 * provider for the places, sweeps old staging copies, then runs carryData and carryMergeFolder,
 * which report through one Outcome. Both build a staging copy beside the target in stageAndPlace
 * and rename it into place, so a half-made copy does not appear under the target's name. Former
 * places are read and not changed, and a target that already holds something is left as it is.
 */
#include "kit/appkit/Migration.h"

#include "kit/appkit/NoReplaceRename.h"
#include "kit/appkit/Utf8Text.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korvell::appkit::migration
{
namespace
{
// Folders nested deeper than this are refused rather than copied: a loop of hard-to-see links or
// a damaged tree must not run the carry out of file handles or stack.
constexpr int kMaxDepth = 128;
constexpr std::size_t kStagingHexDigits = 8;
// A staging copy younger than this may belong to a carry still running in another process.
constexpr std::time_t kStaleSeconds = 24 * 60 * 60;
constexpr std::size_t kCopyBufferBytes = 16384;

using detail::EntryKind;
using detail::Renamed;

std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }
juce::File fileOf (const std::string& path) { return juce::File (juce::String::fromUTF8 (path.c_str())); }
bool isSet (const juce::File& file) { return file != juce::File(); }

bool lstatOf (const juce::File& file, struct stat& info) { return ::lstat (pathOf (file).c_str(), &info) == 0; }

// lstat looks at the entry itself, so a link that leads nowhere still counts as existing and its
// name as taken.
bool existsOrLink (const juce::File& file)
{
    struct stat info {};
    return lstatOf (file, info);
}

bool isLink (const juce::File& file)
{
    struct stat info {};
    return lstatOf (file, info) && S_ISLNK (info.st_mode);
}

bool isRealFolder (const juce::File& file)
{
    struct stat info {};
    return lstatOf (file, info) && S_ISDIR (info.st_mode);
}

bool leadsToFolder (const juce::File& file)
{
    struct stat info {};
    return ::stat (pathOf (file).c_str(), &info) == 0 && S_ISDIR (info.st_mode);
}

bool leadsToRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (pathOf (file).c_str(), &info) == 0 && S_ISREG (info.st_mode);
}

// Every name but "." and "..", hidden ones included, in listing order; none when unreadable.
// Names are kept byte for byte: on Linux two spellings of one name are two files, so bringing
// them to one Unicode form would name a file that is not there.
std::optional<std::vector<std::string>> namesIn (const juce::File& folder)
{
    DIR* dir = ::opendir (pathOf (folder).c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::vector<std::string> names;
    while (const auto* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);
        if (name != "." && name != "..")
            names.push_back (name);
    }
    ::closedir (dir);
    return names;
}

// An unreadable folder counts as holding something, so that its carry is tried and fails
// instead of being passed over.
bool holdsVisibleEntry (const juce::File& folder)
{
    const auto names = namesIn (folder);
    if (! names)
        return true;
    for (const auto& name : *names)
        if (name.front() != '.')
            return true;
    return false;
}

// An unreadable folder gives false, so it is not mistaken for an empty one that may be removed.
bool isEmptyRealFolder (const juce::File& folder)
{
    if (! isRealFolder (folder))
        return false;
    const auto names = namesIn (folder);
    return names && names->empty();
}

// Keeps a folder from being copied into itself or into its own parent. "/x/App" and "/x/App2" are
// disjoint, "/x/App" and "/x/App/old" are not.
bool disjoint (const juce::File& a, const juce::File& b)
{
    return a != b && ! a.isAChildOf (b) && ! b.isAChildOf (a);
}

// With no settings name, the folder field is itself the path of the settings file.
juce::File settingsFileOf (const Places& places)
{
    return places.settingsName.isEmpty() ? places.folder : places.folder.getChildFile (places.settingsName);
}

// Must match just what chooseStaging produces, the prefix and eight lower-case hex digits, because
// sweepStaging deletes old entries that pass. Seven digits or an upper-case "A" fail.
bool isStagingName (const std::string& name)
{
    const std::string prefix (kStagingPrefix);
    if (name.size() != prefix.size() + kStagingHexDigits || name.compare (0, prefix.size(), prefix) != 0)
        return false;
    return name.find_first_not_of ("0123456789abcdef", prefix.size()) == std::string::npos;
}

juce::File chooseStaging (const juce::File& folder)
{
    for (;;)
    {
        const auto digits = juce::Uuid().toString().substring (0, static_cast<int> (kStagingHexDigits));
        const auto candidate = folder.getChildFile (juce::String (kStagingPrefix) + digits);
        if (! existsOrLink (candidate))
            return candidate;
    }
}

// The name with " (2)", " (3)", ... before its extension, the first that nothing holds.
juce::File freeName (const juce::File& folder, const std::string& name)
{
    // The last dot counts, unless it is the leading one: "a.tar.gz" gives "a.tar (2).gz" and
    // ".profile" gives ".profile (2)".
    const auto dot = name.find_last_of ('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const auto stem = hasExtension ? name.substr (0, dot) : name;
    const auto extension = hasExtension ? name.substr (dot) : std::string();
    for (int n = 2;; ++n)
    {
        const auto candidate = fileOf (pathOf (folder) + "/" + stem + " (" + std::to_string (n) + ")" + extension);
        if (! existsOrLink (candidate))
            return candidate;
    }
}

bool makeFolder (const juce::File& folder)
{
    if (::mkdir (pathOf (folder).c_str(), 0777) == 0)
        return true;
    // errno is read before isRealFolder makes another system call that could change it. A link to
    // a folder is refused, so a copy does not write through it.
    return errno == EEXIST && isRealFolder (folder);
}

bool copyFile (const juce::File& from, const juce::File& to)
{
    // FileOutputStream opens an existing file and writes on at its end, so a taken name has to be
    // refused first.
    if (existsOrLink (to))
        return false;
    juce::FileInputStream in (from);
    if (! in.openedOk())
        return false;
    const auto length = in.getTotalLength();
    bool ok = false;
    {
        juce::FileOutputStream out (to, kCopyBufferBytes);
        if (! out.openedOk())
            return false;
        // -1 means up to the end of the source. A byte count other than the length read beforehand
        // is a failure, as when the source shrinks during the copy. The status is asked after the
        // flush, since buffered bytes may fail to be written only then.
        const auto written = out.writeFromInputStream (in, -1);
        out.flush();
        ok = written == length && out.getStatus().wasOk();
    }
    return ok;
}

void removeTree (const juce::File& file)
{
    std::error_code ignored;
    std::filesystem::remove_all (std::filesystem::path (pathOf (file)), ignored); // never follows links
}

// The folders above target that are missing, nearest first, up to the first that exists.
std::vector<juce::File> missingAncestors (const juce::File& target)
{
    std::vector<juce::File> missing;
    for (auto folder = target.getParentDirectory(); ! folder.isRoot() && ! existsOrLink (folder);
         folder = folder.getParentDirectory())
        missing.push_back (folder);
    return missing;
}

// Builds a staging copy beside target with fill and renames it into place without replacing.
Status stageAndPlace (const juce::File& target, EntryKind kind, const std::function<bool (const juce::File&)>& fill)
{
    // Listed before createDirectory makes them; afterwards none would be missing, and a failed
    // attempt could not take its own folders away again.
    const auto ancestors = missingAncestors (target);
    std::optional<juce::File> staging;
    auto placed = Renamed::failed;

    if (target.getParentDirectory().createDirectory().wasOk())
    {
        // Sharing the target's parent keeps the rename within one folder, so it moves a name and
        // copies no data.
        staging = chooseStaging (target.getParentDirectory());
        if (fill (*staging))
            placed = detail::renameNoReplace (pathOf (*staging), pathOf (target), kind);
    }
    if (placed == Renamed::done)
        return Status::carried;

    if (staging)
        removeTree (*staging);
    // The nearest folder goes first, so that its parent can be empty when its turn comes.
    for (const auto& folder : ancestors)
        ::rmdir (pathOf (folder).c_str()); // only empty folders go
    // A target that appeared in the meantime, for instance from another process, makes this
    // present and not failed.
    return existsOrLink (target) ? Status::present : Status::failed;
}

bool createMarker (const juce::File& folder)
{
    const auto marker = folder.getChildFile (kCarriedMarker);
    return existsOrLink (marker) || marker.create().wasOk();
}

// Copies the former folder, then adjusts the settings file and the marker inside the staging copy,
// so the target appears with its final names in one step. When the lambda returns false, the whole
// copy is dropped.
Status carryWholeFolder (const Places& former, const Places& current, Outcome& outcome)
{
    const auto& target = current.folder;
    return stageAndPlace (target, EntryKind::folder, [&] (const juce::File& staging)
    {
        if (! detail::copyTree (former.folder, staging, outcome))
            return false;

        // A former settings file that was a link comes over as its content, never as a link.
        const auto copied = staging.getChildFile (former.settingsName);
        // copyTree remade the link with its old text, so a relative one could lead elsewhere from
        // the new place. It is unlinked first because copyFile refuses a taken name. If the source
        // does not lead to a regular file, the copy goes without it.
        if (isLink (copied))
        {
            if (::unlink (pathOf (copied).c_str()) != 0)
                return false;
            const auto source = settingsFileOf (former);
            if (leadsToRegularFile (source) && ! copyFile (source, copied))
                return false;
        }

        // rename would replace a file that already bears the current settings name, so in that
        // case both files keep the names they came with.
        const auto renamed = staging.getChildFile (current.settingsName);
        if (former.settingsName != current.settingsName && existsOrLink (copied) && ! existsOrLink (renamed)
            && ::rename (pathOf (copied).c_str(), pathOf (renamed).c_str()) != 0)
            return false;

        // The merge folder can lie inside the folder just copied. Marking its copy makes
        // carryMergeFolder, which runs next, report present and leave it alone.
        if (isSet (current.mergeFolder) && current.mergeFolder.isAChildOf (current.folder))
        {
            const auto counterpart = staging.getChildFile (current.mergeFolder.getRelativePathFrom (current.folder));
            if (isRealFolder (counterpart) && holdsVisibleEntry (counterpart) && ! createMarker (counterpart))
                return false;
        }
        return true;
    });
}

Status carrySettingsFile (const juce::File& source, const juce::File& target)
{
    return stageAndPlace (target, EntryKind::file, [&] (const juce::File& staging)
    {
        return copyFile (source, staging);
    });
}

using Formers = std::vector<std::pair<juce::String, Places>>;

// The first former name, in the card's order, that has something to carry decides the result;
// later ones are not tried, even after a failure.
void carryData (const Places& current, const Formers& formers, Outcome& outcome)
{
    if (! isSet (current.folder))
        return;
    const auto target = settingsFileOf (current);
    const bool folderBlocked = current.settingsName.isNotEmpty() && existsOrLink (current.folder)
                            && ! leadsToFolder (current.folder);
    if (existsOrLink (target) || folderBlocked)
    {
        outcome.status = Status::present;
        return;
    }

    for (const auto& [name, former] : formers)
    {
        // Without a settings name the dead-link test is left out, because folder is then a file
        // and a working link to it would look dead.
        if (! isSet (former.folder) || (former.settingsName.isNotEmpty() && detail::deadLink (former.folder)))
            continue;
        const auto source = settingsFileOf (former);
        const bool currentFree = ! existsOrLink (current.folder) || isEmptyRealFolder (current.folder);

        // The empty current folder is removed last, only once everything else says the whole
        // former folder will take its place.
        const bool wasEmptyFolder = existsOrLink (current.folder);
        // The tests stop at the first false, which keeps rmdir behind all the others. If rmdir
        // fails, whole is false and the settings file alone is tried.
        const bool whole = current.settingsName.isNotEmpty() && former.settingsName.isNotEmpty() && currentFree
                        && leadsToFolder (former.folder) && disjoint (former.folder, current.folder)
                        && holdsVisibleEntry (former.folder)
                        && (! wasEmptyFolder || ::rmdir (pathOf (current.folder).c_str()) == 0);

        if (whole)
        {
            outcome.status = carryWholeFolder (former, current, outcome);
            // A failed carry leaves the current place as it found it, empty folder included.
            if (outcome.status == Status::failed && wasEmptyFolder)
                makeFolder (current.folder);
        }
        else if (leadsToRegularFile (source))
            outcome.status = carrySettingsFile (source, target);
        else
            continue;

        if (outcome.status != Status::present)
            outcome.from = name;
        return;
    }
}

// Joins the merge folders of all former names into one target, where carryData settles for a
// single former place.
void carryMergeFolder (const Places& current, const Formers& formers, Outcome& outcome)
{
    const auto& target = current.mergeFolder;
    if (! isSet (target))
        return;

    Formers gathered;
    for (const auto& entry : formers)
    {
        const auto& folder = entry.second.mergeFolder;
        if (isSet (folder) && leadsToFolder (folder) && ! detail::deadLink (folder) && holdsVisibleEntry (folder)
            && disjoint (folder, target))
            gathered.push_back (entry);
    }

    if (gathered.empty())
    {
        outcome.mergeStatus = existsOrLink (target) ? Status::present : Status::nothing;
        return;
    }

    if (existsOrLink (target))
    {
        const auto names = namesIn (target);
        // Just an empty, unmarked real folder gives way, and it has to, since the rename does not
        // replace. The marker keeps a folder from being filled again after the user has cleared
        // out the rest.
        const bool leaveAlone = existsOrLink (target.getChildFile (kCarriedMarker)) || ! leadsToFolder (target)
                             || isLink (target) || ! names || ! names->empty();
        if (leaveAlone || ::rmdir (pathOf (target).c_str()) != 0)
        {
            outcome.mergeStatus = Status::present;
            return;
        }
    }

    std::vector<std::pair<juce::String, juce::String>> recorded;
    outcome.mergeStatus = stageAndPlace (target, EntryKind::folder, [&] (const juce::File& staging)
    {
        if (! makeFolder (staging))
            return false;
        for (std::size_t i = 0; i < gathered.size(); ++i)
        {
            const auto& [name, former] = gathered[i];
            // Without a mergeName the first gathered folder fills the root and each later one a
            // subfolder under its former name: for "A" and "B", A's files lie at the top and B's
            // in "B".
            const auto sub = former.mergeName.value_or (i == 0 ? juce::String() : name);
            auto destination = sub.isEmpty() ? staging : staging.getChildFile (sub);
            // getChildFile resolves ".." and absolute paths, so a name that leads out of the
            // staging folder falls back to its root.
            if (destination != staging && ! destination.isAChildOf (staging))
                destination = staging;
            // An earlier folder may have brought a file called "B"; the subfolder then becomes "B
            // (2)".
            if (destination != staging && existsOrLink (destination) && ! isRealFolder (destination))
                destination = freeName (destination.getParentDirectory(), destination.getFileName().toStdString());
            if (! destination.getParentDirectory().createDirectory().wasOk())
                return false;

            recorded.emplace_back (name, destination == staging ? juce::String() : destination.getRelativePathFrom (staging));
            if (! detail::copyTree (former.mergeFolder, destination, outcome))
                return false;
        }
        return createMarker (staging);
    });

    if (outcome.mergeStatus == Status::present)
        return;
    // After a failure partway, the folders not yet recorded are added with their planned names, so
    // merged has an entry for each gathered one.
    for (std::size_t i = recorded.size(); i < gathered.size(); ++i)
    {
        const auto& [name, former] = gathered[i];
        recorded.emplace_back (name, former.mergeName.value_or (i == 0 ? juce::String() : name));
    }
    outcome.merged = std::move (recorded);
}
}

namespace detail
{
bool deadLink (const juce::File& file)
{
    return isLink (file) && ! leadsToFolder (file);
}

void sweepStaging (const juce::File& folder)
{
    if (! isSet (folder) || ! leadsToFolder (folder))
        return;
    const auto names = namesIn (folder);
    if (! names)
        return;
    const auto now = std::time (nullptr);
    for (const auto& name : *names)
    {
        if (! isStagingName (name))
            continue;
        const auto entry = fileOf (pathOf (folder) + "/" + name);
        struct stat info {};
        // Links stay, and the age is the entry's own modification time: more than 86400 seconds
        // must have passed.
        if (lstatOf (entry, info) && ! S_ISLNK (info.st_mode) && now - info.st_mtime > kStaleSeconds)
            removeTree (entry);
    }
}

bool copyTree (const juce::File& from, const juce::File& to, Outcome& outcome, int depth)
{
    if (depth > kMaxDepth || ! leadsToFolder (from))
        return false;
    const auto names = namesIn (from);
    if (! names || ! makeFolder (to))
        return false;

    for (const auto& name : *names)
    {
        // The marker speaks for the folder it lies in; copied along, it would make the new place
        // look already carried.
        if (name == kCarriedMarker)
            continue;
        const auto source = fileOf (pathOf (from) + "/" + name);
        struct stat info {};
        if (! lstatOf (source, info))
            return false;

        auto destination = fileOf (pathOf (to) + "/" + name);
        // A folder merges into a real folder of the same name. Anything else gets a free name, so
        // "notes.txt" arrives as "notes (2).txt" when the first is taken.
        const bool intoExistingFolder = S_ISDIR (info.st_mode) && isRealFolder (destination);
        if (existsOrLink (destination) && ! intoExistingFolder)
            destination = freeName (to, name);

        // Links are remade and not followed, so their targets are not copied. Entries that are
        // neither link, regular file nor folder, such as sockets, are passed over without failing
        // the copy.
        if (S_ISLNK (info.st_mode))
        {
            // The spare byte exposes a cut-off link text: for a size of 10 the buffer is 11, and a
            // result of 11 means the link grew since lstat. A reported size of 0 gets room for
            // 4096 bytes.
            std::string linkTarget (static_cast<std::size_t> (info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
            const auto length = ::readlink (pathOf (source).c_str(), linkTarget.data(), linkTarget.size());
            const bool made = length >= 0 && static_cast<std::size_t> (length) < linkTarget.size()
                           && ::symlink (linkTarget.substr (0, static_cast<std::size_t> (length)).c_str(),
                                         pathOf (destination).c_str()) == 0;
            ++(made ? outcome.linksKept : outcome.linksLost);
        }
        else if (S_ISREG (info.st_mode))
        {
            if (! copyFile (source, destination))
                return false;
        }
        else if (S_ISDIR (info.st_mode))
        {
            if (! copyTree (source, destination, outcome, depth + 1))
                return false;
        }
    }
    return true;
}
}

Outcome carry (const Card& card, const PlacesProvider& places)
{
    Outcome outcome;
    if (! places)
        return outcome;

    const auto currentName = fromUtf8 (card.displayName);
    Formers formers;
    for (const auto& former : card.formerNames)
    {
        const auto name = fromUtf8 (former);
        // The current name among the former ones would make the place its own source, so it is
        // skipped, as are empty names.
        if (name.isNotEmpty() && name != currentName)
            formers.emplace_back (name, places (name));
    }

    const auto current = places (currentName);
    if (isSet (current.folder))
    {
        detail::sweepStaging (current.folder.getParentDirectory());
        // Staging copies of the whole folder lie beside it, those of the settings file beside that
        // file. Both parents are swept, but just once when they are the same.
        const auto settingsFolder = settingsFileOf (current).getParentDirectory();
        if (settingsFolder != current.folder.getParentDirectory())
            detail::sweepStaging (settingsFolder);
    }
    if (isSet (current.mergeFolder))
        detail::sweepStaging (current.mergeFolder.getParentDirectory());

    // Data goes first: a merge folder placed inside current.folder would leave that folder
    // non-empty and rule out carrying the former folder whole.
    carryData (current, formers, outcome);
    carryMergeFolder (current, formers, outcome);
    return outcome;
}
}
