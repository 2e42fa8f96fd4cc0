#pragma once

#include <atomic>
#include <string>
#include <thread>

// While it lives, the process's standard error passes through it line by line, and each line that
// holds the given text is held back: for a message a test brings about on purpose (the framework's
// debug assertion when a JACK server it used goes away) in a build where any such message fails
// the test. Every other line goes on as written.
class ExpectedLine final
{
public:
    explicit ExpectedLine (std::string text);
    ~ExpectedLine();
    ExpectedLine (const ExpectedLine&) = delete;
    ExpectedLine& operator= (const ExpectedLine&) = delete;

    // How many lines were held back so far.
    int heldBack() const { return held.load(); }

private:
    void pass();

    std::string expected;
    int saved = -1;
    int readEnd = -1;
    std::atomic<int> held { 0 };
    std::atomic<bool> stopping { false };
    std::thread passer;
};
