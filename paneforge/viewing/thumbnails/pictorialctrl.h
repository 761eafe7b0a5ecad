// CUIPictorialControl: the host-side window of the thumbnail index control.
// It creates the control by its class as its only child and calls the
// members the host uses by their dispatch ids; a system palette change
// repaints the whole index.
#pragma once

#include "basecraft/messages.h"
#include "platform/ui/olecontainer.h"

class CVMsgSystemPaletteChanged;

class CUIPictorialControl : public COleContainerWnd, public TIObserver<CVMsgSystemPaletteChanged> {
public:
    CUIPictorialControl() = default;
    // Detaches from the palette message, then destroys the window.
    ~CUIPictorialControl() override;

    // Both create the control (the class name is not used); FALSE when it
    // cannot be created (not registered, creation refused).
    BOOL Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;
    BOOL Create(const wchar_t* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, CFile* persist,
                BOOL storage = FALSE, BSTR licenseKey = nullptr);

    void OnNotify(const CVMsgSystemPaletteChanged& message) override;

    // The members, by dispatch id. Failed calls throw the framework's
    // exceptions (COleException, COleDispatchException).
    void SetAllowDrop(BOOL allow);
    void ClearAll();
    BOOL AddStudy(const wchar_t* studyUid, const wchar_t* description);
    BOOL AddSeries(const wchar_t* studyUid, const wchar_t* seriesUid, const wchar_t* description);
    BOOL AddImages(const wchar_t* seriesUid, const wchar_t* imageUids, long frameCount, const wchar_t* frames,
                   const wchar_t* descriptions);
    BOOL SelectImages(const wchar_t* imageUids, BOOL select);
    CString GetSelectedImages();
    BOOL HighlightFrames(const wchar_t* frameUids, BOOL highlight);
    CString GetHighlightedFrames();
    // bitmap: a one-dimensional byte array holding a packed DIB.
    BOOL SetThumbnail(const wchar_t* imageUid, long frame, const VARIANT& bitmap, long requestType);
    BOOL SetSeriesDisplayMode(const wchar_t* seriesUid, long mode);
    BOOL SetOption(long option, long value);
    void Update();
    BOOL SetOptionStr(long option, const wchar_t* value);
    BOOL RemoveStudy(const wchar_t* studyUid);
    long GetMultiFrameDisplayMode(const wchar_t* imageUid);
    void SetLocaleId(const wchar_t* localeId);
    BOOL LoadLocaleDb(const wchar_t* path);
    void SetColor(long index, unsigned long color);
    void SetActiveViewport(const wchar_t* imageUids);

private:
    bool m_bObserving = false;
};
