#pragma once

#include "export/RigForm.h"
#include "export/SessionMeta.h"
#include "persist/Records.h"

#include <juce_core/juce_core.h>

// The cabinet form's rules without its window: how a library rig sits on the form's lists and
// reads in words. The Session page's CabForm derives from it, so CabForm::formOf and
// CabForm::metaOf are these; the export and the reports use it without a window.
class CabFormRig
{
public:
    // The word of a lookup code; a code the table does not hold gives the entry's label.
    static juce::String lookupWords (const vesk::library::LookupEntry& entry);

    // The rig as positions in the lists; a value the lists cannot place gives -1 (0 for the count).
    static RigForm formOf (const RigLists& lists, const vesk::library::Rig& rig);

    // The rig in words from the lists last read; the author and the unit stay empty.
    vesk::SessionMeta metaOf (const vesk::library::Rig& rig) const;

    RigLists lists;

protected:
    // The labels, names and numbers at the form's positions.
    static vesk::SessionMeta metaOfForm (const RigLists& lists, const RigForm& form);

    // The table's word for the rig's code when the list holds an entry with exactly that code.
    static void wordFor (std::string& field, const std::optional<std::string>& code,
                         const std::vector<vesk::library::LookupEntry>& list);
};
