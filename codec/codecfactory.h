// CCodecFactory: the process's registry of codec types. Made on first use,
// it loads every module named "libcodec*.so" in the codec library's own
// folder (the library itself among them, which brings the built-in
// identity codecs) and keeps them loaded until the library unloads. A module
// that somebody other than its owner (root or this user) could change, or
// that lies in a folder others may write, is not loaded.
#pragma once

#include "basecraft/guid.h"
#include "platform/types.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CCodec;
class CCodecType;

class CCodecFactory {
public:
    // The factory; safe from any thread.
    static CCodecFactory* Instance();
    // Makes the factory on a thread of its own, for a program to call at
    // its start: loading the codec modules would otherwise cost the first
    // image some milliseconds.
    static void StartLoading();
    CCodecFactory(const CCodecFactory&) = delete;
    CCodecFactory& operator=(const CCodecFactory&) = delete;
    // Frees the module handles; the types stay with their modules.
    ~CCodecFactory();

    // The codec of the first type, in registration order, that serves the
    // syntax; without one an error line (13522) and the nil codec.
    std::unique_ptr<CCodec> CreateInstance(CGUID transferSyntax) const;
    // Appends a type of the caller's, who keeps it alive as long as the
    // factory. Not synchronised: for set-up before codecs are asked for.
    void Add(const CCodecType& type);

private:
    CCodecFactory();
    void LoadModule(const CString& path, const CString& self);

    struct SEntry {
        HINSTANCE module; // null for types added by Add
        const CCodecType* type;
    };
    std::vector<SEntry> m_entries;

    static std::unique_ptr<CCodecFactory> s_qtype;
    static std::atomic<CCodecFactory*> s_instance;
    static std::mutex s_sect;
};
