// NGCrashHandler::RunGuarded: the outermost frame of a thread body, loop or
// command — a hook on the stack and the catch clauses in their fixed order,
// each handing its exception to the crash handler, which logs it.
#pragma once

#include "basecraft/crashhandler.h"
#include "basecraft/exceptions.h"
#include "platform/com.h"
#include "platform/cxxruntime.h"
#include "platform/exception.h"

#include <utility>

namespace NGCrashHandler {

// True when work returned normally; false when an exception was caught and logged.
template <class F>
bool RunGuarded(F&& work) {
    CExceptionHook hook;
    try {
        std::forward<F>(work)();
        return true;
    } catch (const CGExceptionWrapComError& e) {
        HandleCGExceptionWrapComError(e);
    } catch (const CGException& e) {
        HandleCGException(e);
    } catch (CException* e) {
        HandleCException(e);
    } catch (_com_error& e) {
        HandleComError(e);
    } catch (...) {
        // Thread cancellation unwinds through here and must go on.
        NPlat::LetCancellationThrough();
        HandleMiscException();
    }
    return false;
}

} // namespace NGCrashHandler
