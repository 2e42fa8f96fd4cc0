/*
 * Drives the session-bundle export of the main component end to end: it builds a two-microphone
 * capture in memory, stores it in the library as a take, runs the export and opens the zip that
 * results. analysedCapture makes the data once per test; saveInView writes it to the library and
 * then fills main->exportContext, which exportBundle is run against. The outcome is read from the
 * export tab's status text, the reveal button and the files on disk. The tests choose the
 * destination by creating the desktop folder or leaving it missing, and they must save a take
 * before expecting a bundle.
 */
#include "tests/app/shell/MainFixture.h"

#include "audio/CaptureAnalysis.h"
#include "audio/Sweep.h"
#include "export/LoadRigLists.h"
#include "kit/convolution/Convolve.h"
#include "persist/CapturedTake.h"
#include "persist/ChannelQueries.h"
#include "persist/RigQueries.h"
#include "report/PackPage.h"
#include "tests/export/DeliverableCheck.h"
#include "tests/persist/QueryLibrary.h"
#include "tests/report/BrowserRender.h"

#include <cmath>
#include <fstream>
#include <random>

using Probe = CaptureComponentProbe;

namespace
{
// Two microphones of a cabinet-like response, the second 30 samples later and quieter, recorded
// through a sweep with a little noise, analysed and saved as a take of the session in view.
struct SyntheticCapture
{
    // Single-precision copies of the recordings and of result.irs. Index m is the same microphone
    // in raw, irs and the per-channel vectors of result.
    std::vector<std::vector<float>> raw, irs;
    vesk::CaptureResult result;
};

SyntheticCapture analysedCapture()
{
    const auto sweep = qz::makeSweep ({ 20.0, 20000.0, 2.0, 48000.0, 0.5, 0.05, 0.5 });
    // The response starts 40 samples in, then is a sine that dies away with a time constant of 300
    // samples, so by the end of its 2400 samples (50 ms at 48 kHz) it has fallen to about 0.0004
    // of its start.
    std::vector<double> cabinet (2400, 0.0);
    for (std::size_t i = 40; i < cabinet.size(); ++i)
        cabinet[i] = std::exp (-static_cast<double> (i - 40) / 300.0) * std::sin (0.07 * static_cast<double> (i - 40) + 0.3);
    const auto wet = korvell::convolution::convolve (sweep.samples, cabinet);
    double peak = 0;
    // wet is longer than the sweep, but the recordings are only as long as the sweep, so the peak
    // is sought in just that part. Dividing by it below keeps the two signals within 0.5 and 0.3
    // of full scale before noise.
    for (std::size_t i = 0; i < sweep.samples.size(); ++i)
        peak = std::max (peak, std::abs (wet[i]));

    // A fixed seed gives the same noise on each run of a build. Both channels draw from one
    // generator in turn, so changing the order or number of draws changes both recordings.
    std::mt19937_64 rng (5);
    std::normal_distribution<double> noise (0.0, 1e-4);
    std::vector<std::vector<double>> recordings (2, std::vector<double> (sweep.samples.size(), 0.0));
    for (std::size_t n = 0; n < sweep.samples.size(); ++n)
    {
        // The delays are 256 and 286 samples; the guard on n writes silence until the response
        // arrives and keeps n - 256 from wrapping round, as n is unsigned. Noise of 1e-4 lies
        // about 74 dB below this channel's 0.5 peak.
        recordings[0][n] = (n >= 256 ? 0.5 * wet[n - 256] / peak : 0.0) + noise (rng);
        recordings[1][n] = (n >= 286 ? 0.3 * wet[n - 286] / peak : 0.0) + noise (rng);
    }
    SyntheticCapture capture;
    capture.result = qz::extractIrs (recordings, sweep, 48000.0, 0.5);
    for (std::size_t m = 0; m < recordings.size(); ++m)
    {
        capture.raw.emplace_back (recordings[m].begin(), recordings[m].end());
        // An extraction may give fewer responses than recordings, so raw can end up longer than
        // irs. The tests assert result.ok before they save.
        if (m < capture.result.irs.size())
            capture.irs.emplace_back (capture.result.irs[m].begin(), capture.result.irs[m].end());
    }
    return capture;
}

class Bundle : public MainComponent
{
protected:
    void SetUp() override
    {
        MainComponent::SetUp();
        // Only the path is looked up here, after the base fixture has set itself up. Whether the
        // folder exists is left to each test, since that decides where the bundle goes.
        desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    }

    // Saves the capture as the session's next take, in view, and returns it.
    vesk::library::Take saveInView (const SyntheticCapture& capture, std::optional<vesk::library::Rig> rig)
    {
        using namespace vesk::library;
        CapturedTake row;
        // Two saves in one test carry this same value, so it can't tell takes apart; the labels
        // further down use the take's number instead.
        row.capturedAt = 1767268800000;
        row.appVersion = "v0.4.0";
        // The angle brackets are deliberate test data: the HTML report has to escape them, while
        // the Markdown one keeps them as they are.
        row.interfaceName = "Loopback <2>";
        row.rig = rig;
        row.sweep = { 20.0, 20000.0, 2.0, 0.5 };
        row.sampleRate = 48000;
        // One name per microphone, indexed by m below, so a capture with more than two responses
        // needs more names here.
        const char* slots[] = { "grille_a", "room" };
        for (std::size_t m = 0; m < capture.irs.size(); ++m)
        {
            CapturedChannel c;
            c.slot = slots[m];
            c.input = static_cast<std::int32_t> (m + 1);
            c.placement.micModel = Id<MicModelTag> { static_cast<std::int64_t> (m + 1) };
            // Only the first microphone gets a radius, an angle and an aim. The second states just
            // its distance, so the reports and the pack page also meet a partly described
            // placement.
            if (m == 0)
            {
                c.placement.radiusMm = 35.0;
                c.placement.angleDeg = 45.0;
                c.placement.aimDeg = 15.0;
            }
            // The value is in millimetres whatever unit is named on the next line: 25.0 is 2.5 cm
            // and 900.0 is 90 cm.
            c.placement.distanceMm = m == 0 ? 25.0 : 900.0;
            c.placement.distanceUnit = "cm";
            const auto& report = capture.result.reports[m];
            c.measurement.gatePeakDbfs = report.peakDbfs;
            c.measurement.gateSnr = report.detectionRatio;
            c.measurement.snrDb = report.snrDb;
            c.measurement.latencySamples = static_cast<std::int64_t> (capture.result.latencies[m]);
            c.measurement.delaySamples = static_cast<std::int64_t> (capture.result.delays[m]);
            c.measurement.irLen = static_cast<std::int64_t> (capture.irs[m].size());
            c.raw = capture.raw[m];
            c.ir = capture.irs[m];
            row.channels.push_back (c);
        }
        auto& library = Probe::library (*main);
        const auto session = Probe::currentSession (*main)->id;
        const auto saved = insertCapturedTake (library, row, session);
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE (saved.ok()) << saved.failure().message;
        // The takes are read back rather than built from row, so the context holds them with the
        // ids and numbers the library gave them. The last one read is taken to be the one just
        // saved.
        auto takes = library.guard ("read", [&] { return readTakes (library, session); });
        EXPECT_TRUE (takes.ok());

        auto& context = main->exportContext;
        // The cabinet form's lists, as the Session page keeps them, word the rigs.
        context.rigLists = vesk::loadRigLists (library).lists;
        context.sessionTakes = takes.value();
        // takeLabels runs parallel to sessionTakes and is rebuilt on each save. After a second
        // save it holds "Take 1" and "Take 2", and Take 2 is in view.
        context.takeLabels.clear();
        for (const auto& t : context.sessionTakes)
            context.takeLabels.push_back ("Take " + juce::String (t.number));
        context.takeInView = context.sessionTakes.back();
        context.takeLabel = context.takeLabels.back();
        context.irsLoaded = true;
        return context.sessionTakes.back();
    }

    juce::String status() { return Probe::exportTab (*main).status.getText(); }

    juce::File desktop;
};
}

TEST_F (Bundle, ARealTakeIsBundledOnTheDesktopAndItsReportsRender)
{
    const auto capture = analysedCapture();
    ASSERT_TRUE (capture.result.ok) << capture.result.reports[0].reason;
    saveInView (capture, vesk::library::testing::completeRig());

    // This user has no desktop folder: the bundle goes to the home folder, which the status names,
    // and no desktop folder is made.
    ASSERT_FALSE (desktop.exists());
    main->exportBundle();
    EXPECT_FALSE (desktop.exists());
    const auto zip = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (juce::String::fromUTF8 (Probe::currentSession (*main)->name.c_str()) + "_bundle.zip");
    // This has to hold before the zip is opened. The 18 deliverables and the two reports make the
    // 20 entries counted below.
    ASSERT_EQ (status(), "Session bundle saved (18 deliverables + the report): " + zip.getFullPathName());
    EXPECT_TRUE (Probe::exportTab (*main).revealButton.isVisible());
    EXPECT_EQ (Probe::exportTab (*main).revealTarget, zip);

    // Runs the unzip program, so the archive is also checked by a reader other than JUCE's; the
    // program must be installed where the tests run.
    const auto test = vesk::testing::outputOf ({ "unzip", "-t", zip.getFullPathName() });
    EXPECT_NE (test.find ("No errors detected in compressed data"), std::string::npos) << test;
    juce::ZipFile file (zip);
    ASSERT_EQ (file.getNumEntries(), 20);
    EXPECT_EQ (file.getEntry (0)->filename, "report.html");
    EXPECT_EQ (file.getEntry (1)->filename, "report.md");
    for (int i = 2; i < 20; ++i)
        EXPECT_TRUE (file.getEntry (i)->filename.startsWith ("deliverables/") && file.getEntry (i)->filename.endsWith (".wav"))
            << file.getEntry (i)->filename;
    // Takes the bare file name of the first deliverable and looks for it under 48kHz/2048, since
    // -1 is what getIndexOfFileName returns for a name the zip lacks.
    EXPECT_NE (file.getIndexOfFileName ("deliverables/48kHz/2048/" + file.getEntry (2)->filename.fromLastOccurrenceOf ("/", false, false)), -1);

    // Nothing stays in the private temporary root but the list of folders the next start sweeps:
    // the desktop's, where the zip was written beside its name.
    const auto root = data / "tmp";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator (root))
        left.push_back (entry.path().filename().string());
    EXPECT_EQ (left, std::vector<std::string> { "work-places" });
    std::ifstream places (root / "work-places");
    std::string noted ((std::istreambuf_iterator<char> (places)), std::istreambuf_iterator<char>());
    // The path is made canonical before comparing, so a symbolic link in the home folder's path
    // doesn't matter. The trailing newline and exact equality mean the list holds this one folder
    // only.
    EXPECT_EQ (noted, std::filesystem::canonical (zip.getParentDirectory().getFullPathName().toStdString()).string() + "\n");

    // The reports, read out of the zip; the HTML rendered with both tables.
    const auto read = [&file] (const char* name)
    {
        // The caller owns the stream. A missing entry gives index -1 and a null stream, which
        // becomes an empty string, so the searches below fail instead of crashing.
        std::unique_ptr<juce::InputStream> in (file.createStreamForEntry (file.getIndexOfFileName (name)));
        return in == nullptr ? std::string() : in->readEntireStreamAsString().toStdString();
    };
    const auto md = read ("report.md");
    EXPECT_NE (md.find ("| Take 1 | "), std::string::npos) << md;
    EXPECT_NE (md.find ("\r\n## Take 1\r\n"), std::string::npos);
    EXPECT_NE (md.find ("- interface: Loopback <2>\r\n"), std::string::npos);
    const auto page = read ("report.html");
    EXPECT_NE (page.find ("<div><b>Interface:</b> Loopback &lt;2&gt;</div>"), std::string::npos);
    // The literal is split after \x97 because a hex escape takes in as many hex digits as follow:
    // joined up, the 1 and 2 of "12" would be read as part of it. The two bytes are the UTF-8
    // multiplication sign.
    EXPECT_NE (page.find (" (4\xc3\x97" "12, closed, no tweeter)</div><div><b>Instrument / enclosure:</b> guitar / cabinet</div>"), std::string::npos)
        << page;

    vesk::testing::PrivateFolder scratch;
    ASSERT_FALSE (scratch.path.empty());
    const auto image = vesk::testing::renderText (scratch.path, "bundle-report", ".html", page, 1200, 900);
    ASSERT_TRUE (image.isValid());
    EXPECT_GT (vesk::testing::pixelsNear (image, juce::Colour (0xffff8a3du)), 100); // the tables' orange headers
    EXPECT_GT (vesk::testing::pixelsNear (image, juce::Colour (0xffe6e6eau)), 100); // their rows

    // A pack of the same take: its page shows the placement picture with both microphones.
    vesk::PackModel pack;
    pack.card.title = "Real take";
    pack.card.author = "Ann";
    pack.card.unit = "cm";
    pack.card.licence = "Free to use.";
    pack.card.madeWithVersion = "v0.4.0";
    vesk::PackTake take;
    take.number = 1;
    take.interface = "Loopback <2>";
    take.rig = { "guitar", "cabinet", "Brit 4x12", std::nullopt, std::nullopt, "tube", "closed", std::nullopt, 4, 12.0, false };
    const char* models[] = { "Shure SM57", "Neumann U87 Ai" };
    auto& library = Probe::library (*main);
    const auto channels = library.guard ("read", [&] { return vesk::library::readChannels (library, main->exportContext.takeInView->id); });
    ASSERT_TRUE (channels.ok());
    for (const auto& c : channels.value())
    {
        vesk::PackChannel p;
        p.slot = *c.slot;
        // The size is read before the push, so the first channel takes models[0] and the second
        // models[1]; the remainder keeps the index within the array.
        p.micModel = models[take.channels.size() % 2];
        p.radiusMm = c.placement.radiusMm;
        p.angleDeg = c.placement.angleDeg;
        p.aimDeg = c.placement.aimDeg;
        p.distanceMm = *c.placement.distanceMm;
        take.channels.push_back (p);
    }
    take.mixes.push_back ({ "Main", {}, {} });
    pack.takes.push_back (take);
    const auto packPage = vesk::report::packHtml (pack, vesk::report::brandLook());
    EXPECT_EQ (packPage.find ("<script"), std::string::npos);
    const auto packImage = vesk::testing::renderText (scratch.path, "pack-report-real-take", ".html", packPage, 1200, 900);
    ASSERT_TRUE (packImage.isValid());
    const auto look = vesk::report::brandLook();
    // substr (1) drops the leading character of the stored colour, and "ff" in front makes it
    // opaque in the alpha-first form that fromString reads.
    for (std::size_t place : { 0u, 4u })
        EXPECT_GT (vesk::testing::pixelsNear (packImage, juce::Colour::fromString ("ff" + look.slotColours[place].substr (1))), 20) << place;
}

TEST_F (Bundle, TakesHeldBackAreLeftOutAndATakeInViewHeldBackStopsIt)
{
    // A user with a desktop folder gets the bundle there.
    ASSERT_TRUE (desktop.createDirectory());
    main->exportBundle();
    EXPECT_EQ (status(), "Nothing to bundle - capture some takes first.");

    const auto capture = analysedCapture();
    ASSERT_TRUE (capture.result.ok);
    // The order matters: the take without a rig is saved first and becomes Take 1, and the second
    // save puts Take 2 in view, so the export can go ahead.
    saveInView (capture, std::nullopt);
    saveInView (capture, vesk::library::testing::completeRig());

    // Take 1 states no rig: left out, and named in the second line.
    main->exportBundle();
    const auto zip = desktop.getChildFile (juce::String::fromUTF8 (Probe::currentSession (*main)->name.c_str()) + "_bundle.zip");
    EXPECT_EQ (status(), "Session bundle saved (18 deliverables + the report): " + zip.getFullPathName()
                             + "\nLeft out (1): Take 1: no rig was described when it was shot; complete the cabinet form to confirm its rig");
    juce::ZipFile file (zip);
    std::unique_ptr<juce::InputStream> in (file.createStreamForEntry (file.getIndexOfFileName ("report.md")));
    ASSERT_NE (in, nullptr);
    const auto md = in->readEntireStreamAsString();
    EXPECT_TRUE (md.contains ("## Take 2")) << md;
    EXPECT_FALSE (md.contains ("## Take 1"));

    // With the held-back take in view nothing is made, and the last zip stays.
    const auto before = zip.getLastModificationTime();
    // The take and its label are separate fields, so both are switched by hand; the message
    // checked below opens with the label.
    main->exportContext.takeInView = main->exportContext.sessionTakes.front();
    main->exportContext.takeLabel = "Take 1";
    main->exportBundle();
    EXPECT_TRUE (status().startsWith ("The bundle was not made - Take 1: no rig was described when it was shot")) << status();
    // The earlier export had succeeded, so a hidden button shows that the failed one withdrew it.
    EXPECT_FALSE (Probe::exportTab (*main).revealButton.isVisible());
    EXPECT_EQ (zip.getLastModificationTime(), before);
}

TEST_F (Bundle, TheReportsStateTheSessionAsTheCabinetFormShowsIt)
{
    const auto capture = analysedCapture();
    ASSERT_TRUE (capture.result.ok);
    saveInView (capture, vesk::library::testing::completeRig());
    // The form states a rig the library does not hold for the session (as after a save that
    // failed): the reports say what the user sees.
    Probe::completeForm (*main);
    // No listener is told of the new text, so the "in" expected from sessionMeta has to come from
    // the box itself and not from a change handler.
    Probe::distanceUnit (*main).setText ("in", juce::dontSendNotification);
    const auto words = main->sessionMeta();
    EXPECT_EQ (words.cabModel, "Cab");
    EXPECT_EQ (words.instrument, "guitar");
    EXPECT_EQ (words.author, "Marrowfen");
    EXPECT_EQ (words.unit, "in");

    ASSERT_TRUE (desktop.createDirectory());
    main->exportBundle();
    const auto zip = desktop.getChildFile (juce::String::fromUTF8 (Probe::currentSession (*main)->name.c_str()) + "_bundle.zip");
    ASSERT_TRUE (status().startsWith ("Session bundle saved")) << status();
    juce::ZipFile file (zip);
    std::unique_ptr<juce::InputStream> in (file.createStreamForEntry (file.getIndexOfFileName ("report.md")));
    ASSERT_NE (in, nullptr);
    const auto md = in->readEntireStreamAsString();
    // Keeps only what precedes the takes table, so the cabinet and instrument lines must come from
    // the session's own heading and can't be matched in a take's section further down.
    const auto session = md.upToFirstOccurrenceOf ("| take |", false, false);
    EXPECT_TRUE (session.contains ("- cabinet: Cab")) << session;
    EXPECT_TRUE (session.contains ("- instrument/enclosure: guitar / cabinet")) << session;
}
