#include "paneforge/framework/dlgtagcine.h"

#include "modelcore/image.h"
#include "modelcore/series.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/resources.h"

#include <vector>

namespace {

constexpr UINT kTagCineTemplate = 10551;
constexpr int kSeriesListId = 1138, kImageListId = 1125;
constexpr int kSelectAllId = 1126, kSelectNoneId = 1127, kCheckId = 1128, kUncheckId = 1129;
constexpr int kTagCineHelpId = 0xE146;
constexpr UINT kSeriesColumns[] = {10122, 10123, 10124};
constexpr UINT kImageColumnIndex = 10125, kImageColumnNumber = 10126, kImageColumnFrame = 10121,
               kImageColumnAcquisition = 10127, kImageColumnSlice = 10128;
constexpr UINT kValueMissing = 10254;
constexpr int kSeriesColumnWidth = 100, kImageColumnWidth = 50;
constexpr int kFrameColumn = 2; // the image list's frame-number column

CString LoadText(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

const CDSeries* SeriesOf(const CVImageContext* frame) {
    const CDImage* image = frame ? frame->GetImage() : nullptr;
    return image ? image->GetSeries() : nullptr;
}

bool IsChecked(UINT state) { return (state & LVIS_STATEIMAGEMASK) >= INDEXTOSTATEIMAGEMASK(2); }

// A number of the image, or the text of a missing value.
CString NumberText(bool present, int value) {
    if (!present) return LoadText(kValueMissing);
    CString text;
    text.Format(L"%d", value);
    return text;
}

} // namespace

CUIDlgTagCineImages::CUIDlgTagCineImages(CVCineContext* cine, CWnd* parent)
    : CUIDialogEx(kTagCineTemplate, parent), m_cine(cine) {}

void CUIDlgTagCineImages::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kSeriesListId, m_seriesList);
    DDX_Control(dx, kImageListId, m_imageList);
    DDX_Control(dx, kSelectAllId, m_selectAll);
    DDX_Control(dx, kSelectNoneId, m_selectNone);
    DDX_Control(dx, kCheckId, m_check);
    DDX_Control(dx, kUncheckId, m_uncheck);
    DDX_Control(dx, kTagCineHelpId, m_help);
    DDX_Control(dx, IDOK, m_ok);
}

BOOL CUIDlgTagCineImages::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    if (!m_cine->IsCineMultiSeries()) {
        // One series: the image list takes the series list's place too.
        CRect series, images;
        m_seriesList.GetWindowRect(&series);
        m_imageList.GetWindowRect(&images);
        ScreenToClient(&series);
        ScreenToClient(&images);
        m_seriesList.ShowWindow(SW_HIDE);
        m_imageList.MoveWindow(images.left, series.top, images.Width(), images.bottom - series.top);
    }
    m_imageList.InitSizing(0, 0, 100, 100);
    for (CUIControl<CButton>* button : {&m_selectAll, &m_selectNone, &m_check, &m_uncheck})
        button->InitSizing(100, 0, 100, 0);
    m_help.InitSizing(100, 100, 100, 100);
    m_ok.InitSizing(100, 100, 100, 100);
    m_seriesList.InitSizing(0, 0, 100, 0);
    for (CListCtrl* list : {static_cast<CListCtrl*>(&m_seriesList), static_cast<CListCtrl*>(&m_imageList)})
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    FillSeriesList();
    if (m_seriesList.GetItemCount() > 0)
        FillImageList(reinterpret_cast<const CDSeries*>(m_seriesList.GetItemData(0)));
    UpdateOk();
    // (A hidden series list could not take the keys.)
    if (m_seriesList.IsWindowVisible())
        m_seriesList.SetFocus();
    else
        m_imageList.SetFocus();
    return FALSE; // the focus is set
}

void CUIDlgTagCineImages::FillSeriesList() {
    m_filling = true;
    for (int c = 0; c < static_cast<int>(std::size(kSeriesColumns)); ++c)
        m_seriesList.InsertColumn(c, LoadText(kSeriesColumns[c]), LVCFMT_LEFT, kSeriesColumnWidth);
    int row = -1;
    const CDSeries* last = nullptr;
    for (int i = 0; i < m_cine->GetFrameCount(); ++i) {
        const CDSeries* series = SeriesOf(m_cine->GetFrame(i));
        if (row < 0 || series != last) {
            CString ordinal;
            ordinal.Format(L"%d", row + 2);
            row = m_seriesList.InsertItem(m_seriesList.GetItemCount(), ordinal);
            m_seriesList.SetItemText(row, 1, series ? series->GetDescription() : CString());
            m_seriesList.SetItemText(row, 2, series ? series->GetModality() : CString());
            m_seriesList.SetItemData(row, reinterpret_cast<DWORD_PTR>(series));
            m_seriesList.SetCheck(row, FALSE);
            last = series;
        }
        if (m_cine->IsFrameSelected(i)) m_seriesList.SetCheck(row, TRUE);
    }
    if (m_seriesList.GetItemCount() > 0) m_seriesList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_filling = false;
}

void CUIDlgTagCineImages::FillImageList(const CDSeries* series) {
    m_filling = true;
    m_listed = false;
    m_imageList.SendMessage(WM_SETREDRAW, FALSE);
    m_imageList.DeleteAllItems();
    while (m_imageList.DeleteColumn(0)) {
    }
    m_imageList.InsertColumn(0, LoadText(kImageColumnIndex), LVCFMT_LEFT, kImageColumnWidth);
    m_imageList.InsertColumn(1, LoadText(kImageColumnNumber), LVCFMT_RIGHT, kImageColumnWidth);
    m_imageList.InsertColumn(2, LoadText(kImageColumnFrame), LVCFMT_RIGHT, kImageColumnWidth);
    m_imageList.InsertColumn(3, LoadText(kImageColumnAcquisition), LVCFMT_RIGHT, kImageColumnWidth);
    m_imageList.InsertColumn(4, LoadText(kImageColumnSlice), LVCFMT_RIGHT, kImageColumnWidth);
    m_checked = 0;
    bool framesOfOneImage = false;
    const CDImage* previous = nullptr;
    for (int i = 0; i < m_cine->GetFrameCount(); ++i) {
        const CVImageContext* frame = m_cine->GetFrame(i);
        if (SeriesOf(frame) != series) continue;
        const CDImage* image = frame->GetImage();
        if (image && image == previous) framesOfOneImage = true;
        previous = image;
        CString index;
        index.Format(L"%3d", i + 1);
        const int row = m_imageList.InsertItem(m_imageList.GetItemCount(), index);
        int number = 0;
        m_imageList.SetItemText(row, 1, NumberText(image && image->GetImageNumber(&number), number));
        m_imageList.SetItemText(row, 2, NumberText(true, frame->GetFrameIndex() + 1));
        m_imageList.SetItemText(row, 3, NumberText(image && image->GetAcquisitionNumber(&number), number));
        double location = 0;
        CString slice = LoadText(kValueMissing);
        if (image && image->GetSliceLocation(&location)) slice.Format(L"%.2f", location);
        m_imageList.SetItemText(row, 4, slice);
        m_imageList.SetItemData(row, static_cast<DWORD_PTR>(i));
        const bool selected = m_cine->IsFrameSelected(i);
        m_imageList.SetCheck(row, selected ? TRUE : FALSE);
        if (selected) ++m_checked;
    }
    if (!framesOfOneImage) m_imageList.DeleteColumn(kFrameColumn);
    if (m_imageList.GetItemCount() > 0) m_imageList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_imageList.SendMessage(WM_SETREDRAW, TRUE);
    m_series = series;
    m_listed = true;
    m_filling = false;
}

void CUIDlgTagCineImages::ReloadImageChecks() {
    m_filling = true;
    m_checked = 0;
    for (int row = 0; row < m_imageList.GetItemCount(); ++row) {
        const bool selected = m_cine->IsFrameSelected(static_cast<int>(m_imageList.GetItemData(row)));
        m_imageList.SetCheck(row, selected ? TRUE : FALSE);
        if (selected) ++m_checked;
    }
    m_filling = false;
}

int CUIDlgTagCineImages::ListedSeriesRow() const {
    if (!m_listed) return -1;
    for (int row = 0; row < m_seriesList.GetItemCount(); ++row)
        if (reinterpret_cast<const CDSeries*>(m_seriesList.GetItemData(row)) == m_series) return row;
    return -1;
}

void CUIDlgTagCineImages::OnSeriesListChanged(const NMLISTVIEW& change) {
    if (change.iItem < 0 || !(change.uChanged & LVIF_STATE)) return;
    const auto* series = reinterpret_cast<const CDSeries*>(change.lParam);
    const bool gainsFocus = (change.uNewState & LVIS_FOCUSED) && !(change.uOldState & LVIS_FOCUSED);
    if (gainsFocus && (!m_listed || series != m_series)) {
        FillImageList(series);
    } else if (IsChecked(change.uOldState) != IsChecked(change.uNewState)) {
        const bool select = IsChecked(change.uNewState);
        for (int i = 0; i < m_cine->GetFrameCount(); ++i)
            if (SeriesOf(m_cine->GetFrame(i)) == series) m_cine->SelectFrame(i, select);
        if (m_listed && series == m_series) ReloadImageChecks();
    }
}

void CUIDlgTagCineImages::OnImageListChanged(const NMLISTVIEW& change) {
    if (change.iItem < 0 || !(change.uChanged & LVIF_STATE)) return;
    const int frame = static_cast<int>(change.lParam);
    if ((change.uNewState & LVIS_FOCUSED) && !(change.uOldState & LVIS_FOCUSED)) m_cine->SetCurrentFrameIndex(frame);
    if (IsChecked(change.uOldState) == IsChecked(change.uNewState)) return;
    const bool select = IsChecked(change.uNewState);
    m_cine->SelectFrame(frame, select);
    m_checked += select ? 1 : -1;
    if (m_checked == 0 || (select && m_checked == 1)) {
        // The series row follows its images, without selecting them all.
        const int row = ListedSeriesRow();
        if (row >= 0) {
            m_filling = true;
            m_seriesList.SetCheck(row, m_checked > 0 ? TRUE : FALSE);
            m_filling = false;
        }
    }
}

void CUIDlgTagCineImages::UpdateOk() { m_ok.EnableWindow(m_cine->HasSelectedFrames() ? TRUE : FALSE); }

LRESULT CUIDlgTagCineImages::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        const bool series = header->idFrom == kSeriesListId, images = header->idFrom == kImageListId;
        if (header->code == LVN_ITEMCHANGED && (series || images)) {
            if (!m_filling) {
                const auto& change = *reinterpret_cast<const NMLISTVIEW*>(lParam);
                if (series)
                    OnSeriesListChanged(change);
                else
                    OnImageListChanged(change);
                UpdateOk();
            }
            return 0;
        }
    }
    return CUIDialogEx::WindowProc(message, wParam, lParam);
}

BOOL CUIDlgTagCineImages::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id >= kSelectAllId && id <= kUncheckId) {
        if (id == kSelectAllId || id == kSelectNoneId) {
            m_imageList.SetItemState(-1, id == kSelectAllId ? LVIS_SELECTED : 0, LVIS_SELECTED);
            m_imageList.SetFocus();
        } else {
            std::vector<int> rows;
            for (int row = m_imageList.GetNextItem(-1, LVNI_SELECTED); row >= 0;
                 row = m_imageList.GetNextItem(row, LVNI_SELECTED))
                rows.push_back(row);
            for (int row : rows) m_imageList.SetCheck(row, id == kCheckId ? TRUE : FALSE);
        }
        UpdateOk();
        return TRUE;
    }
    return CUIDialogEx::OnCommand(wParam, lParam);
}

void CUIDlgTagCineImages::OnOK() {
    if (m_cine->HasSelectedFrames()) CUIDialogEx::OnOK();
}

void CUIDlgTagCineImages::OnCancel() {
    if (m_cine->HasSelectedFrames()) CUIDialogEx::OnCancel();
}
