#pragma once

#include <functional>
#include <string>

// File permissions do not hold for root, and the machines that run the
// tests run them as root. This runs body in a child process that, when the
// test runs as root, first gives root up for an unprivileged uid (and its
// group), so that the body meets the permissions an ordinary user meets.
// The folder is handed to that uid first, for the body to work in.
//
// body returns what went wrong, empty when nothing did; an exception that
// leaves it is reported too.
struct OrdinaryUserRun {
    // Set, with the reason in Report, when the child could not become an
    // ordinary user or reach the folder as one; the test should skip.
    bool Skipped = false;
    std::string Report;
};

OrdinaryUserRun RunAsOrdinaryUser(const std::string& folder, const std::function<std::string()>& body);

// The uid and gid that a root test gives up root for ("nobody").
inline constexpr unsigned OrdinaryUserId = 65534;
