// A stand-in for the outside timer library: it keeps the names of the events
// it was given, for the test to read back.
#include <string>

namespace {
std::wstring g_events;
}

extern "C" void FireTimerEvent(const wchar_t* name) {
    g_events += name;
    g_events += L';';
}

extern "C" const wchar_t* TimerEventsSeen() { return g_events.c_str(); }
