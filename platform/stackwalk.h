// Stack walking and symbol lookup, what the crash handler reports with: the
// frames of the calling thread (also from a signal handler), and for a code
// address its module, its function (demangled) and, where the module has
// debugging information, its source file and line. The register line of an
// interrupted machine context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace NPlat {

struct SStackFrame {
    std::uintptr_t pc = 0;
    // The frame's canonical frame address: the stack pointer of its caller.
    std::uintptr_t cfa = 0;
    // pc is the interrupted instruction itself (the frame a signal stopped),
    // not a return address that points behind a call.
    bool exact = false;
};

// The calling thread's frames, innermost first, leaving out this function
// and the skip frames below it. No allocation once a first walk was made
// (WarmUpStackWalk), so a signal handler may call it.
int CaptureStack(SStackFrame* frames, int maxFrames, int skip = 0);
void WarmUpStackWalk();

struct SSymbol {
    std::string module; // full file name; empty when no module holds the address
    std::uintptr_t moduleBase = 0; // load address of the module
    std::string function; // demangled; empty when no symbol covers the address
    std::uintptr_t functionOffset = 0;
    std::string file; // empty when the module has no line information
    int line = 0;
    std::uintptr_t lineOffset = 0;
};

// The addresses that the loaded module holding address spans, from its
// first to the end of its last loaded segment; false when no module holds it.
bool ModuleRangeOf(const void* address, std::uintptr_t* start, std::uintptr_t* end);

// The process's symbol reader, created on first use. Opening fails only when
// the module list of the process cannot be read; the reason is returned then.
bool InitSymbols(std::string* error);
// Fills what is known of the frame's address; false when no module holds it.
// Safe from any thread: look-ups are made one at a time.
bool LookupSymbol(const SStackFrame& frame, SSymbol* symbol);
// Releases the symbol reader (at unloading).
void ShutdownSymbols();

// A mangled C++ name (of a function or a type) in source form; other names
// are returned as they are.
std::string Demangle(const char* name);

// The general registers of a signal's machine context (a ucontext_t) as one
// line, "RAX=... RIP=... FLG=... CS=...", into buffer; async-signal-safe.
// Empty on machines whose registers are not described here.
void FormatRegisters(const void* ucontext, char* buffer, std::size_t size);
// The same line for the calling thread as it is now, with the instruction and
// stack pointers replaced by the given ones (a throw site's); not for signal handlers.
void FormatCurrentRegisters(std::uintptr_t pc, std::uintptr_t sp, char* buffer, std::size_t size);
// The general registers of the calling thread as they are now, taken with a
// few instructions and no system call, so that every throw can afford it;
// FormatRegisterSnapshot makes FormatCurrentRegisters's line of them later.
struct SRegisterSnapshot {
    bool valid = false;
    // RAX RBX RCX RDX RSI RDI RBP RSP R8-R15, the flags, CS, FS, GS.
    std::uint64_t values[20] = {};
};
void CaptureRegisters(SRegisterSnapshot* snapshot);
void FormatRegisterSnapshot(const SRegisterSnapshot& snapshot, std::uintptr_t pc, std::uintptr_t sp, char* buffer,
                            std::size_t size);
// The instruction pointer, stack pointer and code segment of the context (0 when unknown).
std::uintptr_t ContextPc(const void* ucontext);
std::uintptr_t ContextSp(const void* ucontext);
unsigned ContextCodeSegment(const void* ucontext);
// True when the page fault the context stopped at was a write (false when unknown).
bool ContextFaultWasWrite(const void* ucontext);

} // namespace NPlat
