// The crash handler: CExceptionHook records, for its thread, every failure
// that passes it (reason, registers, stack trace, thrown type); the
// NGCrashHandler handlers write that record to the log from the catch clauses
// next to the hook; NGException holds the process-wide last resorts (the
// unhandled-exception filter, the catch-all dump and the crash-dump command).
//
// The standard pattern (NGCrashHandler::RunGuarded in crashhandler_guard.h
// writes it once):
//     CExceptionHook hook;
//     try { work(); }
//     catch (const CGExceptionWrapComError& e) { NGCrashHandler::HandleCGExceptionWrapComError(e); }
//     catch (const CGException& e)             { NGCrashHandler::HandleCGException(e); }
//     catch (CException* e)                    { NGCrashHandler::HandleCException(e); }
//     catch (_com_error& e)                    { NGCrashHandler::HandleComError(e); }
//     catch (...)                              { NGCrashHandler::HandleMiscException(); }
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/types.h"

class CException;
class CGException;
class CGExceptionWrapComError;
class _com_error;

// Scoped: must be destroyed on the thread that made it, in reverse order of
// construction, as every stack object is.
class CExceptionHook {
public:
    CExceptionHook();
    ~CExceptionHook();
    CExceptionHook(const CExceptionHook&) = delete;
    CExceptionHook& operator=(const CExceptionHook&) = delete;

private:
    CExceptionHook* m_pPrev;
    int m_nUncaught;
};

namespace NGCrashHandler {

// The exception codes that the records carry (those of the original system).
constexpr DWORD kCodeCppException = 0xE06D7363;
constexpr DWORD kCodeAccessViolation = 0xC0000005;
constexpr DWORD kCodeStackOverflow = 0xC00000FD;
// At most this many frame lines per record.
constexpr int kMaxStackLines = 50;

void HandleMiscException();
void HandleCGException(const CGException& e);
void HandleCGExceptionWrapComError(const CGExceptionWrapComError& e);
// Deletes e.
void HandleCException(CException* e);
void HandleComError(_com_error& e);

// The calling thread's record of the last failure that passed a hook.
CString GetReason();
CString GetContext();
CString GetTypeInfo();
const RG<CString>& GetStackTrace();
DWORD _exception_code();

// Prepares the calling thread for fault reports: gives it an alternate
// signal stack (freed when the thread ends). Every thread that BaseCraft
// starts calls it first; a hook calls it too.
void PrepareThread();

} // namespace NGCrashHandler

namespace NGException {

int HandlePureCall();
// Once per process: when the library key's "InstallExceptionHandler" is
// true, uncaught exceptions and fault signals are logged and the crash-dump
// command is run before the process ends.
void InstallHandler();
void DumpCatchAll(const wchar_t* where, const wchar_t* file, int line);
// Runs the application key's "CrashDump" command with this process's id
// and waits for it; nothing when the setting is empty.
void RunCrashDumpCommand();

} // namespace NGException
