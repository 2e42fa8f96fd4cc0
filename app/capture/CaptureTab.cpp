/*
 * Lays out and paints the Capture page and handles its few events of its own. The constructor
 * styles the children and adds them; resized then works out the panel, footer and divider that
 * paint draws from, and places the children by taking room off rectangles from the outside in.
 * setStatus splits a text into shownLines, fitStatus fits these to the label's present width, and
 * mouseUp opens them in full. Showing or hiding a scan row, card or save button, or setting a new
 * geometry, moves nothing by itself: the layout has to run again afterwards.
 */
#include "app/capture/CaptureTab.h"

#include "app/capture/NumberEditor.h"
#include "app/capture/ProblemsPanel.h"
#include "app/capture/StatusRows.h"
#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Brand.h"
#include "model/Tr.h"

#include <cmath>

namespace
{
// The Capture button starts 64 px above the bottom, which is 108 - 64 = 44 px below the footer's
// top, just where the status ends (6 + 38). A change to one of these numbers needs the others
// checked.
constexpr int kFooterHeight = 108;
constexpr int kMargin = 28;
constexpr int kSideRoom = 335;   // the card list's share beside the panel
constexpr int kPanelExtra = 145; // the panel's room for captions, divider, gaps and help
constexpr int kEndKeep = 168;    // kept free at each end of the footer for the previous/next buttons
constexpr int kNarrowestPanel = 480; // the panel's width whatever the picture's room, while the cards leave it
constexpr double kFrontViewWidth = 228; // picture units from the front view's left edge to the side view
// The status's font and the smallest it shrinks to so that every line keeps its reason; its two
// rows fit between the footer's top and the buttons.
constexpr float kStatusFont = 14.5f, kSmallestStatusFont = 11.5f;
constexpr int kStatusTop = 6, kStatusHeight = 38;

void chipLook (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, captureui::kChip);
    button.setColour (juce::TextButton::buttonOnColourId, captureui::kChip.brighter (0.15f));
    button.setColour (juce::TextButton::textColourOffId, captureui::kChipText);
    button.setColour (juce::TextButton::textColourOnId, captureui::kText);
    // JUCE's V4 look draws a text button's outline in the combo box's outline colour, hence the id
    // of another class.
    button.setColour (juce::ComboBox::outlineColourId, captureui::kChipEdge);
}

void captionLook (juce::Label& label, const char* text)
{
    // Translated before it is put in capitals, because the translation is looked up by the English
    // text as written.
    label.setText (vesk::tr (text).toUpperCase(), juce::dontSendNotification);
    label.setFont (juce::Font (13.0f));
    label.setColour (juce::Label::textColourId, captureui::kDim);
    label.setBorderSize ({});
    label.setInterceptsMouseClicks (false, false);
    label.setMinimumHorizontalScale (0.7f);
}

// Rounded up, so that a fraction of a pixel never makes the button narrower than its text.
int boldWidth (const juce::String& text, float height)
{
    return static_cast<int> (std::ceil (juce::Font (height, juce::Font::bold).getStringWidthFloat (text)));
}
}

CaptureTab::ToolbarHolder::~ToolbarHolder() = default;

void CaptureTab::ToolbarHolder::resized()
{
    if (onResized)
        onResized();
}

CaptureTab::CaptureTab()
{
    // With the focus on the picture, a key it leaves unused goes up to this component, where
    // keyPressed looks for Esc.
    picture.setWantsKeyboardFocus (true);

    captionLook (frontCaption, "Front of the speaker");
    captionLook (sideCaption, "Side view: distances");

    help.setFont (juce::Font (14.0f));
    help.setColour (juce::Label::textColourId, captureui::kDim);
    help.setBorderSize ({});
    help.setInterceptsMouseClicks (false, false);
    help.setJustificationType (juce::Justification::topLeft);
    help.setText (vesk::tr ("Click a mic to select it; a second click on the same spot takes the one beneath it, Esc lets go. "
                            "Drag it across the cone for the zone and the radius, in the side view for the distance to the "
                            "grille, and turn it by its handle for the angle."),
                  juce::dontSendNotification);

    status.setFont (juce::Font (kStatusFont));
    status.setColour (juce::Label::textColourId, captureui::kDim);
    status.setBorderSize ({});
    status.setInterceptsMouseClicks (true, false);
    // The label's clicks reach mouseUp only through this listener; false leaves out events of the
    // label's own children.
    status.addMouseListener (this, false);

    noiseButton.fill = korvell::appkit::brand::violet;
    noiseButton.text = juce::Colours::white;
    noiseButton.fontHeight = 16;
    noiseButton.cornerRadius = 10;
    captureButton.fill = korvell::appkit::brand::orange;
    captureButton.text = captureui::kInk;
    captureButton.fontHeight = 19;
    captureButton.cornerRadius = 12;

    sweepLength.setColour (juce::ComboBox::backgroundColourId, captureui::kChip);
    sweepLength.setColour (juce::ComboBox::outlineColourId, captureui::kChipEdge);
    sweepLength.setColour (juce::ComboBox::textColourId, captureui::kText);

    for (auto& button : toolbar.switches)
    {
        chipLook (button);
        toolbar.addAndMakeVisible (button);
    }
    chipLook (retrySave);
    chipLook (discard);
    // Added hidden, as are the cards and scan rows: the layout gives room only to those that have
    // been made visible.
    addChildComponent (retrySave);
    addChildComponent (discard);
    addAndMakeVisible (prevNext);
    for (auto& card : cards)
        cardHolder.addChildComponent (card);
    for (auto& row : scanRows)
        addChildComponent (row);
    // false keeps the ownership here: the holder is a member, so the list must not delete it.
    cardList.setViewedComponent (&cardHolder, false);
    cardList.setScrollBarsShown (true, false);

    for (auto* child : std::initializer_list<juce::Component*> { &picture, &frontCaption, &sideCaption, &help, &cardList,
                                                                 &noiseButton, &sweepLength, &status, &ready, &captureButton })
        addAndMakeVisible (child);

    // The toolbar sits in the header and can change size without this page's resized running, so
    // it lays out its switches itself as well.
    toolbar.onResized = [this]
    {
        if (toolbar.getWidth() > 0 && toolbar.getHeight() > 0)
            layoutToolbar ({ 0, (toolbar.getHeight() - 30) / 2, toolbar.getWidth(), 30 });
    };
}

CaptureTab::~CaptureTab()
{
    // Members are destroyed in reverse order, so the holder goes before the list; the list lets go
    // of it first.
    cardList.setViewedComponent (nullptr, false);
}

std::vector<std::pair<juce::TextButton*, int>> CaptureTab::toolbarWidths()
{
    std::vector<std::pair<juce::TextButton*, int>> widths;
    for (auto& button : toolbar.switches)
    {
        if (! button.isVisible())
            continue;
        // Measured in the font of a 30 px high button, the height layoutToolbar is given in this
        // file; another height could change the font and make the widths wrong.
        const auto font = getLookAndFeel().getTextButtonFont (button, 30);
        widths.emplace_back (&button, static_cast<int> (std::ceil (font.getStringWidthFloat (button.getButtonText()))));
    }
    return widths;
}

// Places the visible switches left to right with 6 px gaps, then moves the whole row right by what
// is left over. A row wider than the area is not moved and keeps its start at the left edge.
void CaptureTab::layoutToolbar (juce::Rectangle<int> area)
{
    const auto widths = toolbarWidths();
    if (widths.empty())
        return;
    const int n = static_cast<int> (widths.size());
    int total = 0;
    for (const auto& [button, width] : widths)
        total += width;
    // Each button gets an equal share of the spare width, between 22 and 30 px. Six texts of 300
    // px in all in an area of 600: (600 - 300 - 36) / 6 = 44, held to 30, so the row is 300 + 180
    // + 30 = 510 px wide and moves right by 90.
    const int extra = std::max (std::min ((area.getWidth() - total - 6 * n) / n, 30), 22);

    int x = area.getX();
    for (const auto& [button, width] : widths)
    {
        button->setBounds (x, area.getY(), width + extra, area.getHeight());
        x += width + extra + 6;
    }
    // The row is right-aligned: its last gap ends at the area's right edge.
    const int shortBy = area.getRight() - (x - 6);
    if (shortBy > 0)
        for (const auto& [button, width] : widths)
            button->setTopLeftPosition (button->getX() + shortBy, button->getY());
}

// Stacks the visible cards without holes. The first pass adds up their height, since the scroll
// bar, and with it the card width, depends on it. All six need 4 x 198 + 2 x 142 + 5 x 12 = 1136
// px.
void CaptureTab::layoutPlaceCards()
{
    if (cardList.getWidth() <= 0 || cardList.getHeight() <= 0)
        return;
    constexpr int kGrilleCard = 198, kOtherCard = 142, kGap = 12;
    int needed = 0;
    bool any = false;
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (cards[i].isVisible())
        {
            needed += (i < 4 ? kGrilleCard : kOtherCard) + kGap;
            any = true;
        }
    if (any)
        needed -= kGap;

    // Only a list too short for its cards gives up width for the scroll bar and a 4 px gap; the
    // cards never get narrower than 80 px there.
    int width = cardList.getWidth();
    if (needed > cardList.getHeight())
        width = std::max (std::max (width - cardList.getScrollBarThickness(), 84) - 4, 80);
    // At least as high as the list, so a few cards leave no scroll range.
    cardHolder.setSize (width, std::max (needed, cardList.getHeight()));

    int y = 0;
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (cards[i].isVisible())
        {
            const int h = i < 4 ? kGrilleCard : kOtherCard;
            cards[i].setBounds (0, y, width, h);
            y += h + kGap;
        }
}

// Trimming comes before the removal, so a line of blanks alone is dropped too. The tooltip gets
// the text as it came, and only when more than one line is left.
void CaptureTab::setStatus (const juce::String& text, juce::Colour colour)
{
    juce::StringArray lines;
    lines.addLines (text);
    for (auto& line : lines)
        line = line.trimStart();
    lines.removeEmptyStrings();
    shownLines = lines;
    status.setTooltip (lines.size() > 1 ? text : juce::String());
    status.setColour (juce::Label::textColourId, colour);
    fitStatus();
}

void CaptureTab::fitStatus()
{
    // Rows are made here, at word breaks, so the framework never squashes or cuts one: the font
    // gives way first, and when the lines need more than two rows even so, only whole lines show
    // and the last row says how many more there are.
    constexpr int kStatusRows = 2;
    // The result depends on the label's width, so this runs after each new text and after each
    // resize.
    const auto fit = vesk::capture::fitStatusRows (shownLines, static_cast<float> (status.getWidth()), kStatusRows, kStatusFont,
                                                   kSmallestStatusFont);
    statusCut = fit.cut;
    status.setFont (juce::Font (fit.fontHeight));
    status.setText (fit.text, juce::dontSendNotification);
    status.setMouseCursor (shownLines.size() > 1 || statusCut ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void CaptureTab::mouseUp (const juce::MouseEvent& event)
{
    // Every line of the status, read in full where the status is too short to hold them.
    if (event.eventComponent != &status || ! event.mouseWasClicked() || (shownLines.size() < 2 && ! statusCut))
        return;
    // A single line that was cut is shown whole under a general heading; with several lines, the
    // first becomes the heading and the rest the list.
    if (shownLines.size() < 2)
    {
        ProblemsPanel::launch (shownLines, vesk::tr ("The whole status line:"));
        return;
    }
    juce::StringArray rest (shownLines);
    rest.remove (0);
    ProblemsPanel::launch (rest, shownLines[0]);
}

// Works from the outside in: footer, panel, the panel's content from top to bottom, card list, and
// last the footer's controls. Each step uses what the ones before left over, so their order
// matters.
void CaptureTab::resized()
{
    const int w = getWidth(), h = getHeight();
    juce::Rectangle<int> area (0, 0, w, h);

    footerBounds = area.removeFromBottom (std::min (h, kFooterHeight));
    area.removeFromBottom (std::min (16, area.getHeight()));
    area.removeFromTop (std::min (14, area.getHeight()));
    const int bodyHeight = area.getHeight(), top = area.getY();
    const int content = std::max (w - 2 * kMargin, 0);

    if (toolbar.getWidth() > 0 && toolbar.getHeight() > 0)
        layoutToolbar ({ 0, (toolbar.getHeight() - 30) / 2, toolbar.getWidth(), 30 });

    // 60 and 32 are the row heights 54 and 26 used further down plus the 6 px gap after each row;
    // the two places must agree.
    int scanRoom = 0;
    for (auto& row : scanRows)
        if (row.isVisible())
            scanRoom += row.expanded ? 60 : 32;

    // Of the 145 px kept free, 28 are padding and 18 + 4 + 12 + 13 + 6 = 53 go to the caption,
    // gaps and divider, which leaves 64 for the help. In a very low window the picture is still
    // planned with 120 px.
    const int pictureRoom = std::max (bodyHeight - scanRoom - kPanelExtra, 120);
    const Geometry standard;
    // A width or height that is not positive falls back to the standard one, so the divisions
    // below never divide by zero.
    const double aspectW = geometry.width > 0 ? geometry.width : standard.width;
    const double aspectH = geometry.height > 0 ? geometry.height : standard.height;

    const int a = content - kSideRoom;
    // The panel is as wide as the picture can use plus 40 px of padding, at least 480, but never
    // takes the cards' 335. At a page width of 1280, content is 1224 and a is 889; a body 300 px
    // high without scan rows has 155 px for the picture, so 456 + 40 = 496 px are enough.
    const int panelW = std::min (content, std::max (std::min (a, static_cast<int> (pictureRoom * aspectW / aspectH) + 40), std::min (a, kNarrowestPanel)));
    panelBounds = { kMargin, top, panelW, bodyHeight };

    const int innerX = kMargin + 20, innerW = std::max (panelW - 40, 0);
    juce::Rectangle<int> inner (innerX, top + 14, innerW, std::max (bodyHeight - 28, 0));
    // Takes up to n pixels off the top and returns how many there were, so in a low window the
    // later parts get less, down to nothing, instead of running out of the panel.
    const auto take = [&inner] (int n) { return inner.removeFromTop (std::min (n, inner.getHeight())).getHeight(); };

    // Fitted to the width first; when that makes it higher than its room, the height decides and
    // the width follows, so the proportions stay.
    int pictureW = innerW;
    int pictureH = static_cast<int> (std::lround (innerW * aspectH / aspectW));
    if (pictureRoom < pictureH)
    {
        pictureW = static_cast<int> (std::lround (pictureRoom * aspectW / aspectH));
        pictureH = pictureRoom;
    }
    const int pictureX = innerX + (innerW - pictureW) / 2;

    const int captionY = inner.getY();
    const int k = take (18);
    // The caption keeps its 18 px and is centred on whatever room was left for it, as the picture
    // is below.
    const int captionTop = captionY - (18 - k) / 2;
    // The side caption starts where the side view does. With the standard geometry and a picture
    // 849 px wide, that is 228 x 849 / 884, cut to 218 px.
    const int frontW = std::min (pictureW, static_cast<int> ((geometry.shift + kFrontViewWidth - geometry.left) * pictureW / aspectW));
    frontCaption.setBounds (pictureX, captionTop, frontW, 18);
    sideCaption.setBounds (pictureX + frontW, captionTop, pictureW - frontW, 18);

    take (4);
    const int pictureTop = inner.getY();
    const int m = take (pictureH);
    picture.setBounds (pictureX, pictureTop + (m - pictureH) / 2, pictureW, pictureH);

    take (12);
    dividerY = inner.getY();
    take (13);
    for (auto& row : scanRows)
    {
        if (! row.isVisible())
            continue;
        // Read before take moves the top of inner down.
        const int rowY = inner.getY();
        row.setBounds (innerX, rowY, innerW, take (row.expanded ? 54 : 26));
        take (6);
    }
    take (6);
    // Under 40 px the help gets empty bounds, which hides it without touching its visibility.
    if (inner.getHeight() >= 40)
        help.setBounds (innerX, inner.getY(), innerW, inner.getHeight());
    else
        help.setBounds ({});

    const int g = std::min (content - panelW, 20);
    cardList.setBounds (kMargin + panelW + g, top, content - panelW - g, bodyHeight);
    layoutPlaceCards();

    // Runs across the whole footer; the noise button, sweep box and Capture button were added
    // after it and so lie in front of it.
    prevNext.setBounds (kMargin, h - 56, std::max (w - 2 * kMargin, 0), 40);

    const int fx = footerBounds.getX(), fy = footerBounds.getY(), fw = footerBounds.getWidth();
    const int s = std::max (fw - 2 * kMargin, 0);
    // The ready line gets at most three fifths of the row, so a long one cannot push the status
    // out.
    const int u = std::min ({ ready.preferredWidth(), 3 * s / 5, s });
    ready.setBounds (fx + kMargin, fy + 10, u, 24);
    const int statusGap = std::min (s - u, 20);
    status.setBounds (fx + kMargin + u + statusGap, fy + kStatusTop, s - u - statusGap, kStatusHeight);
    fitStatus();

    // The room between the two kept ends, used up from the left by takeFree; 1280 px give 944, and
    // a footer under 336 px gives 0.
    int free = std::max (fw - kEndKeep, kEndKeep) - kEndKeep;
    const auto takeFree = [&free] (int n) { const int t = std::min (free, n); free -= t; return t; };

    // 16 here and 19 for the Capture button repeat the fontHeight values set in the constructor;
    // they must change together.
    const int noiseText = boldWidth (noiseButton.getButtonText(), 16);
    const int noiseW = noiseText < 113 ? 160 : noiseText + 48;
    const int n = takeFree (noiseW);
    noiseButton.setBounds (fx + kEndKeep + (n - noiseW) / 2, h - 60, noiseW, 48);
    const int gap1 = takeFree (16);
    const int sweep = takeFree (200);
    sweepLength.setBounds (fx + kEndKeep + n + gap1 - (200 - sweep) / 2, h - 60, 200, 48);
    const int gap2 = takeFree (16);
    juce::ignoreUnused (gap2);

    const int captureText = boldWidth (captureButton.getButtonText(), 19);
    // A text of 132 px plus 48 makes 180, so the width grows without a jump. Longer captions, such
    // as those naming scan positions, may grow only into the room still free.
    const int captureW = captureText < 132 ? 180 : std::min (std::max (free, 180), captureText + 48);
    const int c = takeFree (captureW);
    const int rightEdge = fx + std::max (fw - kEndKeep, kEndKeep);
    captureButton.setBounds (rightEdge - c + (c - captureW) / 2, h - 64, captureW, 56);

    if (retrySave.isVisible())
    {
        takeFree (16);
        const int zone = fx + kEndKeep + n + gap1 + sweep + gap2;
        // They shrink with their room rather than keep their width centred on it, so they never
        // reach the sweep box or the Capture button.
        const int d = std::min (free, 96);
        // Placed from the right: with 944 px free, a noise button of 160 and a Capture button of
        // 180, zone is 560 and 356 px are left, so Discard runs from 820 to 916, 16 px before the
        // Capture button at 932.
        discard.setBounds (zone + free - d, h - 54, d, 36);
        free -= d;
        takeFree (8);
        const int r = std::min (free, 130);
        retrySave.setBounds (zone + free - r, h - 54, r, 36);
    }
}

void CaptureTab::paint (juce::Graphics& g)
{
    g.fillAll (captureui::kBg);

    const auto panel = panelBounds.toFloat();
    g.setColour (captureui::kPanel);
    g.fillRoundedRectangle (panel, 16.0f);
    g.setColour (captureui::kEdge);
    // Half a pixel in and one pixel smaller, so the 1 px outline falls on whole pixels inside the
    // panel.
    g.drawRoundedRectangle (panel.getX() + 0.5f, panel.getY() + 0.5f, std::max (panel.getWidth() - 1, 0.0f),
                            std::max (panel.getHeight() - 1, 0.0f), 16.0f, 1.0f);
    g.drawHorizontalLine (dividerY, panel.getX() + 20, panel.getRight() - 20);

    g.setColour (captureui::kFooter);
    g.fillRect (footerBounds);
    g.setColour (captureui::kEdge);
    g.drawHorizontalLine (footerBounds.getY(), static_cast<float> (footerBounds.getX()), static_cast<float> (footerBounds.getRight()));
}

bool CaptureTab::keyPressed (const juce::KeyPress& key)
{
    // Without a handler the key counts as unused and goes on to the parent.
    if (key.isKeyCode (juce::KeyPress::escapeKey) && onEscape)
    {
        onEscape();
        return true;
    }
    return false;
}
