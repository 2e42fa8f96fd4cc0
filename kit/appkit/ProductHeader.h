#pragma once

#include "kit/appkit/BrandBlister.h"
#include "kit/appkit/BrandMark.h"
#include "kit/appkit/Card.h"
#include "kit/appkit/ChromeTheme.h"
#include "kit/appkit/ChromeUnderline.h"
#include "kit/appkit/CompareCell.h"
#include "kit/appkit/HeaderMetrics.h"
#include "kit/appkit/MenuLook.h"
#include "kit/appkit/PresetSlotCell.h"

#include <array>
#include <memory>

namespace korvell::appkit::chrome
{
// A product window's header bar: a band along the top, the brand blister hanging below it at the
// left, a centre group with the compare cell and the preset slot, up to four accessories at the
// right and a hairline under the band that dips around the blister. Below the band it takes
// clicks only on the blister. Accessories and the lead item belong to the caller, who must keep
// them alive or delete them first (the header then forgets them). Message thread.
class ProductHeader : public juce::Component, private juce::ComponentListener
{
public:
    static constexpr int kAccessorySlots = 4;

    ProductHeader (const Card& card, BrandMark::Painter markPainter, const ChromeTheme& theme,
                   const HeaderMetrics& metrics, int registers);
    ~ProductHeader() override;

    void setAccessory (int slot, juce::Component* component, int width);
    void setLeadItem (juce::Component* component, int width);
    void setSlotHandler (SlotHandler handler);

    const ChromeTheme& chromeTheme() const noexcept { return theme; }
    const HeaderMetrics& headerMetrics() const noexcept { return metrics; }
    juce::Component* accessory (int slot) const { return accessories[static_cast<std::size_t> (slot)].component; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool hitTest (int x, int y) override;

private:
    struct Slot
    {
        juce::Component* component = nullptr;
        int width = 0;
    };

    ChromeTheme theme;
    HeaderMetrics metrics;

public:
    BrandMark brandMark;
    BrandBlister blister;
    CompareCell compareCell;
    PresetSlotCell presetSlot;
    ChromeUnderline underline;
    // Shared, so that a menu still open when the header goes can keep its look alive.
    std::shared_ptr<MenuLook> menuLook;

private:
    Slot lead;
    std::array<Slot, kAccessorySlots> accessories;

    void hold (Slot& slot, juce::Component* component, int width);
    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;
};

// The theme a header hands to its cells: the wordmark typeface with a tracking of 0.06 when the
// given theme has no typeface.
ChromeTheme completedTheme (const ChromeTheme& theme);
}
