/*
 * Switches between pages held as raw pointers, with at most one of them a child at a time.
 */
#include "app/widgets/Pages.h"

namespace vesk::ui
{
Pages::Pages() = default;

void Pages::add (juce::Component* page)
{
    pages.push_back (page);
    resized();
}

void Pages::show (int wanted)
{
    const bool inRange = wanted >= 0 && wanted < pageCount();
    auto* page = inRange ? pages[static_cast<std::size_t> (wanted)] : nullptr;
    if (page == shown)
        return;

    if (shown != nullptr)
    {
        shown->setVisible (false);
        removeChildComponent (shown);
    }

    shown = page;
    index = inRange ? wanted : -1;

    if (shown != nullptr)
    {
        addChildComponent (shown);
        // A page outside the tree misses look changes, so it catches up before it is seen.
        shown->sendLookAndFeelChange();
        shown->setVisible (true);
        shown->toFront (true);
    }

    resized();
    repaint();
    // Last, so the callback already sees the new page and index.
    if (onPageChanged)
        onPageChanged();
}

void Pages::resized()
{
    // Pages not shown are sized too, so each must outlive its use here.
    for (auto* page : pages)
        page->setBounds (getLocalBounds());
}
}
