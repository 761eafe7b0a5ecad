// CDlgAboutBox: the workstation's about box: the product picture over a
// page with the legal texts and the versions; a button swaps the picture
// for the list of patched program files, and Ctrl + double-click on the
// picture's hot area shows the credits for a while.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/dialog.h"
#include "widgetry/staticbitmap.h"

class CWebBrowser;
class ILVProductDescription;

class CDlgAboutBox : public CDialog {
public:
    static constexpr UINT kTemplate = 30540;
    static constexpr int kVersionList = 282;
    static constexpr int kProductBitmap = 619;
    static constexpr int kVersionsButton = 280;
    static constexpr int kPageView = 688;
    static constexpr int kCreditsView = 691;
    static constexpr UINT_PTR kCreditsTimer = 100;
    static constexpr UINT kCreditsMs = 145000;
    // The hot area of the credits gesture, relative to the picture's corner.
    static constexpr RECT kCreditsArea = {25, 180, 118, 270};

    explicit CDlgAboutBox(CWnd* parent);

    // The path of the program whose folder the version list shows; the
    // running program's unless a caller sets another before the box opens.
    void SetProgramPath(const CString& path) { m_sMainProgramPath = path; }
    // Whether a Ctrl + double-click at point (client coordinates) with flags
    // shows the credits, given the picture's top-left corner.
    static bool IsCreditsGesture(UINT flags, CPoint point, CPoint bitmapCorner);
    // The workstation's version line: the product line, the service pack's
    // suffix and, for a pre-release program, its "PreRelease" text.
    static CString GetWorkstationVersion(ILVProductDescription* product, const CString& programPath);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnVersionsButton();
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    void FillVersionList(const CString& folder);
    CWebBrowser* View(int id) const;
    // Shows the file in the view (the browser shows no other page).
    void Navigate(int id, const CString& path);
    void Blank(int id);

    CString m_sMainProgramPath;
    CUIStaticBitmap m_productBitmap;
    CListCtrl m_versionList;

    DECLARE_MESSAGE_MAP()
};
