#include "tests/road/KillChild.h"

#include "tests/app/shell/MainFixture.h"
#include "tests/persist/PackTakes.h"
#include "tests/persist/QueryLibrary.h"

#include "app/packs/PackMaker.h"
#include "export/WavWriter.h"
#include "persist/CapturedTake.h"
#include "persist/Leftovers.h"
#include "persist/LibraryCopy.h"
#include "persist/Opened.h"
#include "persist/SessionOps.h"
#include "tests/support/SpawnSelf.h"
#include "tests/support/StopAtWrite.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace road
{
namespace
{
using vesk::library::transfer::OpenMode;

void quiet (const std::string&) {}

// A capture of two microphones and five seconds as the Capture page hands it to the library;
// its audio lives in `audio`.
vesk::library::CapturedTake capturedRow (std::vector<std::vector<float>>& audio)
{
    using namespace vesk::library;
    CapturedTake row;
    row.capturedAt = 1700000000000;
    row.appVersion = "v0.4.0";
    row.interfaceName = "Killed interface";
    row.rig = vesk::library::testing::completeRig();
    row.sweep = { 20.0, 20000.0, 5.0, 1.0 };
    row.sampleRate = 48000;
    audio.reserve (2);
    for (int m = 0; m < 2; ++m)
    {
        auto& ir = audio.emplace_back (240000);
        for (std::size_t i = 0; i < ir.size(); ++i)
            ir[i] = static_cast<float> (0.5 * std::exp (-static_cast<double> (i) / 40000.0) * std::cos (0.07 * (m + 1) * static_cast<double> (i)));
        CapturedChannel channel;
        channel.slot = m == 0 ? "grille_a" : "grille_b";
        channel.input = m + 1;
        channel.placement.micModel = Id<MicModelTag> { m + 1 };
        channel.placement.radiusMm = 20.0 * (m + 1);
        channel.placement.aimDeg = 0.0;
        channel.placement.angleDeg = 90.0;
        channel.placement.distanceMm = 20.0;
        channel.placement.distanceUnit = "cm";
        channel.measurement = { -6.0, 40.0, 45.0, 256, 12, 0, static_cast<std::int32_t> (ir.size()) };
        channel.raw = ir;
        channel.ir = ir;
        row.channels.push_back (channel);
    }
    return row;
}

// Saves the capture into a session of the library again and again, as the Capture page's save
// does; says "saving N" as each save starts and "saved N" once it is in.
int saveTakes (const std::string& path)
{
    auto opened = vesk::library::transfer::open (path, OpenMode::chosen, quiet);
    if (! opened.ok())
        return 2;
    auto& library = opened.value().store->library;
    const auto session = library.guard ("session", [&] { return vesk::library::insertSession (library, "Killed while saving", "Jo", "cm"); });
    if (! session.ok())
        return 2;
    std::vector<std::vector<float>> audio;
    const auto row = capturedRow (audio);
    for (int n = 1; n < 10000; ++n)
    {
        std::cout << "saving " << n << std::endl;
        if (const auto saved = vesk::library::insertCapturedTake (library, row, session.value()); ! saved.ok())
        {
            std::cout << "refused: " << saved.failure().message << std::endl;
            return 3;
        }
        std::cout << "saved " << n << std::endl;
    }
    return 0;
}

// The moment a child stops at for good, once it has said "at MOMENT": a step of a work's making
// or ending ("copy made", "buildFolder named", "zipPart placed"...), "reading" while the copy
// reads the library, "written" once the copy is written and purged, before its sync.
std::string& stopAt()
{
    static std::string moment;
    return moment;
}

[[noreturn]] void stopHere (const std::string& moment)
{
    std::cout << "at " << moment << std::endl;
    for (;;)
        ::pause();
}

void stopAtTheMomentNamed (const std::string& moment)
{
    using namespace vesk::library::transfer;
    stopAt() = moment;
    detail::replaceWorkPause ([] (WorkKind kind, detail::WorkStep step, const std::string&)
    {
        static const char* const kinds[] = { "copy", "zipPart", "buildFolder", "wholeFile" };
        static const char* const steps[] = { "made", "marked", "named", "placed" };
        const auto moment = std::string (kinds[static_cast<int> (kind)]) + " " + steps[static_cast<int> (step)];
        if (moment == stopAt())
            stopHere (moment);
    });
    detail::replaceReadingPause ([] (const std::string&) { if (stopAt() == "reading") stopHere ("reading"); });
    detail::replaceExportPause ([] (const std::string&) { if (stopAt() == "written") stopHere ("written"); });
}

// Copies the library to "copy.db" in the folder, stopping at the moment named; says "copied" after.
int copyLibrary (const std::string& path, const std::string& folder, const std::string& moment)
{
    auto opened = vesk::library::transfer::open (path, OpenMode::chosen, quiet);
    if (! opened.ok())
        return 2;
    stopAtTheMomentNamed (moment);
    const auto done = vesk::library::transfer::exportLibrary (opened.value().store->library, folder + "/copy.db", false);
    if (! done.ok())
        return 3;
    std::cout << "copied" << std::endl;
    return 0;
}

// Writes one IR as the take export writes it into the user's folder, stopping at the moment named.
int exportWav (const std::string& folder, const std::string& moment)
{
    stopAtTheMomentNamed (moment);
    std::vector<double> ir (4096);
    for (std::size_t i = 0; i < ir.size(); ++i)
        ir[i] = 0.5 * std::exp (-static_cast<double> (i) / 400.0);
    const auto written = vesk::packexport::writeTrimmedIr (juce::File (juce::String (folder)).getChildFile ("A.wav"), ir, 1024, 48000.0);
    std::cout << (written ? "written" : "refused") << std::endl;
    return written ? 0 : 3;
}

// The real main component on the data folder the environment names: two takes captured into its
// session, then Make pack to the target, stopping at the moment named; says "built" after.
int buildPack (const std::string& target, const std::string& moment)
{
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;
    int code = 0;
    {
        const auto* data = std::getenv ("HALCYRA_DATA_DIR");
        auto main = std::make_unique<CaptureComponent> (std::filesystem::path (data).append ("library.db"));
        // An existing library gets its first session once its start-up check has passed.
        if (! testwait::until ([&main] { return CaptureComponentProbe::currentSession (*main).has_value(); }))
            return 5;
        auto& library = CaptureComponentProbe::library (*main);
        const auto session = CaptureComponentProbe::currentSession (*main)->id;
        for (int t = 0; t < 2; ++t)
            vesk::library::testing::writeCapturedTake (library, session, 3);
        stopAtTheMomentNamed (moment);
        main->openPackMaker();
        auto& maker = main->packMakerInUse();
        maker.dialog.licenceChoice.setSelectedId (1, juce::sendNotificationSync);
        maker.picked (juce::File (target));
        if (! maker.dialog.isBusy())
            code = 3;
        else
        {
            if (! testwait::until ([&maker] { return ! maker.dialog.isBusy(); }, 120000))
                code = 4;
            std::cout << "built" << std::endl;
        }
        main.reset();
    }
    return code;
}

// Saves one take into a session of the library and stops for good once the save's first page
// reached the file, early in the save (a cache of two pages): says "stopped" then.
int saveStopped (const std::string& path)
{
    auto opened = vesk::library::transfer::open (path, OpenMode::chosen, quiet);
    if (! opened.ok())
        return 2;
    auto& library = opened.value().store->library;
    const auto session = library.guard ("session", [&] { return vesk::library::insertSession (library, "Stopped while saving", "Jo", "cm"); });
    if (! session.ok())
        return 2;
    library.db.exec ("PRAGMA cache_size = 2");
    if (! stopatwrite::arm (opened.value().path, "stopped"))
        return 4;
    vesk::library::testing::writeCapturedTake (library, session.value(), 2, 48000, 48000);
    std::cout << "not stopped" << std::endl;
    return 3;
}
}

int childMain (const std::vector<std::string>& arguments)
{
    if (arguments.size() == 2 && arguments[0] == "save-stopped")
        return saveStopped (arguments[1]);
    if (arguments.size() == 2 && arguments[0] == "save-takes")
        return saveTakes (arguments[1]);
    if (arguments.size() == 4 && arguments[0] == "copy-library")
        return copyLibrary (arguments[1], arguments[2], arguments[3]);
    if (arguments.size() == 3 && arguments[0] == "build-pack")
        return buildPack (arguments[1], arguments[2]);
    if (arguments.size() == 3 && arguments[0] == "export-wav")
        return exportWav (arguments[1], arguments[2]);
    return 2;
}

Child startChild (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment)
{
    Child child;
    child.pid = testchild::spawnSelf (arguments, extraEnvironment, child.output);
    return child;
}

bool readUntil (Child& child, const std::string& line)
{
    std::string current;
    char c = 0;
    for (;;)
    {
        const auto n = ::read (child.output, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c != '\n')
        {
            current += c;
            continue;
        }
        if (current == line)
            return true;
        current.clear();
    }
}

bool killChild (Child& child)
{
    if (child.pid <= 0)
        return false;
    ::kill (child.pid, SIGKILL);
    int status = 0;
    while (::waitpid (child.pid, &status, 0) < 0 && errno == EINTR) {}
    child.pid = -1;
    if (child.output >= 0)
        ::close (child.output);
    child.output = -1;
    return WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL;
}

int waitChild (Child& child)
{
    int status = 0;
    while (::waitpid (child.pid, &status, 0) < 0 && errno == EINTR) {}
    child.pid = -1;
    if (child.output >= 0)
        ::close (child.output);
    child.output = -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
}
