#include "tests/app/export/TakeInView.h"

#include "persist/NewTake.h"
#include "persist/TakeInserters.h"
#include "persist/RigWrite.h"
#include "kit/sql/Statement.h"
#include "tests/persist/QueryLibrary.h"

void putTakeInView (CaptureComponent& main, const std::vector<std::vector<float>>& irs,
                    const std::vector<std::vector<float>>& recordings, int rate, bool withRig)
{
    using namespace vesk::library;
    auto& library = CaptureComponentProbe::library (main);
    const auto session = CaptureComponentProbe::currentSession (main)->id;

    auto made = library.guard ("test take", [&]
    {
        const auto rig = withRig ? rigForNewTake (library, session, vesk::library::testing::completeRig()) : std::nullopt;
        const auto number = nextTakeNumber (library, session);
        Take take;
        take.id = insertTake (library, session, number, std::nullopt, "capture", 1700000000000, "v0.4.0",
                              std::string ("Test Interface"), rig);
        take.session = session;
        take.number = number;
        take.source = "capture";
        take.rig = rig;

        static const std::vector<std::string> slots { "grille_a", "grille_b", "grille_c", "grille_d", "room", "rear" };
        std::vector<Id<ChannelTag>> channels;
        for (std::size_t i = 0; i < irs.size(); ++i)
        {
            const auto ordinal = static_cast<std::int32_t> (i + 1);
            ChannelPlacement placement;
            placement.micModel = Id<MicModelTag> { ordinal };
            placement.radiusMm = 20.0 * ordinal;
            placement.aimDeg = 0.0;
            placement.angleDeg = 90.0;
            const auto channel = insertTakeChannel (library, take.id, ordinal, slots[i % slots.size()], ordinal, std::nullopt, placement);
            insertChannelAudio (library, channel, "ir", rate, irs[i]);
            if (i < recordings.size())
                insertChannelAudio (library, channel, "raw", rate, recordings[i]);
            channels.push_back (channel);
        }
        insertMainMix (library, take.id, channels);
        return take;
    });
    ASSERT_TRUE (made.ok()) << made.failure().message;

    auto& context = main.exportContext;
    context.takeInView = made.value();
    context.takeLabel = "Take " + juce::String (made.value().number);
    context.irsLoaded = true;
    // No mix picked for this take: the export takes its "Main".
    context.mixInView.reset();
    context.sessionTakes = { made.value() };
    context.takeLabels = { context.takeLabel };
}

void giveSessionARig (CaptureComponent& main)
{
    using namespace vesk::library;
    auto& library = CaptureComponentProbe::library (main);
    const auto session = CaptureComponentProbe::currentSession (main)->id;
    const auto done = library.guard ("test rig", [&]
    {
        const auto rig = insertRig (library, session, vesk::library::testing::completeRig());
        korvell::sql::sqlite::Statement update (library.db, "UPDATE session SET rig_id = :rig WHERE id = :id");
        update.bind (":rig", rig.value);
        update.bind (":id", session.value);
        update.stepDone();
    });
    ASSERT_TRUE (done.ok()) << done.failure().message;
}
