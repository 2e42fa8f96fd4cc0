#include <gtest/gtest.h>

#include <dlfcn.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Run as the application does, so the X11 layer installs its error handlers; the X libraries stay
// loaded so the allocations they keep for the process stay attributable to them.
class Framework : public ::testing::Environment
{
    void SetUp() override
    {
        for (const char* library : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrandr.so.2",
                                     "libXrender.so.1" })
            dlopen (library, RTLD_NOW | RTLD_NODELETE);
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { gui.reset(); }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
[[maybe_unused]] auto* const framework = ::testing::AddGlobalTestEnvironment (new Framework);
}
