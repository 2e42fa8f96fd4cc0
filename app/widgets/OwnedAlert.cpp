#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
 // The display server's queue, for the presses a new box must not take.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include "app/widgets/OwnedAlert.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <algorithm>
#include <vector>

namespace vesk::ui
{
namespace
{
// The framework's own box draws its icon from outside the top-left corner, so the frame cuts it;
// this one draws it whole inside the column the box keeps for it.
class AlertLook final : public juce::LookAndFeel_V4
{
public:
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override
    {
        constexpr float kCorner = 4.0f;
        constexpr int kIconColumn = 80, kIconSize = 48, kIconInset = 16;
        g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
        g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), kCorner, 2.0f);
        const auto bounds = alert.getLocalBounds().reduced (1);
        g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
        g.fillRoundedRectangle (bounds.toFloat(), kCorner);

        int iconSpace = 0;
        if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
        {
            const juce::Rectangle<float> icon (static_cast<float> (bounds.getX() + kIconInset), static_cast<float> (bounds.getY() + kIconInset),
                                               static_cast<float> (kIconSize), static_cast<float> (kIconSize));
            juce::Path shape;
            juce::Colour colour;
            char mark = '?';
            if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
            {
                mark = '!';
                shape.addTriangle (icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(), icon.getBottom());
                shape = shape.createPathWithRoundedCorners (5.0f);
                colour = juce::Colour (0x66ff2a00);
            }
            else
            {
                mark = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
                shape.addEllipse (icon);
                colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
            }
            juce::GlyphArrangement glyph;
            glyph.addFittedText ({ icon.getHeight() * 0.7f, juce::Font::bold }, juce::String::charToString (static_cast<juce::juce_wchar> (mark)),
                                 icon.getX(), icon.getY() + icon.getHeight() * 0.1f, icon.getWidth(), icon.getHeight() * 0.9f,
                                 juce::Justification::centred, 1);
            glyph.createPath (shape);
            shape.setUsingNonZeroWinding (false);
            g.setColour (colour);
            g.fillPath (shape);
            iconSpace = kIconColumn;
        }

        g.setColour (alert.findColour (juce::AlertWindow::textColourId));
        juce::ignoreUnused (textArea);
        textLayout.draw (g, juce::Rectangle<int> (bounds.getX() + iconSpace, 30, bounds.getWidth() - iconSpace,
                                                  bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                                .toFloat());
    }
};

AlertLook& alertLook()
{
    static AlertLook look;
    return look;
}

// The boxes on screen from every owner, the newest last: only the newest is drawn, so two never
// draw over one another, and the one beneath comes back when it goes. A box beneath is made
// transparent, never hidden: the framework ends the modal state of a box that stops showing,
// which would answer it.
std::vector<juce::Component::SafePointer<juce::AlertWindow>>& shownBoxes()
{
    static std::vector<juce::Component::SafePointer<juce::AlertWindow>> boxes;
    return boxes;
}

void showNewest()
{
    auto& boxes = shownBoxes();
    boxes.erase (std::remove_if (boxes.begin(), boxes.end(), [] (const auto& box) { return box == nullptr; }), boxes.end());
    for (std::size_t k = 0; k < boxes.size(); ++k)
    {
        // A box beneath paints nothing, so the window must paint what lies behind it (an opaque
        // one is left out of that); its shadow is drawn apart from it and goes with it.
        const bool newest = k + 1 == boxes.size();
        boxes[k]->setAlpha (newest ? 1.0f : 0.0f);
        boxes[k]->setOpaque (newest);
        boxes[k]->setDropShadowEnabled (newest);
    }
}

// Takes the box off the list when it goes, however it goes.
class Departure final : public juce::ComponentListener
{
public:
    void componentBeingDeleted (juce::Component& box) override
    {
        box.removeComponentListener (this);
        auto& boxes = shownBoxes();
        boxes.erase (std::remove_if (boxes.begin(), boxes.end(), [&box] (const auto& shown) { return shown == nullptr || shown.getComponent() == &box; }),
                     boxes.end());
        // The box is half gone: the one beneath shows once the framework has finished with it.
        juce::MessageManager::callAsync ([] { showNewest(); });
    }
};

Departure& departure()
{
    static Departure listener;
    return listener;
}

// A box can come up unasked while the window is busy (a capture's analysis): a click made
// meanwhile waits in the display server's queue and would land on whatever button is then under
// the pointer. When a box comes, the presses the server made before it are taken out of the queue;
// they are found by their place in the server's own order, never by a clock, since the clock of the
// events and the wall clock part ways when the machine sleeps or the clock is set. Their releases
// go on and click nothing. Keys are not held back.
void dropEarlierPresses()
{
#if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    // Once the server has answered, every event it made before is in this side's queue.
    x->xSync (display, False);
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
        {
            const auto window = reinterpret_cast<::Window> (peer->getNativeHandle());
            XEvent press;
            while (x->xCheckTypedWindowEvent (display, window, ButtonPress, &press) != False)
            {
            }
        }
    // The framework reads its queue only when more arrives from the server; what the sync took in
    // is handed on without waiting for that.
    if (x->xEventsQueued (display, QueuedAlready) > 0)
        juce::MessageManager::callAsync ([fd = x->xConnectionNumber (display)]
                                         { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); });
#endif
}
}

OwnedAlert::~OwnedAlert()
{
    close();
}

void OwnedAlert::show (std::unique_ptr<juce::AlertWindow> window, std::function<void (int)> onResult,
                       juce::Component* parent)
{
    jassert (window != nullptr);
    close();

    alive = std::make_shared<bool> (true);
    alert = window.get();
    window->setLookAndFeel (&alertLook());
    window->addComponentListener (&departure());
    shownBoxes().push_back (window.get());
    showNewest();

    if (parent != nullptr)
    {
        parent->addAndMakeVisible (*window);
        window->setCentrePosition (parent->getLocalBounds().getCentre());
    }

    auto* box = window.release();
    // The framework refuses keyboard focus to a box that is not on screen yet (a window manager may
    // map it later); the box is modal either way.
    box->enterModalState (box->isShowing(),
                          juce::ModalCallbackFunction::create ([flag = alive, onResult = std::move (onResult)] (int result)
                          {
                              if (*flag && onResult)
                                  onResult (result);
                          }),
                          true);
    dropEarlierPresses();
}

void OwnedAlert::close()
{
    if (alive != nullptr)
    {
        *alive = false;
        alive.reset();
    }
    // The modal state owns the box; deleting it ends that state, and the callback finds its flag
    // cleared.
    if (auto* box = alert.getComponent())
        delete box;
    alert = nullptr;
}

std::unique_ptr<juce::AlertWindow> makeAlert (const juce::String& title, const juce::String& message,
                                              std::initializer_list<std::pair<juce::String, int>> buttons,
                                              juce::Component* associated)
{
    auto box = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::WarningIcon, associated);
    for (const auto& [text, result] : buttons)
        box->addButton (text, result);
    return box;
}
}
