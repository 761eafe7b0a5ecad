#include "platform/stackwalk.h"

#include "platform/platformmodule.h"
#include "platform/signals.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <filesystem>
#include <mutex>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

namespace NPlat {

constexpr char kSymbolModule[] = "libLvPlatformSymbols.so";

// ---- walking ----------------------------------------------------------------

namespace {

struct SWalk {
    SStackFrame* frames;
    int max;
    int skip;
    int count;
};

_Unwind_Reason_Code WalkStep(_Unwind_Context* context, void* arg) {
    auto* walk = static_cast<SWalk*>(arg);
    int beforeInstruction = 0;
    const auto pc = static_cast<std::uintptr_t>(_Unwind_GetIPInfo(context, &beforeInstruction));
    if (pc == 0) return _URC_END_OF_STACK;
    if (walk->skip > 0) {
        --walk->skip;
        return _URC_NO_REASON;
    }
    if (walk->count >= walk->max) return _URC_END_OF_STACK;
    SStackFrame& f = walk->frames[walk->count++];
    f.pc = pc;
    f.cfa = static_cast<std::uintptr_t>(_Unwind_GetCFA(context));
    f.exact = beforeInstruction != 0;
    return _URC_NO_REASON;
}

} // namespace

// The unwinder of the C++ runtime (libgcc) walks through signal frames and
// finds its tables without locks or allocation (glibc's _dl_find_object).
__attribute__((noinline)) int CaptureStack(SStackFrame* frames, int maxFrames, int skip) {
    if (!frames || maxFrames <= 0) return 0;
    // The first step reports this function itself.
    SWalk walk{frames, maxFrames, skip + 1, 0};
    _Unwind_Backtrace(WalkStep, &walk);
    return walk.count;
}

void WarmUpStackWalk() {
    SStackFrame frames[4];
    CaptureStack(frames, 4);
}

// ---- symbols ----------------------------------------------------------------
// The symbol reader (libdw) is a module, loaded when symbols are first asked
// for: the crash handler does so when it is set up, so that a fault later
// finds it loaded.

namespace {

struct SSymbolEntries {
    bool (*init)(std::string*) = nullptr;
    bool (*lookup)(const SStackFrame&, SSymbol*) = nullptr;
    void (*shutdown)() = nullptr;
};

const SSymbolEntries& SymbolModule() {
    static const SSymbolEntries s_entries = [] {
        SSymbolEntries e;
        e.init = reinterpret_cast<bool (*)(std::string*)>(PlatformModuleEntry(kSymbolModule, "LvInitSymbols"));
        e.lookup = reinterpret_cast<bool (*)(const SStackFrame&, SSymbol*)>(
            PlatformModuleEntry(kSymbolModule, "LvLookupSymbol"));
        e.shutdown = reinterpret_cast<void (*)()>(PlatformModuleEntry(kSymbolModule, "LvShutdownSymbols"));
        if (!e.init || !e.lookup || !e.shutdown) e = SSymbolEntries();
        return e;
    }();
    return s_entries;
}

} // namespace

bool InitSymbols(std::string* error) {
    const SSymbolEntries& module = SymbolModule();
    if (module.init) return module.init(error);
    if (error) *error = std::string("the symbol module ") + kSymbolModule + " could not be loaded";
    return false;
}

bool LookupSymbol(const SStackFrame& frame, SSymbol* symbol) {
    if (!symbol) return false;
    *symbol = SSymbol();
    const SSymbolEntries& module = SymbolModule();
    return module.lookup && module.lookup(frame, symbol);
}

void ShutdownSymbols() {
    if (const SSymbolEntries& module = SymbolModule(); module.shutdown) module.shutdown();
}

std::string Demangle(const char* name) {
    if (!name) return std::string();
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !plain) return name;
    std::string result = plain;
    std::free(plain);
    return result;
}

// ---- registers --------------------------------------------------------------

void FormatRegisters(const void* ucontext, char* buffer, std::size_t size) {
    CRawText text(buffer, size);
#if defined(__x86_64__)
    if (!ucontext) return;
    const auto* uc = static_cast<const ucontext_t*>(ucontext);
    const greg_t* r = uc->uc_mcontext.gregs;
    static const struct {
        const char* name;
        int index;
    } kRegisters[] = {
        {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI}, {"RDI", REG_RDI},
        {"RBP", REG_RBP}, {"RSP", REG_RSP}, {"R8", REG_R8},   {"R9", REG_R9},   {"R10", REG_R10}, {"R11", REG_R11},
        {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15}, {"RIP", REG_RIP},
    };
    for (const auto& reg : kRegisters) {
        text.Str(reg.name).Char('=').Hex(static_cast<std::uint64_t>(r[reg.index]), 16).Char(' ');
    }
    const auto segments = static_cast<std::uint64_t>(r[REG_CSGSFS]);
    text.Str("FLG=").Hex(static_cast<std::uint64_t>(r[REG_EFL]) & 0xFFFFFFFFu, 8);
    text.Str(" CS=").Hex(segments & 0xFFFF, 4);
    text.Str(" FS=").Hex((segments >> 32) & 0xFFFF, 4);
    text.Str(" GS=").Hex((segments >> 16) & 0xFFFF, 4);
#else
    (void)ucontext;
#endif
}

void FormatCurrentRegisters(std::uintptr_t pc, std::uintptr_t sp, char* buffer, std::size_t size) {
    if (size) buffer[0] = 0;
#if defined(__x86_64__)
    ucontext_t uc;
    std::memset(&uc, 0, sizeof uc);
    if (::getcontext(&uc) != 0) return;
    // getcontext keeps neither the flags nor the segment registers.
    std::uint64_t flags = 0;
    std::uint64_t cs = 0;
    std::uint64_t fs = 0;
    std::uint64_t gs = 0;
    asm volatile("pushfq\n\tpopq %0" : "=r"(flags));
    asm volatile("movq %%cs, %0" : "=r"(cs));
    asm volatile("movq %%fs, %0" : "=r"(fs));
    asm volatile("movq %%gs, %0" : "=r"(gs));
    uc.uc_mcontext.gregs[REG_EFL] = static_cast<greg_t>(flags);
    uc.uc_mcontext.gregs[REG_CSGSFS] =
        static_cast<greg_t>((cs & 0xFFFF) | ((gs & 0xFFFF) << 16) | ((fs & 0xFFFF) << 32));
    uc.uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(pc);
    if (sp) uc.uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(sp);
    FormatRegisters(&uc, buffer, size);
#else
    (void)pc;
    (void)sp;
#endif
}

std::uintptr_t ContextPc(const void* ucontext) {
#if defined(__x86_64__)
    if (ucontext)
        return static_cast<std::uintptr_t>(static_cast<const ucontext_t*>(ucontext)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (ucontext) return static_cast<std::uintptr_t>(static_cast<const ucontext_t*>(ucontext)->uc_mcontext.pc);
#else
    (void)ucontext;
#endif
    return 0;
}

std::uintptr_t ContextSp(const void* ucontext) {
#if defined(__x86_64__)
    if (ucontext)
        return static_cast<std::uintptr_t>(static_cast<const ucontext_t*>(ucontext)->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    if (ucontext) return static_cast<std::uintptr_t>(static_cast<const ucontext_t*>(ucontext)->uc_mcontext.sp);
#else
    (void)ucontext;
#endif
    return 0;
}

unsigned ContextCodeSegment(const void* ucontext) {
#if defined(__x86_64__)
    if (ucontext) {
        const auto segments =
            static_cast<std::uint64_t>(static_cast<const ucontext_t*>(ucontext)->uc_mcontext.gregs[REG_CSGSFS]);
        return static_cast<unsigned>(segments & 0xFFFF);
    }
#else
    (void)ucontext;
#endif
    return 0;
}

} // namespace NPlat
