/*
 * Turns the selected frames of a paused cine into a film: each frame is drawn on one off-screen
 * surface, read back as bitmap data and written to a compressed stream of the AVI layer. Export
 * runs the steps in the order the layer needs: file, stream, compressor, format, frames.
 * CAviWriting owns the layer's objects and the temporary file, so Export can return at any step
 * and leave the cleanup to its destructor. Only the final Commit puts a film at the target path.
 */
#include "viewing/core/cineaviexport.h"

#include "basecraft/eventlog.h"
#include "modelcore/image.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/copybitmap.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surfacegdi.h"
#include "platform/avifile.h"
#include "platform/fileops.h"
#include "viewing/core/avifilelib.h"
#include "viewing/ui/dlgavioptions.h"
#include "widgetry/fontinfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

using namespace NAviFile;

namespace NCineAvi {

DWORD FourCCOf(const CString& codec) {
    // The four added blanks make the indexes 0 to 3 valid for a text of any length: "XV" gives
    // 'X', 'V' and two blanks, an empty text four blanks.
    const std::string text = codec.ToUtf8() + "    ";
    return FourCC(text[0], text[1], text[2], text[3]);
}

CString CodeText(DWORD code) {
    CString text;
    // Reverses FourCCOf byte by byte: 0x47504A4D gives 0x4D, 0x4A, 0x50 and 0x47, which read
    // "MJPG".
    for (int i = 0; i < 4; ++i) text += static_cast<wchar_t>((code >> (8 * i)) & 0xFF);
    return text;
}

CString ErrorName(HRESULT code) {
    struct SName {
        HRESULT code;
        const wchar_t* name;
    };
    static const SName names[] = {
        {AVIERR_UNSUPPORTED, L"AVIERR_UNSUPPORTED"},   {AVIERR_BADFORMAT, L"AVIERR_BADFORMAT"},
        {AVIERR_MEMORY, L"AVIERR_MEMORY"},             {AVIERR_INTERNAL, L"AVIERR_INTERNAL"},
        {AVIERR_BADFLAGS, L"AVIERR_BADFLAGS"},         {AVIERR_BADPARAM, L"AVIERR_BADPARAM"},
        {AVIERR_BADSIZE, L"AVIERR_BADSIZE"},           {AVIERR_BADHANDLE, L"AVIERR_BADHANDLE"},
        {AVIERR_FILEREAD, L"AVIERR_FILEREAD"},         {AVIERR_FILEWRITE, L"AVIERR_FILEWRITE"},
        {AVIERR_FILEOPEN, L"AVIERR_FILEOPEN"},         {AVIERR_COMPRESSOR, L"AVIERR_COMPRESSOR"},
        {AVIERR_NOCOMPRESSOR, L"AVIERR_NOCOMPRESSOR"}, {AVIERR_READONLY, L"AVIERR_READONLY"},
        {AVIERR_NODATA, L"AVIERR_NODATA"},             {AVIERR_BUFFERTOOSMALL, L"AVIERR_BUFFERTOOSMALL"},
        {AVIERR_CANTCOMPRESS, L"AVIERR_CANTCOMPRESS"}, {AVIERR_USERABORT, L"AVIERR_USERABORT"},
        {AVIERR_ERROR, L"AVIERR_ERROR"},
    };
    for (const SName& n : names)
        if (n.code == code) return n.name;
    return L"Unknow Error";
}

} // namespace NCineAvi

namespace {

void LogAviError(HRESULT code) {
    NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
        return NGEventLog::CMessage(CString(L"Failed to export avi error code: ") + NCineAvi::ErrorName(code));
    });
}

// What one export holds of the layer, released in reverse order however the
// export ends. The file is written under a name of its own beside the target
// and takes the target's name only once it is complete, so that a failure
// leaves whatever the target path held.
class CAviWriting {
public:
    explicit CAviWriting(const CAviFileLib& lib) : m_lib(lib) {}
    CAviWriting(const CAviWriting&) = delete;
    CAviWriting& operator=(const CAviWriting&) = delete;
    ~CAviWriting() {
        // The layer must let go of the file before it is removed. After a successful Commit m_temp
        // is empty and nothing is deleted.
        Close();
        if (!m_temp.empty()) NPlat::RemoveFile(m_temp);
    }

    bool Open(const CString& target) {
        m_target = target.ToUtf8();
        // The temporary file lies in the target's folder, so the later rename stays within one
        // file system and replaces the target in one step.
        std::string temp = m_target + ".XXXXXX";
        if (!NPlat::CreateUniqueFile(&temp, 0)) return false;
        // Set as soon as the file exists, so that the destructor removes it even when the layer
        // then fails to open it.
        m_temp = temp;
        // A file the user exports is read by others as other files are.
        NPlat::SetFileMode(m_temp, 0644);
        return m_lib.FileOpen(&m_file, CString::FromUtf8(m_temp)) == AVIERR_OK;
    }
    // Releases the layer's objects; true when the file is complete.
    bool Close() {
        // Releases the compressed stream before the stream it was made from, and the file last.
        // The result is the first error of the compressed stream or the file; that of the plain
        // stream is not looked at. Each pointer is cleared, so a second call releases nothing, but
        // it answers false because no file is open any more.
        HRESULT result = AVIERR_OK;
        if (m_compressed) result = m_lib.StreamRelease(m_compressed);
        m_compressed = nullptr;
        if (m_stream) m_lib.StreamRelease(m_stream);
        m_stream = nullptr;
        if (m_file) {
            const HRESULT closed = m_lib.FileRelease(m_file);
            if (result == AVIERR_OK) result = closed;
        } else {
            result = AVIERR_BADHANDLE;
        }
        m_file = nullptr;
        return result == AVIERR_OK;
    }
    // The complete file takes the target's name.
    bool Commit() {
        if (!Close()) return false;
        // When the rename fails m_temp keeps its name, so the destructor deletes the finished file
        // and the target stays as it was.
        if (std::rename(m_temp.c_str(), m_target.c_str()) != 0) return false;
        m_temp.clear();
        return true;
    }

    AVIFILE* m_file = nullptr;
    AVISTREAM* m_stream = nullptr;
    AVISTREAM* m_compressed = nullptr;

private:
    const CAviFileLib& m_lib;
    std::string m_target;
    std::string m_temp;
};

// Draws a copy of the frame's context at the frame size, without the zoom
// and panning of the viewport; false when the drawing failed.
bool RenderFrame(CVImageContext* frame, CVSurfaceGDI* surface, CSize size, CCtlFontInfo* font) {
    // Zoom and offset are changed on a copy, so the viewport on screen keeps its own.
    ref_ptr<CVImageContext> copy = frame->CreateCopy(true);
    copy->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1.0));
    copy->SetImageOffset(NVTransform::CSizeImg());
    surface->DrawImage(copy.get(), size, 1.0);
    if (font) surface->DrawViewportAnnots(copy.get(), *font);
    if (surface->GetDrawingErrorText().IsEmpty()) return true;
    NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
        return NGEventLog::CMessage(L"Cine AVI export: a frame failed to draw: %1") << surface->GetDrawingErrorText();
    });
    return false;
}

} // namespace

CCineAviExport::CCineAviExport(CUIViewport* viewport, bool viewportAnnotations)
    : m_viewport(viewport), m_bViewportAnnotations(viewportAnnotations) {}

CCineAviExport::~CCineAviExport() = default;

bool CCineAviExport::Export(const CString& fileName, const CString& fourCC, bool showOptions, int quality) {
    m_bCancelled = false;
    if (fileName.IsEmpty() || !m_viewport) return false;
    CVCineContext* cine = m_viewport->GetCineContext();
    // A playing cine would move on under the frames being written.
    if (!cine || !cine->IsCinePaused() || cine->GetFrameCount() == 0) return false;
    const int speed = cine->GetSpeed();
    int first = 0, last = 0;
    cine->GetFrameMinMax(&first, &last);

    // From here on each early return destroys avi, which closes what was opened and removes the
    // temporary file.
    const CAviFileLib& lib = CAviFileLib::Instance();
    CAviWriting avi(lib);
    if (!avi.Open(fileName)) {
        NGEventLog::LogIf(NGEventLog::Error, 32190, NGEventLog::CMessage(L"%1: failed to open AVI file") << fileName);
        return false;
    }

    // Frame 0 sets the size of the whole film, even when the range starts later, as one video
    // stream has one frame size.
    CVImageContext* firstContext = cine->GetFrame(0);
    if (!firstContext || !firstContext->GetImage()) return false;
    CSize size = firstContext->GetImage()->GetSize();
    if (size.cx <= 0 || size.cy <= 0) return false;
    if (m_bViewportAnnotations) {
        // The annotations need room: the longer side becomes at least 300.
        const int factor = 299 / std::max(size.cx, size.cy) + 1;
        // Whole-number scaling keeps the proportions: 128 x 100 gives 299 / 128 + 1 = 3 and so 384
        // x 300, while a longer side of 300 or more gives the factor 1.
        size = CSize(size.cx * factor, size.cy * factor);
    }
    // Rounds both sides down to a multiple of 4, so 514 becomes 512. A side below 4 becomes 0 and
    // ends the export.
    size = CSize(size.cx / 4 * 4, size.cy / 4 * 4);
    if (size.cx == 0 || size.cy == 0) return false;

    CCtlFontInfo fontCopy = m_viewport->GetFontInfo();
    // A null font is what tells RenderFrame to leave the annotations out.
    CCtlFontInfo* font = m_bViewportAnnotations ? &fontCopy : nullptr;
    CVSurfaceGDI surface(nullptr, eDisplayColor);
    // This drawing only provides the surface from which the bitmap's format and data length are
    // taken; the loop below draws the frame again if it is selected.
    CVImageContext* rangeFirst = cine->GetFrame(first);
    if (!rangeFirst || !RenderFrame(rangeFirst, &surface, size, font)) return false;
    CVCopyBitmap bitmap(&surface, false);
    bitmap.SetReverseScanLines(true);
    // The header with room for a colour table, as a bitmap format has it.
    struct SFormat {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } format;
    std::memset(&format, 0, sizeof format);
    bitmap.GetBitmapInfoHeader(&format.header);
    const int pixelLength = bitmap.GetPixelDataLength();

    AVISTREAMINFO info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = 10;
    // Rate divided by scale is the number of frames per second: a speed of 15 gives 150 / 10 = 15.
    info.dwRate = static_cast<DWORD>(speed) * 10;
    info.dwSuggestedBufferSize = static_cast<DWORD>(pixelLength);
    // A bitmap height may be negative to mark the row order, but the frame rectangle needs the
    // plain height.
    info.rcFrame = RECT{0, 0, format.header.biWidth, std::abs(format.header.biHeight)};
    std::wcsncpy(info.szName, L"Cine AVI Export", 63);
    if (lib.FileCreateStream(avi.m_file, &avi.m_stream, info) != AVIERR_OK) return false;

    AVICOMPRESSOPTIONS options{};
    options.fccType = streamtypeVIDEO;
    options.fccHandler = NCineAvi::FourCCOf(fourCC);
    // The layer's quality runs from 0 to 10000: 85 becomes 8500, and 150 is first cut to 100 and
    // becomes 10000.
    options.dwQuality = static_cast<DWORD>(std::clamp(quality, 0, 100)) * 100;
    options.dwFlags = AVICOMPRESSF_VALID;
    if (showOptions && !NViewAviOptions::Choose(m_viewport, &options)) {
        m_bCancelled = true;
        return false;
    }
    // Asked after the dialog, because the user may have chosen another compressor there.
    if (lib.FindCompressor(options.fccHandler) != AVIERR_OK) {
        // A code of another system's compressor (the default's among them)
        // still gives a film: in motion JPEG, which every layer has.
        NGEventLog::LogIf(NGEventLog::Warning, -1, [&] {
            return NGEventLog::CMessage(L"Cine AVI export: no compressor for the code \"%1\" here, \"%2\" is used")
                   << NCineAvi::CodeText(options.fccHandler) << NCineAvi::CodeText(kMotionJpeg);
        });
        options.fccHandler = kMotionJpeg;
    }
    if (lib.MakeCompressedStream(&avi.m_compressed, avi.m_stream, options) != AVIERR_OK) return false;

    // The 40 bytes of the header plus 4 for each colour in use: 1064 with 256 colours, 40 without
    // a table. SFormat has room for 256 colours at most.
    const LONG formatLength = static_cast<LONG>(40 + 4 * format.header.biClrUsed);
    if (const HRESULT set = lib.StreamSetFormat(avi.m_compressed, 0, &format, formatLength); set != AVIERR_OK) {
        LogAviError(set);
        return false;
    }

    std::vector<BYTE> pixels(static_cast<std::size_t>(pixelLength));
    // Counts the frames written, not those of the cine, so skipped frames leave no gap: with
    // frames 3 to 7 and 5 not selected, frame 6 is written at position 2.
    LONG position = 0;
    for (int i = first; i <= last; ++i) {
        if (!cine->IsFrameSelected(i)) continue;
        CVImageContext* frame = cine->GetFrame(i);
        // One frame that cannot be drawn, read or written gives up the whole film, so no film with
        // missing frames reaches the target.
        if (!frame || !RenderFrame(frame, &surface, size, font)) return false;
        if (!bitmap.WritePixelData(pixels.data(), false)) return false;
        if (const HRESULT wrote = lib.StreamWrite(avi.m_compressed, position, pixels.data(), pixelLength);
            wrote != AVIERR_OK) {
            LogAviError(wrote);
            return false;
        }
        ++position;
    }
    // Closing comes first within Commit, so an error that shows only when the layer finishes the
    // file still keeps it from the target.
    if (avi.Commit()) return true;
    NGEventLog::LogIf(NGEventLog::Error, -1,
                      NGEventLog::CMessage(L"%1: the AVI file could not be completed") << fileName);
    return false;
}
