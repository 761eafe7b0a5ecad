/*
 * Stacks a read-only area over the caller's area and drives both as one. OnInitDialog builds the
 * windows from the outside in, because each needs its parent to exist: splitter, read-only area,
 * scroll window, caller's area. Updates go to both areas, while ApplyChanges concerns the caller's
 * alone.
 */
#include "common/desktop/lvinfoarea.h"

#include "widgetry/scrollwndex.h"
#include "widgetry/splitterex.h"

CLVInfoArea::CLVInfoArea(CLVInfoDlgArea* second) : CLVInfoDlgArea(IDD, nullptr), m_second(second) {}

CLVInfoArea::~CLVInfoArea() {
    // Destroying this window also destroys its child windows, the caller's among them; the
    // caller's C++ object remains.
    if (m_hWnd) DestroyWindow();
}

bool CLVInfoArea::Create(CWnd* parent) { return CDialog::Create(IDD, parent) != FALSE; }

// A refusal by the second area returns before the read-only one is touched, so both keep showing
// the same object.
template <class T>
bool CLVInfoArea::UpdateBoth(const T* object) {
    // The caller's area decides whether the shown object may change.
    if (!m_second || !m_second->Update(object)) return false;
    return m_readOnly.Update(object);
}

bool CLVInfoArea::Update(const CDDicomIOD* object) { return UpdateBoth(object); }
bool CLVInfoArea::Update(const CDSeries* series) { return UpdateBoth(series); }
bool CLVInfoArea::Update(const CDStudy* study) { return UpdateBoth(study); }
bool CLVInfoArea::Update(const CDPatient* patient) { return UpdateBoth(patient); }

void CLVInfoArea::ApplyChanges() {
    if (m_second) m_second->ApplyChanges();
}

BOOL CLVInfoArea::OnInitDialog() {
    CLVInfoDlgArea::OnInitDialog();
    CWnd* placeholder = GetDlgItem(IDC_PLACEHOLDER);
    if (!placeholder) return TRUE;
    const CRect place = CUIWndMove::RemoveControl(placeholder);
    // The caller's area sits inside the scroll window, and it is the scroll window that becomes
    // the splitter's lower child.
    if (m_second) {
        m_splitter = std::make_unique<CUISplitterEx>();
        m_splitter->Create(WS_CHILD | WS_VISIBLE, place, this, true, 50, CUISplitterEx::SIZE_PROPORTIONAL);
        m_readOnly.Create(m_splitter.get());
        CRect scrollPlace = place;
        scrollPlace.right -= 5;
        m_scroll = std::make_unique<CUIScrollWndEx>();
        m_scroll->Create(WS_CHILD | WS_VISIBLE, scrollPlace, m_splitter.get());
        m_scroll->InitSizing(0, 0, 100, 100);
        m_second->Create(m_scroll.get());
        m_scroll->SetChild(m_second, false);
        m_readOnly.ShowWindow(SW_SHOW);
        m_second->ShowWindow(SW_SHOW);
        m_splitter->SetChildren(&m_readOnly, m_scroll.get(), false);
        m_splitter->InitSizing(0, 0, 100, 100);
    } else {
        // Without a second area the read-only one fills the placeholder's rectangle, and no
        // splitter is made.
        m_readOnly.Create(this);
        m_readOnly.MoveWindow(&place);
        m_readOnly.ShowWindow(SW_SHOW);
        m_readOnly.InitSizing(0, 0, 100, 100);
    }
    return TRUE;
}
