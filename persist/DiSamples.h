#pragma once

#include "model/DiSampleAudio.h"
#include "persist/Id.h"
#include "persist/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The user's DI samples: dry recordings the Mix page auditions through the IRs. Each operation
// runs through the guard with its action text, on the library's owner thread.
namespace vesk::library
{
class Library;

struct DiSampleTag;

inline constexpr std::string_view kListDiSamplesAction = "The DI samples could not be read";
inline constexpr std::string_view kLoadDiSampleAction = "The DI sample could not be loaded";
inline constexpr std::string_view kInsertDiSampleAction = "The DI sample was not added";
inline constexpr std::string_view kDeleteDiSampleAction = "The DI sample was not deleted";

// One row of the list.
struct DiSample
{
    Id<DiSampleTag> id;
    std::string name;                          // unique, case counts
    std::optional<std::string> sourceFileName; // absent for a recorded sample
    std::int32_t channels = 0;                 // 1 or 2
    std::int32_t sampleRate = 0;               // Hz
    std::int64_t frames = 0;
};

// Every sample, by name in byte order (upper case before lower case), then id.
Result<std::vector<DiSample>> listDiSamples (Library& library);

// A missing sample is refused (gone); audio that is missing, in another format, of another
// length than its row states or holding a NaN or an infinity as damaged.
Result<DiSampleAudio> loadDiSample (Library& library, Id<DiSampleTag> sample);

// Stores the interleaved samples whole or not at all, under the name trimmed of blanks and tabs;
// returns the new id. A blank name, a channel count other than 1 or 2, samples that do not make
// whole frames or a sample that is not a finite number are refused (invalid) before anything is
// written, a name in use (nameTaken) inside the write.
Result<Id<DiSampleTag>> insertDiSample (Library& library, std::string_view name, std::int32_t channels,
                                        const std::vector<float>& samples, std::int32_t sampleRate,
                                        const std::optional<std::string>& sourceFileName);

// The sample with its stored audio; a sample that is not there is refused (gone).
Result<void> deleteDiSample (Library& library, Id<DiSampleTag> sample);
}
