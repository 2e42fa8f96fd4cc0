#pragma once

#include "app/mix/IconButton.h"
#include "app/mix/KnobLNF.h"
#include "app/mix/MixStrip.h"
#include "app/mix/PlayStopButton.h"
#include "app/mix/MixSpectrumView.h"
#include "app/widgets/PrevNext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The Mix page: the take row, the mixer strips, the spectrum view, the one-line status, the DI
// audition row, the live-input row and the page stepper. A passive container: it builds and lays
// out its widgets and the strips of the take in view; its owner wires what every widget does.
// Message thread.
class ReviewTab final : public juce::Component
{
public:
    // One channel of the take in view that has an IR, as the take loader words it.
    struct Channel
    {
        // "mic1 SM57 (in3)", or for an imported IR "mic2 Room (IR 2)".
        std::string name;
        // "SM57 - Cap Edge r35 2in": the model, then after " - " where it stood.
        std::string description;
        juce::Colour colour;
    };

    // What the mixer is rebuilt for.
    struct TakeView
    {
        bool inView = false;
        // Made of imported IR files: its channels may be removed and more added.
        bool irMix = false;
        std::vector<Channel> channels;
    };

    // An IR mix holds at most this many IRs.
    static constexpr int kMaxIrs = 8;

    ReviewTab();
    ~ReviewTab() override;

    // The strips' "✎" and "×" and their menu, with the channel's index.
    std::function<void (int)> onEditChannel, onDeleteChannel;
    // Installs what a strip's controls do, once its ranges, texts and tooltips are set.
    std::function<void (MixStrip&)> onWireStrip;
    // What a strip's typed gain, phase or shift kept, when not the entry as typed.
    std::function<void (const juce::String&)> onTypedNote;

    // Drops every strip and builds one per channel and a Master when there is any channel; shows
    // "+" when IR files may be added; without channels the spectrum view and its handles go
    // blank. Returns the Master, which is selected, or nullptr without channels.
    MixStrip* rebuildMixer (const TakeView& take, bool irImportOn);
    // Sets each strip's two labels and tooltip from its channel's names, as the build does, and
    // keeps every setting; strips beyond the channels stay as they are.
    void relabelStrips (const TakeView& take);

    // The mix button's caption: the mix's shown name and a down arrow; enabled only while a take
    // with channels is in view.
    void refreshMixButton (const std::string& mixName, bool takeWithChannels);
    // The take buttons: "+ IRs" says what it will do with the take in view, and Rename, Clone and
    // the bin act only on a take in view.
    void refreshIrButton (bool takeInView, bool irMix);

    // The width of each channel strip and of the Master for a content width and strip count.
    static int stripWidth (int contentWidth, int channelStrips);
    // The mix button's width in a take row of the given width after its caption.
    static int mixButtonWidth (int rowWidth);

    void resized() override;

    KnobLNF knobLook;

    juce::Label takesLabel;
    juce::ComboBox takePicker;
    IconButton newIrMixButton { 0 };
    IconButton deleteTakeButton { 1 };
    juce::TextButton addIrsButton, renameTakeButton, cloneTakeButton;
    juce::Label mixLabel;
    juce::TextButton mixButton;
    juce::TextButton addIrButton;
    std::vector<std::unique_ptr<MixStrip>> strips;
    std::unique_ptr<MixStrip> masterStrip;
    SpectrumView spectrum;
    juce::Label hintLabel;
    juce::ComboBox diPicker;
    juce::TextButton loadFileButton, deleteSampleButton;
    juce::ToggleButton bypassToggle;
    PlayStopButton playStop;
    juce::ToggleButton loopToggle;
    juce::TextButton playLiveButton;
    juce::ComboBox inputPicker;
    juce::TextButton recButton;
    PrevNext pager;

private:
    void wireStrip (MixStrip& strip);
    static void labelStrip (MixStrip& strip, const Channel& channel);
    void dropStrips();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReviewTab)
};
