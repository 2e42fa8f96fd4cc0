/*
 * Places a back button at the left edge, a forward button at the right and a caption right-aligned
 * beside the latter. An empty text hides its part, and the caption is laid out again whenever its
 * text or visibility changes.
 */
#include "app/widgets/PrevNext.h"

#include "kit/appkit/Brand.h"

#include <cmath>

namespace
{
constexpr int kButtonWidth = 124;
}

PrevNext::PrevNext()
{
    prev.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2b2f36u));
    next.setColour (juce::TextButton::buttonColourId, korvell::appkit::brand::violet.darker (0.25f));
    for (auto* button : { &prev, &next })
    {
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }
    caption.setFont (juce::Font (14.5f));
    caption.setColour (juce::Label::textColourId, juce::Colour (0xffffb27au));
    caption.setJustificationType (juce::Justification::centredRight);
    // Without a border the label needs just the text's width, which resized relies on.
    caption.setBorderSize ({});
    caption.setInterceptsMouseClicks (false, false);
    addChildComponent (caption);
    // Clicks between the buttons pass through to whatever lies behind.
    setInterceptsMouseClicks (false, true);
}

PrevNext::~PrevNext() = default;

void PrevNext::setPages (const juce::String& previousPage, const juce::String& nextPage)
{
    prev.setButtonText (juce::String::fromUTF8 ("\xe2\x80\xb9  ") + previousPage);
    next.setButtonText (nextPage + juce::String::fromUTF8 ("  \xe2\x80\xba"));
    // A hidden button keeps its bounds, so the other one and the caption stay put.
    prev.setVisible (previousPage.isNotEmpty());
    next.setVisible (nextPage.isNotEmpty());
}

void PrevNext::setCaption (const juce::String& text)
{
    const bool show = text.isNotEmpty();
    if (text == caption.getText() && show == caption.isVisible())
        return;
    caption.setText (text, juce::dontSendNotification);
    caption.setVisible (show);
    // The width follows the text, and resized skips a hidden caption, so this comes after both
    // changes.
    resized();
}

void PrevNext::resized()
{
    const int w = getWidth(), h = getHeight();
    prev.setBounds (0, 0, std::min (w, kButtonWidth), h);
    // The back button takes its width first: at 200 wide it gets 124 and this one 76.
    const int nextWidth = std::max (std::min (w - kButtonWidth, kButtonWidth), 0);
    next.setBounds (w - nextWidth, 0, nextWidth, h);
    if (! caption.isVisible())
        return;
    const int middle = std::max (next.getX() - prev.getRight(), 0);
    const int gap = std::min (16, middle);
    const int right = next.getX() - gap;
    const int textWidth = static_cast<int> (std::ceil (caption.getFont().getStringWidthFloat (caption.getText()))) + 4;
    // Leaves 16 on either side: at 400 wide the middle is 152, so the caption gets at most 120,
    // from 140 to 260.
    const int width = std::max (std::min (textWidth, middle - gap - 16), 0);
    caption.setBounds (right - width, 0, width, h);
}
