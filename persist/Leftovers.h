#pragma once

#include "persist/FileHandle.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The files and folders the app makes for a work that a kill can leave behind: a library copy's
// partial file beside its target, a pack zip's part file beside its target, the file beside each
// file written whole (an exported WAV, a bundle), a pack build's folder in the temporary folder.
// This unit alone names, makes, holds, marks and sweeps them. Each is locked (flock, for the
// work's length) and marked as the app's (an extended attribute naming the process) before it
// stands under its work's name: a file is made without a name (O_TMPFILE) and linked there once
// marked, a folder is made under a name of its own and renamed there once marked, so a kill at
// any step leaves nothing under a work's name without its mark. A finished file keeps the mark
// until it stands at its target's name, which no sweep looks at. A sweep removes only a thing of
// the kind made in that folder, under that kind's name, owned by this user, carrying the mark, and
// whose lock it can take: a lock goes with its process, so no running Halcyra holds it. A user's
// file or folder that merely looks like one is never touched.
namespace vesk::library::transfer
{
using LeftoverLog = std::function<void (const std::string& line)>;

enum class WorkKind
{
    copy,           // "TARGET.partial", "TARGET.partial-N" beside a library copy's target
    zipPart,        // ".NAME.HEX.part" beside a pack zip's or bundle's target
    buildFolder,    // "halcyra-pack-XXXXXX" in the temporary folder (".halcyra-pack-XXXXXX" until marked)
    wholeFile,      // "NAME.HEX6" beside a file written whole: an exported WAV, a bundle's zip
};

// A file or folder of a work, held and marked; the descriptor stays open while the work runs.
struct WorkPlace
{
    std::string path;
    FileHandle handle;
};

// Any thread. Makes the work file of kind copy, zipPart or wholeFile for the target (a new name
// beside it), or the work folder of kind buildFolder in the folder given (mode 0700), held and
// marked. Files are created with mode 0666 so the umask decides. None when nothing could be made;
// error then holds the errno. On a volume that cannot make a file without a name, the file is
// made at its name and marked at once after.
std::optional<WorkPlace> makeWork (WorkKind kind, const std::string& targetOrFolder, int& error);

// Takes the mark off a work file that has become a finished one, once it stands at its target's
// name (placedAt): a kill before that leaves a marked file under the work's name, which the next
// sweep takes. Any thread.
void endWork (WorkKind kind, const FileHandle& held, const std::string& placedAt);

// Notes, in the per-user temporary root, a folder the user picked where copies or zips are
// written, so that the next start sweeps it too. Any thread; a folder that cannot be noted is left
// to the sweep before the next work there.
void rememberWorkPlace (const std::filesystem::path& folder);

// Removes from the folder (not below it) the leftovers of that kind; a copy's "-journal" goes
// with the copy it belongs to. How many were removed; a failed removal is one log line. Any thread.
int sweepLeftovers (WorkKind kind, const std::filesystem::path& folder, const LeftoverLog& log);

// The start-up's sweep as its thread and the one that started it share it, so that either may
// end first.
class RememberedSweep
{
public:
    // Asks the sweep to stop once the folder it is in is done and waits, at most `bound`, for it
    // to end: a folder on a mount that does not answer holds the caller no longer than that. Once
    // asked, the sweep writes nothing more, nor does it make the data folder's temporary folder
    // (only a write it had begun may still end later). True when it ended. Any thread.
    bool stop (std::chrono::milliseconds bound);

    // Whether the sweep's thread is done with it. Any thread.
    bool ended() const;

    // The sweep's side: whether it may go on to its next folder; begins a write when it may
    // (writeDone then ends it); marks its end.
    bool goOn() const;
    bool beginWrite();
    void writeDone();
    void end();

private:
    mutable std::mutex lock;
    std::condition_variable changed;
    bool stopAsked = false, writing = false, over = false;
};

// The start-up's sweep: build folders in the temporary folder, copies, zip parts and the files
// beside files written whole in every folder rememberWorkPlace noted; folders that are gone, or
// hold no marked work any more, are forgotten, and the note goes with the last; a folder noted
// while the sweep runs stays noted. Runs on a thread of its own, so a folder on a mount that does
// not answer never holds the window; the list's place in the data folder is found (and made) here,
// before. done, if given, runs on that thread once the sweep has ended. Null when the thread could
// not start.
std::shared_ptr<RememberedSweep> sweepRememberedLeftovers (LeftoverLog log, std::function<void (int removed)> done = {});

// The temporary folder where builds make their folders.
std::filesystem::path buildFolderBase();
}

namespace vesk::library::transfer::detail
{
// Whether a name is one the app gives things of that kind (its own file, a copy's journal, or a
// build folder's name until it is marked).
enum class LeftoverName { none, work, copyJournal, unmarkedFolder };
LeftoverName leftoverName (WorkKind kind, const std::string& fileName);

// The sweep of the start, here and now.
int sweepRememberedNow (const LeftoverLog& log);

// The steps of a work's making and ending: made (the file without a name, or the folder under its
// own name, not yet marked), marked (locked and marked, not yet under the work's name), named
// (under the work's name: the work begins), placed (the finished file at its target's name, its
// mark not yet taken off).
enum class WorkStep { made, marked, named, placed };

// Called at each step with the path the thing has then (empty while a file has no name): lets a
// test stop a real process exactly between two steps. Any thread; returns the pause it replaces.
using WorkPause = void (*)(WorkKind kind, WorkStep step, const std::string& path);
WorkPause replaceWorkPause (WorkPause pause);

// How many start sweeps have not ended: a test waits for none before it takes away the folders
// they work in. Any thread.
int sweepsRunning();

// Called once by the start's sweep between its reading of the noted folders and its writing the
// list back. Any thread; returns the pause it replaces.
using SweepPause = void (*)();
SweepPause replaceSweepPause (SweepPause pause);
}
