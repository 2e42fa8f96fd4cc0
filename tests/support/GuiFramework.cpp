#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#if HALCYRA_FOCUS_TESTS
 #include "tests/support/OwnDisplay.h"
#endif

#include <dlfcn.h>
#include <memory>
#include <string>

// Linked into a window test binary: one framework for the whole binary, since its X11 layer
// cannot be set up a second time in a process.
namespace
{
struct GuiFramework final : ::testing::Environment
{
    void SetUp() override
    {
#if HALCYRA_FOCUS_TESTS
        // Tests that type need the keyboard focus, which no other program's window may take.
        std::string why;
        ASSERT_TRUE (owndisplay::start (why)) << why;
#endif
        // The framework opens the X11 libraries itself and unloads them at shutdown; kept loaded,
        // their process-long allocations stay attributed to them for the leak checker.
        for (const char* library : { "libX11.so.6", "libXext.so.6", "libXrandr.so.2", "libXinerama.so.1",
                                     "libXcursor.so.1", "libXrender.so.1" })
            ::dlopen (library, RTLD_NOW | RTLD_NODELETE);

        // Run as the application does, so the X11 layer sets up its thread support and its error
        // handlers (without them a server with no window manager ends the process on the first
        // window property the framework asks for).
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        gui.reset();
#if HALCYRA_FOCUS_TESTS
        owndisplay::stop();
#endif
    }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
[[maybe_unused]] auto* const framework = ::testing::AddGlobalTestEnvironment (new GuiFramework);
}
