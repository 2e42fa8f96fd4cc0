#include "app/shell/CaptureComponent.h"

#include "model/Tr.h"

// Quitting: the questions that protect a running or an unsaved capture, one at a time.

void CaptureComponent::askBeforeQuit (std::function<void()> onQuit)
{
    // A newer question takes the place of one asked while a capture ran.
    quitAfterCapture = nullptr;

    // A sweep, or its recording still waiting to be analysed, is a capture not yet anywhere.
    if (captureBusy())
    {
        quitAfterCapture = onQuit;
        auto box = vesk::ui::makeAlert (vesk::tr ("Quit"), vesk::tr ("A capture is running: quit and lose it?"),
                                        { { vesk::tr ("Quit"), 1 }, { vesk::tr ("Cancel"), 0 } }, this);
        quitBox.show (std::move (box), [this, onQuit = std::move (onQuit)] (int answer)
        {
            quitAfterCapture = nullptr;
            if (answer != 1)
                return;
            // The capture may have ended meanwhile: what it left is asked about, never dropped.
            if (captureBusy())
                onQuit();
            else
                askBeforeQuit (onQuit);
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
    // Over the replace question it is the one drawn; Cancel brings that question back.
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

void CaptureComponent::askQuitAgain()
{
    if (quitAfterCapture == nullptr || captureBusy())
        return;
    auto onQuit = std::exchange (quitAfterCapture, nullptr);
    quitBox.close();
    askBeforeQuit (std::move (onQuit));
}
