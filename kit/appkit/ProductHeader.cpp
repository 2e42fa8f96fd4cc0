/*
 * Arranges a product's top bar: the blister with its mark, an optional lead item, the compare cell
 * and preset slot as the centre group, and the accessories at the right. The lead item and
 * accessories belong to the caller; the header keeps plain pointers to them and listens for their
 * hiding, showing and deletion, which lead back to resized. There the room left by the other items
 * decides the width of the preset name, which goes to the preset slot before layoutRow places the
 * row.
 */
#include "kit/appkit/ProductHeader.h"

#include "kit/appkit/Brand.h"
#include "kit/appkit/RowLayout.h"

#include <cmath>

namespace korvell::appkit::chrome
{
namespace
{
constexpr float kWordmarkTracking = 0.06f;
// The blister's own room beside its mark, and the gap between them.
constexpr float kBrandWide = 84.0f, kBrandNarrow = 42.0f, kBrandGap = 10.0f;
constexpr int kRightMargin = 8;
constexpr int kAccessoryGap = 6;
constexpr int kLeadInset = 14, kLeadGap = 2;
// The preset slot's arrows and margins around its name.
constexpr int kSlotChrome = 48;
// The room the centre group takes beyond the name and the registers: the slot's arrows, the
// compare cell's arrows and the gap between the two cells.
constexpr int kCentreRoom = 126;
constexpr int kLeastNameWidth = 48;
constexpr int kMinGap = 14, kMaxGap = 40;

MenuColours menuColoursOf (const ChromeTheme& theme)
{
    return { theme.background.brighter (0.25f), theme.text, theme.dim, theme.accent.withAlpha (0.35f), juce::Colours::white };
}
}

// Typeface and tracking are filled in as a pair: a theme that brings its own typeface keeps its
// own tracking, while one without a typeface loses whatever tracking it had set.
ChromeTheme completedTheme (const ChromeTheme& theme)
{
    auto completed = theme;
    if (completed.typeface == nullptr)
    {
        completed.typeface = brand::wordmarkTypeface();
        completed.tracking = kWordmarkTracking;
    }
    return completed;
}

// Members are initialised in the order the class declares them, so theme and metrics have to be
// declared ahead of the members built from them. Those take the completed theme, not givenTheme,
// whose typeface may be null.
ProductHeader::ProductHeader (const Card& card, BrandMark::Painter markPainter, const ChromeTheme& givenTheme,
                              const HeaderMetrics& givenMetrics, int registers)
    : theme (completedTheme (givenTheme)),
      metrics (givenMetrics),
      brandMark (card, std::move (markPainter)),
      blister (metrics, theme),
      compareCell (registers, theme),
      presetSlot (theme),
      underline (&blister, metrics, theme),
      menuLook (std::make_shared<MenuLook> (theme, menuColoursOf (theme)))
{
    brandMark.setInks (kMakerInk, juce::Colours::white);
    brandMark.setHoverInks (kMakerInk, brand::orange);
    brandMark.setTint (juce::Colours::white);
    brandMark.setLayout (BrandMark::compact);
    blister.setMark (&brandMark);

    addAndMakeVisible (blister);
    addAndMakeVisible (compareCell);
    addAndMakeVisible (presetSlot);
    addAndMakeVisible (underline);
}

ProductHeader::~ProductHeader()
{
    // Components still held here may outlive the header and would go on calling a destroyed
    // listener. The slots are spelled out one by one, so a change to kAccessorySlots has to be
    // followed here and in componentBeingDeleted.
    for (auto* slot : { &lead, &accessories[0], &accessories[1], &accessories[2], &accessories[3] })
        if (slot->component != nullptr)
            slot->component->removeComponentListener (this);
}

// Passing null empties the slot, and passing the component already held changes just its width.
// The component is not deleted when it leaves the slot.
void ProductHeader::hold (Slot& slot, juce::Component* component, int width)
{
    if (slot.component != component)
    {
        if (slot.component != nullptr)
        {
            slot.component->removeComponentListener (this);
            removeChildComponent (slot.component);
        }
        slot.component = component;
        if (component != nullptr)
        {
            // Made visible before the header starts listening, so that showing it does not set off
            // a layout with the slot's old width.
            addAndMakeVisible (component);
            component->addComponentListener (this);
            // A newly added child lands on top of its siblings, so the underline is brought back
            // in front, without taking the keyboard focus.
            underline.toFront (false);
        }
    }
    slot.width = std::max (width, 0);
    resized();
}

void ProductHeader::setAccessory (int slot, juce::Component* component, int width)
{
    if (slot >= 0 && slot < kAccessorySlots)
        hold (accessories[static_cast<std::size_t> (slot)], component, width);
}

void ProductHeader::setLeadItem (juce::Component* component, int width)
{
    hold (lead, component, width);
}

void ProductHeader::setSlotHandler (SlotHandler handler)
{
    presetSlot.setHandler (std::move (handler));
}

void ProductHeader::paint (juce::Graphics& g)
{
    g.setColour (theme.background);
    // Nothing is filled below the bar, where the header's bounds may reach further down for the
    // blister.
    g.fillRect (0.0f, 0.0f, static_cast<float> (getWidth()), metrics.barHeight);
}

void ProductHeader::resized()
{
    const auto width = getWidth();
    const auto barHeight = static_cast<int> (metrics.barHeight);
    const auto blisterHeight = static_cast<int> (metrics.blisterHeight);

    auto brand = metrics.wideBlister ? kBrandWide : kBrandNarrow;
    if (blister.mark() != nullptr)
        brand += kBrandGap + static_cast<float> (blister.mark()->idealWidth (blisterHeight));
    const auto v = static_cast<int> (std::ceil (brand));

    auto right = width - kRightMargin;
    // A hidden accessory takes no room here, so hiding one can widen the preset name.
    for (const auto& slot : accessories)
        if (slot.component != nullptr && slot.component->isVisible())
            right -= slot.width + kAccessoryGap;

    const bool leadShown = lead.component != nullptr && lead.component->isVisible();
    const auto startInset = leadShown ? kLeadInset : 0;
    const auto leadWidth = leadShown ? lead.width + kLeadGap : 0;

    const auto registers = compareCell.registerCount();
    const auto free = right - leadWidth - startInset - v - CompareCell::kRegisterWidth * registers;
    // The name gets the width of the widest entry if there is room, but never less than 48. With
    // 300 free and a widest name of 120 it gets 120; with 150 free, 24 would be left after the
    // centre room, so it is raised to 48.
    const auto nameWidth = std::max (kLeastNameWidth, std::min (free - kCentreRoom, presetSlot.widestWidth()));

    Row row;
    row.items.push_back ({ &blister, RowItem::left, v, 0, false, blisterHeight, 0, 0 });
    if (lead.component != nullptr)
        row.items.push_back ({ lead.component, RowItem::left, lead.width, kLeadGap, true, 0, 0, 0 });
    row.items.push_back ({ &compareCell, RowItem::centre, CompareCell::kRegisterWidth * registers + CompareCell::kArrowsWidth,
                           0, false, 0, 0, 0 });
    row.items.push_back ({ &presetSlot, RowItem::centre, nameWidth + kSlotChrome, 0, false, 0, 0, 0 });
    for (const auto& slot : accessories)
        if (slot.component != nullptr)
            row.items.push_back ({ slot.component, RowItem::right, slot.width, kAccessoryGap, true, 0, 2, 4 });
    row.minGap = kMinGap;
    row.maxGap = kMaxGap;
    row.endInset = kRightMargin;
    row.startInset = startInset;

    if (nameWidth != presetSlot.availableWidth())
        presetSlot.setAvailableWidth (nameWidth);

    // Zero while everything fits. In the case of 150 free and a name of 48 it is -24: the row then
    // starts 24 pixels left of the header, and its width grows by as much, so its right edge stays
    // at width - 8.
    const auto overflow = std::min (free - nameWidth - kCentreRoom, 0);
    layoutRow (row, { overflow, 0, width - kRightMargin - overflow, barHeight }, barHeight, overflow + v);
    underline.setBounds (getLocalBounds());
}

bool ProductHeader::hitTest (int x, int y)
{
    // Below the bar just the blister takes the mouse; elsewhere clicks pass through to whatever
    // lies behind the header.
    if (y < static_cast<int> (metrics.barHeight))
        return true;
    return blister.getBounds().contains (x, y);
}

void ProductHeader::componentVisibilityChanged (juce::Component&)
{
    resized();
}

void ProductHeader::componentBeingDeleted (juce::Component& component)
{
    // The slot is cleared before the new layout, which would otherwise place a component already
    // in its destructor. The listener needs no removal, as the component's listener list goes with
    // it.
    for (auto* slot : { &lead, &accessories[0], &accessories[1], &accessories[2], &accessories[3] })
        if (slot->component == &component)
            *slot = Slot {};
    resized();
}
}
