#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// The road binary is its own second process: "--child ACTION ..." runs one action of the
// application and prints a line at each moment a parent may kill it.
namespace road
{
int childMain (const std::vector<std::string>& arguments);

// A running child: its pid and the read end of its standard output.
struct Child
{
    pid_t pid = -1;
    int output = -1;
};

// Starts this binary with "--child" and the arguments; extra "NAME=value" words join its environment.
Child startChild (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {});
// Reads the child's output until a line equal to `line` arrived; false when the child ended first.
bool readUntil (Child& child, const std::string& line);
// SIGKILL, then waits for it; true when it died of the signal.
bool killChild (Child& child);
// Waits for the child to end on its own; its exit code, -1 for a signal.
int waitChild (Child& child);
}
