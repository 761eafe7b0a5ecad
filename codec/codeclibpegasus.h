// CCodecLibPegasus: the imaging layer (libLvPlatformImaging.so beside the
// codec library), loaded once and forwarded to. Without the layer every call
// logs an error and answers as a failure, so the codecs that need it report
// that they cannot code instead of crashing.
#pragma once

#include "platform/cstring.h"
#include "platform/imaging.h"

#include <atomic>
#include <memory>
#include <mutex>

class CCodecLibPegasus {
public:
    // The layer, loaded on the first call; safe from any thread.
    static CCodecLibPegasus* Instance();
    CCodecLibPegasus(const CCodecLibPegasus&) = delete;
    CCodecLibPegasus& operator=(const CCodecLibPegasus&) = delete;
    ~CCodecLibPegasus();

    // The layer's answer; without the layer RES_ERR (log 10004).
    long Pegasus(NImaging::PIC_PARM_TAG* block, long request);
    // Whether the query succeeded; without the layer false (log 10003).
    bool PegasusQuery(NImaging::PIC_PARM_TAG* block);
    // 0 when the operation can be used; without the layer -2000 (log 13312).
    long PegasusLoad(long operation, long version, char* data);
    // The layer file's version ("8.0.0.0"), empty when it cannot be read.
    CString GetVersion() const { return m_strVersion; }

private:
    CCodecLibPegasus();

    HINSTANCE m_module = nullptr;
    CString m_strVersion;
    PFNPegasus m_pfnPegasus = nullptr;
    PFNPegasusQuery m_pfnQuery = nullptr;
    PFNPegasusLoad m_pfnLoad = nullptr;

    static std::unique_ptr<CCodecLibPegasus> s_qtype;
    static std::atomic<CCodecLibPegasus*> s_instance;
    static std::mutex s_sect;
};
