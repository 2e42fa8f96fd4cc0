#pragma once

#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <string>

namespace vesk::testing
{
// A private folder for the browser's profile and the pages, removed at the end.
struct PrivateFolder
{
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder (const PrivateFolder&) = delete;
    PrivateFolder& operator= (const PrivateFolder&) = delete;

    std::filesystem::path path;
};

// Headless Chromium's screenshot of the file at that window size; an invalid image when the
// browser could not run. With HALCYRA_KEEP_PICTURES set to a folder, the PNG and the file are copied
// there as name.png and name with the file's extension.
juce::Image renderFile (const std::filesystem::path& profileFolder, const std::filesystem::path& file, const std::string& name,
                        int width, int height);

// Writes text into the folder as name + extension and renders it.
juce::Image renderText (const std::filesystem::path& folder, const std::string& name, const std::string& extension,
                        const std::string& text, int width, int height);

// How many sampled pixels lie within 24 of the colour in each component; every second pixel of
// every second row is looked at.
int pixelsNear (const juce::Image& image, juce::Colour colour);
}
