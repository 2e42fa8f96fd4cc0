/*
 * Takes over the opened Library and points each view at the member, not the parameter.
 */
#include "persist/AppStore.h"

namespace vesk::library
{
AppStore::AppStore (Library openLibrary)
    : library (std::move (openLibrary)),
      rigs { { library } },
      takes { { library } },
      mixes { { library } },
      catalog { { library } },
      sessions { { library } },
      file { { library } }
{
}
}
