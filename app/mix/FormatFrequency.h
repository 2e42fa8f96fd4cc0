#pragma once

#include <string>

// A frequency as short UTF-8 text: whole hertz below 1 kHz ("80 Hz"), kHz with two decimals below
// 10 kHz and one from there on, trailing zeros dropped ("2.5 kHz", "12.3 kHz"). Not above 0 (or
// not a finite number) reads "0 Hz". Any thread.
std::string formatFrequency (double hz);
