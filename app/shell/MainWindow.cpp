/*
 * Puts the capture component on screen as the window's owned content, and sends both the close
 * button and askToQuit through its question before quit runs.
 */
#include "app/shell/MainWindow.h"

#include "app/shell/CaptureComponent.h"
#include "model/ProductCard.h"

MainWindow::MainWindow (const std::filesystem::path& defaultLibrary)
    : juce::DocumentWindow (juce::String::fromUTF8 (vesk::card::windowTitle (vesk::card::kCard).c_str()),
                            juce::Colours::darkgrey,
                            juce::DocumentWindow::allButtons,
                            true)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new CaptureComponent (defaultLibrary), true);
    centreWithSize (kWidth, kHeight);
    setResizable (true, true);
    setResizeLimits (kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    setVisible (true);

    // Called after setVisible, so the component's follow-up starts with the window already shown.
    if (auto* main = captureComponent())
        main->afterFirstShow();
}

MainWindow::~MainWindow()
{
    // Deletes the owned component before the base class destructors run.
    clearContentComponent();
}

void MainWindow::closeButtonPressed()
{
    askToQuit();
}

void MainWindow::askToQuit()
{
    // Hands over a copy of quit, so a cancelled question can be asked again later.
    if (auto* main = captureComponent())
        main->askBeforeQuit (quit);
    else
        quit();
}

CaptureComponent* MainWindow::captureComponent() const
{
    return dynamic_cast<CaptureComponent*> (getContentComponent());
}
