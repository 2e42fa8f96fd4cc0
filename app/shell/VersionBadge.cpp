/*
 * Draws a clickable version label and opens the About panel from it, in a call-out on a click or
 * in an overlay through showAbout(). Both ways get a new panel from makePanel(). The overlay
 * covers its host, follows the host's size and holds the panel; closing it goes through onClose,
 * which posts the deletion to the message loop. The badge owns the overlay, while a call-out takes
 * over its panel.
 */
#include "app/shell/VersionBadge.h"

#include "app/shell/AboutPanel.h"
#include "app/shell/AboutText.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/KitTexts.h"

namespace korvell::appkit
{
namespace
{
constexpr float kTopLine = 0.56f; // the version's share of the badge's height
const juce::Colour kQuietVersion { 0xff8a8a92u };
}

VersionBadge::VersionBadge (UpdateChecker& checkerToShow, Config configToShow, juce::String formatName)
    : checker (checkerToShow), config (std::move (configToShow)), format (std::move (formatName))
{
    // A product name set in the config is kept as it is; one taken from the card gets typographic
    // apostrophes.
    if (config.product.isEmpty() && config.card.has_value())
        config.product = juce::String::fromUTF8 (config.card->displayName.data(), static_cast<int> (config.card->displayName.size()))
                             .replace ("'", juce::String::fromUTF8 ("\xE2\x80\x99"));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (i18n::fill (i18n::tr (i18n::kKitTexts[0]), { { "product", config.product },
                                                               { "version", detail::versionLabel (checker.config().version) },
                                                               { "format", format } }));
}

VersionBadge::~VersionBadge()
{
    // The panel in the overlay was built with a reference to this badge, so it goes first, while
    // the badge is still whole.
    overlay.reset();
}

std::unique_ptr<VersionBadge::Panel> VersionBadge::makePanel()
{
    return std::make_unique<Panel> (*this, config, format, typeface);
}

void VersionBadge::openInCallOut()
{
    auto panel = makePanel();
    panel->setLookAndFeel (&getLookAndFeel());
    // A badge with no component above it is its own top level; the call-out then opens on the
    // desktop, in screen coordinates.
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        juce::CallOutBox::launchAsynchronously (std::move (panel), top->getLocalArea (this, getLocalBounds()), top);
    else
        juce::CallOutBox::launchAsynchronously (std::move (panel), getScreenBounds(), nullptr);
}

void VersionBadge::showAbout (juce::Component* parent)
{
    if (parent == nullptr)
        parent = getTopLevelComponent();
    if (parent == nullptr || parent == this)
    {
        openInCallOut();
        return;
    }

    auto panel = makePanel();
    // Moving the pointer does not move the panel, so this reference stays valid after the overlay
    // takes it over.
    auto& shown = *panel;
    overlay.reset();
    overlay = std::make_unique<AboutOverlay> (std::move (panel), *parent);
    shown.setInOverlay (true);

    // The overlay is never deleted inside its own event handler: the close step is posted.
    auto close = [weak = juce::WeakReference<VersionBadge> (this)]
    {
        juce::MessageManager::callAsync ([weak]
        {
            // The badge may be deleted before the message runs, which leaves the weak reference
            // null. Resetting an already empty overlay does nothing.
            if (auto* self = weak.get())
                self->overlay.reset();
        });
    };
    shown.onClose = close;
    overlay->onClose = close;

    overlay->setLookAndFeel (&getLookAndFeel());
    parent->addAndMakeVisible (*overlay);
    overlay->toFront (true);
    overlay->grabKeyboardFocus();
}

void VersionBadge::mouseUp (const juce::MouseEvent& e)
{
    if (getLocalBounds().contains (e.getPosition()))
        openInCallOut();
}

void VersionBadge::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto top = bounds.withHeight (bounds.getHeight() * kTopLine);
    const bool newer = newerReleaseKnown (checker);
    const auto version = detail::versionLabel (checker.config().version);

    const juce::Font versionFont (14.0f, juce::Font::bold);
    g.setFont (versionFont);
    g.setColour (newer ? config.link : kQuietVersion);
    g.drawText (version, top, juce::Justification::centredLeft, false);

    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.setColour (config.accent.withAlpha (0.9f));
    g.drawText (format, bounds.withTrimmedTop (top.getHeight()), juce::Justification::centredLeft, false);

    if (newer)
    {
        constexpr float kDot = 6.0f, kGap = 7.0f;
        // The dot's centre is 7 after the text and its radius 3, which leaves 4 between them.
        const auto centreX = bounds.getX() + versionFont.getStringWidthFloat (version) + kGap;
        g.setColour (config.signal);
        g.fillEllipse (centreX - kDot / 2, bounds.getY() + bounds.getHeight() * kTopLine / 2 - kDot / 2, kDot, kDot);
    }
}

VersionBadge::AboutOverlay::AboutOverlay (std::unique_ptr<Panel> panelToHold, juce::Component& hostToCover)
    : panel (std::move (panelToHold)), host (hostToCover)
{
    addAndMakeVisible (*panel);
    setWantsKeyboardFocus (true);
    // This can run resized() at once, which centres the panel and so needs the member already set.
    setBounds (host.getLocalBounds());
    // A parent's resize does not resize its children, so the overlay listens to the host itself.
    host.addComponentListener (this);
}

VersionBadge::AboutOverlay::~AboutOverlay()
{
    host.removeComponentListener (this);
}

void VersionBadge::AboutOverlay::componentMovedOrResized (juce::Component&, bool, bool)
{
    setBounds (host.getLocalBounds());
}

void VersionBadge::AboutOverlay::resized()
{
    panel->setTopLeftPosition ((getWidth() - panel->getWidth()) / 2, (getHeight() - panel->getHeight()) / 2);
}

void VersionBadge::AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.22f));
}

void VersionBadge::AboutOverlay::mouseDown (const juce::MouseEvent&)
{
    if (onClose)
        onClose();
}

bool VersionBadge::AboutOverlay::keyPressed (const juce::KeyPress& key)
{
    // Escape with a modifier is left to others; plain Escape is consumed even with no onClose set.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (onClose)
        onClose();
    return true;
}
}
