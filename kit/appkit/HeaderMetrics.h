#pragma once

namespace korvell::appkit::chrome
{
// The product header's band and the brand blister that hangs below it.
struct HeaderMetrics
{
    float barHeight = 34.0f;     // the band along the top
    float blisterHeight = 70.0f; // the blister's full height from the top
    bool wideBlister = false;    // a smooth shoulder on the blister's left as well
};
}
