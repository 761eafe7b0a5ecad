/*
 * Runs the tool dialog that shows the subtraction parameters of one viewport and sends accepted
 * changes straight back to it. RefreshFromViewport copies the parameters from the viewport's range
 * mask into the members and then into the edits. In the other direction, a change handler reads
 * its edit through DsaReadEdit and updates a member; ApplyParams passes mask frames and shift to
 * the viewport and refreshes from it, while the landscape factor goes by a call of its own. The
 * shift spins only rewrite the edit text and so take the same path. Text equal to the current
 * value is ignored, which stops writes to the edits from looping.
 */
#include "common/imagesettings/dlgdsa.h"

#include "common/desktop/lvviewport.h"
#include "common/imagesettings/rangemask.h"
#include "common/imagesettings/subtractcontext.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/input.h"

#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

namespace {

constexpr UINT kDsaEditCount = 1245;
constexpr UINT kDsaSpinCount = 1240;
constexpr UINT kDsaEditLandscape = 1246;
constexpr UINT kDsaSpinLandscape = 1241;
constexpr UINT kDsaEditShiftX = 1247;
constexpr UINT kDsaSpinShiftX = 1242;
constexpr UINT kDsaEditShiftY = 1248;
constexpr UINT kDsaSpinShiftY = 1243;
constexpr UINT kDsaEditMaskFrames = 1250;
constexpr UINT kDsaButtonShownFrame = 1259;
constexpr UINT kDsaButtonClose = 8;
constexpr UINT kDsaStretch1 = 1251;
constexpr UINT kDsaStretch2 = 704;
constexpr UINT kDsaCaptionShiftX = 1253;
constexpr UINT kDsaCaptionShiftY = 1254;
constexpr UINT kDsaCaptionCount = 1255;
constexpr UINT kDsaCaptionMaskFrames = 1256;
constexpr UINT kDsaCaptionLandscape = 1258;
constexpr UINT kDsaResetShift = 705;
// In pixels, for both directions. The shift spins count in tenths, so their range of -200 to 200
// in OnInitDialog must match it.
constexpr double kDsaMaxShift = 20;

// Numbers are read and written in the C locale, whatever the user's is.
template <class T>
std::wstring DsaWrite(T value) {
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Used for spin steps: a sum such as 0.30000000000000004 is written as "0.3", and the change
// handler takes the shift from that text, so binary rounding errors do not pile up over many
// steps.
std::wstring DsaWriteTenths(double value) {
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(1) << value;
    return out.str();
}

// The whole text as a number; false for anything else.
template <class T>
bool DsaParse(const std::wstring& text, T* value) {
    std::wistringstream in(text);
    in.imbue(std::locale::classic());
    // Parsing goes into a local, so the caller's value is untouched when the text is refused.
    T parsed{};
    if (!(in >> parsed)) return false;
    in >> std::ws;
    // Blanks may follow the number, but nothing else: "5 " is 5, while "1,5" is refused because
    // reading stops at the comma.
    if (!in.eof()) return false;
    *value = parsed;
    return true;
}

// The reading rule of every edit: an empty text or the current value
// changes nothing; a number in range is taken; anything else beeps and
// puts the current value back. True when a new value was taken.
template <class T>
bool DsaReadEdit(CEdit& edit, T current, T minimum, T maximum, T* value) {
    CString text;
    edit.GetWindowText(text);
    // Compares text, not numbers. After a spin step to "2.0" the refresh may write "2"; that
    // raises another change, which ends here because it matches the stored 2.
    if (text.IsEmpty() || text.Str() == DsaWrite(current)) return false;
    T parsed{};
    if (DsaParse(text.Str(), &parsed) && parsed >= minimum && parsed <= maximum) {
        *value = parsed;
        return true;
    }
    MessageBeep(static_cast<UINT>(-1));
    // This write raises a change notification as well; the nested call finds the current value and
    // returns without a second beep.
    edit.SetWindowText(DsaWrite(current).c_str());
    return false;
}

// Shows the wait cursor for the length of a scope and restores the previous one on every way out.
// Copying is barred so that the restore happens once.
class CDsaWaitCursor {
public:
    CDsaWaitCursor() : m_previous(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~CDsaWaitCursor() { SetCursor(m_previous); }
    CDsaWaitCursor(const CDsaWaitCursor&) = delete;
    CDsaWaitCursor& operator=(const CDsaWaitCursor&) = delete;

private:
    HCURSOR m_previous;
};

} // namespace

BEGIN_MESSAGE_MAP(CDlgDSA, CUIDialogEx)
ON_WM_CLOSE()
ON_COMMAND(kDsaButtonClose, OnCloseButton)
ON_COMMAND(kDsaButtonShownFrame, OnUseShownFrame)
ON_COMMAND(kDsaResetShift, OnResetShift)
ON_COMMAND(700, OnNothing)
ON_COMMAND(701, OnNothing)
ON_COMMAND(702, OnNothing)
ON_COMMAND(703, OnNothing)
ON_EN_CHANGE(kDsaEditCount, OnChangeCount)
ON_EN_CHANGE(kDsaEditLandscape, OnChangeLandscape)
ON_EN_CHANGE(kDsaEditShiftX, OnChangeShiftX)
ON_EN_CHANGE(kDsaEditShiftY, OnChangeShiftY)
ON_EN_CHANGE(1249, OnNothing)
ON_MESSAGE(WM_NOTIFY, OnNotifyMsg)
END_MESSAGE_MAP()

CDlgDSA::CDlgDSA(CUIDeskTop* desktop) : CUIDialogEx(IDD, nullptr), m_desktop(desktop) {}

// The window must go while this class's members still exist; by the time the base destructors run,
// the control members are already destroyed.
CDlgDSA::~CDlgDSA() {
    if (m_hWnd) DestroyWindow();
}

// Takes a zero-based first frame: 4 with a count of 3 gives "5-7". The -1 and -1 that
// RefreshFromViewport sets when there is no mask give "0".
CString CDlgDSA::FormatMaskFrames(int first, int count) {
    const std::wstring text =
        count < 2 ? std::to_wstring(first + 1) : std::to_wstring(first + 1) + L"-" + std::to_wstring(first + count);
    return CString(text.c_str());
}

void CDlgDSA::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kDsaEditCount, m_editCount);
    DDX_Control(dx, kDsaSpinCount, m_spinCount);
    DDX_Control(dx, kDsaEditLandscape, m_editLandscape);
    DDX_Control(dx, kDsaSpinLandscape, m_spinLandscape);
    DDX_Control(dx, kDsaEditShiftX, m_editShiftX);
    DDX_Control(dx, kDsaSpinShiftX, m_spinShiftX);
    DDX_Control(dx, kDsaEditShiftY, m_editShiftY);
    DDX_Control(dx, kDsaSpinShiftY, m_spinShiftY);
    DDX_Control(dx, kDsaEditMaskFrames, m_editMaskFrames);
    DDX_Control(dx, kDsaButtonShownFrame, m_buttonShownFrame);
    DDX_Control(dx, kDsaButtonClose, m_buttonClose);
    DDX_Control(dx, kDsaStretch1, m_staticStretch1);
    DDX_Control(dx, kDsaStretch2, m_staticStretch2);
    DDX_Control(dx, kDsaCaptionShiftX, m_captionShiftX);
    DDX_Control(dx, kDsaCaptionShiftY, m_captionShiftY);
    DDX_Control(dx, kDsaCaptionCount, m_captionCount);
    DDX_Control(dx, kDsaCaptionMaskFrames, m_captionMaskFrames);
    DDX_Control(dx, kDsaCaptionLandscape, m_captionLandscape);
    DDX_Control(dx, 700, m_hidden700);
    DDX_Control(dx, kDsaResetShift, m_hidden705);
    DDX_Control(dx, 703, m_hidden703);
    DDX_Control(dx, 701, m_hidden701);
    DDX_Control(dx, 702, m_hidden702);
    DDX_Text(dx, kDsaEditCount, m_count);
    // The limits here, in the spin range and in OnChangeCount must agree, as must those of the
    // landscape factor.
    DDV_MinMaxInt(dx, m_count, 1, 5);
    DDX_Text(dx, kDsaEditLandscape, m_landscape);
    DDV_MinMaxInt(dx, m_landscape, 0, 100);
    // The shift edits are only written here. UpdateData(TRUE) does not read them; their text
    // reaches m_settings through OnChangeShiftX and OnChangeShiftY.
    if (!dx->m_bSaveAndValidate) {
        m_editShiftX.SetWindowText(DsaWrite(GetShownX()).c_str());
        m_editShiftY.SetWindowText(DsaWrite(GetShownY()).c_str());
    }
}

BOOL CDlgDSA::OnInitDialog() {
    // Comes first because it runs the data exchange that binds the control members used below.
    CUIDialogEx::OnInitDialog();
    m_staticStretch1.InitSizing(0, 0, 100, 0);
    m_staticStretch2.InitSizing(0, 0, 100, 0);
    CUIWndMove* fixed[] = {&m_editCount,         &m_spinCount,        &m_editLandscape,    &m_spinLandscape,
                           &m_editShiftX,        &m_spinShiftX,       &m_editShiftY,       &m_spinShiftY,
                           &m_editMaskFrames,    &m_captionShiftX,    &m_captionShiftY,    &m_captionCount,
                           &m_captionMaskFrames, &m_captionLandscape, &m_buttonShownFrame, &m_hidden700,
                           &m_hidden701,         &m_hidden702,        &m_hidden703,        &m_hidden705};
    for (CUIWndMove* control : fixed) control->InitSizing(0, 0, 0, 0);
    m_buttonClose.InitSizing(100, 100, 100, 100);

    m_spinCount.SetRange32(1, 5);
    m_spinCount.SetBuddy(&m_editCount);
    m_spinLandscape.SetRange32(0, 100);
    m_spinLandscape.SetBuddy(&m_editLandscape);
    // Tenths of a pixel: one at once, faster when held.
    const UDACCEL accel[] = {{0, 1}, {2, 10}, {4, 30}};
    CSpinButtonCtrl* shiftSpins[] = {&m_spinShiftX, &m_spinShiftY};
    // No buddy is set for these spins here; OnNotifyMsg moves the text for them. Held down, a spin
    // goes from 0.1 pixel a step to 1 pixel after two seconds and 3 pixels after four.
    for (CSpinButtonCtrl* spin : shiftSpins) {
        spin->SetRange32(-200, 200);
        spin->SetAccel(3, accel);
    }
    CWnd* hidden[] = {&m_hidden700, &m_hidden705, &m_hidden703, &m_hidden702, &m_hidden701};
    for (CWnd* button : hidden) button->ShowWindow(SW_HIDE);
    return TRUE;
}

// Creation and placement happen once; with an existing window the call only binds it to the given
// viewport. If Create fails, the previous binding stays.
void CDlgDSA::ShowForViewport(CLVViewport* viewport, const CVImageContext* context) {
    if (!m_hWnd) {
        CWnd* parent = viewport ? viewport->GetTopLevelParent() : nullptr;
        if (!Create(IDD, parent)) return;
        UpdateData(FALSE);
        WriteMaskFrames();
        // Every link of this chain may be absent; the window then stays where Create put it.
        CUIViewingArea* area = m_desktop ? m_desktop->GetViewingArea() : nullptr;
        CUIViewingSubArea* sub = area && area->GetViewingSubAreaCount() > 0 ? area->GetViewingSubArea(0) : nullptr;
        if (sub && sub->GetWindowCount() > 0 && sub->GetWindow(0) && sub->GetWindow(0)->m_hWnd) {
            // The bottom edge is kept. With the area's top at 100 and the window from 400 to 700,
            // the window then spans 100 to 700.
            CRect areaRect, own;
            sub->GetWindow(0)->GetWindowRect(&areaRect);
            GetWindowRect(&own);
            // Only the top edge moves; a window above the area keeps its place.
            if (areaRect.top < own.bottom) MoveWindow(own.left, areaRect.top, own.Width(), own.bottom - areaRect.top);
        }
        ShowWindow(SW_SHOW);
    }
    RefreshFromViewport(viewport, context);
}

void CDlgDSA::RefreshFromViewport(CLVViewport* viewport, const CVImageContext* context) {
    // A bare pointer that the handlers use later, so the dialog must be refreshed with another
    // viewport or null before this one is destroyed.
    m_viewport = viewport;
    const CSubtractContext* subtract = viewport ? viewport->GetSubtractContext() : nullptr;
    const CRangeMask* range = subtract ? subtract->FindRangeMask(context) : nullptr;
    if (range) {
        m_first = range->GetFirstMaskFrameIndex();
        // Both indices are inclusive: frames 4 to 6 make a count of 3.
        m_count = range->GetLastMaskFrameIndex() - m_first + 1;
        m_landscape = subtract->GetLandscapeFactor();
        // Only the common pixel shift is taken over; the other parts of m_settings keep their
        // values.
        m_settings.SetPixelShift(range->GetDSASettings().GetPixelShift());
        m_mode = subtract->HasMultipleMasks() ? modeSeveralMasks : modeOneMask;
    } else {
        // m_settings is not reset here, so the disabled shift edits go on showing the last shift.
        m_first = -1;
        m_count = -1;
        m_landscape = 0;
        m_mode = modeNone;
    }
    // The members are updated even without a window, so the getters are right before the first
    // show.
    if (!m_hWnd) return;
    EnableControls();
    WriteMaskFrames();
    WriteEdit(m_editCount, m_count);
    WriteEdit(m_editLandscape, m_landscape);
    WriteEdit(m_editShiftX, GetShownX());
    WriteEdit(m_editShiftY, GetShownY());
}

void CDlgDSA::EnableControls() {
    CWnd* maskGroup[] = {&m_editCount,    &m_spinCount,  &m_editMaskFrames, &m_buttonShownFrame,
                         &m_captionCount, &m_editShiftX, &m_spinShiftX,     &m_captionShiftX,
                         &m_editShiftY,   &m_spinShiftY, &m_captionShiftY};
    CWnd* landscapeGroup[] = {&m_editLandscape, &m_spinLandscape, &m_captionLandscape};
    // Mask frames and shift can be edited for a single mask only; the landscape factor also with
    // several masks. Without a mask everything in both groups is disabled.
    for (CWnd* control : maskGroup) control->EnableWindow(m_mode == modeOneMask);
    for (CWnd* control : landscapeGroup) control->EnableWindow(m_mode != modeNone);
}

void CDlgDSA::WriteMaskFrames() {
    if (m_editMaskFrames.m_hWnd) m_editMaskFrames.SetWindowText(FormatMaskFrames(m_first, m_count));
}

void CDlgDSA::WriteEdit(CEdit& edit, int value) {
    if (edit.m_hWnd && CWnd::GetFocus() != &edit) edit.SetWindowText(DsaWrite(value).c_str());
}

void CDlgDSA::WriteEdit(CEdit& edit, double value) {
    // Skipping the focused edit matters while typing: "2." is already taken as 2, and writing "2"
    // back would remove the point before the next digit.
    if (edit.m_hWnd && CWnd::GetFocus() != &edit) edit.SetWindowText(DsaWrite(value).c_str());
}

void CDlgDSA::ApplyParams() {
    if (!m_viewport) return;
    CDsaWaitCursor wait;
    // The last frame is inclusive: first 4 and count 3 pass 4 and 6.
    m_viewport->SetParamsDSA(m_first, m_first + m_count - 1, m_settings);
    // Reads the result back, so that the dialog shows what the viewport holds rather than what was
    // asked for. The image context is fetched after the change, not before it.
    RefreshFromViewport(m_viewport, m_viewport->GetImageContext());
}

// The shown y has the opposite sign of the stored one: 3 in the edit is stored as -3, and
// GetShownY turns it back.
void CDlgDSA::SetShown(double x, double y) { m_settings.SetPixelShift(NVTransform::CSizeImg{x, 0.0 - y}); }

// Does not destroy the window itself; closing is passed on to the viewport as the end of its
// subtraction mode.
void CDlgDSA::OnClose() {
    if (m_viewport) m_viewport->DisableModeDSA();
}

void CDlgDSA::OnCloseButton() {
    if (m_viewport) m_viewport->DisableModeDSA();
}

void CDlgDSA::OnUseShownFrame() {
    if (!m_viewport || !m_viewport->GetImageContext()) return;
    // Only the start moves, the count stays: with the frame of index 9 shown and a count of 3, the
    // mask becomes "10-12".
    m_first = m_viewport->GetImageContext()->GetFrameIndex();
    ApplyParams();
    WriteMaskFrames();
}

void CDlgDSA::OnResetShift() {
    const NVTransform::CSizeImg zero{0, 0};
    m_settings.SetPixelShift(zero);
    // The two further shifts are cleared too, although the dialog has no edits for them.
    m_settings.SetPixelShift1(zero);
    m_settings.SetPixelShift2(zero);
    ApplyParams();
    // Unlike WriteEdit, this rewrites the shift edits even when one of them has the focus.
    UpdateData(FALSE);
}

void CDlgDSA::OnChangeCount() {
    int count = m_count;
    if (!DsaReadEdit(m_editCount, m_count, 1, 5, &count)) return;
    // Must be stored before ApplyParams, which works out the last mask frame from it.
    m_count = count;
    ApplyParams();
    WriteMaskFrames();
}

void CDlgDSA::OnChangeLandscape() {
    int landscape = m_landscape;
    if (!DsaReadEdit(m_editLandscape, m_landscape, 0, 100, &landscape)) return;
    m_landscape = landscape;
    // Goes past ApplyParams, so mask frames and shift are not sent again and no refresh follows.
    if (m_viewport) m_viewport->SetLandscapeFactor(m_landscape);
}

void CDlgDSA::OnChangeShiftX() {
    double x = GetShownX();
    if (!DsaReadEdit(m_editShiftX, GetShownX(), -kDsaMaxShift, kDsaMaxShift, &x)) return;
    // The viewport takes both axes together, so the other one is passed on unchanged.
    SetShown(x, GetShownY());
    ApplyParams();
}

void CDlgDSA::OnChangeShiftY() {
    double y = GetShownY();
    if (!DsaReadEdit(m_editShiftY, GetShownY(), -kDsaMaxShift, kDsaMaxShift, &y)) return;
    SetShown(GetShownX(), y);
    ApplyParams();
}

// Serves both shift spins and tells them apart by control id. The new text raises the edit's
// change notification, whose handler checks the range: from 19.9, a step of one pixel writes
// "20.9", which is refused with a beep and put back to 19.9.
LRESULT CDlgDSA::OnNotifyMsg(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The code is checked before the cast below, since only this notification carries an NMUPDOWN.
    if (!header || header->code != UDN_DELTAPOS) return 0;
    const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
    // The step counts in tenths of a pixel.
    const double delta = step->iDelta / 10.0;
    if (header->idFrom == kDsaSpinShiftX)
        m_editShiftX.SetWindowText(DsaWriteTenths(GetShownX() + delta).c_str());
    else if (header->idFrom == kDsaSpinShiftY)
        m_editShiftY.SetWindowText(DsaWriteTenths(GetShownY() + delta).c_str());
    // For UDN_DELTAPOS, 0 lets the spin change its own position as well.
    return 0;
}
