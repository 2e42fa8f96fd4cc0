/*
 * Reads the choices for describing a rig from the library, one guarded read per list. A failed
 * read leaves its own list untouched and does not stop the later ones, so the result can be partly
 * filled. The caller has to look at firstFailure to learn whether anything is lacking.
 */
#include "export/LoadRigLists.h"

#include "persist/ChannelQueries.h"
#include "persist/Library.h"
#include "persist/RigListReads.h"

#include <utility>

namespace vesk
{
namespace
{
// The list is a part of out.lists, passed by itself so that one helper serves different entry
// types; out is needed only for the failure.
template <typename List, typename Read>
void readInto (LoadedRigLists& out, library::Library& library, std::string_view action, List& list, Read&& read)
{
    auto result = library.guard (action, std::forward<Read> (read));
    if (result.ok())
        list = std::move (result).value();
    else if (! out.firstFailure)
        out.firstFailure = result.failure();
}
}

LoadedRigLists loadRigLists (library::Library& library)
{
    using library::Catalog;
    using library::Lookup;

    LoadedRigLists out;
    auto& l = out.lists;
    const auto codes = [&] (std::vector<library::LookupEntry>& list, Lookup lookup) {
        readInto (out, library, "The list could not be read", list, [&] { return library::readCodeList (library, lookup); });
    };
    const auto catalog = [&] (std::vector<library::CatalogEntry>& list, Catalog which) {
        readInto (out, library, "The list could not be read", list, [&] { return library::listCatalog (library, which); });
    };

    // The reads do not use each other's results. Their order only decides which failure is kept:
    // if amp types and speaker sizes both fail, the one for amp types is reported.
    codes (l.instruments, Lookup::instrument);
    codes (l.enclosures, Lookup::enclosure);
    codes (l.cabBacks, Lookup::cab_back);
    codes (l.ampTypes, Lookup::amp_type);
    codes (l.roomKinds, Lookup::room_kind);
    readInto (out, library, "The speaker sizes could not be read", l.speakerSizes,
              [&] { return library::readSpeakerSizes (library); });
    catalog (l.cabModels, Catalog::cabModel);
    catalog (l.speakerModels, Catalog::speakerModel);
    catalog (l.ampModels, Catalog::ampModel);
    readInto (out, library, "The cabinets' stock setups could not be read", l.cabStocks,
              [&] { return library::readCabStock (library); });
    return out;
}
}
