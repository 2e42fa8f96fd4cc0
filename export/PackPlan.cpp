/*
 * Works out which IR files a pack will hold and what stands in its way. planInput gathers the
 * source and the card's text into one value; plan checks it, lets planTake add the files and
 * problems of each ticked take, and then settles paths across takes. Problems are collected rather
 * than ending the plan at the first, so a result can hold files and problems side by side.
 * pickedTakes follows the same ticks but yields library ids instead of files.
 */
#include "export/PackPlan.h"

#include "export/FilePieces.h"
#include "export/NameKey.h"
#include "export/TakeRig.h"
#include "model/PackRules.h"

#include <map>
#include <set>

namespace vesk::packexport
{
namespace
{
using Kind = Problem::Kind;


// A position past the end counts as ticked: with bits {true, false}, index 2 gives true. So an
// empty list means everything is ticked.
bool ticked (const std::vector<bool>& bits, std::size_t i)
{
    return i >= bits.size() || bits[i];
}

Problem problemOf (Kind kind, std::int32_t takeNumber)
{
    Problem p;
    p.kind = kind;
    p.takeNumber = takeNumber;
    return p;
}

// planTake indexes ticks, name pieces and mix strips by channel position, so all of them must have
// one item per channel. The mic facts are not compared, as planTake fills in missing ones.
bool linesUp (const PlanTake& take)
{
    const auto n = take.channels.size();
    if (take.unreadable || take.channelTicks.size() != n || take.names.mics.pieces.size() != n)
        return false;
    for (const auto& mix : take.mixes)
        if (mix.strips.size() != n)
            return false;
    return true;
}

// Takes over the lengths and rates, but asks for microphone files and no raw ones whatever the
// given selection says about those.
exportplan::Selection irSelection (const exportplan::Selection& from, bool withMix)
{
    exportplan::Selection s;
    s.length1024 = from.length1024;
    s.length2048 = from.length2048;
    s.length4096 = from.length4096;
    s.length200ms = from.length200ms;
    s.length500ms = from.length500ms;
    s.rate44k1 = from.rate44k1;
    s.rate48k = from.rate48k;
    s.rate96k = from.rate96k;
    s.perMic = true;
    s.mix = withMix;
    s.raw = false;
    return s;
}

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// tail.
bool endsWith (const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare (text.size() - tail.size(), tail.size(), tail) == 0;
}

// Plans one ticked take, adding its problems; its files go to files.
void planTake (const PlanInput& input, const PlanTake& take, std::vector<Problem>& problems, std::vector<PlannedFile>& files)
{
    // These first two problems, unreadable and noMic, end the take without files. The ones found
    // later are only noted, and its files are still planned.
    if (! linesUp (take))
    {
        problems.push_back (problemOf (Kind::unreadable, take.number));
        return;
    }

    std::vector<library::Channel> tickedChannels;
    std::vector<std::size_t> leftOut;
    auto names = take.names;
    // Emptied and refilled with the ticked microphones, so that names and tickedChannels share one
    // numbering. With channel 1 of 0, 1, 2 unticked, channel 2 becomes microphone 1, and the
    // files' mic index counts this way too.
    names.mics = {};
    for (std::size_t i = 0; i < take.channels.size(); ++i)
    {
        if (! ticked (take.channelTicks, i))
        {
            leftOut.push_back (i);
            continue;
        }
        tickedChannels.push_back (take.channels[i]);
        names.mics.pieces.push_back (take.names.mics.pieces[i]);
        names.mics.facts.push_back (i < take.names.mics.facts.size() ? take.names.mics.facts[i] : exportplan::MicFacts {});
    }
    if (tickedChannels.empty())
    {
        problems.push_back (problemOf (Kind::noMic, take.number));
        return;
    }

    // The rig is checked with the ticked channels only, so a gap in a microphone that is left out
    // raises no problem.
    TakeRig rig;
    rig.rig = take.rig;
    rig.channels = tickedChannels;
    const auto check = checkRig (rig, input.sessionRig);
    if (check.noRig || ! check.unstated.empty())
    {
        auto p = problemOf (Kind::rig, take.number);
        p.rigCheck = check;
        problems.push_back (std::move (p));
    }
    if (! check.unmodelledMics.empty())
    {
        auto p = problemOf (Kind::noModel, take.number);
        p.mics.assign (check.unmodelledMics.begin(), check.unmodelledMics.end());
        problems.push_back (std::move (p));
    }
    {
        // One problem lists the ordinals of all the microphones concerned, so a take raises this
        // at most once.
        auto p = problemOf (Kind::noDistance, take.number);
        for (const auto& channel : tickedChannels)
            if (! channel.placement.distanceMm)
                p.mics.push_back (channel.ordinal);
        if (! p.mics.empty())
            problems.push_back (std::move (p));
    }

    std::vector<const SourceMix*> tickedMixes;
    for (const auto& mix : take.mixes)
    {
        if (! mix.ticked)
            continue;
        tickedMixes.push_back (&mix);
        // Taken over all strips, including those of channels left out, since a solo on any of them
        // decides what the mix lets through.
        bool anySolo = false;
        for (const auto& strip : mix.strips)
            anySolo = anySolo || strip.solo;
        auto p = problemOf (Kind::heardLeftOut, take.number);
        p.mixName = mix.name;
        for (const auto i : leftOut)
        {
            if (i >= mix.strips.size())
                continue;
            const auto& strip = mix.strips[i];
            // With a solo in the mix only soloed strips are heard and mute is not looked at;
            // without one, each unmuted strip is. If channel 0 is left out and unmuted while strip
            // 2 is soloed, channel 0 is not reported; without the solo it is.
            if (anySolo ? strip.solo : ! strip.mute)
                p.mics.push_back (take.channels[i].ordinal);
        }
        if (! p.mics.empty())
            problems.push_back (std::move (p));
    }
    // Noted as a problem, yet the microphone files are still planned, with the mix turned off in
    // the selection.
    if (tickedMixes.empty())
        problems.push_back (problemOf (Kind::noMix, take.number));

    const auto micCount = static_cast<int> (tickedChannels.size());
    auto deliverables = exportplan::plan (irSelection (input.selection, ! tickedMixes.empty()), names, micCount);
    // With a single microphone the mix files are derived from its own files, one for each.
    if (micCount == 1 && ! tickedMixes.empty())
        deliverables = withMixFiles (deliverables, names);

    std::vector<std::string> mixNames;
    for (const auto* mix : tickedMixes)
        mixNames.push_back (mix->name);
    // suffixes runs parallel to tickedMixes, and the loop below relies on that when it uses m for
    // both.
    const auto suffixes = exportplan::mixSlugs (mixNames);
    for (const auto& d : deliverables)
    {
        if (d.micIndex >= 0)
        {
            files.push_back ({ take.number, {}, d });
            continue;
        }
        // The plan knows one mix per take, so each of its mix files is multiplied here: with 3
        // ticked mixes one mix file becomes 3, told apart by their suffixes. A microphone file
        // goes in once, with an empty mix name.
        for (std::size_t m = 0; m < tickedMixes.size(); ++m)
        {
            PlannedFile file { take.number, tickedMixes[m]->name, d };
            file.deliverable.path = exportplan::insertBeforeWav (d.path, "-" + suffixes[m]);
            files.push_back (std::move (file));
        }
    }
}

// Files of different takes whose paths share a key all get "-take{n}".
void separateTakes (std::vector<PlannedFile>& files)
{
    std::vector<std::string> keys;
    // Holds take numbers, not a count of files, so two files of one take with the same key are not
    // renamed here and stay for findDoubles.
    std::map<std::string, std::set<std::int32_t>> takesOf;
    for (const auto& file : files)
    {
        keys.push_back (namekey::key (file.deliverable.path));
        takesOf[keys.back()].insert (file.takeNumber);
    }
    // The keys were all taken before the first rename, so each file is judged by its planned path.
    // If takes 1 and 2 both plan "IR.wav", the results are "IR-take1.wav" and "IR-take2.wav", with
    // neither keeping the plain name.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (takesOf[keys[i]].size() > 1)
            files[i].deliverable.path = exportplan::insertBeforeWav (files[i].deliverable.path,
                                                                    "-take" + std::to_string (files[i].takeNumber));
}

void findDoubles (const std::vector<PlannedFile>& files, std::vector<Problem>& problems)
{
    std::set<std::string> seen, reported;
    for (const auto& file : files)
    {
        const auto key = namekey::key (file.deliverable.path);
        // The first file with a key passes, the second is reported and later ones are silent:
        // three files with one key give one problem, with the second file's path and take.
        if (seen.insert (key).second || ! reported.insert (key).second)
            continue;
        auto p = problemOf (Kind::doubledPath, file.takeNumber);
        p.path = file.deliverable.path;
        problems.push_back (std::move (p));
    }
}
}

void addProblem (std::vector<Problem>& problems, Problem::Kind kind)
{
    // Take number 0 stands for the pack as a whole.
    problems.push_back (problemOf (kind, 0));
}

PlanInput planInput (const Source& source, const CardText& card, const exportplan::Selection& selection, bool busy)
{
    PlanInput input;
    input.title = card.title;
    input.author = card.author;
    input.licence = card.licence;
    input.selection = selection;
    input.busy = busy;
    input.fromPack = source.fromPack;
    input.sessionRig = source.rig;
    for (const auto& take : source.takes)
    {
        input.takes.push_back (take.part);
        // The card's author replaces the one in the take's name parts, so the planned file names
        // carry the author shown on the card. Only the copy is changed, not the source.
        input.takes.back().names.author = card.author;
    }
    return input;
}

Plan plan (const PlanInput& input)
{
    Plan out;
    auto& problems = out.problems;
    if (! isShortText (input.title))
        addProblem (problems, Kind::title);
    if (! isShortText (input.author))
        addProblem (problems, Kind::author);
    if (! licenceFits (input.licence))
        addProblem (problems, Kind::licence);

    // One rate and one length are enough; the two are tested apart, so both problems can appear
    // together.
    const auto& s = input.selection;
    if (! s.rate44k1 && ! s.rate48k && ! s.rate96k)
        addProblem (problems, Kind::noRate);
    if (! s.length1024 && ! s.length2048 && ! s.length4096 && ! s.length200ms && ! s.length500ms)
        addProblem (problems, Kind::noLength);
    if (input.busy)
        addProblem (problems, Kind::capturing);
    if (input.fromPack)
        addProblem (problems, Kind::fromPack);

    if (input.takes.empty())
    {
        addProblem (problems, Kind::noTake);
    }
    else
    {
        int tickedTakes = 0;
        for (const auto& take : input.takes)
        {
            if (! take.ticked)
                continue;
            // Counted before planTake, so a ticked take that turns out unreadable brings its own
            // problem and not noTake as well.
            ++tickedTakes;
            planTake (input, take, problems, out.files);
        }
        if (tickedTakes == 0)
            addProblem (problems, Kind::noTake);
    }

    // The order matters: doubles are looked for in the final paths, after takes that clash have
    // been told apart.
    separateTakes (out.files);
    findDoubles (out.files, problems);
    return out;
}

// Gives each file of the only microphone a twin for the mix and puts the twins after the files of
// their rate. With rates 44100, 44100, 48000 the order is file, file, twin, twin, file, twin.
// Files of one rate must stand together in the input, or their twins are split up too.
std::vector<exportplan::Deliverable> withMixFiles (const std::vector<exportplan::Deliverable>& deliverables,
                                                   const exportplan::NameParts& names)
{
    const auto micFile = exportplan::micFileStem (names, 0) + ".wav";
    const auto mixFile = exportplan::mixFileStem (names) + ".wav";

    std::vector<exportplan::Deliverable> out;
    std::vector<exportplan::Deliverable> twins;
    for (std::size_t i = 0; i < deliverables.size(); ++i)
    {
        const auto& d = deliverables[i];
        out.push_back (d);
        if (endsWith (d.path, micFile))
        {
            auto twin = d;
            // Only the file name at the end is swapped; the folders and anything else before it
            // stay.
            twin.path = d.path.substr (0, d.path.size() - micFile.size()) + mixFile;
            // planTake tells mix files by a negative index and would otherwise take the twin for a
            // microphone file.
            twin.micIndex = -1;
            twins.push_back (std::move (twin));
        }
        // Stands outside the test above, so that a group also closes on a file without a twin.
        // Testing for the last file first keeps i + 1 within the list.
        if (i + 1 == deliverables.size() || deliverables[i + 1].rateHz != d.rateHz)
        {
            out.insert (out.end(), twins.begin(), twins.end());
            twins.clear();
        }
    }
    return out;
}

// Walks the source's takes in order and skips unticked ones. A ticked take is listed even if none
// of its channels or mixes is.
std::vector<library::PickedTake> pickedTakes (const Source& source)
{
    std::vector<library::PickedTake> picks;
    for (const auto& take : source.takes)
    {
        if (! take.part.ticked)
            continue;
        auto& pick = picks.emplace_back();
        pick.take = take.take.id;
        for (std::size_t i = 0; i < take.channelIds.size(); ++i)
            if (ticked (take.part.channelTicks, i))
                pick.channels.push_back (take.channelIds[i]);
        // Ids and mixes are paired by position, and the loop stops at the shorter list, so unlike
        // a channel, a mix id without its mix is not picked.
        for (std::size_t k = 0; k < take.mixIds.size() && k < take.part.mixes.size(); ++k)
            if (take.part.mixes[k].ticked)
                pick.mixes.push_back (take.mixIds[k]);
    }
    return picks;
}
}
