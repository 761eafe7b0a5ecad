/*
 * Finds the AVI layer beside the module this code is linked into, loads it, looks up its functions
 * by name and forwards calls to them. The constructor does all of this once and sets m_module only
 * after every entry point was found. The wrappers test that one handle before they use a function
 * pointer, so a refused, absent or incomplete layer gives the caller a result code and not a call
 * through null. A failed load is not tried again while the process lives.
 */
#include "viewing/core/avifilelib.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "platform/module.h"

namespace {

// Any code of this library names its file.
void AviFileAnchor() {}

// The cast is unchecked, so F must match the real signature of the named function. A name the
// module does not export gives null, which the constructor tests after all the lookups.
template <class F>
F Entry(HINSTANCE module, const char* name) {
    return reinterpret_cast<F>(NPlat::GetProcAddress(module, name));
}

} // namespace

CAviFileLib& CAviFileLib::Instance() {
    // Made on first use under the language's own lock; never unloaded, as
    // the process may export again.
    static CAviFileLib* lib = new CAviFileLib;
    return *lib;
}

CAviFileLib::CAviFileLib() {
    // The address of a function in this module leads to the module's own file, so the layer is
    // looked for in that folder whatever the working directory is.
    const CString self = NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&AviFileAnchor));
    const CString path = NGFileUtils::GetParent(self) + L"/" + NAviFile::kModuleFileName;
    // Loading runs the layer's code: only from a file and folder that nobody
    // but their owner can change.
    if (NGFileUtils::IsFile(path) && !NPlat::IsSafeToLoad(path)) {
        NGEventLog::LogIf(NGEventLog::Error, -1,
                          NGEventLog::CMessage(L"%1: AVI file library refused: others than its owner may change it "
                                               L"or its folder")
                              << path);
        return;
    }
    // A file that does not exist passes the test above and fails here, so it is logged as a failed
    // load and not as refused.
    HINSTANCE module = NPlat::LoadLibrary(path);
    if (!module) {
        NGEventLog::LogIf(NGEventLog::Error, -1,
                          NGEventLog::CMessage(L"%1: failed to load the AVI file library") << path);
        return;
    }
    m_findCompressor = Entry<PFNAviFindCompressor>(module, "AviFindCompressor");
    m_open = Entry<PFNAviFileOpen>(module, "AviFileOpen");
    m_createStream = Entry<PFNAviFileCreateStream>(module, "AviFileCreateStream");
    m_makeCompressed = Entry<PFNAviMakeCompressedStream>(module, "AviMakeCompressedStream");
    m_setFormat = Entry<PFNAviStreamSetFormat>(module, "AviStreamSetFormat");
    m_write = Entry<PFNAviStreamWrite>(module, "AviStreamWrite");
    m_streamRelease = Entry<PFNAviStreamRelease>(module, "AviStreamRelease");
    m_fileRelease = Entry<PFNAviFileRelease>(module, "AviFileRelease");
    // All or nothing: one missing name unloads the module and leaves m_module null. The pointers
    // found so far then lead into unloaded code, but no wrapper uses them without m_module.
    if (!m_findCompressor || !m_open || !m_createStream || !m_makeCompressed || !m_setFormat || !m_write ||
        !m_streamRelease || !m_fileRelease) {
        NGEventLog::LogIf(NGEventLog::Error, -1,
                          NGEventLog::CMessage(L"%1: the AVI file library lacks an entry point") << path);
        NPlat::FreeLibrary(module);
        return;
    }
    m_module = module;
}

HRESULT CAviFileLib::FindCompressor(DWORD handler) const {
    return m_module ? m_findCompressor(handler) : NAviFile::AVIERR_ERROR;
}

HRESULT CAviFileLib::FileOpen(NAviFile::AVIFILE** file, const CString& path) const {
    if (!m_module) return NAviFile::AVIERR_ERROR;
    // The UTF-8 text is a temporary, so the pointer handed over is valid only until this call
    // returns.
    return m_open(file, path.ToUtf8().c_str());
}

HRESULT CAviFileLib::FileCreateStream(NAviFile::AVIFILE* file, NAviFile::AVISTREAM** stream,
                                      const NAviFile::AVISTREAMINFO& info) const {
    return m_module ? m_createStream(file, stream, &info) : NAviFile::AVIERR_ERROR;
}

HRESULT CAviFileLib::MakeCompressedStream(NAviFile::AVISTREAM** compressed, NAviFile::AVISTREAM* stream,
                                          const NAviFile::AVICOMPRESSOPTIONS& options) const {
    return m_module ? m_makeCompressed(compressed, stream, &options) : NAviFile::AVIERR_ERROR;
}

HRESULT CAviFileLib::StreamSetFormat(NAviFile::AVISTREAM* stream, LONG position, const void* format,
                                     LONG length) const {
    return m_module ? m_setFormat(stream, position, format, length) : NAviFile::AVIERR_ERROR;
}

// Writes exactly one sample: the 1 is the sample count and length the byte size of that one frame,
// so the caller moves start on by one per frame.
HRESULT CAviFileLib::StreamWrite(NAviFile::AVISTREAM* stream, LONG start, const void* buffer, LONG length) const {
    return m_module ? m_write(stream, start, 1, buffer, length, 0) : NAviFile::AVIERR_ERROR;
}

// A null stream has nothing to release and counts as success, so cleanup code may pass one.
HRESULT CAviFileLib::StreamRelease(NAviFile::AVISTREAM* stream) const {
    return m_module && stream ? m_streamRelease(stream) : NAviFile::AVIERR_OK;
}

// A null file is an error here, unlike a null stream above: without a file nothing can have been
// completed.
HRESULT CAviFileLib::FileRelease(NAviFile::AVIFILE* file) const {
    return m_module && file ? m_fileRelease(file) : NAviFile::AVIERR_ERROR;
}
