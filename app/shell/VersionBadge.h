#pragma once

#include "kit/appkit/Card.h"
#include "kit/appkit/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvell::appkit
{
// The running version and the build's format; a click opens the about panel in a call-out box,
// showAbout opens it over a host in a dimming overlay. It carries everything the panel shows
// that the product decides. Message thread.
class VersionBadge : public juce::Component, public juce::SettableTooltipClient
{
public:
    using Painter = std::function<void (juce::Graphics&, float centreX, float centreY, float size)>;

    struct Credit
    {
        juce::String name;
        juce::String version; // possibly as git's describe prints it
        juce::String repository; // "owner/name" on the code host, or empty
        juce::String commit;
        juce::String state;
    };

    struct ExtraSwitch
    {
        juce::String label, tooltip;
        std::function<bool()> get;
        std::function<void (bool)> set;
    };

    struct Config
    {
        juce::String product;
        juce::String makerLine { "by Marrowfen" };
        juce::String productPage;
        juce::String makerSite { "https://korvell.audio" };
        juce::String commit;       // without a leading "g"
        std::int64_t buildStamp = 0; // YYYYMMDDhhmmss in UTC; 0: none
        bool dirty = false;
        juce::String osName, osDetail, context, edition;
        std::vector<Credit> credits;
        juce::String coreName { "core " };
        juce::String coreVersion; // the core row exists only when this is set
        juce::String coreRepository;
        Painter glyphPainter, makerMarkPainter;
        std::optional<Card> card;
        juce::Colour makerInk { 0xffac93ffu };
        juce::Colour productInk { 0xffffffffu };
        std::optional<juce::Colour> productHoverInk;
        juce::Colour accent { 0xff7c4dffu };
        juce::Colour link { 0xff9778ffu };
        juce::Colour signal { 0xffff8822u };
        juce::Colour text { 0xffd8d8d8u };
        juce::Colour background { 0xff111119u };
        juce::String gitHubNote, gitHubDetail; // kit texts 3 and 4 unless set otherwise
        juce::String aboutNote;
        juce::String supportPrompt { "Like the app?" };
        juce::String supportLabel { "Buy us a coffee" };
        juce::String supportAddress { "https://korvell.audio/support" }; // empty: no support row
        std::optional<ExtraSwitch> extraSwitch;
    };

    class Panel;
    class AboutOverlay;

    VersionBadge (UpdateChecker& checker, Config config, juce::String format);
    ~VersionBadge() override;

    // Opens the about panel over parent (the top-level component when null) in a dimming
    // overlay; replaces one already open.
    void showAbout (juce::Component* parent);

    UpdateChecker& updateChecker() const noexcept { return checker; }
    const Config& configuration() const noexcept { return config; }
    AboutOverlay* openOverlay() const noexcept { return overlay.get(); }

    juce::Typeface::Ptr typeface; // the panel's title; null: the wordmark font

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    UpdateChecker& checker;
    Config config;
    juce::String format;
    std::unique_ptr<AboutOverlay> overlay;

    std::unique_ptr<Panel> makePanel();
    void openInCallOut();

    JUCE_DECLARE_WEAK_REFERENCEABLE (VersionBadge)
};

// The dimmed layer over a host that holds the about panel, centred; a press beside the panel or
// Escape closes it.
class VersionBadge::AboutOverlay : public juce::Component, private juce::ComponentListener
{
public:
    AboutOverlay (std::unique_ptr<Panel> panel, juce::Component& host);
    ~AboutOverlay() override;

    Panel& aboutPanel() const noexcept { return *panel; }
    std::function<void()> onClose;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    std::unique_ptr<Panel> panel;
    juce::Component& host;

    void componentMovedOrResized (juce::Component& component, bool moved, bool resized) override;
};
}
