/*
 * Sizes the about box to its product picture, shows the prepared page in a browser view and
 * switches between picture, version list and credits. There is no mode flag: the handlers ask
 * which windows are visible and decide from that. The versions button swaps the picture and the
 * list, ending the credits first if they are showing; the credits gesture hides picture and page
 * until the timer or that button brings the page back. Both browser views are driven through
 * Navigate and Blank, which set the one page a view may show. The version list is filled on its
 * first showing and then kept.
 */
#include "toolsuite/dialogs/dlgaboutbox.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/userinfo.h"
#include "basecraft/versioninfo.h"
#include "basecraft/winversion.h"
#include "basecraft/rg.h"
#include "basecraft/sysutil.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/systeminfo.h"
#include "platform/com.h"
#include "platform/elfsection.h"
#include "platform/ui/input.h"
#include "platform/ui/webbrowser.h"
#include "toolsuite/dialogs/aboutpage.h"
#include "toolsuite/dialogs/abouttexts.h"
#include "widgetry/msgstr.h"
#include "widgetry/waitcursor.h"
#include "widgetry/wndutils.h"

#include <algorithm>
#include <vector>

namespace {

constexpr UINT kNoPatchedFiles = 30665;
constexpr UINT kFileTitle = 30705;
constexpr UINT kCaption = 30821;
constexpr UINT kBuildTitle = 30822;
constexpr UINT kPatchTitle = 30823;

CString Text(UINT id) { return CUIMsgStr(id, 0).ToString(); }

// The application data folder as a plain folder.
CString DataFolder() {
    CString folder = NGUserInfo::GetApplicationDataURL();
    if (folder.Left(7) == L"file://") folder = folder.Mid(7);
    return NGFileUtils::GetNormalizedPath(folder);
}

CString FileUrl(const CString& path) { return path.Left(1) == L"/" ? L"file://" + path : path; }

// Whether the file carries a version record at all; asked before loading
// one so that the many files without one are not logged as failures.
bool HasVersionInfo(const CString& path) {
    std::vector<unsigned char> section;
    return NPlat::ReadElfSection(path.ToUtf8(), ".lvversion", 64 * 1024, &section);
}

// With grow, only the right and bottom edges move and the top-left corner stays; without it the
// whole rectangle shifts and keeps its size. A null window is ignored, so GetDlgItem's result can
// be passed unchecked.
void MoveBy(CWnd* wnd, int dx, int dy, bool grow) {
    if (!wnd) return;
    CRect r = NUIWndUtils::GetCoords(wnd);
    if (grow) {
        r.right += dx;
        r.bottom += dy;
    } else {
        r.OffsetRect(dx, dy);
    }
    wnd->MoveWindow(&r, TRUE);
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgAboutBox, CDialog)
ON_BN_CLICKED(CDlgAboutBox::kVersionsButton, OnVersionsButton)
ON_WM_LBUTTONDBLCLK()
ON_WM_TIMER()
END_MESSAGE_MAP()

CDlgAboutBox::CDlgAboutBox(CWnd* parent) : CDialog(kTemplate, parent) {}

// The hot area moves with the picture: for a corner at (10, 20) it spans x 35 to 127 and y 200 to
// 289, since PtInRect leaves out the right and bottom edges.
bool CDlgAboutBox::IsCreditsGesture(UINT flags, CPoint point, CPoint bitmapCorner) {
    if (!(flags & MK_CONTROL)) return false;
    CRect area(kCreditsArea);
    area.OffsetRect(bitmapCorner.x, bitmapCorner.y);
    return area.PtInRect(point) != FALSE;
}

CString CDlgAboutBox::GetWorkstationVersion(ILVProductDescription* product, const CString& programPath) {
    CGVersionInfo info(programPath);
    const bool loaded = HasVersionInfo(programPath) && info.Load();
    CString version =
        NAboutTexts::GetProductText(product->GetName(), product->GetSecondText(), product->GetThirdText()) +
        NAboutTexts::GetServicePackSuffix();
    // Flags and texts are asked only of a loaded record; without one the line ends after the
    // service pack's suffix.
    if (loaded && info.HasFlag(CGVersionInfo::VS_FF_PRERELEASE)) {
        const CString preRelease = info.QueryValue(L"PreRelease");
        if (!preRelease.IsEmpty()) version += L" (" + preRelease + L")";
    }
    return version;
}

void CDlgAboutBox::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kVersionList, m_versionList);
    DDX_Control(dx, kProductBitmap, m_productBitmap);
}

// Null when the control does not exist or is no browser; Navigate and Blank then do nothing.
CWebBrowser* CDlgAboutBox::View(int id) const { return dynamic_cast<CWebBrowser*>(GetDlgItem(id)); }

void CDlgAboutBox::Navigate(int id, const CString& path) {
    CWebBrowser* view = View(id);
    if (!view || path.IsEmpty()) return;
    // The permitted page and its folder are set before navigating, because the view refuses any
    // other page. An empty path, which Prepare gives when the copy cannot be made, has already
    // returned above and leaves the view as it was.
    view->SetPermittedPage(FileUrl(path));
    view->AdmitPageFolder(true);
    view->Navigate(FileUrl(path));
}

void CDlgAboutBox::Blank(int id) {
    // The browser shows only its permitted page: taking that away is the
    // blank page, and the page is loaded afresh on the next showing.
    if (CWebBrowser* view = View(id)) view->SetPermittedPage(CString());
}

BOOL CDlgAboutBox::OnInitDialog() {
    CDialog::OnInitDialog();
    // A _com_error from any step below is logged and the box still opens, with whatever was set up
    // before the throw. The missing system object is thrown as E_POINTER to take the same way out.
    try {
        ILVSystemInfo_01* system = CSystemInfo::Instance();
        if (!system) throw _com_error(E_POINTER);
        ILVProductDescription* product = system->GetProductDescription();
        m_productBitmap.LoadBitmapW(product->GetBitmapId());

        const CRect bitmapRect = NUIWndUtils::GetCoords(&m_productBitmap);
        const CSize picture = m_productBitmap.GetSizeBitmap();
        // How far the picture exceeds its control, cut off at 0 so that a small picture never
        // shrinks the box: a picture 500 wide in a control 420 wide gives dx 80, one 400 wide
        // gives 0.
        const int dx = std::max(0, static_cast<int>(picture.cx) - bitmapRect.Width());
        const int dy = std::max(0, static_cast<int>(picture.cy) - bitmapRect.Height());

        m_versionList.SetExtendedStyle(m_versionList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
        MoveBy(this, dx, dy, true);
        MoveBy(&m_versionList, dx, dy, true);
        MoveBy(&m_productBitmap, dx, dy, true);

        CWnd* page = GetDlgItem(kPageView);
        CWnd* credits = GetDlgItem(kCreditsView);
        // The page's bottom follows the box down: it starts below the grown
        // picture, and would otherwise lose what the picture gained and leave
        // that much blank above the buttons (or vanish under a tall picture).
        MoveBy(page, 0, dy, true);
        // Read only after the moves above, because credits and page are placed against the list's
        // grown edges. With the list ending at 300 and the page at 500, the page then spans 310 to
        // 490, and the credits run from the list's top to 490, covering both areas.
        const CRect list = NUIWndUtils::GetCoords(&m_versionList);
        const CRect pageRect = page ? NUIWndUtils::GetCoords(page) : list;
        if (credits) {
            credits->ShowWindow(SW_HIDE);
            Blank(kCreditsView);
            CRect r(list.left, list.top, list.right, pageRect.bottom - 10);
            credits->MoveWindow(&r, TRUE);
        }
        if (page) {
            CRect r(list.left, list.bottom + 10, list.right, pageRect.bottom - 10);
            page->MoveWindow(&r, TRUE);
        }
        // The buttons keep their size and only follow the box's bottom right corner.
        MoveBy(GetDlgItem(kVersionsButton), dx, dy, false);
        MoveBy(GetDlgItem(IDOK), dx, dy, false);

        if (m_sMainProgramPath.IsEmpty()) m_sMainProgramPath = NGUserInfo::GetModuleFileNameW(nullptr);

        CCommonModuleInfo* common = CCommonModuleInfo::Instance();
        NAboutPage::SPageTexts texts;
        texts.operatingSystem = CGWinVersion::Instance().GetWinVersionString();
        texts.workstationVersion = GetWorkstationVersion(product, m_sMainProgramPath);
        texts.product =
            NAboutTexts::GetProductText(product->GetName(), product->GetSecondText(), product->GetThirdText());
        Navigate(kPageView, NAboutPage::Prepare(DataFolder(), common->GetDirWork(), texts));

        SetWindowText((CUIMsgStr(kCaption, 2) << product->GetName() << product->GetThirdText()).ToString());
        UpdateData(FALSE);
    } catch (const _com_error& error) {
        NGEventLog::LogIf(NGEventLog::Error, NAboutPage::kLogInit, [&]() -> NGEventLog::CMessage {
            CString text = error.Description();
            if (text.IsEmpty()) text = NGUtil::FormatHresult(error.Error());
            return NGEventLog::CMessage(L"Error initializing aboutbox: %1") << text;
        });
    }
    return TRUE;
}

void CDlgAboutBox::OnVersionsButton() {
    // Three cases: a visible list gives way to the picture; running credits end and the page
    // returns, the picture being hidden already; otherwise the picture is hidden. The last two go
    // on to show the list.
    if (m_versionList.IsWindowVisible()) {
        m_versionList.ShowWindow(SW_HIDE);
        m_productBitmap.ShowWindow(SW_SHOWNOACTIVATE);
        return;
    }
    CWnd* credits = GetDlgItem(kCreditsView);
    if (credits && credits->IsWindowVisible()) {
        credits->ShowWindow(SW_HIDE);
        Blank(kCreditsView);
        if (CWnd* page = GetDlgItem(kPageView)) page->ShowWindow(SW_SHOW);
    } else {
        m_productBitmap.ShowWindow(SW_HIDE);
    }
    FillVersionList(NGFileUtils::GetParent(m_sMainProgramPath));
    m_versionList.ShowWindow(SW_SHOWNOACTIVATE);
}

void CDlgAboutBox::FillVersionList(const CString& folder) {
    // Rows mean that an earlier showing has filled the list, so neither columns nor files are
    // added twice. This works for a folder without matches too, because the kNoPatchedFiles row is
    // inserted then.
    if (m_versionList.GetItemCount() != 0) return;
    CUIWaitCursor wait;
    m_versionList.InsertColumn(0, Text(kFileTitle), LVCFMT_LEFT);
    m_versionList.InsertColumn(1, Text(kBuildTitle), LVCFMT_LEFT);
    m_versionList.InsertColumn(2, Text(kPatchTitle), LVCFMT_LEFT);
    RG<CString> files;
    NGFileUtils::GetFileList(&files, folder + L"/*.*", true, false);
    int rows = 0;
    for (int i = 0; i < files.GetSize(); ++i) {
        const CString& path = files[i];
        if (!HasVersionInfo(path)) continue;
        CGVersionInfo info(path);
        if (!info.Load()) continue;
        const CString build = info.QueryValue(L"Build");
        // A file is listed when it is flagged as patched or has a "Build" text; one with neither
        // is passed over.
        if (!info.HasFlag(CGVersionInfo::VS_FF_PATCHED) && build.IsEmpty()) continue;
        // The other columns are set at the index InsertItem returns, while rows counts the files
        // listed.
        const int row = m_versionList.InsertItem(rows++, NGFileUtils::GetLeaf(path));
        m_versionList.SetItemText(row, 1, build);
        m_versionList.SetItemText(row, 2, info.QueryValue(L"Patch"));
    }
    if (rows == 0) {
        m_versionList.DeleteColumn(2);
        m_versionList.DeleteColumn(1);
        m_versionList.InsertItem(0, Text(kNoPatchedFiles));
    }
    const CString servicePack = NAboutTexts::GetServicePackText();
    if (!servicePack.IsEmpty()) {
        const int row = m_versionList.InsertItem(0, CString());
        m_versionList.SetItemText(row, 2, servicePack);
    }
    m_versionList.SetColumnWidth(0, LVSCW_AUTOSIZE);
    m_versionList.SetColumnWidth(1, LVSCW_AUTOSIZE);
    m_versionList.SetColumnWidth(2, LVSCW_AUTOSIZE_USEHEADER);
}

void CDlgAboutBox::OnLButtonDblClk(UINT flags, CPoint point) {
    // The gesture counts only while the picture is showing, so it does nothing over the version
    // list or during the credits.
    if (m_productBitmap.IsWindowVisible() &&
        IsCreditsGesture(flags, point, NUIWndUtils::GetCoords(&m_productBitmap).TopLeft())) {
        const CString path = DataFolder() + L"/credits.html";
        // Checked before anything is hidden: without the credits file, picture and page stay as
        // they are.
        if (!NGFileUtils::IsFile(path)) return;
        // The credits run for 145000 ms, that is 2 minutes and 25 seconds, unless the versions
        // button ends them sooner.
        SetTimer(kCreditsTimer, kCreditsMs);
        m_productBitmap.ShowWindow(SW_HIDE);
        if (CWnd* page = GetDlgItem(kPageView)) page->ShowWindow(SW_HIDE);
        if (CWnd* credits = GetDlgItem(kCreditsView)) credits->ShowWindow(SW_SHOW);
        Navigate(kCreditsView, path);
    }
    CDialog::OnLButtonDblClk(flags, point);
}

void CDlgAboutBox::OnTimer(UINT_PTR id) {
    CWnd* credits = GetDlgItem(kCreditsView);
    // The button may have ended the credits before the timer fires. Without this check the picture
    // would then come back while the version list is showing.
    if (credits && credits->IsWindowVisible()) {
        credits->ShowWindow(SW_HIDE);
        Blank(kCreditsView);
        if (CWnd* page = GetDlgItem(kPageView)) page->ShowWindow(SW_SHOW);
        m_productBitmap.ShowWindow(SW_SHOW);
    }
    CDialog::OnTimer(id);
}
