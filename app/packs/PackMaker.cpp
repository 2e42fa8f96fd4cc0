/*
 * Takes a pack from the filled dialog to a zip on disk. Ticks and typed text live in the dialog
 * until applyTicks and readCard pull them in, and validate does both before it judges the plan.
 * Saving runs from askWhere through picked to saveTo, which stores the card and author, gathers
 * the takes and starts a worker thread; the worker posts its result back to finish on the message
 * thread. run marks the build whose result still counts, while workers holds the threads not yet
 * joined, so a dropped build may still be working after run is empty.
 */
#include "app/packs/PackMaker.h"

#include "export/CabFormRig.h"
#include "export/OneLine.h"
#include "export/PackBuild.h"
#include "export/SourceOf.h"
#include "kit/appkit/Fill.h"
#include "model/PackRules.h"
#include "model/Tr.h"
#include "model/DataFolder.h"
#include "persist/AppStore.h"
#include "persist/Leftovers.h"
#include "persist/PackCard.h"
#include "persist/PackGather.h"
#include "persist/SessionOps.h"
#include "report/PackPage.h"
#include "report/PackTexts.h"
#include "model/UserFolder.h"

#include <chrono>

namespace vesk::ui
{
namespace
{
using korvell::appkit::i18n::fill;
using Kind = packexport::Built::Kind;

juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}

// Blankness is judged on the trimmed text, but the text returned keeps its outer spaces: "  "
// gives nullopt, " a " gives " a ".
std::optional<std::string> unlessBlank (const juce::String& text)
{
    if (text.trim().isEmpty())
        return std::nullopt;
    return text.toStdString();
}

std::int64_t nowMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();
}
}

PackMaker::PackMaker (Host hostToUse) : host (std::move (hostToUse))
{
    dialog.onChange = [this] { validate(); };
    dialog.onSave = [this] { askWhere(); };
    dialog.onCancel = [this] { cancel(); };
    dialog.onClosed = [this] { cancel(); };
    dialog.problems.onUseCurrentRig = [this] (long long takeId) { useSessionRig (takeId); };
}

PackMaker::~PackMaker()
{
    // The flag is reached through run, so it is set before run is reset. Builds dropped earlier
    // had theirs set by dropRun.
    cancel();
    replaceBox.close();
    chooser.reset();
    run.reset();
    // Members are destroyed in reverse order of declaration, so the dialog goes after run; a late
    // onClosed would make cancel read a run that is already gone.
    dialog.onClosed = nullptr;
    // A build polls its cancel flag at every step, so these joins are short; its posted result
    // then finds the dialog gone and does nothing.
    for (auto& [finished, worker] : workers)
        if (worker.joinable())
            worker.join();
}

// Only sets the flag. run and the busy state stay until finish arrives, so a cancelled build still
// gets its status line, unlike one dropped by dropRun.
void PackMaker::cancel()
{
    if (run)
        run->cancel.store (true);
}

void PackMaker::dropRun()
{
    // Must come before the reset, since cancel finds the build through run. With run empty, finish
    // joins the old thread but leaves the dialog alone.
    cancel();
    run.reset();
    dialog.showBusy (false, {});
}

void PackMaker::useSessionRig (long long takeId)
{
    if (host.useSessionRig)
        host.useSessionRig (takeId);
    refresh();
}

// Title and author are trimmed. A blank licence becomes an empty string, while blank credits and
// notes become absent; otherwise those three keep their text as typed.
PackMaker::CardText PackMaker::readCard() const
{
    CardText card;
    card.title = dialog.title.getText().trim().toStdString();
    card.author = dialog.author.getText().trim().toStdString();
    card.licence = dialog.licence.getText().trim().isEmpty() ? std::string() : dialog.licence.getText().toStdString();
    card.credits = unlessBlank (dialog.credits.getText());
    card.notes = unlessBlank (dialog.notes.getText());
    return card;
}

juce::File PackMaker::withZip (const juce::File& file)
{
    if (file.getFileName().endsWithIgnoreCase (".zip"))
        return file;
    // The ending is added, not swapped, so a dot in a title survives: "Vol. 2" becomes "Vol.
    // 2.zip", and "Vol.ZIP" is left as it is.
    return file.getSiblingFile (file.getFileName() + ".zip");
}

void PackMaker::askWhere()
{
    if (! validate().problems.empty())
        return;

    const auto name = utf8 (oneLine (readCard().title)) + ".zip";
    // Kept in a member because launchAsync returns at once and the chooser has to live until its
    // answer comes.
    chooser = std::make_unique<juce::FileChooser> (tr ("Save the pack"),
                                                   vesk::userFolder (juce::File::userDesktopDirectory).getChildFile (name),
                                                   "*.zip", true, false, nullptr);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this] (const juce::FileChooser& answered) { picked (answered.getResult()); });
}

void PackMaker::picked (const juce::File& chosen)
{
    // An empty file is the answer of a chooser that was dismissed.
    if (chosen == juce::File())
        return;
    const auto target = withZip (chosen);
    // The chooser warned only about the exact name it returned. If "Pack" was chosen and became
    // "Pack.zip", nobody has yet been asked about an existing "Pack.zip", so the question is put
    // here.
    if (target == chosen || ! target.exists())
    {
        saveTo (target);
        return;
    }

    auto box = std::make_unique<juce::AlertWindow> (tr ("Save the pack"),
                                                    fill (tr ("{file} is already there. Replace it?"),
                                                          { { "file", target.getFullPathName() } }),
                                                    juce::MessageBoxIconType::QuestionIcon, &dialog);
    box->addButton (tr ("Replace"), 1);
    box->addButton (tr ("Cancel"), 0);
    // target is captured by value, as the answer comes after picked has returned. Any answer but 1
    // leaves the existing file alone.
    replaceBox.show (std::move (box), [this, target] (int answer)
    {
        if (answer == 1)
            saveTo (target);
    });
}

void PackMaker::applyExportCode (packexport::Source& fresh) const
{
    if (! host.exportCode)
        return;
    const auto code = host.exportCode();
    // Without a code the takes keep the names they came with; typedCode is not cleared.
    if (! code)
        return;
    for (auto& take : fresh.takes)
        take.part.names.typedCode = code;
}

report::Look PackMaker::reportLook()
{
    auto look = report::brandLook();
    look.words = [] (const std::string& code) { return CabFormRig::lookupWords ({ code, code, 0 }).toStdString(); };
    return look;
}

// Rows, mics and mixes are pushed in the order of source, with none left out. applyTicks pairs
// them by index alone, so sorting or filtering here would put ticks on the wrong takes.
void PackMaker::showTakes()
{
    std::vector<PackDialog::TakeRow> rows;
    for (const auto& take : source.takes)
    {
        PackDialog::TakeRow row;
        row.label = host.takeLabel ? host.takeLabel (take.take) : juce::String (take.take.number);
        row.ticked = take.part.ticked;
        const auto& pieces = take.part.names.mics.pieces;
        for (std::size_t i = 0; i < take.part.channels.size(); ++i)
        {
            // The pieces and ticks may be shorter than the channels: a missing piece gives an
            // empty name and a missing tick counts as on. With three channels and ticks {true,
            // false}, the third mic shows as ticked.
            const auto piece = i < pieces.size() ? utf8 (pieces[i]) : juce::String();
            const bool on = i >= take.part.channelTicks.size() || take.part.channelTicks[i];
            row.mics.push_back ({ juce::String (take.part.channels[i].ordinal) + ": " + piece, piece, on });
        }
        for (const auto& mix : take.part.mixes)
            row.mixes.push_back ({ utf8 (mix.name), mix.ticked });
        rows.push_back (std::move (row));
    }
    dialog.setTakes (std::move (rows));
}

std::string PackMaker::offeredTitle (const packexport::Source& source)
{
    return source.card ? source.card->title : source.sessionName;
}

void PackMaker::refresh()
{
    auto* store = host.library();
    const auto session = host.sessionId();
    // Only the session already held is read again; if another one is in view, the dialog keeps
    // what it shows.
    if (store == nullptr || ! session || *session != source.sessionId)
        return;

    auto fresh = packexport::sourceOf (store->library, *session);
    if (! fresh)
    {
        // source and the rows are untouched on this path, so the dialog goes on with its earlier
        // reading.
        dialog.setStatus (library::failureSentence (tr ("The session could not be read"), fresh.failure()), false);
        return;
    }
    // carryTicks copies from source, so the dialog's ticks have to be there first; showTakes later
    // rebuilds the rows, and a tick not pulled in by then would be lost.
    applyTicks();
    packexport::carryTicks (source, fresh.value());
    // A title left as it was offered follows the session's new name.
    if (dialog.title.getText() == utf8 (offeredTitle (source)))
        dialog.title.setText (utf8 (offeredTitle (fresh.value())), false);
    // The typed code is what the files are named by; a refresh keeps naming them by it.
    applyExportCode (fresh.value());
    // Replaced only now, because the tick and title steps above compare with the old source. The
    // rows must then be rebuilt before validate, whose applyTicks would otherwise lay the old
    // rows' ticks over the new takes by position.
    source = std::move (fresh.value());
    showTakes();
    validate();
}

void PackMaker::applyTicks()
{
    const auto rows = dialog.takeList.rows();
    // Each loop stops at the shorter of its two lists, so three rows against two takes update two
    // takes and read nothing out of range.
    for (std::size_t i = 0; i < rows.size() && i < source.takes.size(); ++i)
    {
        auto& part = source.takes[i].part;
        part.ticked = rows[i].ticked;
        for (std::size_t j = 0; j < part.channelTicks.size() && j < rows[i].mics.size(); ++j)
            part.channelTicks[j] = rows[i].mics[j].ticked;
        for (std::size_t k = 0; k < part.mixes.size() && k < rows[i].mixes.size(); ++k)
            part.mixes[k].ticked = rows[i].mixes[k].ticked;
    }
}

ExportGateList::Row PackMaker::problemText (const Problem& problem) const
{
    const library::Take* take = nullptr;
    for (const auto& t : source.takes)
        if (t.take.number == problem.takeNumber)
        {
            take = &t.take;
            break;
        }
    // A number that matches no take, or a Host without takeLabel, falls back to the bare number.
    const auto label = take != nullptr && host.takeLabel ? host.takeLabel (*take) : juce::String (problem.takeNumber);

    ExportGateList::Row row;
    row.text = packexport::problemText (problem, label, readCard());
    // Only a rig problem carries a take id and may offer confirmation; other rows keep the
    // defaults. The id is 0 when the take was not found.
    if (problem.kind == Problem::Kind::rig)
    {
        row.canConfirm = problem.rigCheck.canConfirm;
        row.takeId = take != nullptr ? take->id.value : 0;
    }
    return row;
}

// The returned plan is the one whose problems were just shown, so askWhere and saveTo stop for
// exactly what the user sees. Without the Host's callbacks the selection is a default one and the
// capture counts as not busy.
PackMaker::Plan PackMaker::validate()
{
    applyTicks();
    const auto card = readCard();
    const auto selection = host.selection ? host.selection() : exportplan::Selection {};
    const bool busy = host.busy ? host.busy() : false;
    auto result = packexport::plan (packexport::planInput (source, card, selection, busy));

    if (host.ratesLine)
        dialog.ratesLine.setText (host.ratesLine(), juce::dontSendNotification);

    std::vector<ExportGateList::Row> rows;
    for (const auto& problem : result.problems)
        rows.push_back (problemText (problem));
    dialog.setProblems (std::move (rows));
    return result;
}

void PackMaker::saveTo (const juce::File& target)
{
    // The chooser and the replace question answer later, so a build may already be running when
    // this is reached.
    if (dialog.isBusy())
        return;

    auto* store = host.library();
    const auto session = host.sessionId();
    // For the same reason the session in view may have changed since the dialog was filled, and
    // source would then describe another one.
    if (store == nullptr || ! session || *session != source.sessionId)
    {
        dialog.setStatus (tr ("The session changed: open Make pack again."), false);
        return;
    }
    auto& lib = store->library;

    // Run again although askWhere did so, since things may have changed while the chooser was
    // open. It also brings the ticks into source for pickedTakes, and its file list goes into the
    // job.
    const auto planned = validate();
    if (! planned.problems.empty())
        return;

    const auto card = readCard();
    library::AuthorCard authorCard;
    authorCard.title = card.title;
    authorCard.licence = card.licence;
    authorCard.credits = card.credits;
    authorCard.notes = card.notes;
    // Comes before the build because the stored card supplies the uid and revision for the pack. A
    // build that later fails or is cancelled leaves the card stored.
    const auto kept = library::savePackCard (lib, source.sessionId, authorCard);
    if (! kept)
    {
        dialog.setStatus (library::failureSentence (utf8 (std::string (library::kKeepCardAction)), kept.failure()), false);
        return;
    }

    if (card.author != source.author)
    {
        const auto saved = lib.guard (library::kSaveAuthorAction,
                                      [&] { library::setSessionAuthor (lib, source.sessionId, card.author); });
        if (! saved)
        {
            dialog.setStatus (library::failureSentence (utf8 (std::string (library::kSaveAuthorAction)), saved.failure()), false);
            return;
        }
        // Remembered so that the next save with the same author skips the write.
        source.author = card.author;
        if (host.authorSaved)
            host.authorSaved (card.author);
    }

    PackCard packCard;
    packCard.uid = kept.value().uid;
    packCard.revision = kept.value().lastRevision;
    packCard.title = card.title;
    packCard.author = card.author;
    packCard.licence = card.licence;
    packCard.credits = card.credits;
    packCard.notes = card.notes;
    packCard.madeWithVersion = host.appVersion;
    packCard.madeAt = nowMillis();

    // The library is read here on the message thread; the worker gets the gathered contents and
    // never touches the library through the maker.
    auto contents = library::gatherPack (lib, source.sessionId, packCard, packexport::pickedTakes (source));
    if (! contents)
    {
        dialog.setStatus (library::failureSentence (tr ("The pack was not made"), contents.failure()), false);
        return;
    }

    const auto look = reportLook();
    auto job = std::make_shared<packexport::Job>();
    // The report, pictures and licence text are made before contents is moved into the job, as the
    // first two read from it.
    job->reportHtml = report::packHtml (contents.value(), look);
    job->pictures = report::placementFiles (contents.value(), look);
    job->licenceText = report::licenceText (host.appVersion, card).toStdString();
    job->contents = std::move (contents.value());
    job->plannedFiles = planned.files;
    std::shared_ptr<const packexport::Job> shared = std::move (job);

    // A new Run for each build keeps an old cancel flag from stopping this one and lets finish
    // tell their results apart.
    run = std::make_shared<Run>();
    dialog.setStatus ({}, true);
    dialog.showBusy (true, run->progress);

    // The dialog is a member of the maker, so its weak reference going null tells the posted call
    // that this may no longer be used. It is checked on the message thread, where the maker lives.
    juce::WeakReference<juce::Component> alive (&dialog);
    auto thisRun = run;
    try
    {
        std::thread worker ([shared, target, thisRun, alive, this]
        {
            auto built = std::make_shared<const packexport::Built> (runBuild (shared, target, *thisRun));
            juce::MessageManager::callAsync ([built, thisRun, target, alive, this]
            {
                if (alive.get() != nullptr)
                    finish (thisRun, *built, target);
            });
        });
        // finish cannot run before this line: it is posted to the message thread, which is still
        // busy here. joinFinished therefore finds the thread in the list.
        workers.emplace_back (thisRun, std::move (worker));
    }
    catch (const std::system_error&)
    {
        // No worker started, so no finish will come to put the dialog back to idle.
        run.reset();
        dialog.showBusy (false, {});
        dialog.setStatus (tr ("The pack was not made: its build could not start."), false);
    }
}

packexport::Built PackMaker::runBuild (const std::shared_ptr<const packexport::Job>& job, const juce::File& target, Run& run)
{
    packexport::Progress progress;
    auto fraction = run.progress;
    progress.report = [fraction] (double done) { fraction->exchange (done); };
    // A plain pointer into the Run, valid for the whole build because the worker's lambda holds a
    // shared reference to it.
    progress.cancel = &run.cancel;
    // Where a killed build would leave its zip, for the next start to sweep.
    vesk::library::transfer::rememberWorkPlace (vesk::appdata::pathString (target.getParentDirectory()));
    auto built = packexport::build (*job, target, progress);
    progress.report = nullptr;
    return built;
}

void PackMaker::joinFinished (const std::shared_ptr<Run>& finished)
{
    for (auto it = workers.begin(); it != workers.end(); ++it)
    {
        if (it->first != finished)
            continue;
        // A thread that has ended still counts as joinable until it is joined, and destroying a
        // joinable std::thread terminates the program, so the join precedes the erase.
        if (it->second.joinable())
            it->second.join();
        workers.erase (it);
        return;
    }
}

void PackMaker::finish (const std::shared_ptr<Run>& finished, const packexport::Built& built, const juce::File& target)
{
    // The worker's last act was posting this call, so the join returns at once.
    joinFinished (finished);
    // If build A was dropped and B started, A's result gets its thread joined above and stops
    // here, leaving B's progress and status untouched.
    if (finished != run)
        return;

    run.reset();
    dialog.showBusy (false, {});
    if (const auto line = logLine (built); ! line.empty())
        juce::Logger::writeToLog (utf8 (line));
    if (const auto end = endText (built, target))
        dialog.setStatus (end->first, end->second);
}

std::string PackMaker::logLine (const packexport::Built& built)
{
    if (built.message.empty() && ! built.refusal)
        return {};
    // Message "m" with refusal "r" and detail "d" gives "Make pack: m | r | d".
    auto line = "Make pack: " + built.message;
    if (built.refusal)
        line += " | " + built.refusal->message + " | " + built.refusal->detail;
    return line;
}

std::optional<std::pair<juce::String, bool>> PackMaker::endText (const packexport::Built& built, const juce::File& target)
{
    switch (built.kind)
    {
        case Kind::saved:
            // A negative byte count is raised to 0 before the unsigned cast, which would turn -1
            // into an enormous size.
            return std::pair { fill (tr ("Pack saved: {file} ({n} files, {size})."),
                                     { { "file", target.getFullPathName() },
                                       { "n", juce::String (built.fileCount) },
                                       { "size", utf8 (sizeText (static_cast<std::uint64_t> (std::max<std::int64_t> (0, built.bytes)))) } }),
                               true };
        case Kind::cancelled: return std::pair { tr ("Cancelled: no pack was saved."), false };
        case Kind::mismatch:
            return std::pair { tr ("The pack was not made: its files and its contents do not agree. Close this window and make it again."), false };
        case Kind::filesFailed:
        {
            // The count shown is at least 1, so a failure reported with a count of 0 does not read
            // as no files. Only the first failed file is named: three failures give "3 file(s)"
            // and one name.
            auto text = fill (tr ("The pack was not made: {failed} file(s) could not be written."),
                              { { "failed", juce::String (std::max (1, built.failed)) } });
            if (! built.failedFiles.empty())
                text << " " << fill (tr ("{file} could not be written."), { { "file", utf8 (built.failedFiles.front()) } });
            return std::pair { text, false };
        }
        case Kind::packFailed:
            return std::pair { built.refusedOnReading ? tr ("The pack was not made: its .cabpack did not pass its own checks.")
                                                      : tr ("The pack was not made: its .cabpack could not be written."),
                               false };
        case Kind::readBackDiffers:
            return std::pair { tr ("The pack was not made: its .cabpack read back differs from what was written."), false };
        case Kind::ioFailed:
            return std::pair { tr ("The pack was not made: a file could not be written in the temp folder or beside the zip."), false };
    }
    return std::nullopt;
}
}
