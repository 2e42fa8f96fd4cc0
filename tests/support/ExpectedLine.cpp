/*
 * Swaps standard error for a pipe, which a thread reads, cuts into lines and writes on to the
 * saved descriptor unless they hold the expected text. The constructor starts the thread once both
 * descriptors are set. The destructor restores standard error, then stops and joins the thread
 * before closing them.
 */
#include "tests/support/ExpectedLine.h"

#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

ExpectedLine::ExpectedLine (std::string text) : expected (std::move (text))
{
    int ends[2];
    std::fflush (stderr);
    if (::pipe (ends) != 0)
        return;
    saved = ::dup (STDERR_FILENO);
    ::dup2 (ends[1], STDERR_FILENO);
    ::close (ends[1]);
    readEnd = ends[0];
    ::fcntl (readEnd, F_SETFL, ::fcntl (readEnd, F_GETFL) | O_NONBLOCK);
    passer = std::thread ([this] { pass(); });
}

ExpectedLine::~ExpectedLine()
{
    // Still -1 when the pipe could not be made: nothing was redirected and no thread runs.
    if (saved < 0)
        return;
    std::fflush (stderr);
    ::dup2 (saved, STDERR_FILENO);
    // A child started meanwhile may still hold the pipe: the passer takes what was written by
    // now and stops, without waiting for the pipe's end.
    stopping.store (true);
    passer.join();
    ::close (readEnd);
    ::close (saved);
}

void ExpectedLine::pass()
{
    const auto put = [this] (const std::string& line) {
        if (line.find (expected) != std::string::npos)
        {
            held.fetch_add (1);
            return;
        }
        // A write may take only part: 60 of 100 bytes leaves 40 for the next turn.
        for (std::size_t done = 0; done < line.size();)
        {
            const auto wrote = ::write (saved, line.data() + done, line.size() - done);
            if (wrote <= 0)
                return;
            done += static_cast<std::size_t> (wrote);
        }
    };
    std::string line;
    char bytes[4096];
    for (;;)
    {
        // Loaded before the read, so an empty read after a set flag means nothing written before
        // the stop remains.
        const bool last = stopping.load();
        pollfd ready { readEnd, POLLIN, 0 };
        ::poll (&ready, 1, last ? 0 : 50);
        const auto got = ::read (readEnd, bytes, sizeof bytes);
        if (got <= 0)
        {
            if (last)
                break;
            continue;
        }
        for (ssize_t i = 0; i < got; ++i)
        {
            line.push_back (bytes[i]);
            if (bytes[i] == '\n')
            {
                put (line);
                line.clear();
            }
        }
    }
    // A last piece without its newline is judged as a line too.
    if (! line.empty())
        put (line);
}
