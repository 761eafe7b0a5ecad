/*
 * Shows the active image's window level and turns edits, spins and sliders into window commands.
 * UpdateFromViewport reads the window and presets into m_window and m_presets, writes the values,
 * and refills the lists and sliders only when something shown has changed. In the other direction
 * the input handlers build a new CDWindowLevel and send it through ApplyWindowLevel to the active
 * viewport. The two edits hold maximum and minimum or centre and width, depending on the image's
 * windowing mode, so reading and writing them must use the same test, IsMinMaxMode.
 */
#include "toolsuite/cards/lvtabwindow.h"

#include "toolsuite/cards/cardcontrols.h"
#include "toolsuite/cards/tabviewcmdwindow.h"
#include "toolsuite/cards/windowfunctions.h"
#include "toolsuite/toolsuiteids.h"

#include "common/services/commonmoduleinfo.h"
#include "common/services/commonutils.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/palettecolorlut.h"
#include "paneforge/framework/uiutils.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/vlutils.h"
#include "platform/ui/dialog.h"
#include "widgetry/msgstr.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <sstream>

namespace {

using namespace NToolSuiteIds::NWindowCard;

// The spins' steps: one at first, two after a second, ten after three.
const UDACCEL kSpinAccel[] = {{0, 1}, {1, 2}, {3, 10}};
constexpr int kSpinLowest = -32767;
constexpr int kSpinHighest = 65535;
// These are slider positions, not parameter values; Param0ToSliderPos and SliderPosToParam0
// convert between the two.
constexpr int kParamLowest = -100;
constexpr int kParamHighest = 100;

// A number as a wide stream writes it: six significant digits.
CString FormatValue(double value) {
    // A whole value shows no decimals: 40.0 is written as "40" and 40.5 as "40.5".
    std::wostringstream out;
    out << value;
    return CString(out.str().c_str());
}

using NLVCardControls::SetTextIfChanged;

// A text as one whole number; a fraction ends the number ("4.5" reads 4).
bool ReadInt(const CString& text, int* value) { return std::swscanf(text.Str().c_str(), L"%d", value) == 1; }

// An empty edit or a lone minus sign reads as no number and gives false, so nothing is applied
// until a digit is there.
bool ReadEditInt(const CWnd& edit, int* value) {
    if (!edit.m_hWnd) return false;
    CString text;
    edit.GetWindowText(text);
    return ReadInt(text, value);
}

// As SetTextIfChanged; but while the user types in the edit a text that
// reads as the same whole number stays as typed: "4." must not become "4"
// (with the caret thrown back) on its way to "4.5".
void SetEditTextIfChanged(CWnd& edit, const CString& text) {
    const CWnd* focus = CWnd::GetFocus();
    if (edit.m_hWnd && focus && focus->m_hWnd == edit.m_hWnd) {
        // With "4.5" typed and a centre of 4 in effect, both texts read 4 and the edit is left
        // alone. Once a spin makes the centre 5, the numbers differ and the text is replaced. A
        // text that reads as no number is replaced too.
        CString now;
        edit.GetWindowText(now);
        int typed = 0;
        int shown = 0;
        if (ReadInt(now, &typed) && ReadInt(text, &shown) && typed == shown) return;
    }
    SetTextIfChanged(edit, text);
}

// Without an image the answer is false, so the card falls back to centre and width.
bool IsMinMaxMode(const CDImage* image) {
    return image && CVDisplaySettingsMgr::Instance()->GetSettings(image).GetWindowingModeMinMax();
}

// Whether the card would show the two windows alike.
bool SameWindow(const CDWindowLevel& a, const CDWindowLevel& b) {
    // Values are compared exactly; the most a tiny difference can cause is one more refill of the
    // lists. A new item that the card displays from the window belongs in this comparison, or a
    // change to it alone would not refresh the lists and sliders.
    return a.GetType() == b.GetType() && a.GetWindowFunction() == b.GetWindowFunction() && a.GetMin() == b.GetMin() &&
           a.GetMaxPrime() == b.GetMaxPrime() && a.GetSlope() == b.GetSlope() && a.GetParam0() == b.GetParam0() &&
           a.GetTable() == b.GetTable() && a.GetPaletteColorLUT() == b.GetPaletteColorLUT() &&
           a.GetDisplayName() == b.GetDisplayName();
}

// Order counts: the same presets in another order are different, because FillPresetCombo adds them
// in list order.
bool SamePresets(const RGQ<CDWindowLevel>& a, const RGQ<CDWindowLevel>& b) {
    if (a.GetSize() != b.GetSize()) return false;
    for (int i = 0; i < a.GetSize(); ++i)
        if (!SameWindow(*a[i], *b[i]) || NLVUilUtils::GetWindowLevelName(*a[i]) != NLVUilUtils::GetWindowLevelName(*b[i]))
            return false;
    return true;
}

} // namespace

// Both edits share one focus handler, while their change handlers are separate. The spins report
// through WM_NOTIFY and the sliders through WM_HSCROLL, each with one handler that finds out which
// control sent the message.
BEGIN_MESSAGE_MAP(CLVTabWindow, CLVTabCard)
ON_EN_CHANGE(kFirst, OnChangeFirst)
ON_EN_CHANGE(kSecond, OnChangeSecond)
ON_CONTROL(EN_KILLFOCUS, kFirst, OnKillFocusValue)
ON_CONTROL(EN_KILLFOCUS, kSecond, OnKillFocusValue)
ON_MESSAGE(WM_NOTIFY, OnNotifyMsg)
ON_WM_HSCROLL()
ON_UPDATE_COMMAND_UI(kAddDelete, OnUpdateAddDeletePreset)
ON_BN_CLICKED(kAddDelete, OnAddDeletePreset)
END_MESSAGE_MAP()

CLVTabWindow::CLVTabWindow() = default;

CLVTabWindow::~CLVTabWindow() = default;

bool CLVTabWindow::Create(CLVTabCtrl* tabCtrl) {
    return CreateImpl(tabCtrl, NToolSuiteIds::kTemplateWindowCard, NToolSuiteIds::kTabWindowCard);
}

void CLVTabWindow::DoDataExchange(CDataExchange* dx) {
    CLVTabCard::DoDataExchange(dx);
    DDX_Control(dx, kPaletteName, m_paletteName);
    DDX_Control(dx, kPaletteButton, m_paletteButton);
    DDX_Control(dx, kPalette, m_palette);
    DDX_Control(dx, kGroup, m_group);
    DDX_Control(dx, kInvert, m_invert);
    DDX_Control(dx, kFromRoi, m_fromRoi);
    DDX_Control(dx, kPresetGroup, m_presetGroup);
    DDX_Control(dx, kPresets, m_presetCombo);
    DDX_Control(dx, kAddDelete, m_addDelete);
    DDX_Control(dx, kFirstLabel, m_firstLabel);
    DDX_Control(dx, kFirst, m_first);
    DDX_Control(dx, kFirstSpin, m_firstSpin);
    DDX_Control(dx, kSecondLabel, m_secondLabel);
    DDX_Control(dx, kSecond, m_second);
    DDX_Control(dx, kSecondSpin, m_secondSpin);
    DDX_Control(dx, kFunctionLabel, m_functionLabel);
    DDX_Control(dx, kFunctions, m_functionCombo);
    DDX_Control(dx, kSlopeLabel, m_slopeLabel);
    DDX_Control(dx, kSlope, m_slope);
    DDX_Control(dx, kSlopeValue, m_slopeValue);
    DDX_Control(dx, kParamLabel, m_paramLabel);
    DDX_Control(dx, kParam, m_param);
    DDX_Control(dx, kParamValue, m_paramValue);
}

BOOL CLVTabWindow::OnInitDialog() {
    CLVTabCard::OnInitDialog();
    m_group.InitSizing(0, 0, 100, 100);
    m_invert.InitSizing(0, 0, 0, 0);
    m_fromRoi.InitSizing(100, 0, 100, 0);
    m_presetGroup.InitSizing(0, 0, 0, 0);
    m_presetCombo.InitSizing(0, 0, 100, 0);
    m_addDelete.InitSizing(100, 0, 100, 0);
    m_firstLabel.InitSizing(0, 0, 0, 0);
    m_first.InitSizing(0, 0, 100, 0);
    m_firstSpin.InitSizing(100, 0, 100, 0);
    m_secondLabel.InitSizing(0, 0, 0, 0);
    m_second.InitSizing(0, 0, 100, 0);
    m_secondSpin.InitSizing(100, 0, 100, 0);
    m_functionLabel.InitSizing(0, 0, 0, 0);
    m_functionCombo.InitSizing(0, 0, 100, 0);
    m_slopeLabel.InitSizing(0, 0, 0, 0);
    m_slope.InitSizing(0, 0, 100, 0);
    m_slopeValue.InitSizing(100, 0, 100, 0);
    m_paramLabel.InitSizing(0, 0, 0, 0);
    m_param.InitSizing(0, 0, 100, 0);
    m_paramValue.InitSizing(100, 0, 100, 0);
    if (m_fromRoi.m_hWnd) m_fromRoi.LoadBitmapW(NToolSuiteIds::kBitmapWindowFromRoi);

    // The range bar takes the place the template keeps for it.
    if (CWnd* placeholder = GetDlgItem(static_cast<int>(kRangeBar))) {
        // The rectangle has to be taken before the place holder is destroyed. The place holder
        // goes before the bar is made because both use the id kRangeBar, and two children with one
        // id would make a lookup by id ambiguous.
        const CRect place = CUIWndMove::RemoveControl(placeholder);
        placeholder->DestroyWindow();
        auto bar = std::make_unique<CRangeBar>();
        // If this fails, m_rangeBar stays null and the card works without it; the code that uses
        // the bar tests the pointer first.
        if (bar->Create(this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, place, this, kRangeBar)) {
            bar->InitSizing(0, 0, 50, 100);
            m_rangeBar = std::move(bar);
        }
    }
    // The frame lies under every other control.
    if (m_group.m_hWnd) m_group.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    for (CSpinButtonCtrl* spin : {static_cast<CSpinButtonCtrl*>(&m_firstSpin), static_cast<CSpinButtonCtrl*>(&m_secondSpin)}) {
        if (!spin->m_hWnd) continue;
        spin->SetAccel(static_cast<int>(std::size(kSpinAccel)), kSpinAccel);
        spin->SetRange32(kSpinLowest, kSpinHighest);
    }
    if (m_rangeBar) m_rangeBar->SetRange(0, 0, false);
    if (m_slope.m_hWnd) {
        // A single position for as long as no window is known; UpdateSlopeControls sets the real
        // range for the function in use.
        m_slope.SetRange(1, 1, FALSE);
        m_slope.SetPos(1);
        m_slope.EnableWindow(FALSE);
    }
    SetTextIfChanged(m_slopeValue, CString());
    if (m_param.m_hWnd) {
        m_param.SetRange(kParamLowest, kParamHighest, FALSE);
        m_param.SetPos(kParamLowest);
        m_param.EnableWindow(FALSE);
    }
    SetTextIfChanged(m_paramValue, CString());
    if (m_addDelete.m_hWnd) {
        // Without the permission the button is hidden. Otherwise it starts disabled, and its state
        // then comes from the command update that UpdateDialogControls triggers.
        if (!CCommonModuleInfo::Instance()->HasPermission(CCommonModuleInfo::AddModifyWindowLevel))
            m_addDelete.ShowWindow(SW_HIDE);
        m_addDelete.EnableWindow(FALSE);
    }
    m_paletteName.InitSizing(50, 0, 100, 0);
    m_palette.InitSizing(50, 0, 100, 100);
    m_paletteButton.InitSizing(50, 100, 100, 100);
    return TRUE;
}

// ---- following the viewport ---------------------------------------------------------

CVImageContext* CLVTabWindow::GetViewportContext() const {
    CUIViewport* viewport = GetActiveViewport();
    return viewport ? viewport->GetImageContext() : nullptr;
}

// Takes the old window, presets and context aside, reads the new ones and compares the two sets to
// decide how much to redraw.
void CLVTabWindow::UpdateFromViewport(CUIViewport* viewport) {
    if (!viewport || !m_hWnd) return;
    RGQ<CDWindowLevel> oldPresets = std::move(m_presets);
    m_presets = RGQ<CDWindowLevel>();
    const CDWindowLevel oldWindow = m_window;
    const CVImageContext* oldContext = m_shownContext;
    // Cleared before the context is tested, so a viewport without an image leaves no stale window
    // or presets behind. The null m_shownContext also makes the next image count as changed.
    m_window = CDWindowLevel(WT_NONE);
    m_shownContext = nullptr;
    CVImageContext* context = viewport->GetImageContext();
    if (!context) return;

    m_window = context->GetWindowLevel(true);
    viewport->GetWindowLevelPresets(&m_presets);
    // When the window's display name matches a preset, the preset itself becomes m_window, so the
    // controls show the preset's values. A negative result means no match and keeps the window as
    // read.
    const int preset = NVLUtils::FindWindowLevelByDisplayName(m_presets, m_window.GetDisplayName());
    if (preset >= 0) m_window = *m_presets[preset];
    m_shownContext = context;

    // Each read makes new presets: the lists are compared by what they show.
    // Refilling the lists for nothing would repaint the card each time.
    const bool same = oldContext == context && SameWindow(oldWindow, m_window) && SamePresets(oldPresets, m_presets);
    const CDImage* image = context->GetImage();
    // The values are shown again even so: a number left half typed goes back to the one in effect.
    ShowWindowValues(image);
    if (!same) {
        UpdateRangeBar(image);
        // The result is kept until FillPresetCombo has run too, so one open list does not stop the
        // other from being filled. Clearing m_shownContext afterwards makes the next update see a
        // change.
        const bool functions = FillWindowFunctionCombo(context);
        UpdateSlopeControls();
        UpdateParamControls();
        // A list left alone while it is open is filled at the next update.
        if (!FillPresetCombo(viewport) || !functions) m_shownContext = nullptr;
    }

    // Inversion and command states are not part of the comparison above, so they are refreshed at
    // every update.
    if (m_invert.m_hWnd) m_invert.SetCheck(context->GetInverted() ? 1 : 0);
    UpdateDialogControls(this, FALSE);

    const bool suitable = NLVCommonUtils::IsSuitableForPaletteColor(image);
    // Null when the window has no palette; the name is then empty and the palette control gets a
    // null table.
    const CDPaletteColorLUT* lut = m_window.GetPaletteColorLUT();
    for (CWnd* control : {static_cast<CWnd*>(&m_paletteName), static_cast<CWnd*>(&m_palette),
                          static_cast<CWnd*>(&m_paletteButton)})
        if (control->m_hWnd) control->ShowWindow(suitable ? SW_SHOWNOACTIVATE : SW_HIDE);
    SetTextIfChanged(m_paletteName, lut ? lut->GetName() : CString());
    m_palette.SetLUT(ref_ptr<const CDPaletteColorLUT>(lut));

    if (m_rangeBar) {
        // An image with 8 stored bits switches auto scaling off, one with 12 switches it on.
        if (image) m_rangeBar->SetAutoScale(image->GetNormalizedMetaPixelData().m_nBitsStored > 8);
        m_rangeBar->SetPaletteColorLUT(lut);
    }
}

// The first edit holds the maximum or the centre, the second the minimum or the width.
// ApplyEditValues reads them back in the same order, so a change here needs the same change there.
void CLVTabWindow::ShowWindowValues(const CDImage* image) {
    const bool minMax = IsMinMaxMode(image);
    SetTextIfChanged(m_firstLabel,
                     CUIMsgStr(minMax ? NToolSuiteIds::kTextMaximum : NToolSuiteIds::kTextCentre, 0).ToString());
    SetEditTextIfChanged(m_first, FormatValue(minMax ? m_window.GetMaxPrime() : m_window.GetCenter()));
    SetTextIfChanged(m_secondLabel,
                     CUIMsgStr(minMax ? NToolSuiteIds::kTextMinimum : NToolSuiteIds::kTextWidth, 0).ToString());
    SetEditTextIfChanged(m_second, FormatValue(minMax ? m_window.GetMin() : m_window.GetWidth()));
}

void CLVTabWindow::UpdateRangeBar(const CDImage* image) {
    if (!image || !m_rangeBar) return;
    const CDMetaPixelData& encoded = image->GetEncodedMetaPixelData();
    const int bits = encoded.m_nBitsStored;
    // For 12 stored bits half is 2048: signed pixels give a scale of -2048 to 2047, unsigned ones
    // 0 to 4095.
    const double half = std::ldexp(1.0, bits - 1);
    const double lowest = encoded.m_bSigned ? -half : 0;
    const double highest = (encoded.m_bSigned ? half : std::ldexp(1.0, bits)) - 1;
    m_rangeBar->SetScale(lowest, highest);
    // Adding 0.5 and taking the floor rounds halves upward, for negative values too: 2.5 becomes 3
    // and -2.5 becomes -2.
    m_rangeBar->SetRange(std::floor(m_window.GetMin() + 0.5), std::floor(m_window.GetMaxPrime() + 0.5), false);
}

bool CLVTabWindow::FillWindowFunctionCombo(const CVImageContext* context) {
    // True means that nothing is left to do, which also holds when the control does not exist;
    // false asks the caller to try again at a later update.
    if (!m_functionCombo.m_hWnd) return true;
    if (m_functionCombo.GetDroppedState()) return false;
    // The image's own VOI LUT is the only one a window can map through.
    const bool voiLut = context->GetWindowLevel(false).GetWindowFunction() == WF_VOILUT;
    // Drawing is off while the list is emptied and refilled, to avoid flicker. It must be turned
    // on again before returning, and Invalidate then paints what was held back.
    m_functionCombo.SendMessage(WM_SETREDRAW, FALSE);
    m_functionCombo.ResetContent();
    for (const auto& [function, text] : NLVWindowFunctions::GetWindowFunctionNames()) {
        if (function == WF_VOILUT && !voiLut) continue;
        // The selection uses the index AddString returns, not a loop count, because a skipped VOI
        // LUT entry shifts the ones after it.
        const int index = m_functionCombo.AddString(text, static_cast<DWORD>(function));
        if (index >= 0 && function == m_window.GetWindowFunction()) m_functionCombo.SetCurSel(index);
    }
    m_functionCombo.SendMessage(WM_SETREDRAW, TRUE);
    m_functionCombo.Invalidate(TRUE);
    return true;
}

void CLVTabWindow::UpdateSlopeControls() {
    const EDWindowFunction function = m_window.GetWindowFunction();
    const bool slope = function == WF_EXPONENTIAL || function == WF_LOGARITHMIC || function == WF_SIGMOID1 ||
                       function == WF_SIGMOID2;
    if (m_slopeLabel.m_hWnd) m_slopeLabel.EnableWindow(slope);
    if (m_slope.m_hWnd) {
        m_slope.EnableWindow(slope);
        // The range has to come before the position, since a slider clamps its position to the
        // current range. With the initial range of 1 to 1, a position of 5 would end up as 1.
        m_slope.SetRange(1, NLVWindowFunctions::GetSlopeSliderMax(function), FALSE);
        m_slope.SetPos(NLVWindowFunctions::SlopeToSliderPos(function, m_window.GetSlope()));
    }
    CString text;
    text.Format(L"%.1lf", m_window.GetSlope());
    SetTextIfChanged(m_slopeValue, text);
}

void CLVTabWindow::UpdateParamControls() {
    const EDWindowFunction function = m_window.GetWindowFunction();
    const bool param = function == WF_SIGMOID2;
    if (m_paramLabel.m_hWnd) m_paramLabel.EnableWindow(param);
    if (m_param.m_hWnd) {
        m_param.EnableWindow(param);
        // OnInitDialog has already set the range, which does not depend on the function, so only
        // the position follows the window.
        m_param.SetPos(NLVWindowFunctions::Param0ToSliderPos(function, m_window.GetParam0()));
    }
    CString text;
    text.Format(L"%.2lf", m_window.GetParam0());
    SetTextIfChanged(m_paramValue, text);
}

bool CLVTabWindow::FillPresetCombo(CUIViewport* viewport) {
    if (!m_presetCombo.m_hWnd) return true;
    if (m_presetCombo.GetDroppedState()) return false;
    CVImageContext* context = viewport->GetImageContext();
    if (!context) {
        m_presetCombo.EnableWindow(FALSE);
        return true;
    }
    m_presetCombo.EnableWindow(TRUE);
    m_presetCombo.SendMessage(WM_SETREDRAW, FALSE);
    m_presetCombo.ResetContent();
    const CString shown = m_window.GetDisplayName();
    int selected = -1;
    for (int i = 0; i < m_presets.GetSize(); ++i) {
        const int index = m_presetCombo.AddString(NLVUilUtils::GetWindowLevelName(*m_presets[i]), 0);
        // Where several presets share the display name, the first one is selected. If none
        // matches, selected stays -1, which clears the selection.
        if (selected < 0 && m_presets[i]->GetDisplayName() == shown) selected = index;
    }
    m_presetCombo.SetCurSel(selected);
    m_presetCombo.SendMessage(WM_SETREDRAW, TRUE);
    m_presetCombo.Invalidate(TRUE);
    SetTextIfChanged(m_presetGroup, NLVWindowFunctions::GetSeriesPresetGroupName(context->GetSeries()));
    return true;
}

// ---- changing the window --------------------------------------------------------------

bool CLVTabWindow::ApplyWindowLevel(const CDWindowLevel& window, bool start) {
    // False without an active viewport; otherwise the result is the command's own. The card's
    // controls are not touched here.
    CUIViewport* viewport = GetActiveViewport();
    if (!viewport) return false;
    return viewport->ProcessScopedCommand(std::make_unique<CLVTabViewCmdWindow>(window, start));
}

// Both edits must read as numbers, or nothing is applied, even if only one was changed. The spins
// pass their step as d1 or d2; typing passes zero for both.
void CLVTabWindow::ApplyEditValues(int d1, int d2) {
    CVImageContext* context = GetViewportContext();
    if (!context) return;
    int first = 0;
    int second = 0;
    if (!ReadEditInt(m_first, &first) || !ReadEditInt(m_second, &second)) return;
    first += d1;
    second += d2;
    const CDWindowLevel current = context->GetWindowLevel(false);
    // With 40 and 400 in the edits and a step of 1 on the first, centre and width mode gives
    // FromCW(41, 400). In min/max mode 300 and 100 give CDMinMaxPrime(100, 300), the minimum going
    // first.
    const CDMinMaxPrime range = IsMinMaxMode(context->GetImage()) ? CDMinMaxPrime(second, first)
                                                                  : CDMinMaxPrime::FromCW(first, second);
    ApplyWindowLevel(current.GetUpdatedWindowLevel(range), true);
}

// Texts written by ShowWindowValues raise the same change notice. Without the flag test, a shown
// centre of 40.5 would be read back as 40 and applied as a new window.
void CLVTabWindow::OnChangeValue(CEdit* edit) {
    // Only what the user typed applies; the card's own texts leave the flag clear.
    if (edit->m_hWnd && edit->GetModify()) ApplyEditValues(0, 0);
}

void CLVTabWindow::OnChangeFirst() { OnChangeValue(&m_first); }

void CLVTabWindow::OnChangeSecond() { OnChangeValue(&m_second); }

void CLVTabWindow::OnKillFocusValue() {
    // Without an active viewport there is no value to go back to, and the text stays as typed.
    if (CUIViewport* viewport = GetActiveViewport()) UpdateFromViewport(viewport);
}

LRESULT CLVTabWindow::OnNotifyMsg(WPARAM, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->code != UDN_DELTAPOS) return 0;
    // Only this notice carries an NMUPDOWN, so the cast has to follow the code test. The step is
    // signed and already includes the acceleration, so it can be 10 after a long press. Returning
    // 0 lets the spin move on.
    const int delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
    if (header->idFrom == kFirstSpin)
        ApplyEditValues(delta, 0);
    else if (header->idFrom == kSecondSpin)
        ApplyEditValues(0, delta);
    return 0;
}

void CLVTabWindow::OnHScroll(UINT code, UINT position, CWnd* bar) {
    // Window handles are compared besides the pointers because MFC may pass a different CWnd
    // object for the same control.
    if (!bar || (bar != &m_slope && bar != &m_param && bar->m_hWnd != m_slope.m_hWnd && bar->m_hWnd != m_param.m_hWnd))
        return;
    auto* slider = bar->m_hWnd == m_slope.m_hWnd ? static_cast<CSliderCtrl*>(&m_slope)
                                                 : static_cast<CSliderCtrl*>(&m_param);
    // The flag is true for the first message of a gesture and false for the rest. In a drag the
    // first TB_THUMBTRACK sends true and sets m_sliderTracking, further ones send false, and
    // TB_ENDTRACK sends false and clears the flag for the next gesture.
    bool start = true;
    switch (code) {
    case TB_THUMBPOSITION:
        // The position comes as 16 bits and must pass through short to keep its sign: 65436
        // becomes -100, the lowest parameter position.
        slider->SetPos(static_cast<int>(static_cast<short>(position)));
        start = false;
        break;
    case TB_THUMBTRACK:
        slider->SetPos(static_cast<int>(static_cast<short>(position)));
        [[fallthrough]];
    case TB_PAGEUP:
    case TB_PAGEDOWN:
        if (m_sliderTracking)
            start = false;
        else
            m_sliderTracking = true;
        break;
    case TB_ENDTRACK:
        // Arrow keys send line codes, which the default case drops. Their TB_ENDTRACK then arrives
        // with no tracking on, so the step is applied here with start still true.
        if (m_sliderTracking) {
            m_sliderTracking = false;
            start = false;
        }
        break;
    default: return;
    }
    CVImageContext* context = GetViewportContext();
    if (!context) return;
    const CDWindowLevel current = context->GetWindowLevel(false);
    const EDWindowFunction function = current.GetWindowFunction();
    // Both sliders are read whichever one moved, because the new window needs both values; 1 and 0
    // serve when a slider has no window.
    const double slope = NLVWindowFunctions::SliderPosToSlope(function, m_slope.m_hWnd ? m_slope.GetPos() : 1);
    const double param = NLVWindowFunctions::SliderPosToParam0(function, m_param.m_hWnd ? m_param.GetPos() : 0);
    // Minimum, maximum, function, type and DICOM name come from the window in effect, so a slider
    // changes only slope and parameter.
    ApplyWindowLevel(CDWindowLevel(CDMinMaxPrime(current.GetMin(), current.GetMaxPrime()), function, slope, param,
                                   current.GetType(), current.GetDicomName()),
                     start);
}

void CLVTabWindow::ChangeWindow(double centre, double width, bool start) {
    (void)start;
    // Builds on m_window rather than on the viewport's current window, and stores the result at
    // once, so a following call starts from these values even before the next update.
    m_window = m_window.GetUpdatedWindowLevel(CDMinMaxPrime::FromCW(centre, width));
    ApplyWindowLevel(m_window, true);
}
