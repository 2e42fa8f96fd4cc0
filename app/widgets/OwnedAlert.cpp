#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
 // The display server's queue, for the presses a new box must not take.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include "app/widgets/OwnedAlert.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <X11/Xproto.h>
 #include <dlfcn.h>
#endif

#include <algorithm>
#include <atomic>
#include <vector>

namespace vesk::ui
{
namespace
{
void boxDrawn (juce::AlertWindow& box);

// The framework's own box draws its icon from outside the top-left corner, so the frame cuts it;
// this one draws it whole inside the column the box keeps for it.
class AlertLook final : public juce::LookAndFeel_V4
{
public:
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override
    {
        boxDrawn (alert);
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

// A box can come up unasked while the window is busy (a capture's analysis): a click made
// meanwhile waits in the display server's queue and would land on whatever button is then under
// the pointer. So a box takes no press the server made before the box was drawn: from its show
// until its first drawing has reached the server, presses are kept out of the queue as they arrive,
// and those already in it are taken out. The last of them are found by their place in the
// server's own order, never by a clock, since the clock of the events and the wall clock part
// ways when the machine sleeps or the clock is set. Their releases go on and click nothing. Keys
// are not held back. A box that comes back from beneath another is held the same way until it is
// drawn again.
juce::Component::SafePointer<juce::AlertWindow>& undrawnBox()
{
    static juce::Component::SafePointer<juce::AlertWindow> box;
    return box;
}

#if JUCE_LINUX || JUCE_BSD
// Read by the display library as it takes each event off the connection, on the thread reading.
std::atomic<bool> pressesHeld { false };

using WireToEvent = Bool (*) (::Display*, XEvent*, xEvent*);
WireToEvent madeFromWire = nullptr;
::Display* heldDisplay = nullptr;

Bool pressOrNothing (::Display* display, XEvent* event, xEvent* wire)
{
    const Bool made = madeFromWire (display, event, wire);
    return made != False && event->type == ButtonPress && pressesHeld.load() ? False : made;
}

// The display library's hook for turning the connection's bytes into queued events, found in the
// library the framework loaded.
void holdPressesOn (::Display* display)
{
    using SetWireToEvent = WireToEvent (*) (::Display*, int, WireToEvent);
    static const auto setter = []
    {
        void* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        return library != nullptr ? reinterpret_cast<SetWireToEvent> (dlsym (library, "XESetWireToEvent")) : nullptr;
    }();
    if (setter == nullptr || display == heldDisplay)
        return;
    madeFromWire = setter (display, ButtonPress, pressOrNothing);
    heldDisplay = display;
}

::Display* framedDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

// Takes out of the queue the presses in it, after a round trip when `sync`: every event the
// server made before is then in the queue. Any other event the round trip took in is handed on,
// since the framework reads its queue only when more arrives from the server.
void dropQueuedPresses (::Display* display, bool sync)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    if (sync)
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
    if (sync && x->xEventsQueued (display, QueuedAlready) > 0)
        juce::MessageManager::callAsync ([fd = x->xConnectionNumber (display)]
                                         { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); });
}
#endif

// The box is the newest and not drawn yet: presses wait for its drawing.
void holdPressesFor (juce::AlertWindow* box)
{
    undrawnBox() = box;
#if JUCE_LINUX || JUCE_BSD
    pressesHeld = box != nullptr;
    auto* display = framedDisplay();
    if (display == nullptr || box == nullptr)
        return;
    holdPressesOn (display);
    dropQueuedPresses (display, false);
#endif
}

// The box has been drawn: once the server has it, the presses it made up to then are gone and the
// next ones are the box's.
void boxDrawn (juce::AlertWindow& box)
{
    if (undrawnBox() != &box || box.getAlpha() <= 0.0f)
        return;
    // The drawing reaches the server when the window's painting is done, after this.
    juce::MessageManager::callAsync ([drawn = juce::Component::SafePointer<juce::AlertWindow> (&box)]
    {
        if (drawn == nullptr || undrawnBox() != drawn)
            return;
#if JUCE_LINUX || JUCE_BSD
        if (auto* display = framedDisplay())
            dropQueuedPresses (display, true);
        pressesHeld = false;
#endif
        undrawnBox() = nullptr;
    });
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
        const bool wasNewest = ! boxes.empty() && boxes.back().getComponent() == &box;
        boxes.erase (std::remove_if (boxes.begin(), boxes.end(), [&box] (const auto& shown) { return shown == nullptr || shown.getComponent() == &box; }),
                     boxes.end());
        // The one beneath comes back undrawn; with none, nothing is held.
        if (wasNewest)
            holdPressesFor (boxes.empty() ? nullptr : boxes.back().getComponent());
        // The box is half gone: the one beneath shows once the framework has finished with it.
        juce::MessageManager::callAsync ([] { showNewest(); });
    }
};

Departure& departure()
{
    static Departure listener;
    return listener;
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
    holdPressesFor (box);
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
