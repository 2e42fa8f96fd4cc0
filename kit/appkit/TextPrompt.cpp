/*
 * Builds a modal box with one text field and hands the typed text to a callback after OK. The box
 * is created here and given to the modal state, which deletes it when it is dismissed; the
 * callback and the caller hold only safe pointers, which turn null once it is gone.
 */
#include "kit/appkit/TextPrompt.h"

#include "kit/appkit/KitTexts.h"

namespace korvell::appkit
{
namespace
{
// The editor is added and looked up under this name, so the uses must agree.
constexpr const char* kField = "text";
}

juce::String promptAnswer (const juce::String& fieldText)
{
    return fieldText.trim();
}

juce::Component::SafePointer<juce::AlertWindow> textPrompt (const juce::String& title, const juce::String& text,
                                                            std::function<void (const juce::String&)> onText,
                                                            juce::Component* associated, bool passEmpty)
{
    auto* box = new juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon, associated);
    box->addTextEditor (kField, text);
    if (auto* field = box->getTextEditor (kField))
        field->setSelectAllWhenFocused (true);
    box->addButton (i18n::tr ("OK"), kPromptOk, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton (i18n::tr ("Cancel"), kPromptCancel, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<juce::AlertWindow> safe (box);
    // The field's text is read inside the callback, which runs before the box is deleted.
    box->enterModalState (true,
                          juce::ModalCallbackFunction::create ([safe, passEmpty, onText = std::move (onText)] (int result) {
                              // A box deleted from outside leaves the safe pointer null, so its
                              // field is not read.
                              if (result != kPromptOk || safe == nullptr || ! onText)
                                  return;
                              const auto name = promptAnswer (safe->getTextEditorContents (kField));
                              if (name.isNotEmpty() || passEmpty)
                                  onText (name);
                          }),
                          true);
    // The box can go at any later moment, so a holder must test the pointer before each use.
    return safe;
}
}
