#pragma once

// The places are plain values the logic layers describe too; the record lives with them.
#include "model/MicSlot.h"
