#pragma once

#include <string>

// The radius texts the Capture page, the channel names and the reports share. Any thread.
namespace vesk
{
// "r" and the millimetres with at most two decimals ("r35", "r12.5", "r0"); empty for a value
// below 0 or not a number.
std::string radiusToken (double mm);

// The millimetres as radiusToken writes them, without the "r"; "0" for a negative value or NaN.
std::string mmText (double mm);

// The text and the radius token joined by a blank; either alone when the other is empty.
std::string withRadius (const std::string& text, double radiusMm);
}
