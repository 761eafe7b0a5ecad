// The symbol reader of the crash handler over libdw: module, function, file
// and line of an address. A module of the platform layer
// (libLvPlatformSymbols.so), loaded by stackwalk.cpp when symbols are first
// asked for.
#include "platform/stackwalk.h"

#include <cstdlib>
#include <cstring>
#include <elfutils/libdwfl.h>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace NPlat {

namespace {

class CSymbolReader {
public:
    ~CSymbolReader() { Close(); }

    bool Open(std::string* error) {
        if (m_dwfl) return true;
        // Separate debugging files next to the module, in its .debug folder,
        // under /usr/lib/debug, and where the environment adds folders.
        m_debugPath = "-:.debug:/usr/lib/debug";
        if (const char* extra = std::getenv("LUMIVUE_SYMBOL_PATH"); extra && *extra)
            m_debugPath += std::string(":") + extra;
        m_debugPathC = m_debugPath.data();
        m_callbacks.find_elf = dwfl_linux_proc_find_elf;
        m_callbacks.find_debuginfo = dwfl_standard_find_debuginfo;
        m_callbacks.section_address = nullptr;
        m_callbacks.debuginfo_path = &m_debugPathC;
        m_dwfl = dwfl_begin(&m_callbacks);
        if (!m_dwfl) {
            if (error) *error = dwfl_errmsg(-1);
            return false;
        }
        if (!Report(error)) {
            dwfl_end(m_dwfl);
            m_dwfl = nullptr;
            return false;
        }
        return true;
    }

    void Close() {
        if (m_dwfl) dwfl_end(m_dwfl);
        m_dwfl = nullptr;
    }

    bool Lookup(const SStackFrame& frame, SSymbol* symbol) {
        if (!m_dwfl) return false;
        // A return address points behind its call, which may already be the
        // next line or function: look the call itself up.
        const Dwarf_Addr address = frame.exact || frame.pc == 0 ? frame.pc : frame.pc - 1;
        Dwfl_Module* module = dwfl_addrmodule(m_dwfl, address);
        if (!module) {
            // Loaded since the last look at the process's modules.
            Report(nullptr);
            module = dwfl_addrmodule(m_dwfl, address);
        }
        if (!module) return false;
        Dwarf_Addr base = 0;
        const char* name = dwfl_module_info(module, nullptr, &base, nullptr, nullptr, nullptr, nullptr, nullptr);
        symbol->module = name ? name : "";
        symbol->moduleBase = static_cast<std::uintptr_t>(base);

        GElf_Off offset = 0;
        GElf_Sym sym{};
        if (const char* fn = dwfl_module_addrinfo(module, address, &offset, &sym, nullptr, nullptr, nullptr)) {
            symbol->function = Demangle(fn);
            symbol->functionOffset = static_cast<std::uintptr_t>(offset + (frame.pc - address));
        }
        if (Dwfl_Line* line = dwfl_module_getsrc(module, address)) {
            Dwarf_Addr lineAddress = 0;
            int lineNumber = 0;
            if (const char* file = dwfl_lineinfo(line, &lineAddress, &lineNumber, nullptr, nullptr, nullptr)) {
                // A relative name (a build that compiles with relative paths)
                // names the file from the compilation folder.
                const char* compDir = file[0] == '/' ? nullptr : dwfl_line_comp_dir(line);
                symbol->file =
                    compDir ? (std::filesystem::path(compDir) / file).lexically_normal().string() : std::string(file);
                symbol->line = lineNumber;
                symbol->lineOffset = static_cast<std::uintptr_t>(address >= lineAddress ? address - lineAddress : 0);
            }
        }
        return true;
    }

private:
    bool Report(std::string* error) {
        dwfl_report_begin(m_dwfl);
        const int rc = dwfl_linux_proc_report(m_dwfl, ::getpid());
        dwfl_report_end(m_dwfl, nullptr, nullptr);
        if (rc != 0) {
            if (error) *error = rc > 0 ? std::strerror(rc) : dwfl_errmsg(-1);
            return false;
        }
        return true;
    }

    Dwfl* m_dwfl = nullptr;
    Dwfl_Callbacks m_callbacks{};
    std::string m_debugPath;
    char* m_debugPathC = nullptr;
};

// Never destroyed: a worker thread may still set the crash handler up, or
// look a frame up, while the process exits and runs static destructors.
std::mutex& s_symbolLock = *new std::mutex;
CSymbolReader& s_reader = *new CSymbolReader;

} // namespace

} // namespace NPlat

extern "C" __attribute__((visibility("default"))) bool LvInitSymbols(std::string* error) {
    using namespace NPlat;
    std::lock_guard lock(s_symbolLock);
    return s_reader.Open(error);
}

extern "C" __attribute__((visibility("default"))) bool LvLookupSymbol(const NPlat::SStackFrame& frame,
                                                                      NPlat::SSymbol* symbol) {
    using namespace NPlat;
    std::lock_guard lock(s_symbolLock);
    if (!s_reader.Open(nullptr)) return false;
    return s_reader.Lookup(frame, symbol);
}

extern "C" __attribute__((visibility("default"))) void LvShutdownSymbols() {
    using namespace NPlat;
    std::lock_guard lock(s_symbolLock);
    s_reader.Close();
}
