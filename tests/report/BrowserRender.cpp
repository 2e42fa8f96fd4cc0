/*
 * Turns a page or drawing into pixels a test can measure: the text goes into a file, headless
 * Chromium saves a screenshot of it, and the loaded PNG is sampled for pixels close to a colour.
 * The folder passed in takes the browser profile and the PNG, so a PrivateFolder used for it has
 * to outlive the renders.
 */
#include "tests/report/BrowserRender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace vesk::testing
{
PrivateFolder::PrivateFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "halcyra-report-XXXXXX").string();
    // mkdtemp fills in the X's in place; on failure path stays empty, which a caller can test and
    // the destructor takes as nothing to delete.
    if (::mkdtemp (pattern.data()) != nullptr)
        path = pattern;
}

PrivateFolder::~PrivateFolder()
{
    std::error_code ignored;
    if (! path.empty())
        std::filesystem::remove_all (path, ignored);
}

juce::Image renderFile (const std::filesystem::path& profileFolder, const std::filesystem::path& file, const std::string& name,
                        int width, int height)
{
    const auto pngFile = profileFolder / (name + ".png");
    juce::StringArray args { "chromium", "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                             "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                             "--user-data-dir=" + juce::String ((profileFolder / "profile").string()),
                             "--window-size=" + juce::String (width) + "," + juce::String (height),
                             "--screenshot=" + juce::String (pngFile.string()), "file://" + juce::String (file.string()) };
    // Chromium refuses to run as root with its sandbox on; index 1 puts the switch right behind
    // the program name.
    if (::geteuid() == 0)
        args.insert (1, "--no-sandbox");
    juce::ChildProcess browser;
    // No output wanted: the browser's chatter goes nowhere and cannot fill a pipe.
    if (! browser.start (args, 0))
        return {};
    if (! browser.waitForProcessToFinish (120'000))
    {
        browser.kill();
        ADD_FAILURE() << "the browser did not finish rendering " << name;
        return {};
    }
    if (const char* keep = std::getenv ("HALCYRA_KEEP_PICTURES"))
    {
        std::filesystem::copy_file (pngFile, std::filesystem::path (keep) / (name + ".png"), std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file (file, std::filesystem::path (keep) / (name + file.extension().string()),
                                    std::filesystem::copy_options::overwrite_existing);
    }
    return juce::ImageFileFormat::loadFrom (juce::File (pngFile.string()));
}

juce::Image renderText (const std::filesystem::path& folder, const std::string& name, const std::string& extension,
                        const std::string& text, int width, int height)
{
    const auto file = folder / (name + extension);
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // the browser opens the file.
    std::ofstream (file, std::ios::binary) << text;
    return renderFile (folder, file, name, width, height);
}

int pixelsNear (const juce::Image& image, juce::Colour colour)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
        {
            const auto c = image.getPixelAt (x, y);
            // Differences up to 23 pass: against a red of 255, 232 counts and 231 does not.
            n += std::abs (c.getRed() - colour.getRed()) < 24 && std::abs (c.getGreen() - colour.getGreen()) < 24
                         && std::abs (c.getBlue() - colour.getBlue()) < 24
                     ? 1
                     : 0;
        }
    return n;
}
}
