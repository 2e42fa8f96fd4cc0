#include "app/shell/CaptureComponent.h"

#include "model/Tr.h"

// Quitting: the questions that protect a running or an unsaved capture.

void CaptureComponent::askBeforeQuit (std::function<void()> onQuit)
{
    // A sweep, or its recording still waiting to be analysed, is a capture not yet anywhere.
    if (captureBusy())
    {
        auto box = vesk::ui::makeAlert (vesk::tr ("Quit"), vesk::tr ("A capture is running: quit and lose it?"),
                                        { { vesk::tr ("Quit"), 1 }, { vesk::tr ("Cancel"), 0 } }, this);
        quitBox.show (std::move (box), [onQuit = std::move (onQuit)] (int answer)
        {
            if (answer == 1)
                onQuit();
        }, this);
        return;
    }
    if (keptCapture == nullptr && offeredCapture == nullptr)
    {
        onQuit();
        return;
    }

    auto box = vesk::ui::makeAlert (vesk::tr ("Quit"),
                                    vesk::tr ("The last capture is not saved. Save it before quitting, or discard its audio?"),
                                    { { vesk::tr ("Save and quit"), 1 },
                                      { vesk::tr ("Discard and quit"), 2 },
                                      { vesk::tr ("Cancel"), 0 } },
                                    this);

    // The box is a member: destroying this component closes it, and its answer never arrives.
    quitBox.show (std::move (box), [this, onQuit = std::move (onQuit)] (int answer)
    {
        if (answer == 0)
            return;

        // Read again now: the captures may have changed while the question was up.
        auto capture = keptCapture != nullptr ? keptCapture : offeredCapture;
        if (capture == offeredCapture)
        {
            offeredCapture.reset();
            replaceBox.close();
        }

        if (answer == 1 && capture != nullptr)
        {
            if (savePendingCapture (capture))
                onQuit();
            else
                pages.show (capturePage);
            return;
        }
        onQuit();
    }, this);
}
