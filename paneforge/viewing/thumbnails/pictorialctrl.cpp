/*
 * Wraps an ActiveX control as an MFC window: Create makes it from its class ID, and the other
 * calls are passed on by dispatch ID through InvokeHelper or SetProperty. Each params array is a
 * list of argument types that InvokeHelper uses to read its variable arguments, so the compiler
 * does not check the two against each other. The wrapper keeps no copy of the studies, series or
 * images it hands over. It also observes palette changes from the first Create until its
 * destructor.
 */
#include "paneforge/viewing/thumbnails/pictorialctrl.h"

#include "paneforge/viewing/thumbnails/pictorialids.h"
#include "pixelvane/lut.h"

using namespace NUIPictorial;

CUIPictorialControl::~CUIPictorialControl() {
    // Detached first, so no palette message reaches an object that is being torn down. The window
    // is destroyed here, while this class is still whole, and not left to the base destructor.
    if (m_bObserving) CVMsgSystemPaletteChanged::DetachObserver(this);
    if (m_hWnd) DestroyWindow();
}

// The window class name is ignored, since the class ID decides what is created.
BOOL CUIPictorialControl::Create(const wchar_t*, const wchar_t* windowName, DWORD style, const RECT& rect,
                                 CWnd* parent, UINT id) {
    return Create(windowName, style, rect, parent, id, nullptr);
}

BOOL CUIPictorialControl::Create(const wchar_t* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                                 CFile* persist, BOOL storage, BSTR licenseKey) {
    // The flag keeps a second Create, for instance after a failed one, from attaching the observer
    // twice. A failed creation leaves it attached; OnNotify checks for a window, and the
    // destructor detaches.
    if (!m_bObserving) {
        CVMsgSystemPaletteChanged::AttachObserver(this);
        m_bObserving = true;
    }
    return CreateControl(kClsid, windowName, style, rect, parent, id, persist, storage, licenseKey);
}

void CUIPictorialControl::OnNotify(const CVMsgSystemPaletteChanged&) {
    // The control is our child: it is repainted with us.
    if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// A property of the control, not a method, so it goes through SetProperty and has no result.
void CUIPictorialControl::SetAllowDrop(BOOL allow) { SetProperty(dispAllowDrop, VT_BOOL, allow); }

void CUIPictorialControl::ClearAll() { InvokeHelper(dispClearAll, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr); }

BOOL CUIPictorialControl::AddStudy(const wchar_t* studyUid, const wchar_t* description) {
    // The VTS_ macros are string literals that join into one list, one entry per argument in
    // order. An added or reordered argument needs the same change here.
    static const BYTE params[] = VTS_BSTR VTS_BSTR;
    // Preset, so the answer is FALSE if the call stores nothing. A failing dispatch call throws
    // instead of returning.
    BOOL result = FALSE;
    InvokeHelper(dispAddStudy, DISPATCH_METHOD, VT_BOOL, &result, params, studyUid, description);
    return result;
}

BOOL CUIPictorialControl::AddSeries(const wchar_t* studyUid, const wchar_t* seriesUid, const wchar_t* description) {
    static const BYTE params[] = VTS_BSTR VTS_BSTR VTS_BSTR;
    BOOL result = FALSE;
    InvokeHelper(dispAddSeries, DISPATCH_METHOD, VT_BOOL, &result, params, studyUid, seriesUid, description);
    return result;
}

BOOL CUIPictorialControl::AddImages(const wchar_t* seriesUid, const wchar_t* imageUids, long frameCount,
                                    const wchar_t* frames, const wchar_t* descriptions) {
    // Five entries for five arguments; the long frameCount matches VTS_I4, as long has 32 bits on
    // Windows.
    static const BYTE params[] = VTS_BSTR VTS_BSTR VTS_I4 VTS_BSTR VTS_BSTR;
    BOOL result = FALSE;
    InvokeHelper(dispAddImages, DISPATCH_METHOD, VT_BOOL, &result, params, seriesUid, imageUids, frameCount, frames,
                 descriptions);
    return result;
}

BOOL CUIPictorialControl::SelectImages(const wchar_t* imageUids, BOOL select) {
    static const BYTE params[] = VTS_BSTR VTS_BOOL;
    BOOL result = FALSE;
    InvokeHelper(dispSelectImages, DISPATCH_METHOD, VT_BOOL, &result, params, imageUids, select);
    return result;
}

CString CUIPictorialControl::GetSelectedImages() {
    CString result;
    // The method takes no arguments, hence the null type list. InvokeHelper stores a returned BSTR
    // in a CString, so there is no string to free here.
    InvokeHelper(dispGetSelectedImages, DISPATCH_METHOD, VT_BSTR, &result, nullptr);
    return result;
}

BOOL CUIPictorialControl::HighlightFrames(const wchar_t* frameUids, BOOL highlight) {
    static const BYTE params[] = VTS_BSTR VTS_BOOL;
    BOOL result = FALSE;
    InvokeHelper(dispHighlightFrames, DISPATCH_METHOD, VT_BOOL, &result, params, frameUids, highlight);
    return result;
}

CString CUIPictorialControl::GetHighlightedFrames() {
    CString result;
    InvokeHelper(dispGetHighlightedFrames, DISPATCH_METHOD, VT_BSTR, &result, nullptr);
    return result;
}

BOOL CUIPictorialControl::SetThumbnail(const wchar_t* imageUid, long frame, const VARIANT& bitmap, long requestType) {
    static const BYTE params[] = VTS_BSTR VTS_I4 VTS_VARIANT VTS_I4;
    BOOL result = FALSE;
    InvokeHelper(dispSetThumbnail, DISPATCH_METHOD, VT_BOOL, &result, params, imageUid, frame, bitmap, requestType);
    return result;
}

BOOL CUIPictorialControl::SetSeriesDisplayMode(const wchar_t* seriesUid, long mode) {
    static const BYTE params[] = VTS_BSTR VTS_I4;
    BOOL result = FALSE;
    InvokeHelper(dispSetSeriesDisplayMode, DISPATCH_METHOD, VT_BOOL, &result, params, seriesUid, mode);
    return result;
}

BOOL CUIPictorialControl::SetOption(long option, long value) {
    static const BYTE params[] = VTS_I4 VTS_I4;
    BOOL result = FALSE;
    InvokeHelper(dispSetOption, DISPATCH_METHOD, VT_BOOL, &result, params, option, value);
    return result;
}

void CUIPictorialControl::Update() { InvokeHelper(dispUpdate, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr); }

BOOL CUIPictorialControl::SetOptionStr(long option, const wchar_t* value) {
    static const BYTE params[] = VTS_I4 VTS_BSTR;
    BOOL result = FALSE;
    InvokeHelper(dispSetOptionStr, DISPATCH_METHOD, VT_BOOL, &result, params, option, value);
    return result;
}

BOOL CUIPictorialControl::RemoveStudy(const wchar_t* studyUid) {
    static const BYTE params[] = VTS_BSTR;
    BOOL result = FALSE;
    InvokeHelper(dispRemoveStudy, DISPATCH_METHOD, VT_BOOL, &result, params, studyUid);
    return result;
}

long CUIPictorialControl::GetMultiFrameDisplayMode(const wchar_t* imageUid) {
    static const BYTE params[] = VTS_BSTR;
    // Zero is the answer if the call stores nothing, so it cannot be told apart from a mode 0 the
    // control reports.
    long result = 0;
    InvokeHelper(dispGetMultiFrameDisplayMode, DISPATCH_METHOD, VT_I4, &result, params, imageUid);
    return result;
}

void CUIPictorialControl::SetLocaleId(const wchar_t* localeId) {
    static const BYTE params[] = VTS_BSTR;
    // VT_EMPTY goes with a null result pointer: the method returns nothing, and only an exception
    // tells of a failure.
    InvokeHelper(dispSetLocaleId, DISPATCH_METHOD, VT_EMPTY, nullptr, params, localeId);
}

BOOL CUIPictorialControl::LoadLocaleDb(const wchar_t* path) {
    static const BYTE params[] = VTS_BSTR;
    BOOL result = FALSE;
    InvokeHelper(dispLoadLocaleDb, DISPATCH_METHOD, VT_BOOL, &result, params, path);
    return result;
}

void CUIPictorialControl::SetColor(long index, unsigned long color) {
    static const BYTE params[] = VTS_I4 VTS_I4;
    // A COLORREF's bits as the I4 the member declares.
    InvokeHelper(dispSetColor, DISPATCH_METHOD, VT_EMPTY, nullptr, params, index,
                 static_cast<LONG>(static_cast<DWORD>(color)));
}

void CUIPictorialControl::SetActiveViewport(const wchar_t* imageUids) {
    static const BYTE params[] = VTS_BSTR;
    InvokeHelper(dispSetActiveViewport, DISPATCH_METHOD, VT_EMPTY, nullptr, params, imageUids);
}
