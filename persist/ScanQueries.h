#pragma once

#include "persist/Records.h"

#include <optional>
#include <string>
#include <vector>

namespace vesk::library
{
class Library;

// One radius scan of a session as stored: the grille place it runs on and its stops in mm.
struct Scan
{
    std::string place; // mic_slot code, "grille_a" to "grille_d"
    double stepMm = 5;
    std::optional<double> endMm; // absent: runs until it is stopped
    double startMm = 0;
    double currentMm = 0;

    bool operator== (const Scan&) const = default;
};

// Every function here runs inside Library::guard on the owner thread and throws on failure.
// A missing session is refused (gone) by each.

// The session's scans in the order of the mic_slot lookup.
std::vector<Scan> readScans (Library& library, Id<SessionTag> session);

// Writes the place's scan over the stored one, or adds it. A number that is not finite is
// refused (invalid); the schema refuses bounds outside its own and a place off the grille.
void writeScan (Library& library, Id<SessionTag> session, const Scan& scan);

// Stops the place's scan; a place without a scan is no failure.
void deleteScan (Library& library, Id<SessionTag> session, const std::string& placeCode);
}
