#include "app/capture/NumberEditor.h"

#include "app/widgets/CaptureUi.h"

void styleNumberEditor (juce::TextEditor& editor)
{
    // Long enough that no typed entry is cut while it is typed: a note quotes what cannot be kept.
    constexpr int kMostCharacters = 40;
    editor.setColour (juce::TextEditor::backgroundColourId, captureui::kChip);
    editor.setColour (juce::TextEditor::outlineColourId, captureui::kChipEdge);
    editor.setColour (juce::TextEditor::textColourId, captureui::kText);
    editor.setJustification (juce::Justification::centred);
    editor.setFont (juce::Font (13.0f, juce::Font::plain));
    // Any character gets in, so that what cannot be read is said, never silently dropped.
    editor.setInputRestrictions (kMostCharacters);
}

void styleQuietLabel (juce::Label& label, float height, juce::Colour colour, bool bold)
{
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour);
    label.setBorderSize ({});
    label.setInterceptsMouseClicks (false, false);
}

EveryKeyEditor::EveryKeyEditor()
{
    // The queue's word comes after the change was told, unless setText made it.
    onTextChange = [this]
    {
        if (getText() != told)
            tell();
    };
}

template <typename Action>
auto EveryKeyEditor::telling (Action&& action)
{
    const auto before = getText();
    ++depth;
    const auto result = action();
    --depth;
    // A key that pastes or types goes through the insert too: one change, told once.
    if (depth == 0 && getText() != before)
        tell();
    return result;
}

void EveryKeyEditor::tell()
{
    told = getText();
    if (onEdit)
        onEdit();
}

bool EveryKeyEditor::keyPressed (const juce::KeyPress& key)
{
    return telling ([this, &key] { return juce::TextEditor::keyPressed (key); });
}

void EveryKeyEditor::insertTextAtCaret (const juce::String& text)
{
    telling ([this, &text]
    {
        juce::TextEditor::insertTextAtCaret (text);
        return true;
    });
}

void EveryKeyEditor::performPopupMenuAction (int menuItemId)
{
    telling ([this, menuItemId]
    {
        juce::TextEditor::performPopupMenuAction (menuItemId);
        return true;
    });
}
