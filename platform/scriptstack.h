// How much of the calling thread's stack is left, so that a script engine
// refuses a deeper call with a script error long before the thread runs out,
// whatever stack its caller's thread was given.
#pragma once

namespace NScriptEngine {

// True when the stack below the caller is down to the reserve that a script
// engine keeps for its error handling and for the host's own calls.
bool IsStackLow();

} // namespace NScriptEngine
