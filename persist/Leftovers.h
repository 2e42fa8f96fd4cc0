#pragma once

#include <filesystem>
#include <functional>
#include <string>

// What a killed Halcyra leaves behind: a library copy's partial file and its journal beside the
// target, a pack build's "halcyra-pack-" folder and its zip's ".part" file, a rollback's private
// copy. Whoever makes one holds an flock on it for as long as the work runs; the lock goes with the
// process, so a thing whose lock can be taken is owned by no running Halcyra.
namespace vesk::library::transfer
{
using LeftoverLog = std::function<void (const std::string& line)>;

// Takes the work lock on a file or folder the app has just made, through a descriptor of it that
// stays open for the work's length, and marks it as the app's (an extended attribute naming the
// process). False when the lock cannot be had: a sweep holds it and is removing the thing, which
// the maker then gives up. Any thread.
bool holdAsWork (int descriptor);

// Takes the mark off a file that became a finished one (a copy or zip put at its target's name).
void endWork (int descriptor);

// Notes, in the per-user temporary root, a folder where work writes temporary files, so that the
// next start sweeps it too. Any thread; a folder that cannot be noted is left to the sweep before
// the next work there.
void rememberWorkPlace (const std::filesystem::path& folder);

// Removes from the folder (not below it) what a killed Halcyra left there, owned by this user,
// named as the app names its temporary files and held by no running Halcyra: "NAME.partial" and
// "NAME.partial-N" library copies with their "-journal" once the copy is gone, ".NAME.HEX.part"
// zips, both only when they carry the app's mark, and "halcyra-pack-XXXXXX" and "rollback-XXXXXX"
// folders. Links are never followed and
// nothing else is touched. How many were removed; a failed removal is one log line. Any thread.
int sweepLeftovers (const std::filesystem::path& folder, const LeftoverLog& log);

// The start-up's sweep: the per-user temporary root, the system's temporary folder and every folder
// rememberWorkPlace noted; folders that are gone are forgotten, and the note goes with the last.
int sweepRememberedLeftovers (const LeftoverLog& log);
}

namespace vesk::library::transfer::detail
{
// Which kind of leftover a name is, by its name alone.
enum class LeftoverName { none, copy, copyJournal, zipPart, buildFolder, rollbackFolder };
LeftoverName leftoverName (const std::string& fileName);
}
