// CCineAviExport: writes the selected frames of a viewport's paused cine as
// one video stream of an AVI file, each frame rendered off-screen at one
// size, optionally with the viewport's annotations. The file appears at its
// path complete, or the path keeps what it held.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

class CUIViewport;

namespace NCineAvi {

// The four-character code of a codec text: its 8-bit characters and four
// blanks, the first four of them, the first character in the lowest byte.
DWORD FourCCOf(const CString& codec);
// The four characters of a code, the lowest byte first.
CString CodeText(DWORD code);
// The name of an AVI file error code for the log, "Unknow Error" for others.
CString ErrorName(HRESULT code);

} // namespace NCineAvi

class CCineAviExport {
public:
    CCineAviExport(CUIViewport* viewport, bool viewportAnnotations);
    ~CCineAviExport();
    CCineAviExport(const CCineAviExport&) = delete;
    CCineAviExport& operator=(const CCineAviExport&) = delete;

    // fourCC names the compressor ("MJPG", "XVID"..., or empty for full
    // frames); a code the AVI layer has no compressor for is logged and
    // motion JPEG used instead. showOptions lets the user choose compressor
    // and quality first; quality 0 to 100. True when the file was written
    // whole.
    bool Export(const CString& fileName, const CString& fourCC, bool showOptions, int quality);
    // The last Export wrote nothing because the user cancelled the options.
    bool WasCancelled() const { return m_bCancelled; }

private:
    CUIViewport* m_viewport;
    bool m_bViewportAnnotations;
    bool m_bCancelled = false;
};
