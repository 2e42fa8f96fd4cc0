#pragma once

#include "app/packs/PackDialog.h"
#include "app/widgets/OwnedAlert.h"
#include "export/PackJob.h"
#include "export/PackPlan.h"
#include "report/Look.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesk::library
{
class AppStore;
}

namespace vesk::ui
{
// The maker's only way to the main component: the library, the session in view, the Export page
// and the capture state, each read at the moment of the call.
struct PackMakerHost
{
    std::function<library::AppStore*()> library;                            // always set
    std::function<std::optional<library::Id<library::SessionTag>>()> sessionId; // always set
    std::function<juce::String (const library::Take&)> takeLabel;
    // A microphone model's name by its id; empty for none or an id the list does not hold.
    std::function<std::string (const std::optional<library::Id<library::MicModelTag>>&)> micModelName;
    std::function<exportplan::Selection()> selection;
    std::function<juce::String()> ratesLine;
    std::function<bool()> busy;
    std::function<void (long long)> useSessionRig;
    std::function<void (const std::string&)> authorSaved;
    std::function<std::optional<std::string>()> exportCode;
    std::string appVersion;
};

// The controller behind the Make pack dialog: fills it from the pack source, validates after
// every change, asks where to save, saves the card and the author, gathers the takes and runs the
// build on a worker thread with progress and cancel. It never sees the main component: it
// reaches the library, the session in view, the Export page and the capture state through its
// Host. Message thread, except the build worker, which shares only the job and its Run.
class PackMaker final
{
public:
    using Host = PackMakerHost;

    // One build: shared by the maker, the worker and the posted result.
    struct Run
    {
        std::atomic<bool> cancel { false };
        std::shared_ptr<std::atomic<double>> progress = std::make_shared<std::atomic<double>> (0.0);
    };

    using CardText = packexport::CardText;
    using Plan = packexport::Plan;
    using PlanInput = packexport::PlanInput;
    using Problem = packexport::Problem;

    explicit PackMaker (Host host);
    ~PackMaker();

    PackMaker (const PackMaker&) = delete;
    PackMaker& operator= (const PackMaker&) = delete;

    // A running build is asked to stop; its end is reported as any other.
    void cancel();
    void useSessionRig (long long takeId);
    void askWhere();
    void picked (const juce::File& chosen);
    void saveTo (const juce::File& target);

    CardText readCard() const;
    static juce::File withZip (const juce::File& file);

    // Re-reads the held session's source, keeping every tick by id and a title the user typed; a
    // failure shows in the status.
    void refresh();
    // The title a pack of the source is offered under: its card's, else the session's name.
    static std::string offeredTitle (const packexport::Source& source);
    void showTakes();
    Plan validate();
    void applyTicks();
    ExportGateList::Row problemText (const Problem& problem) const;

    // Gives every take the Host's export code when it has one.
    void applyExportCode (packexport::Source& fresh) const;
    // The brand's colours, and lookup codes (amp type, cabinet back, ...) said in words.
    static report::Look reportLook();

    // "Make pack: " and the build's technical message, with the refusal's when there is one;
    // empty when there is nothing to say.
    static std::string logLine (const packexport::Built& built);
    // The dialog's status line for a finished build; ok only for a saved pack. Absent for a kind
    // it does not know.
    static std::optional<std::pair<juce::String, bool>> endText (const packexport::Built& built, const juce::File& target);

    // Drops a running build: its cancel is set, its later result ignored; the dialog goes idle.
    void dropRun();

    Host host;
    PackDialog dialog;
    packexport::Source source;
    std::shared_ptr<Run> run;
    std::unique_ptr<juce::FileChooser> chooser;
    OwnedAlert replaceBox;
    // The library and session the dialog was filled for. A library is known by its opening
    // number, which never comes back, where the store's address may for another library.
    struct Prepared
    {
        std::uint64_t libraryOpening = 0;
        library::Id<library::SessionTag> session;
    };
    std::optional<Prepared> preparedFor;

private:
    static packexport::Built runBuild (const std::shared_ptr<const packexport::Job>& job, const juce::File& target, Run& run);
    void finish (const std::shared_ptr<Run>& finished, const packexport::Built& built, const juce::File& target);
    void joinFinished (const std::shared_ptr<Run>& finished);

    // Every build thread, joined when its result arrives and at the latest when the maker goes,
    // so no build outlives the application.
    std::vector<std::pair<std::shared_ptr<Run>, std::thread>> workers;
};
}
