/*
 * Prepares a folder for an export: it makes the folder if need be and counts what already lies in
 * it. The count passes each direct entry's name through one filter, so a new kind of leftover
 * needs adding only there. Making a folder does not look at its contents, so the two checks stand
 * apart.
 */
#include "export/FolderItems.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vesk
{
namespace
{
bool equalsIgnoringAsciiCase (std::string_view a, std::string_view b)
{
    const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; };
    // The sizes are compared first, because std::equal would otherwise read past the end of a
    // shorter b.
    return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), [&] (char x, char y) { return lower (x) == lower (y); });
}
}

bool countsAsItem (const std::string& name)
{
    if (name.empty() || name.front() == '.' || name == std::string_view ("Icon\r", 5))
        return false;
    constexpr std::array<std::string_view, 3> leftovers { "Thumbs.db", "ehthumbs.db", "desktop.ini" };
    return std::none_of (leftovers.begin(), leftovers.end(), [&name] (auto l) { return equalsIgnoringAsciiCase (name, l); });
}

int countFolderItems (const juce::File& folder)
{
    int items = 0;
    // The search does not go into subfolders: a subfolder counts as one item, whatever it holds.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                            juce::File::findFilesAndDirectories))
        if (countsAsItem (entry.getFile().getFileName().toStdString()))
            ++items;
    return items;
}

juce::String makeExportFolder (const juce::File& folder)
{
    using korvell::appkit::i18n::fill;
    if (folder.isDirectory())
        return {};
    if (folder.existsAsFile())
        return fill (vesk::tr ("{folder} is a file, not a folder."), { { "folder", folder.getFullPathName() } });
    const auto parent = folder.getParentDirectory();
    // createDirectory would make missing parents too, so a mistyped path has to be stopped here.
    if (! parent.isDirectory())
        return fill (vesk::tr ("the folder {parent} does not exist, so {name} cannot be made in it."),
                     { { "parent", parent.getFullPathName() }, { "name", folder.getFileName() } });
    // The parent is there: only this one folder is made.
    if (const auto made = folder.createDirectory(); made.failed() || ! folder.isDirectory())
        return fill (vesk::tr ("the folder {folder} could not be made ({why})."),
                     { { "folder", folder.getFullPathName() }, { "why", made.getErrorMessage() } });
    return {};
}
}
