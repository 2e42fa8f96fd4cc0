#pragma once

#include "app/shell/VersionBadge.h"
#include "kit/appkit/BrandMark.h"

#include <array>
#include <optional>

namespace korvell::appkit
{
// The about panel: who made the product, the build stamp (copied by a click), edition and
// platform, the update row with its daily switch and privacy note, the support link, and the
// address of the link under the mouse. It reaches the update checker only while its badge
// exists. Message thread.
class VersionBadge::Panel : public juce::Component, private juce::Timer
{
public:
    // A link that opens its own copy of an address. The framework's URL assigns an empty
    // post-data block with memcpy from a null pointer, which is undefined; addresses are
    // therefore only ever copied by construction here.
    class Link final : public juce::HyperlinkButton
    {
    public:
        void pointAt (const juce::URL& url);
        const juce::URL* address() const noexcept { return target.has_value() ? &*target : nullptr; }
        void clicked() override;

    private:
        std::optional<juce::URL> target;
    };

    Panel (VersionBadge& badge, Config config, const juce::String& format, juce::Typeface::Ptr typeface);
    ~Panel() override;

    // Starts a check from the panel; its answer fills the update row.
    void runCheck();
    // Offers a release in the update row.
    void showUpdate (const juce::String& version, const juce::URL& url);
    // Shows the close button and paints the panel's own card.
    void setInOverlay (bool overlay);

    // The size of a panel with these rows: w = max (512, table width).
    static juce::Point<int> sizeFor (int tableWidth, int rows, bool support, bool extraSwitch, int noteHeight);

    const juce::String& buildStamp() const noexcept { return buildStampText; }
    bool showsCopied() const noexcept { return copied; }
    int creditRows() const noexcept { return static_cast<int> (rows.size()); }
    const juce::String& hoverLine() const noexcept { return hoverText; }
    juce::Rectangle<int> stampArea() const noexcept { return stampBox; }
    // Without a brand mark: the clickable title area, the glyph's square and the title's height.
    juce::Component& titleArea() noexcept { return titleHit; }
    juce::Rectangle<int> glyphBounds() const noexcept { return glyphArea; }
    float titleSize() const noexcept { return titleHeight; }

    std::function<void()> onClose;
    std::function<void (const juce::URL&)> openUrl;

    juce::Label statusLabel, noteLabel, editionLabel, platformLabel, supportPromptLabel, aboutNoteLabel;
    Link makerLink, downloadLink, supportLink, pageLink;
    juce::ToggleButton autoSwitch, extraSwitch;
    juce::TextButton checkButton;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct CreditRow
    {
        std::array<juce::Label, 5> labels; // name, version, state, commit, date
        Link versionLink, commitLink;
        bool linkedVersion = false, linkedCommit = false;
    };

    // A button that draws nothing; the panel paints what it shows.
    struct BareButton final : juce::Button
    {
        BareButton() : juce::Button ({}) {}
        void paintButton (juce::Graphics&, bool, bool) override {}
    };

    // The invisible area over the title of a panel without a brand mark: it opens its address on
    // a release inside it, and the panel draws the title brighter while it is under the mouse.
    class TitleHit final : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        TitleHit();
        void pointAt (const juce::URL& url);
        const juce::URL* address() const noexcept { return target.has_value() ? &*target : nullptr; }
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        std::optional<juce::URL> target;
    };

    juce::WeakReference<VersionBadge> badge;
    Config config;
    juce::String releasesPage;
    juce::String shownLatest;
    std::optional<juce::URL> shownLatestUrl;
    juce::Typeface::Ptr titleTypeface;
    juce::String buildStampText;
    juce::Rectangle<int> stampBox;
    bool copied = false;
    int copiedTicks = 0;
    float pulse = 0.0f;
    juce::Rectangle<int> supportRowArea, supportMarkArea;
    int firstRowY = 0;
    juce::Rectangle<int> headerArea, glyphArea, makerMarkArea;
    int titleX = 0;
    float titleHeight = 34.0f;
    TitleHit titleHit;
    std::vector<std::unique_ptr<CreditRow>> rows;
    std::array<int, 5> columnX {}, columnWidth {};
    int tableWidth = 0;
    std::unique_ptr<chrome::BrandMark> brandMark;
    BareButton supportMark, closeButton;
    bool inOverlay = false, runningIsRelease = true;
    juce::URL supportUrl;
    juce::String hoverText;
    juce::Component* hoverSource = nullptr;
    juce::Rectangle<int> hoverArea;
    bool showSupport = false;
    int noteHeight = 0;

    juce::Font mono() const;
    // The title's font at a height: the panel's typeface, else the wordmark font.
    juce::Font titleFont (float height) const;
    void layOutTitle();
    void paintTitle (juce::Graphics& g);
    void copyStamp();
    void applyOutcome (const UpdateChecker::Result& result);
    juce::String addressOf (juce::Component* component) const;
    void timerCallback() override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Panel)
};
}
