#include "app/CaptureComponent.h"

#include "app/MicrophonePermission.h"

CaptureComponent::CaptureComponent (std::filesystem::path defaultLibrary)
    : defaultLibraryPath (std::move (defaultLibrary)),
      update ("v0.4.0")
{
    setSize (1280, 880);
    startTimerHz (20);
}

CaptureComponent::~CaptureComponent()
{
    stopTimer();
}

void CaptureComponent::afterFirstShow()
{
    openAudioDevice();
}

void CaptureComponent::openAudioDevice()
{
    juce::Component::SafePointer<CaptureComponent> self (this);
    qz::askForTheMicrophone ([self]
    {
        if (self == nullptr)
            return;
    });
}

bool CaptureComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void CaptureComponent::filesDropped (const juce::StringArray&, int, int)
{
}

void CaptureComponent::openPackFile (const juce::File&)
{
}

void CaptureComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1c20));
}

void CaptureComponent::resized()
{
}

void CaptureComponent::timerCallback()
{
}

void CaptureComponent::handleAsyncUpdate()
{
}
