/*
 * Words a library fault for the user and decides whether the default library may be offered
 * instead. Both texts take their reason from librarywords::checkFailureReason, so the same fault
 * reads the same in each.
 */
#include "app/shell/LibraryFault.h"

#include "app/shell/LibraryWords.h"
#include "kit/appkit/Fill.h"
#include "model/Tr.h"

namespace vesk::libraryfault
{
juce::String text (const library::Failure& fault, const std::string& faultPath)
{
    const auto why = librarywords::checkFailureReason (fault);
    return korvell::appkit::i18n::fill (vesk::tr ("The library could not be opened: {why}.\n\n{file}"),
                                        { { "why", why }, { "file", juce::String::fromUTF8 (faultPath.c_str()) } });
}

juce::String foundText (const library::Failure& fault, const std::string& faultPath)
{
    const auto why = librarywords::checkFailureReason (fault);
    return korvell::appkit::i18n::fill (
        vesk::tr ("Reading back the library in use found a fault: {why}.\n\nNothing more is written to it: quit, or choose another library.\n\n{file}"),
        { { "why", why }, { "file", juce::String::fromUTF8 (faultPath.c_str()) } });
}

bool isDefaultLibrary (const std::string& path, const std::filesystem::path& defaultLibrary)
{
    // Given an error argument, equivalent returns false instead of throwing, so when the files are
    // missing the path comparison alone decides.
    std::error_code error;
    return std::filesystem::path (path) == defaultLibrary || std::filesystem::equivalent (path, defaultLibrary, error);
}

bool offersDefault (const library::Failure& fault, const std::string& faultPath, const std::filesystem::path& defaultLibrary)
{
    // Offering the default when it is itself the file that failed would lead straight back to the
    // same fault.
    return ! isDefaultLibrary (faultPath, defaultLibrary) && fault.kind != library::FailureKind::locked;
}
}
