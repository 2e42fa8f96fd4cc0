#pragma once

#include "persist/Records.h"

#include <string>

namespace vesk::ui
{
// "Take {n}", then " - " and its name, or " - IR mix" for a take made of imported IR files.
std::string takeLabel (const library::Take& take);

// The take chooser's text: the label, three blanks and the capture time as "%Y-%m-%d %H:%M".
std::string takeChoiceText (const library::Take& take);
}
