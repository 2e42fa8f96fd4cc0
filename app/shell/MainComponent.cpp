#include "app/shell/CaptureComponent.h"
#include "app/shell/HeaderStrip.h"

#include "app/shell/Navigation.h"
#include "export/PackOpen.h"
#include "model/PrivateTemp.h"
#include "persist/Leftovers.h"
#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Brand.h"
#include "kit/appkit/WideTypeface.h"
#include "model/Settings.h"
#include "model/Tr.h"

#include <chrono>
#include <cmath>
#include <iostream>

// Construction and teardown, the page frame with its chain, layout, keys and file drops.

namespace
{
// The distance units in chooser order; the chooser's item ids are 1 and 2.
constexpr std::array<const char*, 2> kDistanceUnits { "cm", "in" };

constexpr double kStalePackFolderSeconds = 3600.0; // a pack build or opening never takes an hour
constexpr int kUpkeepHz = 20;
// The longest a closing window waits for the start's sweep of remembered folders.
constexpr std::chrono::milliseconds kLeftoverSweepBound { 1000 };

// The product header's bar; below it, the header lets clicks through to what floats there.
constexpr int kHeaderBarHeight = static_cast<int> (vesk::ui::AppHeader::kMetrics.barHeight);

struct ChainText
{
    const char* label;
    const char* tooltip;
    const char* reason;
};

constexpr std::array<ChainText, vesk::ui::NavChain::kSteps> kChainTexts { {
    { "Session", "The Session page: its name, the cabinet and amp, a new session, a pack, IR files", "" },
    { "Capture", "The Capture page", "Describe the cabinet on the Session page first" },
    { "Mix", "The Mixer", "Capture a take first" },
    { "Export", "The Export page", "Capture a take first" },
} };
}

CaptureComponent::CaptureComponent (std::filesystem::path defaultLibrary)
    : defaultLibraryPath (std::move (defaultLibrary)),
      update ("v0.4.0")
{
    korvell::appkit::useWideFonts(); // already in use when the application made the window
    setSize (1280, 880);

    wireSetupPanel();

    auto& settings = update.settings;
    radiusScanOn = vesk::settings::featureOn (settings, vesk::settings::kRadiusScan);
    irImportOn = vesk::settings::featureOn (settings, vesk::settings::kIrImport);
    packsOn = vesk::settings::featureOn (settings, vesk::settings::kPacks);
    setupPanel.radiusScanToggle().setToggleState (radiusScanOn, juce::dontSendNotification);
    setupPanel.irImportToggle().setToggleState (irImportOn, juce::dontSendNotification);
    setupPanel.packsToggle().setToggleState (packsOn, juce::dontSendNotification);
    wireExportPage();
    wireMixPage();
    setUpPacks();
    setupPanel.onRadiusScan = [this] (bool on) { setRadiusScanEnabled (on); };
    setupPanel.onIrImport = [this] (bool on) { setIrImportEnabled (on); };
    setupPanel.onPacks = [this] (bool on) { setPacksEnabled (on); };

    openStartLibrary();
    if (hasLibrary())
        rememberLibrary();
    checkRecents();

    failures.open();
    setUpMicPlaces();

    wireHeader();
    addChildComponent (badge);

    wordmark = korvell::appkit::brand::wordmarkTypeface();

    for (std::size_t i = 0; i < kDistanceUnits.size(); ++i)
        distanceUnit.addItem (kDistanceUnits[i], static_cast<int> (i) + 1);
    distanceUnit.setSelectedId (1, juce::dontSendNotification);
    wireSessionPage();
    loadRigLists();

    if (hasLibrary())
    {
        openFirstSession();
        showSessionsInHeader();
    }

    for (auto& peak : engine.peaks)
        peak.exchange (0.0f);

    addAndMakeVisible (header);
    // Opening a pack: the panel, hidden above everything else.
    setUpPackOpening();

    link.reset();

    formats.registerBasicFormats();
    wireDiClips();

    engine.loop.exchange (true);

    wirePageFrame();
    // The Mix page's take row.
    wireTakeRow();
    // The Mix page's mix menu, audition and spectrum view.
    wireAudition();
    wireAnalyser();

    showDeviceStatus();

    if (! hasLibrary())
    {
        header.setEnabled (false);
        pages.setEnabled (false);
        navChain.setEnabled (false);
    }

    if (const auto root = vesk::tmp::userRoot())
        sweepStalePackFolders (*root, kStalePackFolderSeconds, packLog);
    leftoverSweep = vesk::library::transfer::sweepRememberedLeftovers (packLog);

    deviceManager.addAudioCallback (&engine);

    // The start's rollback card over everything made since it began.
    if (startRollBack != nullptr)
        rollBackPanel.toFront (false);

    flushStatus();

    startTimerHz (kUpkeepHz);
    setWantsKeyboardFocus (true);
}

CaptureComponent::~CaptureComponent()
{
    stopTimer();
    // First of all the audio thread stops calling into the engine and everything it reads.
    deviceManager.removeAudioCallback (&engine);

    // The Setup window shows the panel without owning it: it goes before the panel does.
    setupPanel.onClosed = nullptr;
    if (auto* window = setupPanel.findParentComponentOfClass<juce::DialogWindow>())
        delete window;
    if (auto* window = deletedPanel.findParentComponentOfClass<juce::DialogWindow>())
        delete window;
    // A name prompt still open would outlive the component it is centred on.
    if (auto* prompt = sessionPrompt.getComponent())
        delete prompt;
    closePackWindow();

    // The start's rollback stops at its check's next step, and its journal stays for the next
    // start; once SQLite rolls back, it is waited for, so no rollback is cut short by the exit.
    if (startRollBack != nullptr)
        startRollBack->cancel = true;
    if (startRollBackEnded.valid())
        startRollBackEnded.wait();
    // The sweep of remembered folders may be held by a mount that does not answer: it gets a
    // moment to end, then is left to end on its own, writing nothing more.
    if (leftoverSweep != nullptr)
        leftoverSweep->stop (kLeftoverSweepBound);

    if (packOpening != nullptr)
    {
        packOpening->cancel.exchange (true);
        if (packOpening->worker.joinable())
            packOpening->worker.join();
    }
}

void CaptureComponent::setUpMicPlaces()
{
    std::array<vesk::settings::PlaceInput, 6> stored;
    for (std::size_t place = 0; place < stored.size(); ++place)
        stored[place] = vesk::settings::readPlaceInput (update.settings, vesk::kSlotIds[place]);
    const auto read = vesk::upkeep::placeInputsFrom (stored);
    placeInput = read.inputs;
    noInputChosen = read.noInputChosen;
}

void CaptureComponent::wirePageFrame()
{
    for (auto* page : std::initializer_list<juce::Component*> { &sessionTab, &captureTab, &reviewTab, &exportTab })
        pages.add (page);
    reviewTab.pager.setPages (vesk::tr ("Capture"), vesk::tr ("Export"));
    reviewTab.pager.prev.onClick = [this] { pages.show (capturePage); };
    reviewTab.pager.next.onClick = [this] { pages.show (exportPage); };
    pages.onPageChanged = [this]
    {
        resized();
        refreshNavChain();
        layoutHeaderStrip();
        refreshExportPage();
    };
    addAndMakeVisible (pages);

    for (std::size_t i = 0; i < kChainTexts.size(); ++i)
    {
        navChain.labels[i] = vesk::tr (kChainTexts[i].label);
        navChain.tooltips[i] = vesk::tr (kChainTexts[i].tooltip);
        navChain.reasons[i] = vesk::tr (kChainTexts[i].reason);
    }
    navChain.repaint();
    navChain.onStep = [this] (int step)
    {
        const auto& chosen = navChain.steps[static_cast<std::size_t> (step)];
        if (chosen.enabled)
            pages.show (chosen.page);
    };

    addAndMakeVisible (navChain);
    addChildComponent (captureTab.toolbar);
    wireCapturePage();
    showFeatureControls();
    pages.show (capturePage);
}

void CaptureComponent::layoutHeaderStrip()
{
    vesk::ui::HeaderStripInput in;
    in.header = header.getBounds();
    in.productX = header.productHeader.getX();
    in.blisterX = header.productHeader.blister.getX();
    in.blisterWidth = header.productHeader.blister.getWidth();
    const auto widths = navChain.stepWidth();
    in.stepWidths.assign (widths.begin(), widths.end());
    in.capturePage = pages.shownIndex() == capturePage;
    for (const auto& [button, textWidth] : captureTab.toolbarWidths())
        in.toolWidths.push_back (textWidth);

    const auto strip = vesk::ui::layoutHeaderStrip (in);
    navChain.setBounds (strip.chain);
    auto& toolbar = captureTab.toolbar;
    toolbar.setVisible (in.capturePage);
    toolbar.setBounds (strip.toolbar);
}

bool CaptureComponent::isPackFolderName (std::string_view name)
{
    constexpr std::string_view prefix = "cabpack-";
    if (! name.starts_with (prefix))
        return false;
    const auto rest = name.substr (prefix.size());

    const auto all = [rest] (auto test)
    {
        for (const char c : rest)
            if (! test (c))
                return false;
        return true;
    };
    const auto isAsciiAlnum = [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isLowerHex = [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };

    return (rest.size() == 6 && all (isAsciiAlnum)) || (rest.size() == 16 && all (isLowerHex));
}

int CaptureComponent::sweepStalePackFolders (const std::filesystem::path& folder, double maxAgeSeconds,
                                             const std::function<void (const std::string&)>& log)
{
    namespace fs = std::filesystem;
    if (folder.empty())
        return 0;

    int removed = 0;
    try
    {
        const auto now = fs::file_time_type::clock::now();
        const auto maxAge = std::chrono::duration_cast<fs::file_time_type::duration> (std::chrono::duration<double> (maxAgeSeconds));

        std::error_code error;
        for (fs::directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
        {
            const auto& path = it->path();
            if (! isPackFolderName (path.filename().string()))
                continue;

            std::error_code statusError;
            if (! fs::is_directory (fs::symlink_status (path, statusError)) || statusError)
                continue;
            const auto written = fs::last_write_time (path, statusError);
            if (statusError || now - written < maxAge)
                continue;

            std::error_code removeError;
            fs::remove_all (path, removeError);
            if (! removeError)
                ++removed;
            else if (log)
                log ("pack: a stale temporary folder was not removed: " + path.string() + ": " + removeError.message());
        }
    }
    catch (...)
    {
    }
    return removed;
}

void CaptureComponent::packLog (const std::string& line)
{
    if (juce::Logger::getCurrentLogger() != nullptr)
        juce::Logger::writeToLog (juce::String::fromUTF8 (line.c_str()));
    else
        std::cerr << line << '\n';
}

std::vector<std::string> CaptureComponent::dropPaths (const juce::StringArray& files)
{
    std::vector<std::string> paths;
    paths.reserve (static_cast<std::size_t> (files.size()));
    for (const auto& file : files)
        paths.push_back (file.toStdString());
    return paths;
}

bool CaptureComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (! hasLibrary() || packOpening != nullptr)
        return false;
    const auto paths = dropPaths (files);
    return paths.size() == 1 && vesk::packopen::isPackName (paths.front()) != vesk::packopen::NameKind::other;
}

void CaptureComponent::filesDropped (const juce::StringArray& files, int, int)
{
    const auto paths = dropPaths (files);
    if (paths.size() != 1 || vesk::packopen::isPackName (paths.front()) == vesk::packopen::NameKind::other)
        return;
    const juce::File file (juce::String::fromUTF8 (paths.front().c_str()));
    later ([this, file] { openPackFile (file); });
}

void CaptureComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0e1014u));
}

bool CaptureComponent::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    const int code = key.getKeyCode();

    for (auto* child : getChildren())
    {
        if (! child->isVisible() || child == &tooltipWindow || child == &badge || child == &navChain || child == &pages
            || child == &header || child == &captureTab.toolbar)
            continue;
        // An overlay is up: only it hears Escape, and page keys never act behind it.
        if (key.isKeyCode (juce::KeyPress::escapeKey))
        {
            child->keyPressed (key);
            return true;
        }
        return code >= '0' && code <= '9' && ! modifiers.isAnyModifierKeyDown();
    }

    if (code < 1 || code > 127 || ! navChain.isEnabled() || modifiers.isCommandDown() || code < '1' || code > '4')
        return false;

    // A page key is used even when its page is not allowed.
    const int page = code - '1';
    if (vesk::nav::allows (navState(), page))
        pages.show (page);
    return true;
}

void CaptureComponent::resized()
{
    const int headerHeight = std::min (getHeight(), kHeaderHeight);
    header.setBounds (0, 0, getWidth(), headerHeight);
    pages.setBounds (0, headerHeight, getWidth(), getHeight() - headerHeight);
    layoutHeaderStrip();
    packOpenPanel.setBounds (getLocalBounds());
    placeExportPanel();
}

