// CAviFileLib: the AVI file layer (libLvPlatformAviFile.so beside the viewer
// library), loaded at the first export and kept for the process. Without the
// layer every call answers AVIERR_ERROR, so an export fails cleanly.
#pragma once

#include "platform/avifile.h"
#include "platform/cstring.h"

#include <mutex>

class CAviFileLib {
public:
    // The layer, loaded on the first call (a failed load is logged once).
    static CAviFileLib& Instance();
    CAviFileLib(const CAviFileLib&) = delete;
    CAviFileLib& operator=(const CAviFileLib&) = delete;

    bool IsLoaded() const { return m_module != nullptr; }

    // AVIERR_OK when the layer can compress frames with the code.
    HRESULT FindCompressor(DWORD handler) const;
    HRESULT FileOpen(NAviFile::AVIFILE** file, const CString& path) const;
    HRESULT FileCreateStream(NAviFile::AVIFILE* file, NAviFile::AVISTREAM** stream,
                             const NAviFile::AVISTREAMINFO& info) const;
    HRESULT MakeCompressedStream(NAviFile::AVISTREAM** compressed, NAviFile::AVISTREAM* stream,
                                 const NAviFile::AVICOMPRESSOPTIONS& options) const;
    HRESULT StreamSetFormat(NAviFile::AVISTREAM* stream, LONG position, const void* format, LONG length) const;
    HRESULT StreamWrite(NAviFile::AVISTREAM* stream, LONG start, const void* buffer, LONG length) const;
    HRESULT StreamRelease(NAviFile::AVISTREAM* stream) const;
    HRESULT FileRelease(NAviFile::AVIFILE* file) const;

private:
    CAviFileLib();

    HINSTANCE m_module = nullptr;
    PFNAviFindCompressor m_findCompressor = nullptr;
    PFNAviFileOpen m_open = nullptr;
    PFNAviFileCreateStream m_createStream = nullptr;
    PFNAviMakeCompressedStream m_makeCompressed = nullptr;
    PFNAviStreamSetFormat m_setFormat = nullptr;
    PFNAviStreamWrite m_write = nullptr;
    PFNAviStreamRelease m_streamRelease = nullptr;
    PFNAviFileRelease m_fileRelease = nullptr;
};
