#include "platform/stackwalk.h"

#include "platform/platformmodule.h"
#include "platform/signals.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <filesystem>
#include <iterator>
#include <link.h>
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

namespace {

struct SModuleSearch {
    std::uintptr_t address;
    std::uintptr_t start;
    std::uintptr_t end;
    bool found;
};

int FindModule(dl_phdr_info* info, std::size_t, void* arg) {
    auto* search = static_cast<SModuleSearch*>(arg);
    std::uintptr_t low = ~std::uintptr_t{0}, high = 0;
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        const std::uintptr_t finish = begin + segment.p_memsz;
        low = std::min(low, begin);
        high = std::max(high, finish);
        if (search->address >= begin && search->address < finish) holds = true;
    }
    if (!holds) return 0;
    search->start = low;
    search->end = high;
    search->found = true;
    return 1;
}

} // namespace

bool ModuleRangeOf(const void* address, std::uintptr_t* start, std::uintptr_t* end) {
    SModuleSearch search{reinterpret_cast<std::uintptr_t>(address), 0, 0, false};
    ::dl_iterate_phdr(FindModule, &search);
    if (!search.found) return false;
    *start = search.start;
    *end = search.end;
    return true;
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

__attribute__((noinline)) void CaptureRegisters(SRegisterSnapshot* snapshot) {
#if defined(__x86_64__)
    std::uint64_t* v = snapshot->values;
    asm volatile("movq %%rax, 0(%0)\n\t"
                 "movq %%rbx, 8(%0)\n\t"
                 "movq %%rcx, 16(%0)\n\t"
                 "movq %%rdx, 24(%0)\n\t"
                 "movq %%rsi, 32(%0)\n\t"
                 "movq %%rdi, 40(%0)\n\t"
                 "movq %%rbp, 48(%0)\n\t"
                 "movq %%rsp, 56(%0)\n\t"
                 "movq %%r8, 64(%0)\n\t"
                 "movq %%r9, 72(%0)\n\t"
                 "movq %%r10, 80(%0)\n\t"
                 "movq %%r11, 88(%0)\n\t"
                 "movq %%r12, 96(%0)\n\t"
                 "movq %%r13, 104(%0)\n\t"
                 "movq %%r14, 112(%0)\n\t"
                 "movq %%r15, 120(%0)\n\t"
                 :
                 : "r"(v)
                 : "memory");
    v[16] = __builtin_ia32_readeflags_u64();
    std::uint64_t cs = 0, fs = 0, gs = 0;
    asm volatile("movq %%cs, %0" : "=r"(cs));
    asm volatile("movq %%fs, %0" : "=r"(fs));
    asm volatile("movq %%gs, %0" : "=r"(gs));
    v[17] = cs & 0xFFFF;
    v[18] = fs & 0xFFFF;
    v[19] = gs & 0xFFFF;
    snapshot->valid = true;
#else
    snapshot->valid = false;
#endif
}

void FormatRegisterSnapshot(const SRegisterSnapshot& snapshot, std::uintptr_t pc, std::uintptr_t sp, char* buffer,
                            std::size_t size) {
    if (size) buffer[0] = 0;
#if defined(__x86_64__)
    if (!snapshot.valid) return;
    ucontext_t uc;
    std::memset(&uc, 0, sizeof uc);
    const std::uint64_t* v = snapshot.values;
    greg_t* r = uc.uc_mcontext.gregs;
    const int order[] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI, REG_RBP, REG_RSP,
                         REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
    for (std::size_t i = 0; i < std::size(order); ++i) r[order[i]] = static_cast<greg_t>(v[i]);
    r[REG_EFL] = static_cast<greg_t>(v[16]);
    r[REG_CSGSFS] = static_cast<greg_t>(v[17] | v[19] << 16 | v[18] << 32);
    r[REG_RIP] = static_cast<greg_t>(pc);
    if (sp) r[REG_RSP] = static_cast<greg_t>(sp);
    FormatRegisters(&uc, buffer, size);
#else
    (void)snapshot;
    (void)pc;
    (void)sp;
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

bool ContextFaultWasWrite(const void* ucontext) {
#if defined(__x86_64__)
    // Bit 1 of the page-fault error code: the access was a write.
    return ucontext && (static_cast<const ucontext_t*>(ucontext)->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
    (void)ucontext;
    return false;
#endif
}

} // namespace NPlat
