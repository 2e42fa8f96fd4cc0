#include "tests/app/shell/MainFixture.h"
#include "tests/support/RealInput.h"

// The place cards' number fields in a window, typed into key by key as a user types.
namespace
{
using Probe = CaptureComponentProbe;

class NumberFields : public MainComponent
{
protected:
    void SetUp() override
    {
        MainComponent::SetUp();
        if (HasFatalFailure())
            return;
        main->setSize (1280, 800);
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
        Probe::setNavFacts (*main, true, false);
        Probe::refreshPlaces (*main);
        Probe::pages (*main).show (CaptureComponent::capturePage);
    }
};
}

TEST_F (NumberFields, ACommaIsTheDecimalMarkAndWhatIsHeldOrRefusedIsSaid)
{
    auto& radius = Probe::captureTab (*main).cards[0].radiusRow().editor;
    const struct
    {
        const char* typed;
        double storedMm;
        const char* status; // empty: no word about the value
    } cases[] {
        { "12,5", 13, "" }, // once 125, held to the cone's 141
        { "1e9", 13, "Radius: \"1e9\" is not a number - it stays 13 mm." },
        { "500", 141, "Radius: 500 is more than it allows - set to 141 mm." },
        { "30.5", 31, "" },
    };
    for (const auto& c : cases)
    {
        main->setCaptureStatus ({}, false);
        ASSERT_TRUE (realinput::click (radius));
        ASSERT_TRUE (testwait::until ([&radius] { return radius.hasKeyboardFocus (false); }));
        ASSERT_TRUE (realinput::press (*main, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
        ASSERT_TRUE (realinput::type (*main, c.typed, juce::KeyPress::returnKey));
        EXPECT_EQ (Probe::places (*main)[0].radiusMm, c.storedMm) << c.typed;
        EXPECT_EQ (radius.getText(), juce::String (c.storedMm, 0)) << c.typed;
        EXPECT_EQ (Probe::status (*main), c.status) << c.typed;
    }
}
