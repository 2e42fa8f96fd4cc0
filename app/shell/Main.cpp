/*
 * Starts the process: a launch whose arguments the running instance takes ends with 0 before the
 * framework starts; any other enters the framework's main loop.
 */
#include "app/shell/LumenfoldApplication.h"

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new LumenfoldApplication();
}

int main (int argc, char* argv[])
{
    if (LumenfoldApplication::handOverToRunningInstance (argc, argv))
        return 0;
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
