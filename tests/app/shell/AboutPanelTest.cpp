/*
 * Tests the version badge and the about panel it opens, in a real window with the application's
 * own configuration. The panel appears either in an overlay that covers the host component or,
 * after a click on the badge, in a call-out box. The fixture builds the badge on the checker and
 * settings of its base class, and a test that needs another version or configuration rebuilds the
 * badge. References to a panel or overlay last only until that overlay is closed or replaced or
 * the badge is destroyed. Closing, menus and button clicks finish through the message queue, hence
 * the waits.
 */
#include "app/shell/AboutPanel.h"
#include "app/shell/AboutText.h"
#include "app/shell/CaptureComponent.h"
#include "kit/sql/SqliteVersion.h"
#include "tests/app/shell/HeaderFixture.h"
#include "tests/support/RealMouse.h"
#include "tests/support/Wait.h"

using korvell::appkit::VersionBadge;

namespace
{
using Panel = VersionBadge::Panel;

// A press at a point of a component, as the mouse would give it.
juce::MouseEvent pressAt (juce::Component& component, juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto position = at.toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false };
}

// The application's badge over a host component in a window.
class About : public HeaderFixture
{
protected:
    void SetUp() override
    {
        HeaderFixture::SetUp();
        host.setSize (1280, 880);
        // The window does not own the host, which is a member of the fixture; the flag makes the
        // window follow the host's size.
        window.setContentNonOwned (&host, true);
        window.setVisible (true);
        makeBadge();
    }

    // Uses whatever checker is current, so a test that wants another version calls makeChecker
    // first. The badge is added hidden; tests that click it show it themselves.
    void makeBadge (VersionBadge::Config config = CaptureComponent::badgeConfig())
    {
        badge.reset();
        badge = std::make_unique<VersionBadge> (*checker, std::move (config), "Standalone");
        host.addChildComponent (*badge);
    }

    void TearDown() override
    {
        // The badge was built on the base class's checker and sits in the host, so it goes first.
        // The window then lets go of the host before the base class cleans up.
        badge.reset();
        window.clearContentComponent();
        HeaderFixture::TearDown();
    }

    int overlaysOnHost() const
    {
        int count = 0;
        for (auto* child : host.getChildren())
            count += dynamic_cast<VersionBadge::AboutOverlay*> (child) != nullptr ? 1 : 0;
        return count;
    }

    // Each call puts a new overlay in place of the one before, so a reference from an earlier call
    // is dead afterwards.
    Panel& openPanel()
    {
        badge->showAbout (&host);
        return badge->openOverlay()->aboutPanel();
    }

    juce::Component host;
    // Declared after the host, so the window is destroyed first and does not outlive its content.
    juce::DocumentWindow window { "About", juce::Colours::black, 0 };
    std::unique_ptr<VersionBadge> badge;
};
}

TEST_F (About, TheBadgeTooltipNamesProductVersionAndFormat)
{
    struct Case
    {
        const char* version;
        const char* expected;
    };
    const Case cases[] {
        { "0.4.0", "Halcyra v0.4.0 (Standalone). Click for updates" },
        { "v0.4.0-3-gdeadbee", "Halcyra v0.4.0-3-gdeadbee (Standalone). Click for updates" },
        { "dev", "Halcyra dev (Standalone). Click for updates" },
    };
    for (const auto& c : cases)
    {
        // The old badge goes before its checker is replaced.
        badge.reset();
        makeChecker (c.version);
        makeBadge();
        EXPECT_EQ (badge->getTooltip(), c.expected) << c.version;
    }

    // Without a product name the card's display name is shown, set as typographic text.
    static constexpr std::string_view kName = "Bob's Amp";
    auto config = CaptureComponent::badgeConfig();
    config.product.clear();
    config.card->displayName = kName;
    // Built beside the fixture's badge and never shown: the product name is settled on
    // construction and can be read from the configuration. The straight apostrophe comes back as a
    // curly one.
    VersionBadge named (*checker, config, "Standalone");
    EXPECT_EQ (named.configuration().product, juce::String::fromUTF8 ("Bob\xE2\x80\x99s Amp"));
}

TEST_F (About, TheApplicationsPanelListsTheProductAndTheRunningLibraries)
{
    auto& panel = openPanel();
    EXPECT_EQ (panel.creditRows(), 6);
    EXPECT_EQ (panel.getWidth(), 560);
    // Six rows of 18 and 346 for the rest make 454.
    EXPECT_EQ (panel.getHeight(), 18 * 6 + 346);

    const auto lines = juce::StringArray::fromLines (panel.buildStamp());
    ASSERT_GE (lines.size(), 8);
    // The names are padded to 16 columns so that the versions line up. The date is computed, not
    // written out, because it is shown in the zone of the machine that runs the test.
    EXPECT_EQ (lines[0], juce::String ("Halcyra").paddedRight (' ', 16) + "v0.4.0  " + korvell::appkit::detail::stampDate (20261221222303));
    const juce::String juce = juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION) + "." + juce::String (JUCE_BUILDNUMBER);
    const std::vector<std::pair<juce::String, juce::String>> credits { { "korvell-core", "0.75.0" }, { "korvell-appkit", "0.40.0" },
                                                                       { "korvell-sql", "0.2.1" },
                                                                       { "SQLite", juce::String (korvell::sql::sqliteVersion()) },
                                                                       { "JUCE", juce } };
    for (std::size_t i = 0; i < credits.size(); ++i)
        EXPECT_EQ (lines[static_cast<int> (i) + 1], credits[i].first.paddedRight (' ', 16) + credits[i].second) << i;
    // The loop compares the SQLite version with itself at heart, and an empty text would pass
    // there; this line demands a real version 3.
    EXPECT_TRUE (credits[3].second.startsWith ("3.")) << credits[3].second;
    EXPECT_EQ (lines[6], "Freeware");
    EXPECT_EQ (lines[7], juce::String::fromUTF8 ("Standalone \xC2\xB7 ") + juce::SystemStats::getOperatingSystemName());
    EXPECT_EQ (lines[8], "https://korvell.audio/halcyra");

    keepSnapshot (host, "about-panel");
}

// Without a product card the header is the glyph, the title in the title font, the maker's mark
// and the maker's line; the title's area points at the product page. The support link names the
// product by the card's code name when there is a card, else by the product's name.
TEST_F (About, WithoutACardTheHeaderIsGlyphTitleMarkAndMakerLine)
{
    {
        auto& withCard = openPanel();
        ASSERT_NE (withCard.supportLink.address(), nullptr);
        EXPECT_EQ (withCard.supportLink.address()->getParameterValues(), juce::StringArray ({ "lumenfold", "macos", "standalone" }));
        EXPECT_FALSE (withCard.titleArea().isVisible()) << "the brand mark stands in its place";
    }

    auto config = CaptureComponent::badgeConfig();
    config.card.reset();
    makeBadge (std::move (config));
    // The panel opened with the card went with the old badge; only this new one may be used from
    // here.
    auto& panel = openPanel();
    ASSERT_NE (panel.supportLink.address(), nullptr);
    EXPECT_EQ (panel.supportLink.address()->getParameterValues()[0], "halcyra");

    const int W = panel.getWidth();
    // At a width of 560 the header is 532 wide. The title area takes the left half, 266, and the
    // glyph of 66 sits centred in the height of 72, which puts its top at 12 + 3 = 15.
    const juce::Rectangle<int> header (14, 12, W - 28, 72);
    EXPECT_EQ (panel.titleArea().getBounds(), header.withWidth (header.getWidth() / 2));
    EXPECT_TRUE (panel.titleArea().isVisible());
    EXPECT_EQ (panel.glyphBounds(), juce::Rectangle<int> (14, 15, 66, 66));
    EXPECT_GE (panel.titleSize(), 15.84f);
    EXPECT_LE (panel.titleSize(), 44.64f);
    EXPECT_EQ (panel.makerLink.getHeight(), juce::roundToInt (panel.titleSize()) + 10) << "the maker's line takes the title's height";
    // The right half starts at 14 + 266 = 280; the maker's mark of 66 and a gap of 10 put the line
    // at 356.
    EXPECT_EQ (panel.makerLink.getX(), header.getX() + header.getWidth() / 2 + 66 + 10);
    EXPECT_NEAR (panel.makerLink.getBounds().getCentreY(), header.getCentreY(), 1);
    // The title at its height fits the room beside the glyph.
    EXPECT_LE (korvell::appkit::chrome::wordmarkFont (panel.titleSize()).getStringWidthFloat ("Halcyra"),
               static_cast<float> (header.getWidth() / 2 - 66 - 10));

    // Pointing at the title shows the product page in the hover line.
    window.toFront (false);
    // This moves the real pointer, so the window has to be in front to receive it.
    ASSERT_TRUE (realmouse::move (panel.titleArea(), { 30, 30 }));
    EXPECT_EQ (panel.hoverLine(), "https://korvell.audio/halcyra");
    ASSERT_TRUE (realmouse::move (panel, { W / 2, panel.getHeight() / 2 }));
    EXPECT_TRUE (panel.hoverLine().isEmpty());
    keepSnapshot (panel, "about-panel-without-card");
}

TEST_F (About, APlainPressInTheStampCopiesItAndSaysSoForAWhile)
{
    auto& panel = openPanel();
    // The stamp's area is empty at first and is filled in by the running message loop; a point
    // taken too early would miss it.
    ASSERT_TRUE (testwait::until ([&panel] { return ! panel.stampArea().isEmpty(); }));
    const auto inside = panel.stampArea().getCentre();

    panel.mouseDown (pressAt (panel, { inside.x, panel.stampArea().getBottom() + 40 })); // outside: nothing
    EXPECT_FALSE (panel.showsCopied());

    panel.mouseDown (pressAt (panel, inside));
    EXPECT_TRUE (panel.showsCopied());
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), panel.buildStamp());
    keepSnapshot (panel, "about-copied");
    EXPECT_TRUE (testwait::until ([&panel] { return ! panel.showsCopied(); }));

    // A right press offers the menu in place of copying.
    juce::SystemClipboard::copyTextToClipboard ("other");
    // The clipboard holds a marker by now, so a copy made by the right press would show.
    panel.mouseDown (pressAt (panel, inside, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (panel.showsCopied());
    EXPECT_TRUE (testwait::until ([this] { return openMenus() > 0; }));
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "other");
}

TEST_F (About, TheUpdateRowShowsChecksAndKeepsAnOfferedRelease)
{
    auto& panel = openPanel();
    // The button is off from the call until the answer comes, which makes its state the sign that
    // a check has ended.
    panel.runCheck();
    EXPECT_FALSE (panel.checkButton.isEnabled());
    EXPECT_EQ (panel.statusLabel.getText(), "Checking for updates");
    ASSERT_TRUE (testwait::until ([&panel] { return panel.checkButton.isEnabled(); }));
    EXPECT_EQ (panel.statusLabel.getText(), "Could not check (offline?)");
    EXPECT_TRUE (panel.statusLabel.isVisible());
    EXPECT_FALSE (panel.downloadLink.isVisible());

    panel.showUpdate ("0.5.0", juce::URL ("https://korvell.audio/halcyra?from=about"));
    EXPECT_EQ (panel.downloadLink.getButtonText(), "Update available: v0.5.0, download");
    panel.runCheck();
    ASSERT_TRUE (testwait::until ([&panel] { return panel.checkButton.isEnabled(); }));
    EXPECT_TRUE (panel.downloadLink.isVisible()); // a check with no answer keeps the offer
    EXPECT_FALSE (panel.statusLabel.isVisible());

    // The hover line shows the address under the mouse, parameters and all.
    panel.mouseEnter (pressAt (panel.downloadLink, {}));
    EXPECT_EQ (panel.hoverLine(), "https://korvell.audio/halcyra?from=about");
    panel.mouseExit (pressAt (panel.downloadLink, {}));
    EXPECT_TRUE (panel.hoverLine().isEmpty());

    // A build between releases offers the latest release, not an update.
    badge.reset();
    // The earlier panel is gone with its badge, so only the new reference is used below.
    makeChecker ("v0.4.0-3-gdeadbee");
    makeBadge();
    auto& between = openPanel();
    // The described version is split into the release and the commit; the count of 3 does not
    // appear between them.
    EXPECT_TRUE (between.buildStamp().startsWith (juce::String ("Halcyra").paddedRight (' ', 16) + "v0.4.0  gdeadbee  "));
    between.showUpdate ("0.5.0", juce::URL ("https://korvell.audio/halcyra"));
    EXPECT_EQ (between.downloadLink.getButtonText(), "Latest release: v0.5.0, download");
}

TEST_F (About, TheDailySwitchIsStoredInTheSettings)
{
    // Stored before the panel opens, so that the switch starts from it. The false given as default
    // below means that only a stored true ends the wait.
    settings->setValue ("updateAutoCheck", false);
    auto& panel = openPanel();
    EXPECT_FALSE (panel.autoSwitch.getToggleState());
    panel.autoSwitch.triggerClick();
    ASSERT_TRUE (testwait::until ([this] { return settings->getBoolValue ("updateAutoCheck", false); }));
}

TEST_F (About, OneOverlayCoversTheHostAndEscapeOrAPressBesideThePanelClosesIt)
{
    auto& first = openPanel();
    // A safe pointer turns null when its component is deleted, so it can show that the second call
    // destroyed the first panel; the plain reference could not be touched any more.
    juce::Component::SafePointer<Panel> firstPanel (&first);
    badge->showAbout (&host);
    EXPECT_EQ (firstPanel, nullptr);
    EXPECT_EQ (overlaysOnHost(), 1);

    auto* overlay = badge->openOverlay();
    auto& panel = overlay->aboutPanel();
    EXPECT_EQ (overlay->getBounds(), host.getLocalBounds());
    // With a panel height of 454 this is (360, 213).
    EXPECT_EQ (panel.getPosition(), juce::Point<int> ((1280 - 560) / 2, (880 - panel.getHeight()) / 2));

    host.setSize (1040, 300); // smaller than the panel: it stays centred and is clipped
    EXPECT_EQ (overlay->getBounds(), host.getLocalBounds());
    // The top is now (300 - 454) / 2 = -77: the panel keeps its size and hangs over both edges.
    EXPECT_EQ (panel.getPosition(), juce::Point<int> ((1040 - 560) / 2, (300 - panel.getHeight()) / 2));
    EXPECT_LT (panel.getY(), 0);

    // Presses inside the panel reach the panel; only the dimmed area is the overlay's.
    auto* pressed = overlay->getComponentAt (panel.getBounds().getCentre());
    EXPECT_TRUE (pressed == &panel || panel.isParentOf (pressed));
    EXPECT_EQ (overlay->getComponentAt (5, 5), overlay);

    // Escape counts only without modifiers. The false result leaves the key for others, and
    // running the queue shows that no close was posted either.
    EXPECT_FALSE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (overlay->keyPressed (juce::KeyPress ('a')));
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_NE (badge->openOverlay(), nullptr);

    EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The overlay may still exist when the key handler returns, so its end is waited for; the
    // pointer to it is not used again.
    ASSERT_TRUE (testwait::until ([this] { return badge->openOverlay() == nullptr; }));
    EXPECT_EQ (overlaysOnHost(), 0);

    badge->showAbout (&host);
    badge->openOverlay()->mouseDown (pressAt (*badge->openOverlay(), { 5, 5 }));
    ASSERT_TRUE (testwait::until ([this] { return badge->openOverlay() == nullptr; }));

    // The close button, and a close step that runs after the badge went.
    auto& shown = openPanel();
    // The function is copied because the panel that holds it dies with the badge. Calling it then
    // must not reach into the destroyed badge, at once or from the queue.
    auto close = shown.onClose;
    badge.reset();
    EXPECT_EQ (overlaysOnHost(), 0);
    close();
    ASSERT_TRUE (testwait::throughQueue());
}

TEST_F (About, AClickOnTheBadgeOpensThePanelInACallOutBox)
{
    badge->setBounds (20, 20, 120, 40);
    badge->setVisible (true);
    // The badge is 120 wide, so x = 200 is a release after the pointer has left it.
    badge->mouseUp (pressAt (*badge, { 200, 10 })); // released outside: nothing
    ASSERT_TRUE (testwait::throughQueue());
    const auto callOut = [this]() -> juce::CallOutBox*
    {
        // The box is a direct child of the window, not of the host, so the search starts from the
        // top-level component.
        for (auto* child : host.getTopLevelComponent()->getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                return box;
        return nullptr;
    };
    EXPECT_EQ (callOut(), nullptr);

    badge->mouseUp (pressAt (*badge, { 10, 10 }));
    ASSERT_TRUE (testwait::until ([&callOut] { return callOut() != nullptr; }));
    auto* box = callOut();
    // The box holds its content as its first child.
    auto* panel = dynamic_cast<Panel*> (box->getChildComponent (0));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->creditRows(), 6);
    // The two ways of showing the panel are separate: the click makes no overlay.
    EXPECT_EQ (badge->openOverlay(), nullptr);
    keepSnapshot (*box, "about-callout");
    box->dismiss();
    ASSERT_TRUE (testwait::until ([&callOut] { return callOut() == nullptr; }));
}

TEST_F (About, TheBadgeShowsTheDotOnlyForARememberedNewerRelease)
{
    badge->setBounds (0, 0, 120, 40);
    // Paints the badge afresh on each call and counts solid pixels close to the signal colour. The
    // limits on alpha and saturation leave out soft edges and greys, so zero means no dot, and the
    // test asks for more than 10, not for an exact count.
    const auto signalPixels = [this]
    {
        const auto image = badge->createComponentSnapshot (badge->getLocalBounds());
        const auto signal = badge->configuration().signal;
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getAlpha() > 200 && std::abs (p.getHue() - signal.getHue()) < 0.03f
                                                              && p.getSaturation() > 0.6f)
                    ++count;
        return count;
    };
    EXPECT_EQ (signalPixels(), 0);
    settings->setValue ("updateLastSeenLatest", "0.5.0");
    EXPECT_GT (signalPixels(), 10);
    // The dot goes again, so it follows the stored version and does not stay lit once shown.
    settings->setValue ("updateLastSeenLatest", "0.4.0"); // the running release is not newer
    EXPECT_EQ (signalPixels(), 0);
}
