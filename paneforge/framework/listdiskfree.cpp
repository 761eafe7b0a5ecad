/*
 * Edits the limits of one drive at a time in a row below the list. An entry is split into a drive
 * label and a minimum/maximum control, and joined again when it is stored. The drive is only a
 * label, so the user changes the numbers but not the drive.
 */
#include "paneforge/framework/listdiskfree.h"

#include <algorithm>

namespace {

constexpr UINT kTemplate = 10006;
constexpr int kMinMaxId = 100;
constexpr int kMinLabelId = 130, kMaxLabelId = 131, kDriveLabelId = 132;

} // namespace

BOOL CListDiskFree::Create(DWORD style, const RECT& rect, CDialog* parent, UINT id) {
    // FALSE hides Add and Remove and makes a single click on an entry load it into the row.
    return CListItems::Create(style, rect, parent, id, kTemplate, FALSE);
}

void CListDiskFree::DoDataExchange(CDataExchange* dx) {
    CListItems::DoDataExchange(dx);
    DDX_Control(dx, kDriveLabelId, m_driveLabel);
    DDX_Control(dx, kMinLabelId, m_minLabel);
    DDX_Control(dx, kMaxLabelId, m_maxLabel);
}

void CListDiskFree::PlaceEditor(int y) {
    // Left to right: the drive, the minimum's label, the minimum, the maximum's label, the maximum.
    CRect unit(0, 0, 100, 100);
    MapDialogRect(&unit);
    // The mapped rectangle tells how many pixels 100 dialog units take. If that is 150, then 60
    // pixels are 60 * 100 / 150 = 40 units. The lower bound of 1 prevents a division by zero.
    const auto toUnitsX = [&](int px) { return px * 100 / std::max(1L, static_cast<long>(unit.Width())); };
    const auto toUnitsY = [&](int px) { return px * 100 / std::max(1L, static_cast<long>(unit.Height())); };
    const int drive = 24, minLabel = 30, gap = 4;
    const int left = drive + minLabel + 2 * gap;
    const int width = std::max(40, m_nListWidth - left);
    m_driveLabel.MoveWindow(0, y + 3, drive, m_nRowHeight - 3);
    m_minLabel.MoveWindow(drive + gap, y + 3, minLabel, m_nRowHeight - 3);
    const CRect dlu(toUnitsX(left), toUnitsY(y), toUnitsX(left + width), toUnitsY(y + m_nRowHeight));
    // This control takes dialog units while the labels take pixels. Its rectangle is read back
    // afterwards because the conversion rounds.
    if (m_minMax.Create(0, dlu, this, kMinMaxId, toUnitsX(width * 2 / 5))) {
        m_minMax.SetRange(0, 100);
        CRect placed;
        m_minMax.GetWindowRect(&placed);
        ScreenToClient(&placed);
        // With the control at x 62 and 200 pixels wide, the label starts at 62 + 80 + 4 = 146 and
        // is 40 - 4 = 36 wide.
        m_maxLabel.MoveWindow(placed.left + placed.Width() * 2 / 5 + gap, y + 3, placed.Width() / 5 - gap,
                              m_nRowHeight - 3);
    }
}

void CListDiskFree::GetEdit(CString* entry) {
    CString drive, limits;
    m_driveLabel.GetWindowText(drive);
    m_minMax.GetWindowTextW(limits);
    *entry = drive + L" " + limits;
}

void CListDiskFree::SetEdit(const CString& entry) {
    // "C: 10 90" gives the label "C:" and, from the fourth character on, the limits "10 90".
    m_driveLabel.SetWindowText(entry.Left(2).Str().c_str());
    m_minMax.SetWindowTextW(entry.Mid(3).Str().c_str());
}

void CListDiskFree::SetEditFocus() { m_minMax.SetFocus(); }

// No text is refused or rewritten here; OnReplace still turns down a duplicate.
bool CListDiskFree::Validate(CString*, int) { return true; }

BEGIN_MESSAGE_MAP(CListDiskFree, CListItems)
ON_EN_CHANGE(kMinMaxId, OnMinMaxChange)
END_MESSAGE_MAP()
