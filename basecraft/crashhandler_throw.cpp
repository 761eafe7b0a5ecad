// Sees every C++ throw before the runtime unwinds the stack, the only moment
// at which the throw site's frames still exist. The C++ runtime's entry
// point __cxa_throw is interposed: the dynamic linker binds every throw of
// the process to the first definition it finds, which is this one as long
// as BaseCraft is loaded before the C++ runtime (it is linked before it); the
// real entry point is the next definition. Sanitizer runtimes interpose the
// same entry point in front of us and call on to this one.
//
// This file must not include <cxxabi.h>, which declares __cxa_throw.

#include "basecraft/crashhandler_internal.h"
#include "platform/signals.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>

namespace NGCrashHandler::NDetail {
namespace {

constexpr int kPendingSlots = 4;

// The latest throws of the thread: an exception thrown and caught while
// another one unwinds must not hide the one that reaches the hook.
struct SPending {
    SRawRecord slots[kPendingSlots];
    int latest = 0;
    bool capturing = false;
};

SPending& Pending() {
    thread_local SPending pending;
    return pending;
}

thread_local bool t_probing = false;
thread_local bool t_probeSeen = false;

// The modules whose frames come before the throw site: this library (the
// interposer) and a sanitizer runtime that interposes in front of it. Their
// address ranges are found once, so that a throw asks the dynamic linker
// nothing.
struct SRange {
    std::uintptr_t start = 0, end = 0;
    bool Holds(std::uintptr_t pc) const { return pc >= start && pc < end; }
};

struct SOwnModules {
    SRange self;
    SRange interceptor;
    bool Hold(std::uintptr_t pc) const { return self.Holds(pc) || interceptor.Holds(pc); }
};

SRange RangeOf(const void* address) {
    SRange range;
    if (address && !NPlat::ModuleRangeOf(address, &range.start, &range.end)) range = SRange();
    return range;
}

const SOwnModules& OwnModules() {
    static const SOwnModules modules = [] {
        SOwnModules m;
        m.self = RangeOf(reinterpret_cast<const void*>(&OnThrow));
        const SRange first = RangeOf(dlsym(RTLD_DEFAULT, "__cxa_throw"));
        if (first.start != m.self.start) m.interceptor = first;
        return m;
    }();
    return modules;
}

} // namespace

__attribute__((noinline)) void OnThrow(void* object, const std::type_info* type) {
    if (t_probing) {
        t_probeSeen = true;
        return;
    }
    if (!ThreadHasHook() && !FilterInstalled()) return;
    SPending& p = Pending();
    // A throw made while capturing one (it cannot happen here, but a
    // sanitizer report could) is not recorded.
    if (p.capturing) return;
    p.capturing = true;
    const int slot = (p.latest + 1) % kPendingSlots;
    SRawRecord& r = p.slots[slot];
    r.valid = false;
    r.code = kCodeCppException;
    r.type = type;
    r.object = object;
    r.threadId = NPlat::CurrentThreadId();
    r.parameterCount = 2;
    r.parameters[0] = reinterpret_cast<std::uintptr_t>(object);
    r.parameters[1] = reinterpret_cast<std::uintptr_t>(type);

    // Only raw addresses and registers are taken here, as cheaply as the
    // walk allows: names and texts are made when the record is read, which
    // most throws, caught and handled, never are.
    NPlat::CaptureRegisters(&r.snapshot);
    r.registers[0] = 0;
    // The walk starts at the interposer; the throw site is the first frame
    // outside it and outside a sanitizer runtime in front of it.
    const int n = NPlat::CaptureStack(r.frames, kMaxRawFrames, 1);
    const SOwnModules& own = OwnModules();
    int first = 0;
    while (first < n && first < 4 && own.Hold(r.frames[first].pc)) ++first;
    if (first >= n) first = 0;
    r.snapshotSp = first > 0 ? r.frames[first - 1].cfa : 0;
    for (int i = first; i < n; ++i) r.frames[i - first] = r.frames[i];
    r.frameCount = n - first;
    r.address = r.frameCount > 0 ? r.frames[0].pc : 0;
#if defined(__x86_64__)
    asm volatile("movl %%cs, %0" : "=r"(r.codeSegment));
#endif
    r.valid = true;
    p.latest = slot;
    p.capturing = false;

    const DWORD breakCode = BreakOnExceptionCode();
    if (breakCode != 0 && breakCode == kCodeCppException && ThreadHasHook()) NPlat::DebugBreak();
}

const SRawRecord& PendingThrow() {
    const SPending& p = Pending();
    return p.slots[p.latest];
}

const SRawRecord* FindPendingThrow(const void* object, const std::type_info* type) {
    const SPending& p = Pending();
    for (int k = 0; k < kPendingSlots; ++k) {
        const SRawRecord& r = p.slots[(p.latest - k + kPendingSlots) % kPendingSlots];
        if (!r.valid) continue;
        if (object ? r.object == object : (r.type && type && *r.type == *type)) return &r;
    }
    return nullptr;
}

bool ThrowCaptureWorks() {
    static const bool works = [] {
        t_probing = true;
        t_probeSeen = false;
        try {
            throw 0;
        } catch (int) {}
        t_probing = false;
        return t_probeSeen;
    }();
    return works;
}

} // namespace NGCrashHandler::NDetail

namespace {

using ThrowEntry = void (*)(void*, void*, void (*)(void*));
std::atomic<ThrowEntry> s_realThrow{nullptr};

ThrowEntry RealThrow() {
    ThrowEntry real = s_realThrow.load(std::memory_order_acquire);
    if (!real) {
        real = reinterpret_cast<ThrowEntry>(dlvsym(RTLD_NEXT, "__cxa_throw", "CXXABI_1.3"));
        if (!real) real = reinterpret_cast<ThrowEntry>(dlsym(RTLD_NEXT, "__cxa_throw"));
        if (!real) std::abort();
        s_realThrow.store(real, std::memory_order_release);
    }
    return real;
}

} // namespace

// The type is declared as the compiler declares it for its own throws.
extern "C" [[noreturn]] __attribute__((visibility("default"))) void __cxa_throw(void* object, void* type,
                                                                                void (*destroy)(void*)) {
    NGCrashHandler::NDetail::OnThrow(object, static_cast<const std::type_info*>(type));
    RealThrow()(object, type, destroy);
    __builtin_unreachable();
}

// A pure virtual call is reported before the runtime ends the program.
extern "C" [[noreturn]] __attribute__((visibility("default"))) void __cxa_pure_virtual() {
    NGException::HandlePureCall();
    std::terminate();
}
