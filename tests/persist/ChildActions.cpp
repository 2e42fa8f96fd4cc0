#include "TestFolders.h"

#include "persist/LockFile.h"
#include "persist/Opened.h"

#include <iostream>

namespace vesk::library::testing
{
// What the second process does, by its first argument; it prints its finding on stdout.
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

    if (arguments.size() == 3 && arguments[0] == "open")
    {
        const auto mode = static_cast<transfer::OpenMode> (std::stoi (arguments[2]));
        const auto opened = transfer::open (arguments[1], mode, [] (const std::string&) {});
        if (opened.ok())
        {
            std::cout << "opened\n";
            return 0;
        }
        const auto& f = opened.failure();
        std::cout << static_cast<int> (f.kind) << "\n" << f.message << "\n"
                  << failureSentence ("The library could not be opened", f).toStdString() << "\n";
        return 0;
    }
    return 2;
}
}
