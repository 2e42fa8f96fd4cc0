/*
 * Completes a rig form from the stock record of its cabinet model. Stock values are codes, ids or
 * inches while the form holds list positions, so most of them are looked up in the matching list
 * first. The form is a copy, returned as it came when no model is chosen or the model has no
 * stock.
 */
#include "export/WithStock.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{
int codePosition (const std::vector<vesk::library::LookupEntry>& list, const std::string& code)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].code == code)
            return static_cast<int> (i);
    return -1;
}

// Sets a lookup choice from the stock when nothing is chosen or the choice is the form's default.
void fillCode (int& choice, const std::optional<std::string>& stock,
               const std::vector<vesk::library::LookupEntry>& list, const char* formDefault)
{
    if (! stock)
        return;
    const int found = codePosition (list, *stock);
    if (found < 0)
        return;
    // The default is known by its code, not its position, so a default the user picked on purpose
    // is replaced too.
    const auto* chosen = entryAt (list, choice);
    if (choice < 0 || (chosen != nullptr && chosen->code == formDefault))
        choice = found;
}
}

RigForm withStock (RigForm form, const RigLists& lists)
{
    const auto* model = entryAt (lists.cabModels, form.cabModel);
    if (model == nullptr || lists.cabStocks.empty())
        return form;

    const vesk::library::CabStock* stock = nullptr;
    // The search runs to the end, so the last of several records with the same id counts.
    for (const auto& candidate : lists.cabStocks)
        if (candidate.id == model->id)
            stock = &candidate;
    if (stock == nullptr)
        return form;

    fillCode (form.instrument, stock->instrument, lists.instruments, "guitar");
    fillCode (form.enclosure, stock->enclosure, lists.enclosures, "cabinet");

    // A code missing from the list gives -1, which leaves the field unset.
    if (stock->back && form.cabBack < 0)
        form.cabBack = codePosition (lists.cabBacks, *stock->back);

    // Sizes are floating point, so they match within a tiny tolerance, and the first match is
    // taken.
    if (stock->speakerSizeIn && form.speakerSize < 0)
        for (std::size_t i = 0; i < lists.speakerSizes.size(); ++i)
            if (std::abs (lists.speakerSizes[i].inches - *stock->speakerSizeIn) < 1e-9)
            {
                form.speakerSize = static_cast<int> (i);
                break;
            }

    if (stock->speakerModelId && form.speakerModel < 0)
        for (std::size_t i = 0; i < lists.speakerModels.size(); ++i)
            if (lists.speakerModels[i].id == *stock->speakerModelId)
            {
                form.speakerModel = static_cast<int> (i);
                break;
            }

    if (stock->speakerCount && *stock->speakerCount >= 1 && *stock->speakerCount <= 9 && form.speakerCount == 0)
        form.speakerCount = *stock->speakerCount;

    // A tweeter already set to 1 stays, even when the stock has none.
    if (stock->hasTweeter && (form.tweeter == -1 || form.tweeter == 0))
        form.tweeter = *stock->hasTweeter ? 1 : 0;

    return form;
}
