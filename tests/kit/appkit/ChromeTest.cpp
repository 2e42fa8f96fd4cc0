/*
 * Draws the application's header widgets into off-screen images and checks their pixels, bounds,
 * texts and callbacks without opening a window. The fixture supplies a running framework, a
 * settings file in a temporary folder and an update checker whose config reaches those settings
 * through a callback, so a test can write a setting and refresh a widget to see the change. The
 * gallery test renders widget after widget into PNG files and samples a few pixels of each,
 * reusing its version stamp later inside the product header. The other tests take one widget at a
 * time and pin exact numbers for layout, text fitting, stepping and hit areas.
 */
#include "kit/appkit/Brand.h"
#include "kit/appkit/BrandMark.h"
#include "kit/appkit/CompareCell.h"
#include "kit/appkit/IconButton.h"
#include "kit/appkit/MenuLook.h"
#include "kit/appkit/PresetSlotCell.h"
#include "kit/appkit/ProductHeader.h"
#include "kit/appkit/QuibMark.h"
#include "kit/appkit/TrackedText.h"
#include "kit/appkit/VersionStamp.h"

#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace chrome = korvell::appkit::chrome;
namespace brand = korvell::appkit::brand;
using korvell::appkit::IconButton;
using korvell::appkit::UpdateChecker;
using korvell::appkit::VersionStamp;

namespace
{
// Opaque, so that a pixel comparison against it tells painted from unpainted places; inkedPixels
// takes it as its default.
const juce::Colour kBackdrop { 0xff202028u };
const korvell::appkit::Card kCard { "Korvell Audio", "Halcyra", "https://korvell.audio/halcyra", {} };

// The framework, a settings file and an update checker reading it, as the application has them.
class ChromeTest : public ::testing::Test
{
protected:
    // Declared first, so it is built before the other members and destroyed after them; components
    // and typefaces need the framework running.
    juce::ScopedJuceInitialiser_GUI framework;
    // Used only as a source of a unique path: SetUp turns that path into a directory and TearDown
    // removes it with its contents.
    juce::TemporaryFile folder;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<UpdateChecker> checker;

    void SetUp() override
    {
        // The directory has to exist before the settings file inside it can be written.
        folder.getFile().createDirectory();
        settings = std::make_unique<juce::PropertiesFile> (folder.getFile().getChildFile ("settings.xml"),
                                                           juce::PropertiesFile::Options());
        checker = std::make_unique<UpdateChecker> (configFor ("v0.4.0"));
    }

    void TearDown() override
    {
        // The checker goes first, while the settings its callback hands out still exist.
        checker.reset();
        folder.getFile().deleteRecursively();
    }

    UpdateChecker::Config configFor (const juce::String& version)
    {
        UpdateChecker::Config config;
        config.version = version;
        // The callback reads the member when it is called, so the checker gets whatever settings
        // the fixture holds at that time. The pointer is borrowed: ownership stays with the
        // fixture, which must outlive the checker.
        config.settings = [this] { return settings.get(); };
        return config;
    }

    // Sets only the two colours and leaves the typeface empty. Tests that need the typeface and
    // its tracking pass the result through completedTheme; a MenuLook given the bare theme falls
    // back to the stock menu font.
    static chrome::ChromeTheme appTheme()
    {
        chrome::ChromeTheme theme;
        theme.accent = brand::violet;
        theme.signal = brand::orange;
        return theme;
    }

    // The band is 34 px high and the blister 70 px; the layout, hit and hairline tests all build
    // their expected numbers on these two.
    static chrome::HeaderMetrics appMetrics() { return { 34.0f, 70.0f, false }; }
};

// Where the gallery goes: HALCYRA_GALLERY_DIR when set (kept), else a fresh temporary folder.
class Gallery
{
public:
    Gallery()
    {
        // A variable that is set but empty counts as not set, so the gallery then goes to a
        // temporary folder and not to a path made from an empty string.
        if (const char* dir = std::getenv ("HALCYRA_GALLERY_DIR"); dir != nullptr && *dir != 0)
        {
            folder = juce::File (dir);
            keep = true;
        }
        else
        {
            // createTempFile only picks an unused name and creates nothing, which leaves the path
            // free to become a directory below.
            folder = juce::File::createTempFile ("gallery");
        }
        folder.createDirectory();
    }
    ~Gallery()
    {
        // A folder named by the user survives the run. A temporary one disappears here, so the
        // paths in written are only good while the Gallery lives.
        if (! keep)
            folder.deleteRecursively();
    }

    // Paints the component on the backdrop, writes it as a PNG and hands the picture back.
    juce::Image render (juce::Component& component, const juce::String& name, juce::Colour backdrop = kBackdrop)
    {
        // A juce::Image needs at least one pixel each way, hence the lower bound of 1 for a
        // component without a size. The final true clears the pixels to transparent.
        juce::Image image (juce::Image::ARGB, std::max (1, component.getWidth()), std::max (1, component.getHeight()), true);
        {
            // The context lives in its own block so that drawing has finished before the image is
            // saved and its pixels are read.
            juce::Graphics g (image);
            g.fillAll (backdrop);
            // Paints the component together with its visible children, and the true ignores the
            // component's own alpha setting. No desktop window is needed for this.
            component.paintEntireComponent (g, true);
        }
        save (image, name);
        return image;
    }

    // Returns void because the ASSERT macros leave the function with a plain return. After such a
    // failure the file is not added to written, while render still returns its image and the test
    // runs on.
    void save (const juce::Image& image, const juce::String& name)
    {
        const auto file = folder.getChildFile (name + ".png");
        // FileOutputStream opens an existing file at its end, so in a kept folder a second run
        // would append a new picture to the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        written.add (file);
    }

    juce::File folder;
    juce::Array<juce::File> written;

private:
    bool keep = false;
};

// Pixels that differ from the backdrop.
int inkedPixels (const juce::Image& image, juce::Colour backdrop = kBackdrop)
{
    // The comparison is exact, so half-covered pixels at smoothed edges count as ink too. The
    // thresholds in the tests are therefore rough lower bounds.
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y) != backdrop ? 1 : 0;
    return count;
}

// Compares red, green and blue one by one and leaves alpha out. The limit is inclusive: with the
// default of 12, channels of 250 and 238 match, 250 and 237 do not. The channel bytes are promoted
// to int, so a negative difference does not wrap round.
bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// A component whose painting is given by the test. The function must be set before the first
// paint, because calling an empty std::function throws; a test that only wants a parent for other
// widgets gives it an empty lambda.
struct Painted : juce::Component
{
    std::function<void (juce::Graphics&)> draw;
    void paint (juce::Graphics& g) override { draw (g); }
};
}

TEST_F (ChromeTest, GalleryDrawsEveryWidget)
{
    Gallery gallery;

    // The dial glyph: a dark disc with an orange centre and a violet rim.
    Painted dial;
    dial.setSize (180, 90);
    // The arguments after the context are hovered, centre x, centre y and diameter, so the plain
    // glyph sits left and the hovered one right, 90 px apart.
    dial.draw = [] (juce::Graphics& g)
    {
        chrome::drawDialGlyph (g, false, 45, 45, 80);
        chrome::drawDialGlyph (g, true, 135, 45, 80);
    };
    const auto dialImage = gallery.render (dial, "dial-glyph");
    // With a diameter of 80 the radius is 40. The samples are the centre, a point 39 px above it
    // and so just inside the rim, and a point 14 px below it on the dark disc. Only the plain
    // glyph is sampled.
    EXPECT_TRUE (near (dialImage.getPixelAt (45, 45), brand::orange));
    EXPECT_TRUE (near (dialImage.getPixelAt (45, 45 - 39), brand::violet, 40));
    EXPECT_TRUE (near (dialImage.getPixelAt (45, 45 + 14), juce::Colour (0xff0b0b11u)));

    // The brand mark, full with the dial glyph and compact, as the blister and about panel hold it.
    const auto dialPainter = [] (juce::Graphics& g, juce::Rectangle<float> area, bool hovered)
    {
        chrome::drawDialGlyph (g, hovered, area.getCentreX(), area.getCentreY(), area.getWidth());
    };
    chrome::BrandMark full (kCard, dialPainter);
    full.setInks (chrome::kMakerInk, juce::Colours::white);
    // The ideal width does not count the mark's free inset of 47 px on the left, so it is added
    // here; otherwise the words would run out of the component.
    full.setSize (full.idealWidth (70) + 47, 70);
    EXPECT_GT (inkedPixels (gallery.render (full, "brand-mark-full")), 2000);

    chrome::BrandMark compact (kCard, dialPainter);
    compact.setLayout (chrome::BrandMark::compact);
    compact.setTint (brand::orange);
    compact.setSize (compact.idealWidth (48) + 47, 48);
    EXPECT_GT (inkedPixels (gallery.render (compact, "brand-mark-compact-orange")), 1000);

    // The logo alone in its greys and tinted.
    Painted logos;
    logos.setSize (300, 100);
    logos.draw = [] (juce::Graphics& g)
    {
        int x = 0;
        for (auto colour : { juce::Colours::white, brand::violet, brand::orange })
        {
            // Each logo gets a 90 px square inside a 100 px column, which puts the centres at x =
            // 50, 150 and 250, where the samples below are taken.
            brand::quibMarkIn (colour)->drawWithin (g, juce::Rectangle<float> (static_cast<float> (x) + 5, 5, 90, 90),
                                                    juce::RectanglePlacement::centred, 1.0f);
            x += 100;
        }
    };
    const auto logoImage = gallery.render (logos, "logo-tints");
    EXPECT_TRUE (near (logoImage.getPixelAt (50, 50), juce::Colours::white));       // the dust cap
    EXPECT_TRUE (near (logoImage.getPixelAt (250, 50), brand::orange));             // tinted cap
    // A tint keeps the logo's shading: 13 px below the centre lies a darker part, expected at 0.45
    // of the tint's brightness.
    EXPECT_TRUE (near (logoImage.getPixelAt (250, 50 + 13), brand::orange.withMultipliedBrightness (0.45f), 20));

    // The menu look drawing a small menu: background, a section header, items, a tick, a highlight.
    chrome::MenuLook look (chrome::completedTheme (appTheme()),
                           { juce::Colour (0xff0e1014u).brighter (0.25f), juce::Colour (0xffd8d8d8u), juce::Colour (0x99ffffffu),
                             brand::violet.withAlpha (0.35f), juce::Colours::white });
    Painted menu;
    menu.setSize (220, 120);
    menu.draw = [&look] (juce::Graphics& g)
    {
        // The rows are stacked by hand: header at 0 to 24, items to 48 and 72, a 12 px separator
        // to 84 and the last item to 108, all within the 120 px of the menu.
        look.drawPopupMenuBackground (g, 220, 120);
        look.drawPopupMenuSectionHeader (g, { 0, 0, 220, 24 }, "Recent libraries");
        // The five flags are separator, active, highlighted, ticked and has-submenu, in that
        // order. This row is plainly active, the next is also highlighted and ticked, the third is
        // a separator and the last is inactive.
        look.drawPopupMenuItem (g, { 0, 24, 220, 24 }, false, true, false, false, false, "library.db", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 48, 220, 24 }, false, true, true, true, false, "Open another...", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 72, 220, 12 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 84, 220, 24 }, false, false, false, false, false, "Disabled", {}, nullptr, nullptr);
    };
    EXPECT_GT (inkedPixels (gallery.render (menu, "menu-look")), 5000);

    // The version stamp plain, then with its update badge.
    VersionStamp stamp (*checker, "App");
    stamp.typeface = brand::wordmarkTypeface();
    stamp.tracking = 0.06f;
    stamp.normalColour = juce::Colour (0x99ffffffu);
    // Typeface and tracking are set before this line because both change the measured width of the
    // label.
    stamp.setSize (juce::roundToInt (chrome::textWidth (stamp, stamp.fullLabel())) + 15, 26);
    const auto plainStamp = gallery.render (stamp, "version-stamp");
    // The checker runs as v0.4.0, so a remembered 0.5.0 counts as newer. Writing the setting alone
    // is not enough here: refresh makes the stamp look again.
    settings->setValue ("updateLastSeenLatest", "0.5.0");
    stamp.refresh();
    // The dot takes 13 px beside the text; without the extra width the stamp would fall back to
    // its short label.
    stamp.setSize (stamp.getWidth() + 13, 26);
    const auto badgeStamp = gallery.render (stamp, "version-stamp-badge");
    EXPECT_GT (inkedPixels (plainStamp), 50);
    // Counts the badge by colour, since total ink would not tell the dot from the text.
    int orangePixels = 0;
    for (int y = 0; y < badgeStamp.getHeight(); ++y)
        for (int x = 0; x < badgeStamp.getWidth(); ++x)
            orangePixels += near (badgeStamp.getPixelAt (x, y), brand::orange, 30) ? 1 : 0;
    EXPECT_GE (orangePixels, 12);

    // The ten icons, plain and boxed.
    Painted icons;
    icons.setSize (10 * 36, 72);
    // Adding a child by reference does not pass ownership, so the buttons are kept here. Being
    // declared after icons they are destroyed first, and each then takes itself out of its parent.
    std::vector<std::unique_ptr<IconButton>> buttons;
    for (int boxed = 0; boxed < 2; ++boxed)
        for (int i = 0; i < 10; ++i)
        {
            auto button = std::make_unique<IconButton> (i);
            button->boxed = boxed == 1;
            // Cells are 36 px apart with a 2 px margin round a 32 px button; the plain icons form
            // the upper row and the boxed ones the lower.
            button->setBounds (i * 36 + 2, boxed * 36 + 2, 32, 32);
            icons.addAndMakeVisible (*button);
            buttons.push_back (std::move (button));
        }
    icons.draw = [] (juce::Graphics&) {};
    const auto iconImage = gallery.render (icons, "icon-buttons");
    for (int i = 0; i < 10; ++i)
    {
        // Cuts out one plain cell, so that a single blank icon fails under its own number and is
        // not hidden by the ink of its neighbours.
        const auto cell = iconImage.getClippedImage ({ i * 36 + 2, 2, 32, 32 });
        EXPECT_GT (inkedPixels (cell), 20) << "icon " << i;
    }

    // The preset slot with a modified entry, and a compare cell with three registers.
    Painted centre;
    centre.setSize (360, 34);
    centre.draw = [] (juce::Graphics&) {};
    chrome::CompareCell cell (3, appTheme());
    cell.registerButton (0).setToggleState (true, juce::dontSendNotification);
    cell.registerButton (2).marked = true;
    // The cell takes 56 px ahead of the registers and 26 px for each one, here 134 px, which ends
    // before the slot at x = 150.
    cell.setBounds (0, 0, 26 * 3 + 56, 34);
    chrome::PresetSlotCell slot (appTheme());
    auto model = chrome::slotModelOf ({ "Marshall 1960A", "Mesa 4x12" }, 0);
    model.prefix = "Cab";
    model.modified = true;
    // The model goes in before the width is asked for, because widestWidth is measured from the
    // model's names.
    slot.setModel (model);
    slot.setAvailableWidth (slot.widestWidth());
    slot.setBounds (150, 0, slot.widestWidth() + 48, 34);
    centre.addAndMakeVisible (cell);
    centre.addAndMakeVisible (slot);
    EXPECT_GT (inkedPixels (gallery.render (centre, "preset-slot-and-compare")), 400);

    // The product header as the application fills it.
    chrome::ProductHeader header (kCard, dialPainter, appTheme(), appMetrics(), 1);
    header.compareCell.setVisible (false);
    juce::TextButton device ("Built-in Output");
    IconButton gear (IconButton::gear);
    gear.ink = juce::Colour (0x99ffffffu);
    // The header borrows the accessories and gets a width for each slot; slot 1 stays empty. The
    // stamp is the one drawn above, so it still carries its update badge.
    header.setAccessory (0, &stamp, stamp.getWidth());
    header.setAccessory (2, &device, 140);
    header.setAccessory (3, &gear, 30);
    header.presetSlot.setModel (chrome::slotModelOf ({ "Session 1", "Brown sound, SM57 off-axis" }, 1));
    header.setBounds (0, 0, 1040, 80);
    // On a transparent backdrop the alpha shows where the header paints at all, which a comparison
    // with a coloured backdrop could not tell for certain.
    const auto headerImage = gallery.render (header, "product-header", juce::Colours::transparentBlack);
    EXPECT_EQ (headerImage.getPixelAt (600, 10), juce::Colour (0xff0e1014u));         // the band
    EXPECT_EQ (headerImage.getPixelAt (600, 50).getAlpha(), 0);                      // below it: nothing
    // getBottomRight lies just outside the rectangle. Going 44 px left and 3 px up lands on the
    // blister's filled body, away from the corner and above the hairline on its last row.
    const auto blisterBottom = header.blister.getBounds().getBottomRight() - juce::Point<int> (44, 3);
    EXPECT_EQ (headerImage.getPixelAt (blisterBottom.x, blisterBottom.y), juce::Colour (0xff0e1014u)); // the blister
    EXPECT_EQ (headerImage.getPixelAt (20, 75).getAlpha(), 0);                       // under the blister

    // Has to run while the gallery is alive, because its destructor deletes a temporary folder.
    for (const auto& file : gallery.written)
        EXPECT_GT (file.getSize(), 100) << file.getFullPathName();
    std::cout << "gallery: " << gallery.folder.getFullPathName() << "\n";
}

TEST_F (ChromeTest, BrandMarkFitsItsWordsToTheHeight)
{
    const auto noPainter = chrome::BrandMark::Painter {};
    chrome::BrandMark mark (kCard, noPainter);
    // For a height of 70 the size used further down is 59, which is 11 less, so heights up to 11
    // leave nothing to draw. The geometry is then invalid and only fixed margins remain of the
    // ideal width: 10 compact, 36 full.
    for (int height : { 0, 5, 11 })
    {
        EXPECT_FALSE (mark.geometryAt (static_cast<float> (height)).valid);
        mark.setLayout (chrome::BrandMark::compact);
        EXPECT_EQ (mark.idealWidth (height), 10);
        mark.setLayout (chrome::BrandMark::full);
        EXPECT_EQ (mark.idealWidth (height), 36);
    }
    mark.setSize (200, 11);
    juce::Image image (juce::Image::ARGB, 200, 11, true);
    {
        juce::Graphics g (image);
        mark.paintEntireComponent (g, true);
    }
    // At the invalid height neither logo nor words may leave a trace; the image started out
    // transparent, so a single painted pixel would be counted.
    EXPECT_EQ (inkedPixels (image, juce::Colours::transparentBlack), 0);

    struct Case { korvell::appkit::Card card; float ratio; };
    const Case cases[] = {
        { { "Korvell Audio Laboratories International", "Q", "", {} }, 1.6f },
        { { "K", "Halcyra Impulse Capture Suite", "", {} }, 0.8f },
    };
    for (const auto& c : cases)
    {
        chrome::BrandMark words (c.card, noPainter);
        const auto geometry = words.geometryAt (59.0f + 11.0f);
        ASSERT_TRUE (geometry.valid);
        EXPECT_NEAR (geometry.secondSize / geometry.firstSize, c.ratio, 1.0e-4f);
    }

    // The logo and the words move together from the free inset to the blister's.
    const auto before = mark.geometryAt (70.0f);
    EXPECT_FLOAT_EQ (before.logo.getX(), 47.0f);
    mark.setInset (5.0f, true);
    const auto after = mark.geometryAt (70.0f);
    EXPECT_FLOAT_EQ (after.logo.getX(), 5.0f);
    // The inset went from 47 to 5, so the text must have moved by the same 42 px as the logo.
    EXPECT_FLOAT_EQ (before.textX - after.textX, 42.0f);
    // Twice 59 + 18 makes 154, then comes the wider of the two lines and 2 px more, rounded up:
    // ink 100.3 px wide would give 256.3 and so 257. The inset is no part of the sum.
    EXPECT_EQ (mark.idealWidth (70), static_cast<int> (std::ceil (2.0f * (59.0f + 18.0f) + std::max (after.firstInkWidth, after.secondInkWidth) + 2.0f)));

    // An apostrophe in the card is set typographically.
    chrome::BrandMark apostrophes ({ "O'Brien", "It's", "", {} }, noPainter);
    // The three bytes are the UTF-8 form of the curly apostrophe. The literal is split because a
    // hex escape takes in as many hex digits as follow, and the B of the name is one.
    EXPECT_EQ (apostrophes.firstText(), juce::String::fromUTF8 ("O\xE2\x80\x99" "Brien"));

    // A click opens the card's page, only when released inside.
    juce::String opened;
    // Replaces the page opener, so the test records the address and starts no browser.
    mark.openPage = [&] (const juce::URL& url) { opened = url.toString (false); };
    mark.setSize (300, 70);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Builds the event by hand with the mark as both event and original component, so the position
    // is already in the mark's own coordinates. At a width of 300, x = 400 is a release outside.
    const auto at = [&] (juce::Point<float> p)
    {
        return juce::MouseEvent (source, p, {}, 1.0f, 0, 0, 0, 0, &mark, &mark, juce::Time::getCurrentTime(), p,
                                 juce::Time::getCurrentTime(), 1, false);
    };
    mark.mouseUp (at ({ 400.0f, 10.0f }));
    EXPECT_TRUE (opened.isEmpty());
    mark.mouseUp (at ({ 10.0f, 10.0f }));
    EXPECT_EQ (opened, "https://korvell.audio/halcyra");
}

TEST_F (ChromeTest, LogoParsesOnceAndEachTintIsMadeOnce)
{
    const auto* logo = brand::quibMark();
    ASSERT_NE (logo, nullptr);
    // The pointers are compared on purpose: equal ones prove that a cached drawable came back.
    // White needs no recolouring and yields the parsed logo itself.
    EXPECT_EQ (brand::quibMarkIn (juce::Colours::white), logo);
    const auto* violet = brand::quibMarkIn (brand::violet);
    EXPECT_NE (violet, logo);
    EXPECT_EQ (brand::quibMarkIn (brand::violet), violet);
    // A tint that is itself one of the logo's greys recolours every part exactly once.
    const auto* grey = brand::quibMarkIn (juce::Colour (0xff999999u));
    ASSERT_NE (grey, nullptr);
    // replaceColour changes the drawable it is called on, so it works on a copy; the cached tint
    // is shared with other callers. A result of false means that no white part was left to
    // replace.
    auto copy = grey->createCopy();
    EXPECT_FALSE (copy->replaceColour (juce::Colours::white, juce::Colours::red));

    const auto xml = juce::parseXML (brand::detail::kQuibMarkSvg);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("id"), "marrowfen-logo");
    EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 850 865");
    EXPECT_NE (brand::wordmarkTypeface(), nullptr);
    EXPECT_EQ (brand::wordmarkTypeface(), brand::wordmarkTypeface());
    // The asterisk is not a base64 character, so decoding fails and the result is a null typeface.
    EXPECT_EQ (brand::detail::typefaceFromBase64 ("not*base64"), nullptr);
}

TEST_F (ChromeTest, HeaderLaysOutAsItsMetricsSay)
{
    chrome::ProductHeader header (kCard, {}, appTheme(), appMetrics(), 1);
    header.compareCell.setVisible (false);
    // Declared after the header and so destroyed before it, while still sitting in its slots; the
    // header has to cope with that, as the end of this test checks.
    juce::Component stamp, device, gear;
    header.setAccessory (0, &stamp, 60);
    header.setAccessory (2, &device, 120);
    header.setAccessory (3, &gear, 30);
    header.presetSlot.setModel (chrome::slotModelOf ({ "Session 1" }, 0));
    header.setBounds (0, 0, 1280, 80);

    // The blister is 42 + 10 px wider than the mark's ideal width, rounded up. The mark fills the
    // same rectangle and uses the small inset of 5.
    const auto v = static_cast<int> (std::ceil (42.0f + 10.0f + static_cast<float> (header.brandMark.idealWidth (70))));
    EXPECT_EQ (header.blister.getBounds(), juce::Rectangle<int> (0, 0, v, 70));
    EXPECT_EQ (header.brandMark.getBounds(), juce::Rectangle<int> (0, 0, v, 70));
    EXPECT_FLOAT_EQ (header.brandMark.inset(), 5.0f);
    // The row is laid out from the right: 1280 less 8 is 1272. Each slot has its given width, the
    // component sits 2 px in on both sides, and 6 px separate the slots. The gear's slot is 1242
    // to 1272, the device's 1116 to 1236 and the stamp's 1050 to 1110, which leaves 1044 as the
    // limit for the middle.
    EXPECT_EQ (gear.getBounds(), juce::Rectangle<int> (1244, 4, 26, 26));
    EXPECT_EQ (device.getBounds(), juce::Rectangle<int> (1118, 4, 116, 26));
    EXPECT_EQ (stamp.getBounds(), juce::Rectangle<int> (1052, 4, 56, 26));
    // The underline spans the whole header because its line follows both the band and the lower
    // edge of the blister.
    EXPECT_EQ (header.underline.getBounds(), header.getLocalBounds());

    // The hidden compare cell keeps its 82 px; the slot follows 40 px later, the pair centred
    // between the blister and the first accessory.
    const auto compare = header.compareCell.getBounds();
    const auto slot = header.presetSlot.getBounds();
    // One register makes 56 + 26 = 82 px.
    EXPECT_EQ (compare.getWidth(), 82);
    EXPECT_EQ (compare.getHeight(), 34);
    EXPECT_EQ (slot.getX(), compare.getRight() + 40);
    EXPECT_EQ (slot.getWidth(), header.presetSlot.widestWidth() + 48);
    // Half pixels are rounded when the pair is placed, hence the tolerance of 1.
    EXPECT_NEAR ((compare.getX() + slot.getRight()) / 2.0, (v + 1044) / 2.0, 1.0);

    // A long name is cut to the free room; hiding an accessory gives its width and gap back.
    const auto longName = std::string (400, 'W');
    header.presetSlot.setModel (chrome::slotModelOf ({ longName }, 0));
    header.resized();
    // Each subtracted accessory is its width plus the 6 px gap: 66, 126 and 36 from 1272 give
    // 1044. The blister's width and 26 px more come off that.
    const auto free = 1272 - 66 - 126 - 36 - v - 26;
    EXPECT_EQ (header.presetSlot.availableWidth(), free - 126);
    // No resized call follows: the header must notice the change of visibility itself and lay out
    // again.
    device.setVisible (false);
    // The two 126s are different things. The subtracted one applies with or without the device;
    // the added one is the device's 120 px and its 6 px gap.
    EXPECT_EQ (header.presetSlot.availableWidth(), free - 126 + 126);
    device.setVisible (true);
    EXPECT_EQ (header.presetSlot.availableWidth(), free - 126);

    // Too narrow: the name keeps 48 px and the row moves left, the blister leaving the window.
    header.setBounds (0, 0, 500, 80);
    EXPECT_EQ (header.presetSlot.availableWidth(), 48);
    EXPECT_LT (header.blister.getX(), 0);
    // The right end stays anchored even when the row is too long, so the gear still ends at 490.
    EXPECT_EQ (gear.getRight(), 500 - 8 - 2);

    // An accessory deleted in its slot leaves the slot empty and the row laid out again.
    header.setBounds (0, 0, 1280, 80);
    {
        juce::Component gone;
        header.setAccessory (1, &gone, 200);
        EXPECT_EQ (header.accessory (1), &gone);
    }
    // The component died at the end of the block above without being taken out of its slot first.
    // The header must hold no dangling pointer and must give the 200 px back.
    EXPECT_EQ (header.accessory (1), nullptr);
    EXPECT_EQ (header.presetSlot.availableWidth(), free - 126);
}

TEST_F (ChromeTest, HeaderTakesClicksBelowTheBandOnlyOnTheBlister)
{
    chrome::ProductHeader header (kCard, {}, appTheme(), appMetrics(), 1);
    header.setBounds (0, 0, 1040, 80);
    const auto blister = header.blister.getBounds();
    // The cases sit on both sides of each edge. The areas are half open: y = 33 belongs to the
    // band and 34 does not, y = 69 belongs to the blister and 70 does not, and the blister's right
    // edge is already outside.
    struct Case { int x, y; bool taken; };
    const Case cases[] = {
        { 600, 0, true },   { 600, 33, true }, { 600, 34, false }, { 600, 79, false },
        { 5, 40, true },    { blister.getRight() - 1, 69, true }, { blister.getRight(), 40, false }, { 5, 70, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (header.hitTest (c.x, c.y), c.taken) << c.x << "," << c.y;
    // Both start as true, so the test passes only if the call really cleared them. The underline
    // covers the whole header and would otherwise catch clicks meant for the widgets beneath it.
    bool self = true, children = true;
    header.underline.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}

TEST_F (ChromeTest, HairlineRunsUnderTheBandAndDipsAroundTheBlister)
{
    chrome::ProductHeader header (kCard, {}, appTheme(), appMetrics(), 1);
    header.setBounds (0, 0, 1040, 80);
    const auto course = header.underline.course();
    const auto box = course.getBounds();
    const auto blister = header.blister.getBounds();
    EXPECT_FLOAT_EQ (box.getX(), 0.0f);
    EXPECT_FLOAT_EQ (box.getRight(), 1040.0f);
    EXPECT_FLOAT_EQ (box.getY(), 34.0f);
    // The line runs on the blister's last pixel row, one less than its bottom: 69 for a height of
    // 70.
    EXPECT_FLOAT_EQ (box.getBottom(), static_cast<float> (blister.getBottom() - 1));

    juce::Path outline;
    outline.startNewSubPath (0, 34);
    chrome::blisterOutline (outline, true, 0, 200, 34, 69);
    EXPECT_TRUE (outline.contains (0, 33.9f) == false);
    juce::PathFlatteningIterator it (outline);
    std::vector<juce::Point<float>> points;
    // Collects the end of each straight segment, so the start (0, 34) is not in the list. The
    // first entry ends the flat 12 px run, and 30 segments later the curve has gone 30 px right
    // and 35 px down to (42, 69).
    while (it.next())
        points.push_back ({ it.x2, it.y2 });
    EXPECT_EQ (points.front(), juce::Point<float> (12, 34));
    EXPECT_EQ (points[30], juce::Point<float> (42, 69));
    EXPECT_EQ (points.back(), juce::Point<float> (200, 34));
}

TEST_F (ChromeTest, VersionStampTextsAndBadge)
{
    struct Case { const char* version; const char* shown; };
    // Spaces and one leading v or V are dropped and a small v is put in front. Three plain numbers
    // stay as they are; anything else gets a plus. "1.4.2-beta.3" loses its suffix for it, "1.4"
    // keeps its text, a text with no number becomes 0.0.0, and a seven-digit part is too long to
    // count as plain.
    const Case cases[] = {
        { "1.4.2", "v1.4.2" },       { "V1.4.2", "v1.4.2" },      { "1.4.2-beta.3", "v1.4.2+" }, { "1.4", "v1.4+" },
        { "", "v0.0.0+" },           { "v", "v0.0.0+" },          { "1.2.3.4", "v1.2.3.4+" },    { "1.2.3456789", "v1.2.3456789+" },
        { " v0.4.0 ", "v0.4.0" },    { "1..2", "v1..2+" },        { "1.2.3.", "v1.2.3.+" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VersionStamp::shortTextOf (c.version), c.shown) << c.version;

    VersionStamp stamp (*checker, "App");
    EXPECT_EQ (stamp.fullLabel(), juce::String::fromUTF8 ("v0.4.0 \xC2\xB7 App"));
    EXPECT_EQ (stamp.getTooltip(), "Version, build stamp and updates");
    // Rounding up adds less than 1 px, so this width holds the full label and 2 px less surely
    // does not.
    const auto fullWidth = static_cast<int> (std::ceil (chrome::textWidth (stamp, stamp.fullLabel())));
    stamp.setSize (fullWidth, 20);
    EXPECT_EQ (stamp.shownText(), stamp.fullLabel());
    stamp.setSize (fullWidth - 2, 20);
    EXPECT_EQ (stamp.shownText(), stamp.shortLabel());

    // A newer release remembered by a check shows within one refresh; the dot needs 13 px more.
    juce::Component parent;
    int layouts = 0;
    // Stands in as the stamp's parent and counts how often it is laid out. A stamp that gains its
    // badge needs more room and asks its parent for it by way of resized.
    struct Counting : juce::Component
    {
        int* count;
        void resized() override { ++*count; }
    } counting;
    // Set before the stamp is added, because resized writes through this pointer.
    counting.count = &layouts;
    counting.addChildComponent (stamp);
    settings->setValue ("updateLastSeenLatest", "0.4.1");
    stamp.refresh();
    EXPECT_TRUE (stamp.showsNewer());
    // Exactly one: the badge appeared once, and a second layout would be wasted work.
    EXPECT_EQ (layouts, 1);
    EXPECT_EQ (stamp.getTooltip(), "A newer release is available. Click for version and updates");
    // One pixel short of text plus dot gives the short label; the exact sum on the next size gives
    // the full one.
    stamp.setSize (fullWidth + 12, 20);
    EXPECT_EQ (stamp.shownText(), stamp.shortLabel());
    stamp.setSize (fullWidth + 13, 20);
    EXPECT_EQ (stamp.shownText(), stamp.fullLabel());

    VersionStamp known (*checker, "App");
    // No refresh is called here: a stamp built after the setting was written shows the newer
    // release from the start.
    EXPECT_TRUE (known.showsNewer());
    EXPECT_EQ (known.getTooltip(), "A newer release is available. Click for version and updates");
    stamp.tracking = 0.06f;
    // Tracking is a share of the font height and goes between letters, not after the last. Two
    // letters have one gap: 0.06 x 11 = 0.66 px.
    EXPECT_FLOAT_EQ (chrome::textWidth (stamp, "ab"), chrome::lineWidth (stamp.font(), "ab", 0.0f) + 0.06f * 11.0f);
}

TEST (PresetSlot, StepsThroughDefaultListAndFactoryEntries)
{
    using chrome::SlotRef;
    // A place is a kind and an index: kind 0 is no selection, 1 the default entry with index -1, 2
    // a list entry and 3 a factory entry. Stepping from no selection leads to the default entry.
    const auto none = chrome::slotModelOf ({}, 0);
    EXPECT_EQ (none.kind, 0);
    EXPECT_EQ (none.index, -1);
    EXPECT_EQ (chrome::stepFrom (none, 1), (SlotRef { 1, -1 }));
    // Index 7 is past the two names and so selects nothing; stepping back from there also ends on
    // the default entry.
    EXPECT_EQ (chrome::stepFrom (chrome::slotModelOf ({ "a", "b" }, 7), -1), (SlotRef { 1, -1 }));

    auto model = chrome::slotModelOf ({ "a", "b", "c" }, 2);
    EXPECT_EQ (model.name, "c");
    EXPECT_TRUE (model.defaultName.empty());
    struct Case { int kind, index; std::string name; int step; SlotRef expected; };
    // The places form a ring of four: default 0, a 1, b 2, c 3. From b, five steps back give -3,
    // which wraps to 1 and so to a. Steps larger than the ring must work in both directions.
    const std::vector<Case> cases = {
        { 2, 2, "c", 1, { 1, -1 } },  // past the last list entry: the default entry
        { 1, -1, "", 1, { 2, 0 } },   // and on to the first
        { 1, -1, "", -1, { 2, 2 } },  // back from the default: the last place
        { 2, 0, "a", 4, { 2, 0 } },   // wraps round whole
        { 2, 1, "b", -5, { 2, 0 } },
    };
    for (const auto& c : cases)
    {
        model.kind = c.kind;
        model.index = c.index;
        model.name = c.name;
        EXPECT_EQ (chrome::stepFrom (model, c.step), c.expected) << c.kind << c.index << c.step;
    }

    // Factory entries come last and are found by name; grouped entries go group by group.
    chrome::SlotModel grouped;
    grouped.groups = { "x", "y" };
    // The first number is the group. The ring runs default, x0, y0, y1, F0, F1, but a returned
    // index still counts positions in this vector, so y0 is index 0 although x0 is visited before
    // it.
    grouped.entries = { { 1, "y0" }, { 0, "x0" }, { 1, "y1" } };
    grouped.factory = { "F0", "F1" };
    grouped.kind = 3;
    // Only the name is set, as the index plays no part for a factory entry. F1 is the last place,
    // so a step forward wraps to the default.
    grouped.name = "F1";
    EXPECT_EQ (chrome::stepFrom (grouped, -1), (SlotRef { 3, 0 }));
    EXPECT_EQ (chrome::stepFrom (grouped, 1), (SlotRef { 1, -1 }));
    grouped.kind = 2;
    // The name still reads F1 at this point; for a list entry the index decides.
    grouped.index = 1; // "x0", first of group x
    EXPECT_EQ (chrome::stepFrom (grouped, 1), (SlotRef { 2, 0 }));
    EXPECT_EQ (chrome::stepFrom (grouped, -1), (SlotRef { 1, -1 }));
}

TEST_F (ChromeTest, PresetSlotMeasuresNamesAndShortensThem)
{
    chrome::PresetSlotCell slot (appTheme());
    EXPECT_FALSE (slot.setModel (chrome::slotModelOf ({}, 0)) && slot.widestWidth() != 4);
    EXPECT_EQ (slot.wantedWidth(), 4);
    // The larger size changes nothing for the name button: it follows the wanted width of 4, not
    // the room in the slot.
    slot.setSize (300, 34);
    EXPECT_EQ (slot.nameButton.getWidth(), 4);

    // True reports that the widest width changed. Selecting another of the same names below
    // returns false, because the width is taken over all names and not just the current one; the
    // slot thus keeps its size while the user steps.
    EXPECT_TRUE (slot.setModel (chrome::slotModelOf ({ "short", "a much longer session name" }, 0)));
    const auto widest = slot.widestWidth();
    EXPECT_FALSE (slot.setModel (chrome::slotModelOf ({ "short", "a much longer session name" }, 1)));
    EXPECT_EQ (slot.widestWidth(), widest);
    slot.setAvailableWidth (widest);
    // The two arrows take 18 px each and a gap of 4 follows, so the name begins at 40.
    EXPECT_EQ (slot.nameButton.getBounds(), juce::Rectangle<int> (40, 4, widest, 26));
    EXPECT_EQ (slot.previous.getBounds(), juce::Rectangle<int> (0, 0, 18, 34));
    EXPECT_EQ (slot.next.getBounds(), juce::Rectangle<int> (18, 0, 18, 34));

    const auto& item = slot.nameButton;
    EXPECT_EQ (item.fitted ("fits", 500.0f), "fits");
    // The room given is exactly the width of the expected result, which shows that a text just
    // filling it is accepted.
    const auto cut = item.fitted ("a much longer session name", item.measure ("a much lo..."));
    EXPECT_EQ (cut, "a much lo...");
    // The cut falls after a space; spaces at the end are dropped before the dots are added.
    EXPECT_EQ (item.fitted ("a much  longer", item.measure ("a much...") + 0.5f), "a much...");
    // Even with no room for the dots themselves they are returned, never an empty text.
    EXPECT_EQ (item.fitted ("Wide", 1.0f), "...");

    // The handler's callbacks, and the owner's replacement of an arrow's action.
    std::vector<chrome::SlotRef> picks;
    juce::Component* menuFor = nullptr;
    slot.setHandler ({ [&] (juce::Component& c) { menuFor = &c; }, [&] (chrome::SlotRef r) { picks.push_back (r); } });
    // triggerClick only posts a message, so neither callback has run when it returns. The test has
    // to pump the queue before it looks at the results.
    slot.nameButton.triggerClick();
    slot.next.triggerClick();
    ASSERT_TRUE (testwait::until ([&] { return menuFor != nullptr && ! picks.empty(); }));
    ASSERT_TRUE (testwait::throughQueue()); // a second pick would have come by now
    EXPECT_EQ (menuFor, &slot.nameButton);
    ASSERT_EQ (picks.size(), 1u);
    // The second of two names is selected, so one step forward passes the end of the list and
    // reaches the default entry.
    EXPECT_EQ (picks[0], (chrome::SlotRef { 1, -1 }));
}

TEST_F (ChromeTest, CompareCellRegistersAndDrops)
{
    // The count is held between 1 and 8: 0 becomes 1 and 12 becomes 8. Register letters start at
    // A, which makes index 7 an H.
    EXPECT_EQ (chrome::CompareCell (0, appTheme()).registerCount(), 1);
    chrome::CompareCell cell (12, appTheme());
    ASSERT_EQ (cell.registerCount(), 8);
    EXPECT_EQ (cell.registerButton (7).getButtonText(), "H");
    cell.setBounds (0, 0, 26 * 8 + 56, 34);
    // Register 2 begins after the leading 56 px and two buttons of 26, at 108.
    EXPECT_EQ (cell.registerButton (2).getBounds(), juce::Rectangle<int> (56 + 52, 5, 26, 24));
    EXPECT_EQ (cell.back.getBounds(), juce::Rectangle<int> (0, 5, 22, 24));

    std::vector<std::pair<int, int>> drops;
    cell.onDrop = [&] (int from, int to) { drops.emplace_back (from, to); };
    auto& target = cell.registerButton (3);
    const auto drag = [&] (const juce::String& description)
    {
        return juce::DragAndDropTarget::SourceDetails (description, &cell.registerButton (1), {});
    };
    // The description text decides, not the source component, which is button 1 in each of these.
    // It needs the exact prefix and a register number, and that number must not be the target's
    // own.
    EXPECT_TRUE (target.isInterestedInDragSource (drag ("korvell.appkit.chrome/register:1")));
    EXPECT_FALSE (target.isInterestedInDragSource (drag ("korvell.appkit.chrome/register:3"))); // onto itself
    EXPECT_FALSE (target.isInterestedInDragSource (drag ("other:1")));
    EXPECT_FALSE (target.isInterestedInDragSource (drag ("korvell.appkit.chrome/register:")));
    target.itemDragEnter (drag ("korvell.appkit.chrome/register:1"));
    EXPECT_TRUE (target.isDropHovered());
    target.itemDropped (drag ("korvell.appkit.chrome/register:1"));
    EXPECT_FALSE (target.isDropHovered());
    // The drop reports the number read from the description as the source and the target's own
    // index, here 1 and 3.
    ASSERT_EQ (drops.size(), 1u);
    EXPECT_EQ (drops[0], std::make_pair (1, 3));
}

TEST_F (ChromeTest, MenuLookTakesTheThemeColoursAndFont)
{
    const chrome::MenuColours colours { juce::Colour (0xff111111u), juce::Colour (0xff222222u), juce::Colour (0xff333333u),
                                        juce::Colour (0x59444444u), juce::Colours::white };
    auto withTypeface = chrome::completedTheme (appTheme());
    ASSERT_NE (withTypeface.typeface, nullptr);
    EXPECT_FLOAT_EQ (withTypeface.tracking, 0.06f);
    chrome::MenuLook look (withTypeface, colours);
    // Built from the bare theme, without a typeface. The colours must still be applied; only the
    // font differs.
    chrome::MenuLook plain (appTheme(), colours);
    for (auto* l : { &look, &plain })
    {
        EXPECT_EQ (l->findColour (juce::PopupMenu::backgroundColourId), colours.background);
        EXPECT_EQ (l->findColour (juce::PopupMenu::textColourId), colours.text);
        EXPECT_EQ (l->findColour (juce::PopupMenu::headerTextColourId), colours.headerText);
        EXPECT_EQ (l->findColour (juce::PopupMenu::highlightedBackgroundColourId), colours.highlightBackground);
        EXPECT_EQ (l->findColour (juce::PopupMenu::highlightedTextColourId), colours.highlightText);
    }
    const auto font = look.getPopupMenuFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.06f);
    EXPECT_EQ (font.getTypefaceName(), withTypeface.typeface->getName());
    // With no typeface in the theme the height must be that of the stock look and not the 14 px
    // set for the themed one.
    EXPECT_EQ (plain.getPopupMenuFont().getHeight(), juce::LookAndFeel_V4().getPopupMenuFont().getHeight());

    // A section header's text ends at 80 % of its row, 12 px in and 4 px short of the right.
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g (image);
        // The text is far wider than the row, so it presses against both side limits.
        look.drawPopupMenuSectionHeader (g, { 0, 0, 200, 40 }, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    }
    // The limits start at the opposite edges, so the first inked pixel sets all four and later
    // ones can only widen the box.
    int top = 40, bottom = -1, left = 200, right = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                top = std::min (top, y);
                bottom = std::max (bottom, y);
                left = std::min (left, x);
                right = std::max (right, x);
            }
    // 80 % of 40 is 32, and 200 less 4 is 196.
    EXPECT_LE (bottom, 32);
    EXPECT_GE (left, 12);
    EXPECT_LE (right, 196);
}
