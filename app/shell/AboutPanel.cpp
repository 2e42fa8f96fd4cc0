/*
 * Builds the version badge's about panel from its config, lays it out, paints what its child
 * components don't, and runs the update check. The constructor does the one-time work: it turns
 * credits into table rows and copyable text, measures them and sets the panel's size last. A check
 * goes from runCheck to the badge's checker and back through applyOutcome to the status line or
 * showUpdate. Mouse listeners on the links feed the hover line, and a timer drives the glow and
 * the copied notice. The badge pointer may be null by then, so later uses test it.
 */
#include "app/shell/AboutPanel.h"

#include "app/shell/AboutText.h"
#include "kit/appkit/Brand.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/KitTexts.h"
#include "kit/appkit/QuibMark.h"
#include "kit/appkit/UpdateReply.h"

#include <cmath>

namespace korvell::appkit
{
namespace
{
constexpr float kMonoPx = 13.0f;
constexpr int kRowPx = 18;
constexpr int kCopiedTicks = 27; // about 1.1 s at the panel's 24 Hz
constexpr int kTimerHz = 24;
constexpr float kPulseStep = 0.14f;
constexpr int kMinTableWidth = 512;

const juce::Colour kGrey { 0xff9a9aa4u };
const juce::Colour kDimGrey { 0xff6f6f79u };
const juce::Colour kNoteGrey { 0xff60606au };
const juce::Colour kUpToDate { 0xff7be29au };
const juce::Colour kOffline { 0xffb0b0b8u };

const juce::String kDot = juce::String::fromUTF8 (" \xC2\xB7 ");

// The numbers passed in below are places in kKitTexts, so a text inserted there shifts what the
// calls show.
juce::String kitText (int index)
{
    return i18n::tr (i18n::kKitTexts[static_cast<std::size_t> (index)]);
}

// A string_view need not end in a zero, so its length goes along.
juce::String fromView (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

// Takes what it can from the top of the area, never below 0.
juce::Rectangle<int> take (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (std::clamp (height, 0, area.getHeight()));
}

void gap (juce::Rectangle<int>& area, int height)
{
    take (area, height);
}

// A credit before it becomes widgets. An empty repository leaves its version and commit as plain
// labels.
struct Entry
{
    juce::String name, repository;
    detail::BuildFacts facts;
};
}

// The old address is destroyed before url is read, so url must not refer to this link's own
// address.
void VersionBadge::Panel::Link::pointAt (const juce::URL& url)
{
    target.reset();
    target.emplace (url);
}

void VersionBadge::Panel::Link::clicked()
{
    if (target.has_value() && target->isWellFormed())
        target->launchInDefaultBrowser();
}

VersionBadge::Panel::TitleHit::TitleHit()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// As with Link, url must not refer to the target it replaces.
void VersionBadge::Panel::TitleHit::pointAt (const juce::URL& url)
{
    target.reset();
    target.emplace (url);
}

void VersionBadge::Panel::TitleHit::mouseEnter (const juce::MouseEvent&)
{
    // The title itself is drawn by the panel's paintTitle, which brightens it while the mouse is
    // over this component, so the panel has to repaint.
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void VersionBadge::Panel::TitleHit::mouseExit (const juce::MouseEvent&)
{
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void VersionBadge::Panel::TitleHit::mouseUp (const juce::MouseEvent& e)
{
    // Letting go outside the title cancels the click.
    if (getLocalBounds().contains (e.getPosition()) && target.has_value() && target->isWellFormed())
        target->launchInDefaultBrowser();
}

// The heights must follow resized: 274 is 208 of rows and gaps, 48 of margin and hover strip and
// 18 to spare, and the support row adds 72. The width adds 24 on either side of the table, where
// resized starts the columns. A table 400 wide with 3 rows and support, but no extra switch or
// note, gives 560 by 400, the height being 54 + 346.
juce::Point<int> VersionBadge::Panel::sizeFor (int table, int rowCount, bool support, bool extra, int note)
{
    const int w = std::max (kMinTableWidth, table);
    return { w + 48, kRowPx * rowCount + (support ? 346 : 274) + note + (extra ? 26 : 0) };
}

juce::Font VersionBadge::Panel::mono() const
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), kMonoPx, juce::Font::plain);
}

VersionBadge::Panel::Panel (VersionBadge& owner, Config configToShow, const juce::String& format,
                            juce::Typeface::Ptr typeface)
    : badge (&owner), config (std::move (configToShow)), titleTypeface (std::move (typeface))
{
    const auto& checker = owner.updateChecker();
    const auto& checkerConfig = checker.config();
    // A product id makes releasesPage point at the product's site; the product then gets no
    // repository, and so no version or commit link.
    const bool site = checkerConfig.productId.isNotEmpty();
    const juce::String codeHost = detail::kGitHubWebBase;

    // The address used when a check names none. GitHub's /releases/latest gives one release for
    // the whole repository whatever its tag, so a product with its own tag prefix is sent to the
    // full list.
    if (site)
        releasesPage = checkerConfig.productPage.isNotEmpty() ? checkerConfig.productPage : checkerConfig.siteBase;
    else
        releasesPage = codeHost + "/" + checkerConfig.repository
                       + (checkerConfig.tagPrefix.isNotEmpty() ? "/releases" : "/releases/latest");

    // The brand mark and the support mark read this member at click time, while Link and TitleHit
    // open their addresses themselves.
    openUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
    const auto font = mono();

    // The credits: the product, the core when it has a version, then the configured components.
    std::vector<Entry> entries;
    {
        Entry product { config.product, site ? juce::String() : checkerConfig.repository, detail::parseDescribe (checkerConfig.version) };
        product.facts.version = detail::releaseVersion (checkerConfig.version);
        // Decides in showUpdate between the kit texts 14 and 15.
        runningIsRelease = product.facts.version == detail::versionLabel (checkerConfig.version);
        if (config.dirty)
            product.facts.state = "dirty";
        // The leading g matches what the commit link expects: it cuts the first character off
        // before building the address.
        if (config.commit.isNotEmpty())
            product.facts.commit = "g" + config.commit;
        product.facts.date = detail::stampDate (config.buildStamp);
        entries.push_back (product);
    }
    // A credit's own commit or state wins over the one read from its version text; an empty one
    // leaves that as it was.
    const auto withOwn = [] (Entry entry, const juce::String& commit, const juce::String& state)
    {
        if (commit.isNotEmpty())
            entry.facts.commit = commit;
        if (state.isNotEmpty())
            entry.facts.state = state;
        return entry;
    };
    if (config.coreVersion.isNotEmpty())
        entries.push_back ({ config.coreName.trimEnd(), config.coreRepository, detail::parseDescribe (config.coreVersion) });
    for (const auto& credit : config.credits)
        entries.push_back (withOwn ({ credit.name, credit.repository, detail::parseDescribe (credit.version) }, credit.commit, credit.state));

    // Counts characters, for the copied text, where columns are lined up with spaces; the columns
    // on screen are measured in pixels below.
    const auto longest = [&entries] (auto field)
    {
        int most = 0;
        for (const auto& entry : entries)
            most = std::max (most, field (entry).length());
        return most;
    };
    const int nameW = longest ([] (const Entry& e) { return e.name; }) + 2;
    const int versionW = longest ([] (const Entry& e) { return e.facts.version; }) + 2;
    const int stateLongest = longest ([] (const Entry& e) { return e.facts.state; });
    const int commitLongest = longest ([] (const Entry& e) { return e.facts.commit; });
    // A column no entry fills takes no width at all, not even its two spaces.
    const int stateW = stateLongest > 0 ? stateLongest + 2 : 0;
    const int commitW = commitLongest > 0 ? commitLongest + 2 : 0;

    juce::StringArray lines;
    std::array<float, 5> widest {};
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        auto row = std::make_unique<CreditRow>();
        const std::array<juce::String, 5> texts { entry.name, entry.facts.version, entry.facts.state,
                                                  entry.facts.commit, entry.facts.date };
        const std::array<juce::Colour, 5> colours { i == 0 ? config.text : kGrey, kGrey, kDimGrey, kDimGrey, kDimGrey };
        for (std::size_t c = 0; c < texts.size(); ++c)
        {
            auto& label = row->labels[c];
            label.setText (texts[c], juce::dontSendNotification);
            label.setFont (font);
            label.setJustificationType (juce::Justification::centredLeft);
            label.setBorderSize ({});
            // The labels let presses through to the panel, so a click on a row reaches mouseDown
            // as the panel's own and copies the stamp.
            label.setInterceptsMouseClicks (false, false);
            label.setColour (juce::Label::textColourId, colours[c]);
            widest[c] = std::max (widest[c], font.getStringWidthFloat (texts[c]));
        }
        const auto setUpLink = [this, &font] (Link& link, const juce::String& text, const juce::String& url,
                                              juce::Colour colour)
        {
            link.setButtonText (text);
            link.pointAt (juce::URL (url));
            link.setFont (font, false, juce::Justification::centredLeft);
            link.setColour (juce::HyperlinkButton::textColourId, colour);
            link.setTooltip ({});
            // Brings the link's enter and exit to this panel for the hover line; its presses
            // arrive too, and mouseDown filters them out.
            link.addMouseListener (this, false);
        };
        if (entry.repository.isNotEmpty() && entry.facts.version.isNotEmpty())
        {
            row->linkedVersion = true;
            setUpLink (row->versionLink, entry.facts.version,
                       codeHost + "/" + entry.repository + "/releases/tag/" + entry.facts.version, config.link);
        }
        if (entry.repository.isNotEmpty() && entry.facts.commit.isNotEmpty())
        {
            row->linkedCommit = true;
            // The first character is dropped from the address, so a credit's own commit has to
            // carry a leading letter too, such as gabc123 for abc123.
            setUpLink (row->commitLink, entry.facts.commit,
                       codeHost + "/" + entry.repository + "/commit/" + entry.facts.commit.substring (1), kDimGrey.brighter (0.35f));
        }
        // Either the link or the label stands in a cell; resized makes the same choice and must be
        // changed along with this.
        for (std::size_t c = 0; c < row->labels.size(); ++c)
        {
            if (c == 1 && row->linkedVersion)
                addAndMakeVisible (row->versionLink);
            else if (c == 3 && row->linkedCommit)
                addAndMakeVisible (row->commitLink);
            else
                addAndMakeVisible (row->labels[c]);
        }
        rows.push_back (std::move (row));

        lines.add ((entry.name.paddedRight (' ', nameW) + entry.facts.version.paddedRight (' ', versionW)
                    + entry.facts.state.paddedRight (' ', stateW) + entry.facts.commit.paddedRight (' ', commitW)
                    + entry.facts.date)
                       .trimEnd());
    }

    int x = 0;
    // Cells are the text plus 10, with 14 between them. Widths of 60 and 40 and three empty
    // columns give cells at 0 and 84, x ends at 148 and the table is 134 wide. An empty column
    // keeps width 0 and moves nothing.
    for (std::size_t c = 0; c < widest.size(); ++c)
    {
        const int w = static_cast<int> (std::ceil (widest[c]));
        columnX[c] = x;
        columnWidth[c] = w >= 1 ? w + 10 : 0;
        if (w >= 1)
            x += w + 24;
    }
    tableWidth = x >= 15 ? x - 14 : 0;

    editionLabel.setText (config.edition, juce::dontSendNotification);
    editionLabel.setColour (juce::Label::textColourId, kGrey);
    if (config.productPage.isNotEmpty())
    {
        // Only the shown text is shortened; the link keeps the full address. The query goes first,
        // so a slash that stood before it is dropped as well.
        auto text = config.productPage.upToFirstOccurrenceOf ("?", false, false);
        if (text.endsWithChar ('/'))
            text = text.dropLastCharacters (1);
        pageLink.setButtonText (text);
        pageLink.pointAt (juce::URL (config.productPage));
        pageLink.setFont (font, false, juce::Justification::centredRight);
        pageLink.setColour (juce::HyperlinkButton::textColourId, config.link);
        addAndMakeVisible (pageLink);
    }
    auto platform = format + kDot + (config.osName + " " + config.osDetail).trim();
    if (config.context.isNotEmpty())
        platform << kDot << config.context;
    platformLabel.setText (platform, juce::dontSendNotification);
    platformLabel.setColour (juce::Label::textColourId, kGrey);
    for (auto* label : { &editionLabel, &platformLabel })
    {
        label->setFont (font);
        label->setBorderSize ({});
        addAndMakeVisible (*label);
    }

    lines.add (editionLabel.getText());
    lines.add (platformLabel.getText());
    if (config.productPage.isNotEmpty())
        lines.add (pageLink.getButtonText());
    // What a click on the table copies: the rows padded with spaces, then edition, platform and
    // page.
    buildStampText = lines.joinIntoString ("\n");

    // With a card the brand mark stands in for the title, the maker link and the title's hit area;
    // paint and resized tell the two cases apart by brandMark being null or not.
    if (config.card.has_value())
    {
        const auto painter = config.glyphPainter;
        brandMark = std::make_unique<chrome::BrandMark> (*config.card, [painter] (juce::Graphics& g, juce::Rectangle<float> area, bool)
        {
            if (painter)
                painter (g, area.getCentreX(), area.getCentreY(), area.getWidth());
            else
                chrome::drawDialGlyph (g, false, area.getCentreX(), area.getCentreY(), area.getWidth());
        });
        brandMark->setInks (config.makerInk, config.productInk);
        brandMark->setHoverInks (config.makerInk, config.productHoverInk.value_or (brand::orange));
        brandMark->setLayout (chrome::BrandMark::full);
        brandMark->openPage = [this] (const juce::URL& url) { if (openUrl) openUrl (url); };
        brandMark->setHelpText ({});
        brandMark->addMouseListener (this, false);
        addAndMakeVisible (*brandMark);
    }
    else
    {
        makerLink.setButtonText (config.makerLine);
        makerLink.pointAt (juce::URL (config.makerSite.isNotEmpty() ? config.makerSite : config.productPage));
        makerLink.setFont (juce::Font (19.0f), false, juce::Justification::centredLeft);
        makerLink.setColour (juce::HyperlinkButton::textColourId, config.link);
        addAndMakeVisible (makerLink);
        titleHit.pointAt (juce::URL (config.productPage));
        titleHit.setTooltip ({});
        titleHit.addMouseListener (this, false);
        addAndMakeVisible (titleHit);
    }

    checkButton.setButtonText (kitText (1));
    checkButton.onClick = [this] { runCheck(); };
    addAndMakeVisible (checkButton);

    auto* settings = checkerConfig.settings ? checkerConfig.settings() : nullptr;
    autoSwitch.setButtonText (kitText (2));
    // On when the file has no value for the key yet, off when there is no settings file at all.
    autoSwitch.setToggleState (settings != nullptr && settings->getBoolValue (checkerConfig.autoCheckKey, true),
                               juce::dontSendNotification);
    for (auto* toggle : { &autoSwitch, &extraSwitch })
    {
        toggle->setColour (juce::ToggleButton::textColourId, kGrey);
        toggle->setColour (juce::ToggleButton::tickColourId, config.link);
        toggle->setColour (juce::ToggleButton::tickDisabledColourId, kGrey.withAlpha (0.5f));
    }
    autoSwitch.onClick = [this]
    {
        if (auto* owner = badge.get())
        {
            // The file is asked for anew at each click, not kept from construction, and saved at
            // once.
            const auto& c = owner->updateChecker().config();
            if (auto* file = c.settings ? c.settings() : nullptr)
            {
                file->setValue (c.autoCheckKey, autoSwitch.getToggleState());
                file->saveIfNeeded();
            }
        }
    };
    addAndMakeVisible (autoSwitch);

    if (config.extraSwitch.has_value())
    {
        const auto& extra = *config.extraSwitch;
        extraSwitch.setButtonText (extra.label);
        extraSwitch.setTooltip (extra.tooltip);
        extraSwitch.setToggleState (extra.get && extra.get(), juce::dontSendNotification);
        extraSwitch.onClick = [this]
        {
            // The setter is not called once the badge is gone.
            if (badge.get() != nullptr && config.extraSwitch->set)
                config.extraSwitch->set (extraSwitch.getToggleState());
        };
        addAndMakeVisible (extraSwitch);
    }

    statusLabel.setFont (font);
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    statusLabel.setColour (juce::Label::textColourId, kGrey);
    addAndMakeVisible (statusLabel);
    downloadLink.setFont (font.withStyle (juce::Font::underlined), false, juce::Justification::centredLeft);
    downloadLink.setButtonText (kitText (16));
    downloadLink.setColour (juce::HyperlinkButton::textColourId, config.signal);
    // Hidden until showUpdate; it shares its row with statusLabel, and of the two one is shown at
    // a time.
    addChildComponent (downloadLink);

    showSupport = config.supportAddress.isNotEmpty();
    if (showSupport)
    {
        if (config.supportPrompt.isNotEmpty())
        {
            // This exact English prompt is swapped for the kit's own text; other wording is shown
            // as it stands.
            const auto prompt = config.supportPrompt == "Like the app?" ? kitText (7) : config.supportPrompt;
            supportPromptLabel.setText (prompt, juce::dontSendNotification);
            supportPromptLabel.setFont (juce::Font (18.0f));
            supportPromptLabel.setJustificationType (juce::Justification::centredLeft);
            supportPromptLabel.setColour (juce::Label::textColourId, kGrey);
            addAndMakeVisible (supportPromptLabel);
        }
        const auto name = config.card.has_value() ? fromView (config.card->codeName) : config.product;
        supportUrl = detail::supportLink (name, config.supportAddress, format);
        supportLink.setButtonText (config.supportLabel);
        supportLink.setFont (juce::Font (18.0f, juce::Font::bold), false, juce::Justification::centredLeft);
        supportLink.setColour (juce::HyperlinkButton::textColourId, config.signal);
        supportLink.pointAt (supportUrl);
        addAndMakeVisible (supportLink);
        supportMark.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        supportMark.onClick = [this] { if (openUrl) openUrl (supportUrl); };
        addAndMakeVisible (supportMark);
    }

    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.setTooltip (kitText (8));
    closeButton.onClick = [this] { if (onClose) onClose(); };
    addChildComponent (closeButton);

    if (config.aboutNote.isNotEmpty())
    {
        aboutNoteLabel.setText (config.aboutNote, juce::dontSendNotification);
        aboutNoteLabel.setFont (juce::Font (kMonoPx));
        aboutNoteLabel.setJustificationType (juce::Justification::topLeft);
        aboutNoteLabel.setColour (juce::Label::textColourId, kDimGrey);
        aboutNoteLabel.setBorderSize ({});
        addAndMakeVisible (aboutNoteLabel);
    }

    const auto gitHubNote = config.gitHubNote.isNotEmpty() ? config.gitHubNote : kitText (3);
    const auto gitHubDetail = config.gitHubDetail.isNotEmpty() ? config.gitHubDetail : kitText (4);
    noteLabel.setText (detail::privacyNote (gitHubNote, i18n::kKitTexts[3], i18n::kKitTexts[5], checker), juce::dontSendNotification);
    noteLabel.setFont (font);
    noteLabel.setColour (juce::Label::textColourId, kNoteGrey);
    const auto detailNote = detail::privacyNote (gitHubDetail, i18n::kKitTexts[4], i18n::kKitTexts[6], checker);
    noteLabel.setTooltip (detailNote);
    autoSwitch.setTooltip (detailNote);
    addAndMakeVisible (noteLabel);

    // A newer release found earlier is offered at once, without a new check. showUpdate calls
    // resized while the panel is still 0 by 0, so resized has to cope with that; setSize at the
    // end lays out again.
    if (newerReleaseKnown (checker) && settings != nullptr)
        showUpdate (settings->getValue (checkerConfig.lastSeenKey), juce::URL (releasesPage));

    startTimerHz (kTimerHz);

    const auto w = std::max (kMinTableWidth, tableWidth);
    if (config.aboutNote.isNotEmpty())
    {
        juce::AttributedString text;
        text.append (config.aboutNote, juce::Font (kMonoPx));
        juce::TextLayout layout;
        // w + 20 is the content width in resized, as the panel is w + 48 wide with 14 off either
        // side. One spare line leaves room if the label wraps differently, and the last 18 is the
        // gap resized trims off above the note.
        layout.createLayout (text, static_cast<float> (w + 20));
        noteHeight = static_cast<int> (std::ceil (layout.getHeight() + juce::Font (kMonoPx).getHeight())) + 18;
    }
    const auto size = sizeFor (tableWidth, static_cast<int> (rows.size()), showSupport, config.extraSwitch.has_value(), noteHeight);

    // The hover line shows the address in place of a tooltip.
    for (auto* link : { &pageLink, &downloadLink, &supportLink, &makerLink })
    {
        link->setTooltip ({});
        link->addMouseListener (this, false);
    }
    if (showSupport)
        supportMark.addMouseListener (this, false);

    // Last, because it triggers resized, which needs the rows, noteHeight and the support texts in
    // place.
    setSize (size.x, size.y);
}

VersionBadge::Panel::~Panel()
{
    stopTimer();
}

void VersionBadge::Panel::setInOverlay (bool overlay)
{
    // Outside an overlay the panel draws no background or close button and relies on what lies
    // behind it.
    inOverlay = overlay;
    closeButton.setVisible (overlay);
    repaint();
}

void VersionBadge::Panel::runCheck()
{
    // Off until applyOutcome, so the button can't start a second check while one is running.
    checkButton.setEnabled (false);
    auto* owner = badge.get();
    if (owner == nullptr)
        return;
    statusLabel.setText (kitText (11), juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, kGrey);
    // Hides the offer but keeps shownLatest, so a check without an answer can bring it back.
    downloadLink.setVisible (false);
    statusLabel.setVisible (true);
    resized();
    // The answer may come after the panel is closed; the weak reference is then null and the
    // result is dropped.
    owner->updateChecker().check ([weak = juce::WeakReference<Panel> (this)] (UpdateChecker::Result result)
    {
        if (auto* self = weak.get())
            self->applyOutcome (result);
    });
}

// An answer with a newer release shows its link, and one without shows the up-to-date text. No
// answer brings back a release found before, if there is one, and otherwise shows the offline
// text: after a check that found 2.1, a failed one still offers 2.1.
void VersionBadge::Panel::applyOutcome (const UpdateChecker::Result& result)
{
    checkButton.setEnabled (true);
    if (auto* owner = badge.get())
        owner->repaint();

    if (result.answered && result.newer)
    {
        showUpdate (result.version, juce::URL (result.url.isNotEmpty() ? result.url : releasesPage));
        return;
    }
    if (result.answered)
    {
        // Forgotten, so a later check without an answer doesn't offer it again.
        shownLatest.clear();
        statusLabel.setText (kitText (13), juce::dontSendNotification);
        statusLabel.setColour (juce::Label::textColourId, kUpToDate);
    }
    else if (shownLatest.isNotEmpty())
    {
        showUpdate (shownLatest, shownLatestUrl.has_value() ? juce::URL (*shownLatestUrl) : juce::URL (releasesPage));
        return;
    }
    else
    {
        statusLabel.setText (kitText (12), juce::dontSendNotification);
        statusLabel.setColour (juce::Label::textColourId, kOffline);
    }
    statusLabel.setVisible (true);
    resized();
}

void VersionBadge::Panel::showUpdate (const juce::String& version, const juce::URL& url)
{
    statusLabel.setVisible (false);
    downloadLink.setButtonText (i18n::fill (kitText (runningIsRelease ? 14 : 15), { { "version", version } }));
    shownLatest = version;
    const juce::URL kept (url); // url may be the one kept so far
    shownLatestUrl.reset();
    shownLatestUrl.emplace (kept);
    downloadLink.pointAt (url);
    downloadLink.setTooltip ({});
    downloadLink.setVisible (true);
    resized();
}

void VersionBadge::Panel::copyStamp()
{
    juce::SystemClipboard::copyTextToClipboard (buildStampText);
    copied = true;
    // A click while the notice still shows starts its time again.
    copiedTicks = kCopiedTicks;
    repaint();
}

void VersionBadge::Panel::mouseDown (const juce::MouseEvent& e)
{
    // The links' presses come here as well, with positions counted from the link's own corner, so
    // they must not be held against stampBox.
    if (e.eventComponent != this || ! stampBox.contains (e.getPosition()))
        return;
    if (! e.mods.isPopupMenu())
    {
        copyStamp();
        return;
    }
    juce::PopupMenu menu;
    menu.addItem (1, kitText (9));
    // Closing the menu without a choice gives 0, and the panel may be gone by the time it closes.
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [weak = juce::WeakReference<Panel> (this)] (int chosen)
    {
        if (auto* self = weak.get(); self != nullptr && chosen == 1)
            self->copyStamp();
    });
}

// Gives the address for the hover line, or an empty text that leaves it blank. A new component
// that isn't a Link needs a case here as well as a mouse listener.
juce::String VersionBadge::Panel::addressOf (juce::Component* component) const
{
    if (auto* link = dynamic_cast<Link*> (component))
        return link->address() != nullptr ? link->address()->toString (true) : juce::String();
    if (component == brandMark.get() && config.card.has_value())
        return fromView (config.card->productPage);
    if (component == &titleHit)
        return titleHit.address() != nullptr ? titleHit.address()->toString (true) : juce::String();
    if (component == &supportMark)
        return supportUrl.toString (true);
    return {};
}

void VersionBadge::Panel::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        return;
    const auto text = addressOf (e.eventComponent);
    // Taken over even when the text is the same, as between the support mark and its link;
    // otherwise the exit of the new component would not clear the line.
    hoverSource = e.eventComponent;
    if (text != hoverText)
    {
        hoverText = text;
        repaint (hoverArea);
    }
}

void VersionBadge::Panel::mouseExit (const juce::MouseEvent& e)
{
    // An exit that comes after the next component's enter is ignored, so it can't wipe the new
    // address.
    if (e.eventComponent != hoverSource || hoverSource == nullptr)
        return;
    hoverSource = nullptr;
    hoverText.clear();
    repaint (hoverArea);
}

void VersionBadge::Panel::timerCallback()
{
    // Counts down only while a notice is up, and repaints once, when it reaches 0.
    if (copiedTicks > 0 && --copiedTicks == 0)
    {
        copied = false;
        repaint();
    }
    pulse += kPulseStep;
    // Wrapping by a full turn keeps the angle small without a jump in the sine.
    if (pulse > juce::MathConstants<float>::twoPi)
        pulse -= juce::MathConstants<float>::twoPi;
    if (supportLink.isVisible())
    {
        const auto p = std::sin (pulse) * 0.5f + 0.5f;
        supportLink.setColour (juce::HyperlinkButton::textColourId,
                               config.signal.withMultipliedBrightness (0.86f + 0.14f * p));
        // The largest halo in paint is 34 + 2 * 18.7 = 71.4 pixels across, which fits this row of
        // 72.
        repaint (supportRowArea);
    }
}

juce::Font VersionBadge::Panel::titleFont (float height) const
{
    if (titleTypeface != nullptr)
        return juce::Font (titleTypeface).withHeight (height);
    return chrome::wordmarkFont (height);
}

// Splits the header in halves, product left and maker right, each a square mark of up to 66 pixels
// followed by text. It leaves titleX, titleHeight and both mark areas for paintTitle, so it has to
// run before that paints.
void VersionBadge::Panel::layOutTitle()
{
    constexpr int kGlyph = 66, kMostGap = 10;
    constexpr float kMeasurePx = 36.0f, kLeastTitle = 15.84f, kMostTitle = 44.64f;
    auto left = headerArea.withWidth (headerArea.getWidth() / 2);
    auto right = headerArea.withTrimmedLeft (left.getWidth());

    glyphArea = juce::Rectangle<int> (std::min (kGlyph, left.getWidth()), std::min (kGlyph, left.getHeight()))
                    .withPosition (left.getX(), left.getCentreY() - std::min (kGlyph, left.getHeight()) / 2);
    left.removeFromLeft (glyphArea.getWidth());
    left.removeFromLeft (std::min (kMostGap, left.getWidth()));
    titleX = left.getX();

    makerMarkArea = juce::Rectangle<int> (std::min (kGlyph, right.getWidth()), std::min (kGlyph, right.getHeight()))
                        .withPosition (right.getX(), right.getCentreY() - std::min (kGlyph, right.getHeight()) / 2);
    right.removeFromLeft (makerMarkArea.getWidth());
    right.removeFromLeft (std::min (kMostGap, right.getWidth()));

    // The largest height at which both texts fit their halves, measured once at 36 px.
    const auto fit = [this, kMeasurePx] (const juce::String& text, int room)
    {
        // Text width grows in step with height, so one measure at 36 is enough: a text 180 wide
        // with a room of 160 gives 36 * 150 / 180 = 30. The floors of 1 and 11 keep an empty text
        // from dividing by zero and a lack of room from giving a height of 0 or less.
        const float width = std::max (1.0f, titleFont (kMeasurePx).getStringWidthFloat (text));
        return kMeasurePx * static_cast<float> (std::max (room, 11) - 10) / width;
    };
    // The smaller of the two heights serves both texts, so product and maker match.
    titleHeight = std::clamp (std::min (fit (config.product, left.getWidth()), fit (config.makerLine, right.getWidth())), kLeastTitle,
                              kMostTitle);

    makerLink.setFont (titleFont (titleHeight), false, juce::Justification::centredLeft);
    const int linkHeight = std::min (right.getHeight(), juce::roundToInt (titleHeight) + 10);
    makerLink.setBounds (right.withSizeKeepingCentre (right.getWidth(), linkHeight));
    titleHit.setBounds (headerArea.withWidth (headerArea.getWidth() / 2));
}

void VersionBadge::Panel::paintTitle (juce::Graphics& g)
{
    const auto centreY = static_cast<float> (headerArea.getCentreY());
    const auto glyphSize = static_cast<float> (glyphArea.getHeight());
    if (config.glyphPainter)
        config.glyphPainter (g, glyphArea.toFloat().getCentreX(), centreY, glyphSize);
    else
        chrome::drawDialGlyph (g, false, glyphArea.toFloat().getCentreX(), centreY, glyphSize);

    const auto font = titleFont (titleHeight);
    g.setFont (font);
    g.setColour (titleHit.isMouseOver() ? config.text.brighter (0.35f) : config.text);
    // Centres the span from ascent to descent: ascent 24, descent 8 and centre 48 put the baseline
    // at 56, with the text from 32 to 64.
    const float baseline = centreY + (font.getAscent() - font.getDescent()) / 2.0f;
    g.drawSingleLineText (config.product, titleX, juce::roundToInt (baseline));

    if (makerMarkArea.isEmpty())
        return;
    const auto mark = makerMarkArea.toFloat();
    if (config.makerMarkPainter)
        config.makerMarkPainter (g, mark.getCentreX(), mark.getCentreY(), mark.getHeight());
    else if (const auto* logo = brand::quibMarkIn (juce::Colours::white))
        logo->drawWithin (g, mark.withSizeKeepingCentre (mark.getWidth() * 0.94f, mark.getHeight() * 0.94f),
                          juce::RectanglePlacement::centred, 1.0f);
}

void VersionBadge::Panel::resized()
{
    const int W = getWidth(), H = getHeight();
    closeButton.setBounds (W - 34, 8, 26, 26);

    auto content = juce::Rectangle<int> (14, 12, std::max (0, W - 28), std::max (0, H - 24));
    hoverArea = { 14, H - 24, std::max (0, W - 28), 18 };
    // Kept free at the bottom for the hover line, whatever the rows above take.
    content.removeFromBottom (std::min (24, content.getHeight()));

    headerArea = take (content, 72);
    if (brandMark != nullptr)
    {
        const int room = headerArea.getWidth() - closeButton.getWidth();
        // Looks from 77 down for the tallest mark that fits beside the close button; 24 is used
        // when none does, even if it is too wide.
        int n = 24, width = brandMark->idealWidth (24);
        for (int h = 77; h >= 25; --h)
            if (const int w = brandMark->idealWidth (h); w <= room)
            {
                n = h;
                width = w;
                break;
            }
        // Centred, then moved left as far as the close button's column asks, but not past the
        // header's left edge. In a header from 14 to 546 a mark 500 wide would start at 30 and is
        // moved to 20, as the button takes 26.
        int x = std::min (headerArea.getCentreX() - width / 2, headerArea.getRight() - closeButton.getWidth() - width);
        x = std::max (x, headerArea.getX());
        const auto inset = brandMark->held() ? juce::roundToInt (brandMark->inset()) : 47;
        // Starts inset pixels early and is that much wider, so the measured width still runs from
        // x.
        brandMark->setBounds (x - inset, headerArea.getCentreY() - n / 2, width + inset, n);
    }
    else
    {
        layOutTitle();
    }

    gap (content, 8);
    const int stampTop = content.getY();
    gap (content, 5);
    firstRowY = content.getY();
    for (auto& row : rows)
    {
        const auto line = take (content, kRowPx);
        for (std::size_t c = 0; c < row->labels.size(); ++c)
        {
            // 24 is the table margin that sizeFor counts on either side; columnX counts from
            // there.
            const juce::Rectangle<int> cell (24 + columnX[c], line.getY(), columnWidth[c], line.getHeight());
            if (c == 1 && row->linkedVersion)
                row->versionLink.setBounds (cell);
            else if (c == 3 && row->linkedCommit)
                row->commitLink.setBounds (cell);
            else
                row->labels[c].setBounds (cell);
        }
    }
    gap (content, 5);
    // Both the frame that paint draws and the area where mouseDown copies; 3 rows make it 5 + 54 +
    // 5 = 64 high.
    stampBox = { 8, stampTop, std::max (0, W - 16), content.getY() - stampTop };

    gap (content, 6);
    auto editionLine = take (content, kRowPx);
    // Visible only when the constructor added it, so this stands for a product page being set.
    if (pageLink.isVisible())
        pageLink.setBounds (editionLine.removeFromRight (juce::roundToInt (mono().getStringWidthFloat (pageLink.getButtonText())) + 10));
    editionLabel.setBounds (editionLine);
    platformLabel.setBounds (take (content, kRowPx));

    gap (content, 8);
    auto checkRow = take (content, 26);
    checkButton.setBounds (checkRow.removeFromLeft (std::min (220, checkRow.getWidth())));
    checkRow.removeFromLeft (std::min (14, checkRow.getWidth()));
    autoSwitch.setBounds (checkRow);
    if (config.extraSwitch.has_value())
        extraSwitch.setBounds (take (content, 26).withLeft (autoSwitch.getX()));

    gap (content, 2);
    noteLabel.setBounds (take (content, kRowPx));
    gap (content, 2);
    const auto statusRow = take (content, 20);
    downloadLink.setBounds (statusRow);
    statusLabel.setBounds (statusRow);

    // Taken from the bottom before the support row, so the note ends up below it.
    if (config.aboutNote.isNotEmpty())
    {
        const auto slot = content.removeFromBottom (std::min (noteHeight, content.getHeight()));
        aboutNoteLabel.setBounds (slot.withTrimmedTop (18));
    }
    if (showSupport)
    {
        supportRowArea = content.removeFromBottom (std::min (72, content.getHeight()));
        auto row = supportRowArea;
        if (supportPromptLabel.isVisible())
            supportPromptLabel.setBounds (row.removeFromLeft (std::min (row.getWidth(),
                juce::roundToInt (juce::Font (18.0f).getStringWidthFloat (supportPromptLabel.getText())) + 16)));
        const auto mark = row.removeFromLeft (std::min (102, row.getWidth()));
        supportMark.setBounds (mark);
        supportMarkArea = juce::Rectangle<int> (34, 34).withCentre (mark.getCentre());
        row.removeFromLeft (std::min (16, row.getWidth()));
        const int linkWidth = juce::roundToInt (juce::Font (18.0f, juce::Font::bold).getStringWidthFloat (supportLink.getButtonText())) + 10;
        supportLink.setBounds (row.removeFromLeft (std::min (linkWidth, row.getWidth())));
    }
}

void VersionBadge::Panel::paint (juce::Graphics& g)
{
    if (inOverlay)
    {
        const auto card = getLocalBounds().toFloat().reduced (1.0f);
        g.setColour (config.background);
        g.fillRoundedRectangle (card, 8.0f);
        g.setColour (config.accent.withAlpha (0.35f));
        g.drawRoundedRectangle (card, 8.0f, 1.0f);
    }

    if (brandMark == nullptr)
        paintTitle (g);

    if (closeButton.isVisible())
    {
        const auto box = closeButton.getBounds().toFloat().reduced (closeButton.getWidth() * 0.3f);
        g.setColour (config.text.withAlpha (closeButton.isOver() ? 1.0f : 0.55f));
        g.drawLine ({ box.getTopLeft(), box.getBottomRight() }, 1.6f);
        g.drawLine ({ box.getTopRight(), box.getBottomLeft() }, 1.6f);
    }

    const auto stamp = stampBox.toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.fillRoundedRectangle (stamp, 5.0f);
    g.setColour (config.accent.withAlpha (0.16f));
    // Starts at 1: the lines go between rows, not above the first.
    for (std::size_t i = 1; i < rows.size(); ++i)
    {
        const auto y = static_cast<float> (firstRowY + kRowPx * static_cast<int> (i));
        g.drawHorizontalLine (juce::roundToInt (y), stamp.getX() + 6, stamp.getRight() - 6);
    }
    g.setColour (config.accent.withAlpha (0.28f));
    g.drawRoundedRectangle (stamp, 5.0f, 1.0f);

    if (showSupport && ! supportMarkArea.isEmpty())
    {
        // Hovering adds 0.45, and the cap at 1 keeps the glow no stronger than at the pulse's
        // peak.
        auto p = std::sin (pulse) * 0.5f + 0.5f + (supportMark.isOver() ? 0.45f : 0.0f);
        p = std::min (p, 1.0f);
        const auto area = supportMarkArea.toFloat();
        const auto h = area.getHeight();
        g.setColour (config.signal.withAlpha (0.06f + 0.1f * p));
        g.fillEllipse (area.expanded (0.55f * h));
        g.setColour (config.signal.withAlpha (0.1f + 0.14f * p));
        g.fillEllipse (area.expanded (0.22f * h));
        g.setColour (config.signal.withMultipliedBrightness (0.86f + 0.14f * p));
        // The pads are given in a 40 by 40 box centred on 20, 20; an area of 34 scales them by
        // 0.85.
        const float scale = h / 40.0f;
        const auto origin = area.getCentre() - juce::Point<float> (20.0f, 20.0f) * scale;
        struct Pad { float w, h, x, y, turn; };
        for (const auto pad : { Pad { 19, 14, 20, 26, 0 }, Pad { 6.6f, 9.4f, 9, 15, -0.55f }, Pad { 6.6f, 9.4f, 31, 15, 0.55f },
                                Pad { 6.6f, 9.4f, 15.6f, 9.6f, -0.18f }, Pad { 6.6f, 9.4f, 24.4f, 9.6f, 0.18f } })
        {
            // Drawn around 0, 0 so that the turn is about the pad's own centre; then it is moved,
            // scaled and set in place, in that order. The pad at 20, 26 lands 5.1 pixels below the
            // area's centre.
            juce::Path ellipse;
            ellipse.addEllipse (-pad.w / 2, -pad.h / 2, pad.w, pad.h);
            g.fillPath (ellipse, juce::AffineTransform::rotation (pad.turn)
                                     .translated (pad.x, pad.y)
                                     .scaled (scale)
                                     .translated (origin.x, origin.y));
        }
    }

    if (copied)
    {
        g.setColour (config.signal);
        g.setFont (juce::Font (kMonoPx));
        g.drawText (kitText (10), stampBox.reduced (10, 4), juce::Justification::bottomRight, false);
    }

    if (hoverText.isNotEmpty())
    {
        g.setColour (config.text.withAlpha (0.62f));
        g.setFont (mono());
        // An address too long for the line is cut with an ellipsis.
        g.drawText (hoverText, hoverArea, juce::Justification::centredLeft, true);
    }
}
}
