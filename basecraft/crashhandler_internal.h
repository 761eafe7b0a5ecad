// Inside the crash handler: the raw record taken where a failure happens
// (at a throw or in a fault signal's handler, so it holds only addresses and
// fixed text), the thread's record built from it when it is read, and the
// pieces the hook, the throw capture and the fault handler share.
#pragma once

#include "basecraft/crashhandler.h"
#include "platform/stackwalk.h"

#include <cstdint>
#include <typeinfo>

namespace NGCrashHandler::NDetail {

// The walk keeps a few frames more than the lines it may need, for those of
// the runtime in front of a throw site.
constexpr int kMaxRawFrames = kMaxStackLines + 8;
constexpr int kMaxParameters = 4;
// The code of an abort: the status that ends a program that aborted.
constexpr DWORD kCodeFatalAppExit = 0x40000015;

struct SRawRecord {
    bool valid = false;
    DWORD code = 0;
    std::uintptr_t address = 0; // of the throw site or the interrupted instruction
    unsigned codeSegment = 0;
    DWORD threadId = 0;
    int frameCount = 0;
    NPlat::SStackFrame frames[kMaxRawFrames];
    char registers[512] = {};
    // A throw takes the registers raw; their line is made when the record
    // is read, the stack pointer replaced by the throw site's.
    NPlat::SRegisterSnapshot snapshot;
    std::uintptr_t snapshotSp = 0;
    // The thrown object and its type (C++ exceptions only).
    const std::type_info* type = nullptr;
    const void* object = nullptr;
    // What the failure tells beyond its code: for an access fault, whether it
    // wrote and the address it touched.
    int parameterCount = 0;
    std::uintptr_t parameters[kMaxParameters] = {};
};

// The calling thread lives below at least one CExceptionHook.
bool ThreadHasHook();
// Once per process: settings, fault handlers, the throw capture's check.
void EnsureInitialized();
// True while uncaught failures are reported (InstallHandler enabled it).
bool FilterInstalled();
DWORD BreakOnExceptionCode();

// Called for every C++ throw before the runtime starts unwinding.
void OnThrow(void* object, const std::type_info* type);
// The calling thread's last captured throw, not yet known to pass a hook.
const SRawRecord& PendingThrow();
// The latest of the thread's recent throws with that object (when given) or
// else of that type; null when none matches.
const SRawRecord* FindPendingThrow(const void* object, const std::type_info* type);
// False when throws are not seen (the C++ runtime was found before BaseCraft).
bool ThrowCaptureWorks();

// Makes the record the calling thread's record; the texts are made from it
// when they are first read.
void Commit(const SRawRecord& raw);
// Commits the pending throw when it is the exception being handled (same
// object when known, else same type); otherwise commits a record without
// stack for the current exception.
void CommitCurrent(const void* object);
// HandleMiscException's lines for the calling thread's record.
void WriteRecord();

// The lines of the unhandled-exception filter for a raw record (null: no record).
void WriteFilterLines(const SRawRecord* raw);
// The error text of a record's code, the names of the codes this port adds included.
CString CodeText(DWORD code);
// "module at CS:address, function+n byte(s), file, line n"; "<UNKNOWN>" without a module.
CString AddressText(const NPlat::SStackFrame& frame, unsigned codeSegment);
// The program's file name without its folder.
CString ProgramFileName();

// Fault signals: installed by the first hook or by the filter.
void InstallFaultHandlers();
void RemoveFaultHandlers();
// The crash-dump command prepared for a fault, read when the handlers were installed.
void PrepareFaultDumpCommand();

// Settings (library key, application key).
bool ReadInstallExceptionHandler();
DWORD ReadBreakOnException();
CString ReadCrashDump();

} // namespace NGCrashHandler::NDetail
