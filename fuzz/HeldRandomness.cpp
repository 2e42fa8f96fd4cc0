// Linked into the targets whose code under test uses SQLite: its random numbers (a journal's
// nonce, a temporary file's name) come from one seed, as in the seed writer, so that what they
// reach (the bytes written, the values compared) is the same on every run of one commit.
#include "kit/sql/Db.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    korvell::sql::sqlite::seedRandomness (1);
    return 0;
}
