/*
 * A Capture click passes two checks, first on the state of the app and device and then on the
 * places, before captureRun is filled and the engine is started on the inputs that run names.
 * Changes to model and input boxes are stored in places and placeInput, after which the old
 * capture's mark and messages are cleared and the rows are redrawn. An input that another place
 * holds goes through a question first, and the answer is checked against the places as they stand
 * when it arrives.
 */
#include "app/shell/CaptureComponent.h"

#include "app/capture/CaptureTexts.h"
#include "app/capture/ProblemsPanel.h"
#include "app/shell/CaptureRoad.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/TextPrompt.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Settings.h"
#include "model/Tr.h"
#include "persist/ChannelQueries.h"
#include "persist/NameLimit.h"

#include <cmath>

// The Capture button's gate and the run it prepares, the level-setting noise and the meters, the
// model boxes and the input boxes with their hand-over question.

namespace
{
constexpr int kPlaces = 6;
// Ids start at 1 because JUCE uses 0 for "nothing selected" in a combo box.
constexpr int kNoInputId = 100001; // the input boxes' "No input"; input n is item n + 1
}

// The steps depend on their order: a refusal or a listed problem returns before captureRun, the
// noise or the engine is touched. prepareCapture must come before startCapture, which takes its
// inputs from captureRun.places and plays the sweep that may just have been rebuilt.
void CaptureComponent::tryCapture()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    // The facts are gathered once, so the refusal is chosen from a single picture of the state. A
    // missing device counts as not playing.
    const vesk::captureroad::Facts facts { packSession, captureBusy(), hasLibrary() && currentSession.has_value(),
                                           device != nullptr && device->isPlaying(),
                                           keptCapture != nullptr || offeredCapture != nullptr, libraryExport != nullptr };
    if (const auto refused = vesk::captureroad::refusal (facts))
    {
        setCaptureStatus (refused->text, refused->warning);
        return;
    }
    if (const auto problems = captureProblems(); ! problems.isEmpty())
    {
        showProblemsDialog (problems);
        return;
    }

    prepareCapture();
    stopNoise();

    // Raised before the engine is asked to start and lowered again if it declines, so a failed
    // start does not leave the page in a running state.
    captureRunning = true;
    // The engine writes the record list, length and zeroed buffers, then raises the sweep flag
    // with release ordering, so the audio thread sees all of it with the flag.
    if (! engine.startCapture (vesk::captureroad::recordedInputs (captureRun.places, placeInput)))
    {
        captureRunning = false;
        // The sweep flag is read after the failed start, to choose the text that fits the reason.
        const auto refused = vesk::captureroad::startRefusal (engine.sweepRunning.load());
        setCaptureStatus (refused.text, refused.warning);
        return;
    }
    // The number comes from the engine's record count and the length from the run's own sweep, so
    // the message tells what was started and not what the form shows.
    setCaptureStatus (korvell::appkit::i18n::fill (vesk::tr ("Capturing {n} mic(s), one {seconds} s sweep..."),
                                                   { { "n", juce::String (engine.recordCount) },
                                                     { "seconds", juce::String (captureRun.sweep.sweepSeconds) } }),
                      false);
}

// A usableInputs below zero is handed on as zero inputs.
juce::StringArray CaptureComponent::captureProblems() const
{
    return vesk::captureroad::captureProblems (places, placeInput, std::max (usableInputs, 0), backIsOpen());
}

void CaptureComponent::showProblemsDialog (const juce::StringArray& problems)
{
    ProblemsPanel::launch (problems);
}

// Takes a snapshot of the form for one run. places, placements and models share the index k, so
// entry k of each list speaks of the same microphone; a place skipped in one list would shift the
// others.
void CaptureComponent::prepareCapture()
{
    // The engine's limit on recordings is passed in here, and the inputs on the next line are
    // worked out from the resulting list, so the two stay in step.
    captureRun.places = vesk::captureroad::armedPlaces (places, placeInput, backIsOpen(), vesk::AudioEngine::kMaxRecordings);
    const auto inputs = vesk::captureroad::recordedInputs (captureRun.places, placeInput);

    const bool inches = distanceUnit.getText() == "in";
    const double speakerInches = formSpeakerInches();
    // captureRun is reused from run to run; without clearing, the last run's entries would stand
    // in front of the new ones.
    captureRun.placements.clear();
    captureRun.models.clear();
    for (std::size_t k = 0; k < captureRun.places.size(); ++k)
    {
        const int place = captureRun.places[k];
        auto placement = vesk::MicPlacement::fromSlot (places[static_cast<std::size_t> (place)], place, inputs[k], inches, speakerInches);
        // Byte for byte: a name that differs in case or by a blank is another model.
        const auto found = std::find_if (micModels.begin(), micModels.end(),
                                         [&placement] (const auto& entry) { return entry.name == placement.model; });
        // A name not found in micModels still adds an entry, an empty one, which keeps the three
        // lists the same length.
        captureRun.models.push_back (found == micModels.end() ? std::nullopt
                                                              : std::optional (vesk::library::Id<vesk::library::MicModelTag> { found->id }));
        // Moved last, because the search above reads placement.model by reference.
        captureRun.placements.push_back (std::move (placement));
    }
    captureRun.rig = formRig();
    captureRun.startedAtMs = juce::Time::currentTimeMillis();
    captureRun.interfaceName = deviceName.isNotEmpty() ? deviceName.toStdString() : std::string ("Audio interface");

    const double seconds = vesk::captureroad::sweepSecondsFor (captureTab.sweepLength.getSelectedId(), engine.sweepSeconds);
    // The sweep is rebuilt when the check finds none, or one made for another device rate or
    // length. The wanted length has to be written to the engine first, since prepareSweep takes no
    // argument.
    if (vesk::captureroad::sweepIsStale (! engine.sweepPlay.empty(), engine.sweep.sampleRate, engine.sweep.sweepSeconds, engine.deviceRate,
                                         seconds))
    {
        engine.sweepSeconds = seconds;
        engine.prepareSweep();
    }
    // Copied after any rebuild, so the run holds the sweep it is captured with; tryCapture reads
    // the length for its message from here.
    captureRun.sweep = engine.sweep;
}

// By the time this runs the button has already flipped, so its state is taken as the wish and
// copied to the engine. During a capture it is put back to off instead, without a notification
// that would call the handler again.
void CaptureComponent::onNoiseToggled()
{
    if (captureBusy())
    {
        // A click that reached the control while a capture runs changes nothing, the status included.
        captureTab.noiseButton.setToggleState (false, juce::dontSendNotification);
        refreshNoiseButton();
        return;
    }
    engine.testNoise.exchange (captureTab.noiseButton.getToggleState());
    refreshNoiseButton();
    captureStatus = {};
    refreshLevelMeters();
    refreshCapturePage();
}

// Turns off both the engine's flag and the button, as neither follows the other by itself. Unlike
// a click on the button, it leaves captureStatus alone.
void CaptureComponent::stopNoise()
{
    engine.testNoise.exchange (false);
    captureTab.noiseButton.setToggleState (false, juce::dontSendNotification);
    refreshNoiseButton();
    refreshLevelMeters();
}

// Reads the toggle state, so it has to be called after that state is set. The words are
// translated, while the glyph is taken as it is.
void CaptureComponent::refreshNoiseButton()
{
    const auto caption = vesk::capture::noiseCaption (captureTab.noiseButton.getToggleState());
    auto& button = captureTab.noiseButton;
    button.setButtonText (korvell::appkit::fromUtf8 (caption.glyph) + vesk::tr (caption.words));
    button.fill = juce::Colour (caption.fill);
    button.repaint();
}

// Only forgets; it draws nothing. Its callers here go on to refreshPlaceRows, and one that wants
// to show a message must set it afterwards or it is wiped.
void CaptureComponent::afterCaptureReset()
{
    capturedMark = false;
    captureStatus = {};
    levelLine = {};
}

void CaptureComponent::onModelChosen (int place)
{
    const auto index = static_cast<std::size_t> (place);
    auto& box = captureTab.cards[index].modelBox;
    // The "add" item is an action and not a model. The box is put back to the stored model before
    // the prompt opens, so cancelling needs no undo.
    if (box.getSelectedId() == kAddModelId)
    {
        fillModelBox (box, korvell::appkit::fromUtf8 (places[index].model));
        addModelPrompt (place);
        return;
    }
    places[index].model = box.getText().trim().toStdString();
    afterCaptureReset();
    refreshPlaceRows();
}

void CaptureComponent::addModelPrompt (int place)
{
    // The answer comes later, when this component may be gone; the weak reference then turns the
    // callback into nothing.
    juce::WeakReference<CaptureComponent> weak (this);
    korvell::appkit::textPrompt (vesk::tr ("Add a mic model"), {}, [weak, place] (const juce::String& name)
    {
        if (weak.get() != nullptr)
            weak->addModel (place, name);
    }, this);
}

// Nothing on the page changes unless the library took the name: a blank name, no library or a
// place outside 0 to 5 returns silently, and a failed write is reported with the place's old model
// kept.
void CaptureComponent::addModel (int place, const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty() || ! hasLibrary() || place < 0 || place >= kPlaces)
        return;
    auto& library = libraryHold.store()->library;
    const auto text = trimmed.toStdString();
    auto added = library.guard ("The microphone was not added", [&library, &text] { return vesk::library::addMicModel (library, text); });
    if (! added)
    {
        reportNameFailure (vesk::tr ("The model was not added"), added.failure(), trimmed, vesk::library::NameOf::model);
        return;
    }
    // The list is read again before the boxes are refilled, and prepareCapture can then find the
    // new model's id. All the boxes are refilled because they offer the same list.
    loadMicModels();
    places[static_cast<std::size_t> (place)].model = text;
    for (std::size_t i = 0; i < places.size(); ++i)
        fillModelBox (captureTab.cards[i].modelBox, korvell::appkit::fromUtf8 (places[i].model));
    afterCaptureReset();
    refreshPlaceRows();
}

// Brings one input box into line with placeInput. It writes no setting and moves no input, so it
// also serves to undo a choice that was not carried out.
void CaptureComponent::inputLabel (int place)
{
    const auto index = static_cast<std::size_t> (place);
    auto& box = captureTab.cards[index].inputBox;
    const bool backOpen = backIsOpen();
    const int deviceInputs = std::max (usableInputs, 0);
    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    // Indexed by place number, in the order of places; a negative holder means the input is free.
    static constexpr std::array<const char*, 6> kHolderWords { "A", "B", "C", "D", "Room", "Rear" };

    // Inputs count from 0 and labels from 1: input 0 reads "In 1", and if place 4 holds it, "Room"
    // follows after the dot.
    juce::StringArray items;
    for (int n = 0; n < deviceInputs; ++n)
    {
        auto text = korvell::appkit::i18n::fill (vesk::tr ("In {n}"), { { "n", juce::String (n + 1) } });
        if (const int holder = vesk::inputHolder (places, backOpen, placeInput, place, n); holder >= 0)
            text += dot + vesk::tr (kHolderWords[static_cast<std::size_t> (holder)]);
        items.add (text);
    }
    // Refilled only when an item changed, so an open box is not rebuilt under the pointer.
    if (const auto joined = items.joinIntoString ("\n"); joined != inputBoxItems[index] || box.getNumItems() == 0)
    {
        // The remembered text leaves out the fixed "No input" item, which is why an empty box is
        // filled even when the texts match.
        inputBoxItems[index] = joined;
        box.clear (juce::dontSendNotification);
        box.addItem (vesk::tr ("No input"), kNoInputId);
        for (int n = 0; n < items.size(); ++n)
            box.addItem (items[n], n + 1);
    }
    const int input = placeInput[index];
    box.setTextWhenNothingSelected (input >= deviceInputs && deviceInputs > 0
                                        ? korvell::appkit::i18n::fill (vesk::tr ("In {n}: not on this device"), { { "n", juce::String (input + 1) } })
                                        : vesk::tr ("No input"));
    // Three cases. With two device inputs, input 1 selects id 2; a deliberate "No input" selects
    // its own id; anything else selects 0, which shows the text set above. Input 3 would then read
    // "In 4: not on this device".
    const int selected = input >= 0 && input < deviceInputs ? input + 1 : noInputChosen[index] ? kNoInputId : 0;
    // Sent without notification, so a redraw is not taken for a choice by the user.
    box.setSelectedId (selected, juce::dontSendNotification);
}

void CaptureComponent::onInputChosen (int place)
{
    const int id = captureTab.cards[static_cast<std::size_t> (place)].inputBox.getSelectedId();
    if (id <= 0)
        return;
    // Id 3 stands for input 2, and the "No input" id becomes -1.
    const int wanted = id == kNoInputId ? -1 : id - 1;
    const auto swap = vesk::inputSwapFor (places, backIsOpen(), placeInput, std::max (usableInputs, 0), place, wanted);
    if (swap.kind == 0)
    {
        moveInput (place, wanted);
        return;
    }

    // The box goes back to the input the place still holds while the question is open, so Cancel
    // has nothing to restore.
    inputLabel (place);
    const auto question = vesk::inputQuestion (swap, vesk::placeNames(), vesk::tr ("In {input} is on {holder}. Give it to {place}?").toStdString(),
                                               vesk::tr ("{holder} will have no input.").toStdString(),
                                               vesk::tr ("{holder} gets In {other}.").toStdString());
    auto box = std::make_unique<juce::AlertWindow> (korvell::appkit::fromUtf8 (question.title), korvell::appkit::fromUtf8 (question.message),
                                                    juce::MessageBoxIconType::QuestionIcon, this);
    box->addButton (vesk::tr ("Give it"), 1);
    box->addButton (vesk::tr ("Cancel"), 0);
    // The swap is kept by value, as the answer comes after this method has returned.
    inputQuestionBox.show (std::move (box), [this, swap] (int result) { inputSwapAnswer (swap, result); }, this);
}

void CaptureComponent::inputSwapAnswer (const vesk::InputSwap& swap, int result)
{
    // 1 is the value of "Give it"; Cancel and any other way of closing leave the inputs alone.
    if (result != 1)
        return;
    // The places may have changed while the question was open: only the move it asked about is made.
    const auto now = vesk::inputSwapFor (places, backIsOpen(), placeInput, std::max (usableInputs, 0), swap.place, swap.wanted);
    if (now.kind != 0 && now == swap)
        moveInput (swap.place, swap.wanted);
}

// One assignment can change two places, the chosen one and the former holder, so the arrays are
// compared with copies taken beforehand. If nothing changed, the box is redrawn and the old
// capture's mark and the settings stay as they are.
void CaptureComponent::moveInput (int place, int input)
{
    const auto before = placeInput;
    const auto chosenBefore = noInputChosen;
    vesk::assignInput (placeInput, noInputChosen, place, input, std::max (usableInputs, 0));
    if (placeInput == before && noInputChosen == chosenBefore)
    {
        inputLabel (place);
        return;
    }
    saveInputs();
    // A reading belongs to the input it was taken from, so the places whose input changed lose
    // theirs, on both sides of a swap.
    for (std::size_t i = 0; i < placeInput.size(); ++i)
        if (placeInput[i] != before[i])
        {
            meters[i] = {};
            levelStates[i] = vesk::capture::kNoLevel;
        }

    const auto report = vesk::inputMoveReport (places, backIsOpen(), before, placeInput, place, vesk::placeNames(),
                                               vesk::tr ("In {input} moved from {from} to {to}").toStdString(),
                                               vesk::tr ("In {input} moved from {from} to {to}; {from} now has In {other}").toStdString());
    // The reset blanks the status, so the report of the move has to be set after it.
    afterCaptureReset();
    refreshPlaceRows();
    if (! report.empty())
        setCaptureStatus (korvell::appkit::fromUtf8 (report), true);
}

// The input number and the "chosen to have none" flag go into one setting per place, so both come
// back together. The file is saved once, after the loop.
void CaptureComponent::saveInputs()
{
    auto& settings = update.settings;
    for (std::size_t i = 0; i < placeInput.size(); ++i)
        vesk::settings::writePlaceInput (settings, vesk::kSlotIds[i], vesk::inputSetting (placeInput[i], noInputChosen[i]));
    settings.saveIfNeeded();
}
