#include "TestFolders.h"

#include "persist/LockFile.h"

#include <iostream>

namespace vesk::library::testing
{
// What the second process does, by its first argument; it prints its finding on one line.
int childMain (const std::vector<std::string>& arguments)
{
    if (arguments.size() == 2 && arguments[0] == "lock")
    {
        const auto id = transfer::fileIdentity (arguments[1]);
        if (! id)
            return 2;
        const transfer::LockFile lock (*id, arguments[1]);
        std::cout << static_cast<int> (lock.state()) << "\n";
        return 0;
    }
    return 2;
}
}
