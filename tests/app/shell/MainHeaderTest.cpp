/*
 * Drives the main component's header in a visible window and checks what it shows and what it
 * opens: the session list and menu, a renamed session, the about panel, the maker's name and the
 * Setup window. The fixture lends the component to the window for one test, and
 * CaptureComponentProbe hands out the parts under test. The tests fire the header's callbacks
 * directly or trigger a button, then read the result at once or, where it comes through the
 * message queue, wait for it with testwait::until.
 */
#include "tests/app/shell/MainFixture.h"
#include "tests/app/shell/Snapshot.h"

#include "kit/appkit/Brand.h"
#include "kit/appkit/WideTypeface.h"
#include "model/ProductCard.h"

#include <vector>

// The header as the main component wires it: its sessions, the about panel and the Setup window.

namespace
{
class MainHeader : public MainComponent
{
protected:
    void SetUp() override
    {
        MainComponent::SetUp();
        // The window only borrows the component; true makes it take the component's size.
        window.setContentNonOwned (main.get(), true);
        window.setVisible (true);
    }

    void TearDown() override
    {
        // The window is a member and outlives TearDown, so it lets go of the borrowed component
        // before the base fixture tears down.
        window.clearContentComponent();
        MainComponent::TearDown();
    }

    juce::DocumentWindow window { "Halcyra", juce::Colours::black, 0 };
};
}

TEST_F (MainHeader, ListsTheSessionInUseWithItsCreationDate)
{
    auto& header = CaptureComponentProbe::header (*main);
    const auto& list = header.sessionList();
    ASSERT_EQ (list.names.size(), 1u);
    EXPECT_EQ (list.names[0], "Untitled session");
    EXPECT_EQ (list.current, 0);
    ASSERT_EQ (list.details.size(), 1u);
    // The expected date comes from the session's own creation time, so the result does not depend
    // on the day of the run.
    const auto created = CaptureComponentProbe::sessions (*main).front().createdAt;
    EXPECT_EQ (list.details[0], juce::Time (created).formatted ("%Y-%m-%d").toStdString());
    EXPECT_EQ (header.productHeader.presetSlot.model().name, "Untitled session");

    // The menu reads the sessions again before it is built.
    const auto menu = header.sessionMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    std::vector<std::pair<juce::String, bool>> items;
    while (it.next())
        items.emplace_back (it.getItem().text, it.getItem().isEnabled);
    const std::vector<std::pair<juce::String, bool>> expected { { "New session...", true }, { "Open pack...", true }, { "Rename...", true },
                                                                { "Delete...", true }, { "", true }, { "Untitled session", true } };
    EXPECT_EQ (items, expected);
    keepSnapshot (*main, "main-window");
}

// A name in Cyrillic, with an emoji, in Japanese and Greek shows whole in the header: every
// character is drawn from a font that has it, none dropped or drawn as a box.
TEST_F (MainHeader, ANameInAnyScriptShowsWholeInTheHeader)
{
    const juce::String name = juce::CharPointer_UTF8 ("\xd0\x90\xd0\xbc\xd0\xbf\xd0\xb5\xd1\x80 \xf0\x9f\x8e\xb8 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xce\xa9mega");
    auto& header = CaptureComponentProbe::header (*main);
    header.onRenameSession();
    answerPrompt ("Rename the session", name);
    auto& slot = header.productHeader.presetSlot;
    // The model holds the name as UTF-8 bytes, so it is decoded as such before the comparison.
    ASSERT_EQ (juce::String::fromUTF8 (slot.model().name.c_str()), name);

    auto* typeface = dynamic_cast<korvell::appkit::WideTypeface*> (korvell::appkit::brand::wordmarkTypeface().get());
    ASSERT_NE (typeface, nullptr);
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        // One step reads a whole code point, so the emoji's four bytes are checked as one
        // character; a space passes without asking the typeface.
        const auto c = p.getAndAdvance();
        EXPECT_TRUE (c == ' ' || typeface->covers (c)) << "U+" << juce::String::toHexString (static_cast<int> (c));
    }
    keepSnapshot (*main, "header-any-script");
}

TEST_F (MainHeader, TheVersionStampOpensTheAboutPanelOverTheWindowAndEscapeClosesIt)
{
    auto& header = CaptureComponentProbe::header (*main);
    auto& badge = CaptureComponentProbe::badge (*main);
    EXPECT_FALSE (badge.isVisible());
    header.stamp.onClick();
    auto* overlay = badge.openOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getParentComponent(), main.get());
    EXPECT_EQ (overlay->getBounds(), main->getLocalBounds());
    keepSnapshot (*main, "main-about");

    // The main component hands Escape to the overlay, and page keys stop behind it.
    EXPECT_TRUE (main->keyPressed (juce::KeyPress ('3')));
    EXPECT_EQ (CaptureComponentProbe::pages (*main).shownIndex(), CaptureComponent::capturePage);
    EXPECT_TRUE (main->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The overlay may still be there when keyPressed returns, so its end is awaited.
    ASSERT_TRUE (testwait::until ([&badge] { return badge.openOverlay() == nullptr; }));
}

// Every brand mark in the window, the header's and the about panel's, each read from the card.
namespace
{
// Walks the tree depth first and adds each mark before those nested in it; the parent itself is
// not tested. The pointers are borrowed from the component tree.
void brandMarksIn (juce::Component& parent, std::vector<korvell::appkit::chrome::BrandMark*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* mark = dynamic_cast<korvell::appkit::chrome::BrandMark*> (child))
            found.push_back (mark);
        brandMarksIn (*child, found);
    }
}
}

TEST_F (MainHeader, TheMakerIsMarrowfenInTheTitleTheHeaderAndTheAboutPanel)
{
    EXPECT_EQ (vesk::card::windowTitle (vesk::card::kCard), "Marrowfen Halcyra");
    auto& header = CaptureComponentProbe::header (*main);
    EXPECT_EQ (header.productHeader.brandMark.firstText(), "Marrowfen");
    EXPECT_EQ (header.productHeader.brandMark.secondText(), "Halcyra");

    header.stamp.onClick();
    auto* overlay = CaptureComponentProbe::badge (*main).openOverlay();
    ASSERT_NE (overlay, nullptr);
    std::vector<korvell::appkit::chrome::BrandMark*> marks;
    brandMarksIn (*main, marks);
    // The exact count also keeps the loop below from passing on an empty list.
    ASSERT_EQ (marks.size(), 2u) << "the header's and the about panel's";
    for (const auto* mark : marks)
        EXPECT_EQ (mark->firstText(), "Marrowfen");
    keepSnapshot (*main, "main-maker");
}

TEST_F (MainHeader, SetupAndTheDeviceButtonOpenTheSetupWindow)
{
    auto& header = CaptureComponentProbe::header (*main);
    auto& setup = CaptureComponentProbe::setup (*main);
    EXPECT_EQ (setup.findParentComponentOfClass<juce::DialogWindow>(), nullptr);
    header.gearMenuChosen (vesk::ui::AppHeader::kSetup);
    ASSERT_TRUE (testwait::until ([&setup] { return setup.findParentComponentOfClass<juce::DialogWindow>() != nullptr; }));
    // Without this the second wait would be met at once by the first dialog. The panel outlives
    // its dialog and is looked up again through the same reference.
    delete setup.findParentComponentOfClass<juce::DialogWindow>();

    header.device.triggerClick();
    ASSERT_TRUE (testwait::until ([&setup] { return setup.findParentComponentOfClass<juce::DialogWindow>() != nullptr; }));
}
