#pragma once

// Failures that nothing in the program caught: they never travel through Qt's event loop, and
// one that reaches the host is reported and ends the process with exit code 1.

#include <functional>
#include <string>

namespace zarqenta::desktop {

// Runs a call into the program that comes from Qt (an event, a click, a key, the start): a
// failure nothing in it caught is reported, and so is running out of memory (7) or any other
// exception (51).
void RunGuarded(const std::function<void()>& call);

// Shows "Run-time error <number>:" with the description in a critical message box under the
// application title, then ends the process with exit code 1.
[[noreturn]] void ReportUncaught(int number, const std::string& description);

}  // namespace zarqenta::desktop
