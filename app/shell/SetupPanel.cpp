/*
 * Lays out the audio setup window and turns clicks in it into callbacks, without touching a device
 * itself. The owner passes a View to show(), which stores it, refills the pickers, rebuilds the
 * output toggles if their names changed, sets visibility and places the children through layOut().
 * A pick goes out through onDeviceChosen, and the picker keeps its old selection until the next
 * show(). Texts and visibility must be set before layOut(), which measures the status text and
 * skips hidden buttons. DevicePicker drops a menu answer that arrives after its list was replaced.
 */
#include "app/shell/SetupPanel.h"

#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"

#include <algorithm>
#include <cmath>

namespace vesk::ui
{
namespace
{
// The panel's grid: two columns, rows 28 high at a 36 pitch.
constexpr int kWidth = 560;
// The columns share one right edge: 16 + 528 and 154 + 390 both give 544, where the Close button
// (454 + 90) ends too. The label column ends at 146, 8 short of the fields.
constexpr int kMargin = 16;
constexpr int kInner = 528; // kWidth less both margins
constexpr int kLabelWidth = 130;
constexpr int kFieldX = 154;
constexpr int kFieldWidth = 390;
constexpr int kRowHeight = 28;
constexpr int kRowPitch = 36;
// Sweep-output toggles: four per row, at most four rows before the area scrolls.
constexpr int kTogglesPerRow = 4;
constexpr int kVisibleToggleRows = 4;
constexpr int kToggleCellWidth = 92;
constexpr int kToggleWidth = 88;
constexpr int kScrollBarThickness = 10;
// Keeps a pathological status text from asking the window for an impossible height.
constexpr int kHeightBudget = 9900;
constexpr float kStatusFontHeight = 14.0f;

using korvell::appkit::fromUtf8;

void placeIf (juce::Component& c, bool place, int x, int y, int w, int h)
{
    if (place)
        c.setBounds (x, y, w, h);
}
}

DevicePicker::~DevicePicker()
{
    // An open menu names this picker as its target, so it is closed before the picker goes. The
    // call closes every open popup menu in the application, hence the check.
    if (popupOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

void DevicePicker::setChoices (const std::vector<std::string>& items, int index)
{
    // Raised before anything else, so an answer still on its way from a menu over the old list no
    // longer matches and is dropped in showPopup().
    ++generation;
    if (popupOpen)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        popupOpen = false;
    }
    // The menu comes from the showPopup() override, so the base class is told separately that its
    // popup is closed; otherwise it could go on treating it as open and ignore the next click.
    hidePopup();
    clear (juce::dontSendNotification);
    for (std::size_t i = 0; i < items.size(); ++i)
        addItem (fromUtf8 (items[i]), static_cast<int> (i) + 1);
    if (index >= 0)
        setSelectedId (index + 1, juce::dontSendNotification);
}

bool DevicePicker::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey)
    {
        showPopup();
        return true;
    }
    // The selection never moves by arrow keys: every pick would reopen the audio device.
    return key == juce::KeyPress::upKey || key == juce::KeyPress::downKey;
}

void DevicePicker::showPopup()
{
    juce::PopupMenu menu;
    juce::StringArray items;
    for (int i = 0; i < getNumItems(); ++i)
    {
        items.add (getItemText (i));
        menu.addItem (i + 1, getItemText (i), true, getSelectedItemIndex() == i);
    }
    popupOpen = true;
    const auto openedIn = generation;
    juce::WeakReference<DevicePicker> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                        [self, items, openedIn] (int result) {
                            auto* picker = self.get();
                            if (picker == nullptr)
                                return;
                            picker->popupOpen = false;
                            picker->hidePopup();
                            if (result < 1 || result > items.size())
                                return;
                            // The box's own selection is not changed here: onPick reports the
                            // name, and the owner's next setChoices() sets the new selection.
                            if (openedIn == picker->generation && picker->onPick)
                                picker->onPick (items[result - 1].toStdString());
                        });
}

SetupPanel::SetupPanel()
{
    title.setText (tr ("Audio device"), juce::dontSendNotification);
    title.setFont (juce::Font (15.0f, juce::Font::bold));
    driverLabel.setText (tr ("Driver"), juce::dontSendNotification);
    inputLabel.setText (tr ("Device"), juce::dontSendNotification);
    outputLabel.setText (tr ("Output"), juce::dontSendNotification);
    outputsLabel.setText (tr ("Sweep outputs"), juce::dontSendNotification);
    for (auto* l : { &driverLabel, &inputLabel, &outputLabel, &outputsLabel })
        l->setJustificationType (juce::Justification::centredRight);
    // These settings must agree with statusHeight(), which measures the same font at the full
    // inner width: no border takes width away, and a minimum scale of 1 keeps the label from
    // squeezing its text.
    status.setFont (juce::Font (kStatusFontHeight));
    status.setJustificationType (juce::Justification::topLeft);
    status.setMinimumHorizontalScale (1.0f);
    status.setBorderSize ({});

    testButton.setButtonText (tr ("Test"));
    testButton.setTooltip (tr ("Play a short test tone on the sweep outputs"));
    useDeviceButton.setButtonText (tr ("Use this device"));
    askAgainButton.setButtonText (tr ("Ask again"));
    driverSettingsButton.setButtonText (tr ("Driver settings..."));
    driverSettingsButton.setTooltip (tr ("The driver's own panel: its buffer size and its clock"));
    closeButton.setButtonText (tr ("Close"));
    radiusScan.setButtonText (tr ("Radius scan: a grille mic steps along its radius after each saved take"));
    irImport.setButtonText (tr ("IR files from elsewhere: import them to mix"));
    packs.setButtonText (tr ("Guitarist's packs: make .cabpack files"));

    typePicker.onPick = [this] (const std::string& type) {
        if (onDeviceChosen)
            onDeviceChosen (type, {}, {}, {});
    };
    // Without separate devices this picker stands for both sides, so the picked name goes out as
    // input and as output.
    inputPicker.onPick = [this] (const std::string& picked) {
        if (onDeviceChosen)
            onDeviceChosen (currentType(), picked, view.separate ? outputPicker.getText().toStdString() : picked, {});
    };
    outputPicker.onPick = [this] (const std::string& picked) {
        if (onDeviceChosen)
            onDeviceChosen (currentType(), inputPicker.getText().toStdString(), picked, {});
    };
    testButton.onClick = [this] { if (onTest) onTest(); };
    useDeviceButton.onClick = [this] { if (onUseDevice) onUseDevice(); };
    askAgainButton.onClick = [this] { if (onAskAgain) onAskAgain(); };
    driverSettingsButton.onClick = [this] { if (onDriverSettings) onDriverSettings(); };
    closeButton.onClick = [this] {
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (0);
    };
    radiusScan.onClick = [this] { if (onRadiusScan) onRadiusScan (radiusScan.getToggleState()); };
    irImport.onClick = [this] { if (onIrImport) onIrImport (irImport.getToggleState()); };
    packs.onClick = [this] { if (onPacks) onPacks (packs.getToggleState()); };

    // false leaves ownership here: the content is a member, so the viewport must not delete it.
    outputsArea.setViewedComponent (&outputsContent, false);
    outputsArea.setScrollBarsShown (true, false);
    outputsArea.setScrollBarThickness (kScrollBarThickness);

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &title, &driverLabel, &typePicker, &inputLabel, &inputPicker, &outputLabel, &outputPicker, &outputsLabel,
             &outputsArea, &testButton, &driverSettingsButton, &useDeviceButton, &askAgainButton, &status, &radiusScan,
             &irImport, &packs, &closeButton })
        addChildComponent (c);

    // The children were added hidden; an empty view gives them their visibility and the panel its
    // first size, 560 by 322.
    show (View {});
}

SetupPanel::~SetupPanel() = default;

std::string SetupPanel::currentType() const
{
    if (view.typeIndex < 0 || view.typeIndex >= static_cast<int> (view.types.size()))
        return {};
    return view.types[static_cast<std::size_t> (view.typeIndex)];
}

void SetupPanel::outputsToggled()
{
    if (! onDeviceChosen)
        return;
    // A toggle's position is its output number: with the first and third on, the list is {0, 2}.
    // The whole choice is sent each time, device names included.
    std::vector<std::int32_t> on;
    for (std::size_t i = 0; i < outputToggles.size(); ++i)
        if (outputToggles[i]->getToggleState())
            on.push_back (static_cast<std::int32_t> (i));
    const auto input = inputPicker.getText().toStdString();
    onDeviceChosen (currentType(), input, view.separate ? outputPicker.getText().toStdString() : input, on);
}

void SetupPanel::rebuildOutputToggles()
{
    // Toggles are compared by count and caption. Keeping them when both match also keeps the
    // clicked button alive if its own onClick leads back into show().
    bool same = outputToggles.size() == view.outputNames.size();
    for (std::size_t i = 0; same && i < outputToggles.size(); ++i)
        same = outputToggles[i]->getButtonText() == fromUtf8 (view.outputNames[i]);
    if (same)
        return;

    outputToggles.clear();
    for (std::size_t i = 0; i < view.outputNames.size(); ++i)
    {
        auto toggle = std::make_unique<juce::ToggleButton> (fromUtf8 (view.outputNames[i]));
        const bool on = std::find (view.chosenOutputs.begin(), view.chosenOutputs.end(), static_cast<std::int32_t> (i))
                        != view.chosenOutputs.end();
        toggle->setToggleState (on, juce::dontSendNotification);
        toggle->onClick = [this] { outputsToggled(); };
        outputsContent.addAndMakeVisible (*toggle);
        outputToggles.push_back (std::move (toggle));
    }
}

void SetupPanel::show (const View& v)
{
    view = v;
    typePicker.setChoices (view.types, view.typeIndex);
    // A single picker lists the outputs and follows outputIndex; view.inputs is used for separate
    // devices.
    if (view.separate)
        inputPicker.setChoices (view.inputs, view.inputIndex);
    else
        inputPicker.setChoices (view.outputs, view.outputIndex);
    outputPicker.setChoices (view.outputs, view.outputIndex);
    inputLabel.setText (view.separate ? tr ("Input") : tr ("Device"), juce::dontSendNotification);
    outputLabel.setText (tr ("Output"), juce::dontSendNotification);

    rebuildOutputToggles();

    status.setText (fromUtf8 (view.status), juce::dontSendNotification);
    status.setColour (juce::Label::textColourId, view.warning ? captureui::kAmber : juce::Colours::white.withAlpha (0.75f));

    const bool toggles = ! outputToggles.empty();
    driverLabel.setVisible (view.showDriver);
    typePicker.setVisible (view.showDriver);
    outputLabel.setVisible (view.separate);
    outputPicker.setVisible (view.separate);
    outputsLabel.setVisible (toggles);
    outputsArea.setVisible (toggles);
    testButton.setVisible (! view.outputNames.empty() || view.outputIndex >= 0 || view.inputIndex >= 0);
    useDeviceButton.setVisible (view.showUseDevice);
    askAgainButton.setVisible (view.showAskAgain);
    driverSettingsButton.setVisible (view.showDriverSettings);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &title, &inputLabel, &inputPicker, &status,
                                                                         &radiusScan, &irImport, &packs, &closeButton })
        c->setVisible (true);

    // Measures first with nothing moved. setSize() calls resized(), and so layOut (true), when the
    // size really changes; at an unchanged size it would not, so the children are placed directly.
    const int height = layOut (false);
    if (height == getHeight() && getWidth() == kWidth)
        layOut (true);
    else
        setSize (kWidth, height);
}

int SetupPanel::statusHeight() const
{
    juce::AttributedString s;
    s.append (status.getText(), juce::Font (kStatusFontHeight));
    s.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (s, static_cast<float> (kInner));
    const int h = static_cast<int> (std::ceil (layout.getHeight()));
    return h <= 30 ? 36 : std::min (h + 6, kHeightBudget);
}

// Walks y down the panel and returns the height it ends at. With no driver row, one device picker,
// no toggles and a short status: 48, 84 after the picker, 120 after the button row, 170 after the
// status, 276 at the Close button, 322 in all.
int SetupPanel::layOut (bool place)
{
    auto limit = [] (int v) { return std::min (v, kHeightBudget); };
    placeIf (title, place, kMargin, kMargin, kInner, 24);
    int y = 48;

    auto row = [&] (juce::Component& label, juce::Component& field) {
        placeIf (label, place, kMargin, y, kLabelWidth, kRowHeight);
        placeIf (field, place, kFieldX, y, kFieldWidth, kRowHeight);
        y = limit (y + kRowPitch);
    };
    if (view.showDriver)
        row (driverLabel, typePicker);
    row (inputLabel, inputPicker);
    if (view.separate)
        row (outputLabel, outputPicker);

    if (const int count = static_cast<int> (outputToggles.size()); count > 0)
    {
        // Rounds up to whole rows: 6 outputs need 2 rows, an area 56 high. 17 outputs need 5 rows,
        // so the area stays at 4 rows (112), the content is 140 high and 10 narrower to leave room
        // for the scroll bar.
        const int rows = (count + kTogglesPerRow - 1) / kTogglesPerRow;
        const int areaHeight = limit (kRowHeight * std::min (rows, kVisibleToggleRows));
        const int contentWidth = count > kTogglesPerRow * kVisibleToggleRows ? kFieldWidth - kScrollBarThickness : kFieldWidth;
        placeIf (outputsLabel, place, kMargin, y, kLabelWidth, kRowHeight);
        placeIf (outputsArea, place, kFieldX, y, kFieldWidth, areaHeight);
        if (place)
        {
            outputsContent.setSize (contentWidth, limit (kRowHeight * rows));
            for (int i = 0; i < count; ++i)
                outputToggles[static_cast<std::size_t> (i)]->setBounds ((i % kTogglesPerRow) * kToggleCellWidth,
                                                                       (i / kTogglesPerRow) * kRowHeight, kToggleWidth, kRowHeight);
        }
        y = limit (y + areaHeight + 8);
    }

    int x = kFieldX;
    const int right = kFieldX + kFieldWidth;
    auto button = [&] (juce::Component& b, int widest, int gap) {
        if (! b.isVisible())
            return;
        // The gap goes in front of each button but the first visible one, so hidden buttons leave
        // no hole. Widths are cut at the field's right edge: with all four shown, the last starts
        // at 502 and gets 42 instead of 100.
        if (x > kFieldX)
            x += gap;
        const int w = std::max (0, std::min (widest, right - x));
        placeIf (b, place, x, y, w, kRowHeight);
        x += w;
    };
    button (testButton, 64, 8);
    button (driverSettingsButton, 130, 8);
    button (useDeviceButton, 130, 8);
    button (askAgainButton, 100, 8);

    y = limit (y + 36);
    const int statusH = std::min (statusHeight(), kHeightBudget - y);
    placeIf (status, place, kMargin, y, kInner, statusH);
    y = limit (y + statusH + 14);
    for (auto* t : { &radiusScan, &irImport, &packs })
    {
        placeIf (*t, place, kMargin, y, kInner, 26);
        y = limit (y + 26 + 4);
    }
    y = limit (y - 4 + 20);
    placeIf (closeButton, place, 454, y, 90, 30);
    return limit (y + 30 + kMargin);
}

void SetupPanel::resized() { layOut (true); }

void SetupPanel::parentHierarchyChanged()
{
    // Also called when a component further up changes parent, so the flag marks a true loss of the
    // panel's own parent; a panel not yet added reports nothing.
    if (getParentComponent() != nullptr)
        hadParent = true;
    else if (hadParent)
    {
        // Cleared before the callback, so one removal is reported once and no member is written
        // after onClosed().
        hadParent = false;
        if (onClosed)
            onClosed();
    }
}
}
