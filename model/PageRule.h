#pragma once

namespace vesk::pagerule
{
// The pages in the order the navigation strip shows them.
inline constexpr int sessionPage = 0;
inline constexpr int capturePage = 1;
inline constexpr int mixPage = 2;
inline constexpr int exportPage = 3;

// The page to show after the session's takes changed (a take deleted, IR files imported), given
// the page in view (any other value counts as the Session page): the Capture page needs a session
// from a pack or a whole rig; the Mix and Export pages need a take, and fall back to the Capture
// page when it is allowed, else to the Session page. Any thread.
int allowedPage (int page, bool captureAllowed, bool takesPresent) noexcept;
}
