// The property panels of the protocol editor: the values that the window,
// zoom, annotation, cine, pin, orientation and plug-in modes give an area,
// the rules that enable their controls, and the clamping of typed values.
#include "layoutrules/editor/protocol_editor/dlghpeditor.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "layoutrules/editor/protocol_editor/hpeditorids.h"
#include "layoutrules/editor/protocol_editor/hptexts.h"
#include "layoutrules/hanginfo.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/treedef.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/translator.h"
#include "widgetry/msgstr.h"

#include <algorithm>

using namespace NHPEditorIds;

namespace {

// One row of a fixed combo list: the id of the message shown and the number stored as the item's
// data. Code that applies a setting works with the number, so the wording can change freely.
struct SItem {
    unsigned int text;
    int value;
};

// The last argument is a position in the combo, not an item value. The cine directions pass 1, for
// example, which picks their second row, CINE_DOWN.
void Fill(CComboBox& combo, std::initializer_list<SItem> items, int selected) {
    for (const SItem& item : items) NUIHPTexts::AddComboItem(combo, CUIMsgStr(item.text, 0), item.value);
    combo.SetCurSel(selected);
}

// Selects the first item whose text begins with the text (case ignored).
void SelectPrefix(CComboBox& combo, const CString& prefix) {
    // When nothing matches, the selection stays as it was. An empty prefix matches the first item,
    // because Left(0) equals it.
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString text;
        combo.GetLBText(i, text);
        if (text.Left(prefix.GetLength()).CompareNoCase(prefix) == 0) {
            combo.SetCurSel(i);
            return;
        }
    }
}

void SetRange(CWnd* spin, int lower, int upper) {
    // The 32-bit message is needed because the older UDM_SETRANGE packs each limit into a signed
    // 16-bit half, where 65535 does not fit.
    if (spin) spin->SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

void SetAcceleration(CWnd* spin) {
    // Each pair is seconds held and step: a held arrow moves by 1 at first, by 2 after one second
    // and by 10 after three.
    static UDACCEL steps[3] = {{0, 1}, {1, 2}, {3, 10}};
    if (spin) spin->SendMessage(UDM_SETACCEL, 3, reinterpret_cast<LPARAM>(steps));
}

void Warn(int id, const wchar_t* text) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
        NGEventLog::LogIf(NGEventLog::Warning, id, NGEventLog::CMessage(text));
}

const wchar_t kPlugInDefinitions[] = L"Modules\\Sarnivel\\Definitions";
const NDcm::CTag kPatientOrientation(0x0020, 0x0020);

} // namespace

void CUIDlgHPEditor::FillPropertyCombos() {
    // Value 2 is the kind with its own centre and width. Its message, 19638, is also what
    // IsWindowKindSpecified compares with, so the two places must change together. It is
    // preselected.
    Fill(Combo(kWindowKind), {{19635, 0}, {19636, 1}, {19638, 2}}, 2);
    Fill(Combo(kWindowFunction),
         {{19639, WF_LINEAR},
          {19640, WF_VOILUT},
          {19641, WF_LOGARITHMIC},
          {19642, WF_EXPONENTIAL},
          {19643, WF_SIGMOID1},
          {19644, WF_SIGMOID2}},
         0);
    Fill(Combo(kZoomType), {{19645, CVZoom::RELATIVE}, {19646, CVZoom::ABSOLUTE}, {19647, CVZoom::TRUE_SIZE}}, 0);
    Fill(Combo(kAnnotation), {{19648, ANNOT_LEVEL_NONE}, {19649, ANNOT_LEVEL_BASIC}, {19650, ANNOT_LEVEL_FULL}}, 0);
    Fill(Combo(kPinSets), {{19659, CUTLINE_SETS_FIRST_LAST}, {19661, CUTLINE_SETS_ALL}}, 0);
    Fill(Combo(kCineType), {{19663, CINE_MANUAL}, {19662, CINE_ON}}, 0);
    Fill(Combo(kCineDirection), {{19664, CINE_UP}, {19665, CINE_DOWN}, {19666, CINE_BOUNCE}}, 1);
    RG<CString> letters;
    NVevavAzo::GetDisplayStrings(&letters, kPatientOrientation);
    // Rows and columns are offered the same directions, in the display wording the translator
    // gives for the tag.
    for (const CString& text : letters) {
        Combo(kRowLetters).AddString(text);
        Combo(kColumnLetters).AddString(text);
    }
    // The defaults L and F go through the same translation as the list entries, since the raw
    // letters need not match what the combo shows.
    SelectPrefix(Combo(kRowLetters), NVevavAzo::GetDisplayString(kPatientOrientation, L"L"));
    SelectPrefix(Combo(kColumnLetters), NVevavAzo::GetDisplayString(kPatientOrientation, L"F"));
}

// Fills the list with the "none" text followed by the description of each definition subkey. If
// the manager does not offer plug-ins, or no usable description turns up, the combo and its mode
// button are hidden instead.
void CUIDlgHPEditor::FillPlugIns() {
    CComboBox& combo = Combo(kPlugIn);
    const bool offered = m_manager && m_manager->IsOption2Off();
    if (offered) {
        const CString none = CUIMsgStr(19634, 0);
        combo.AddString(none);
        CGKey definitions;
        // A key that cannot be opened is only logged. The list then holds just the "none" entry,
        // so the count test below leads to hiding the controls.
        if (!definitions.OpenUser(kPlugInDefinitions, false)) {
            Warn(10688, L"HP Editor: Cannot open Plugin Definitions key");
        } else {
            RG<CString> names;
            definitions.EnumSubKeys(&names);
            for (const CString& name : names) {
                CGKey definition;
                if (!definition.OpenUser(definitions, name, false)) {
                    Warn(10689, L"HP Editor: Cannot open Plugin Definition subkey");
                    // One bad definition costs only its own entry; the rest are still listed.
                    continue;
                }
                const CString description = definition.GetTagCString(L"Description", CString());
                if (description.IsEmpty())
                    Warn(10690, L"HP Editor: Invalid description");
                else
                    combo.AddString(description);
            }
        }
        // The "none" entry alone makes a count of 1, so anything above that means at least one
        // real plug-in was added.
        if (combo.GetCount() > 1) {
            SelectPrefix(combo, none);
            return;
        }
    }
    combo.ShowWindow(SW_HIDE);
    Item(kModePlugIn)->ShowWindow(SW_HIDE);
}

// These limits govern the arrows only. Typed text is held to the limits in the KillFocus handlers,
// which are narrower for some fields: the centre arrows reach 65535, but leaving that field brings
// the value down to 24575.
void CUIDlgHPEditor::SetSpinRanges() {
    SetRange(Item(kSpinRows), 1, 20);
    SetRange(Item(kSpinColumns), 1, 20);
    SetRange(Item(kSpinCentre), -32767, 65535);
    SetAcceleration(Item(kSpinCentre));
    SetRange(Item(kSpinWidth), 1, 65535);
    SetAcceleration(Item(kSpinWidth));
    SetRange(Item(kSpinParameter1), 0, 100);
    SetRange(Item(kSpinParameter2), -100, 100);
    SetRange(Item(kSpinZoomFactor), 0, 100);
    SetRange(Item(kSpinCineSpeed), 1, 50);
}

// The rules read the controls themselves: they must not stop at a number
// field that the user is still typing in.
void CUIDlgHPEditor::ApplyLevelRule() {
    // Pin and cine settings belong to viewports, plug-ins to series areas, so the two groups swap
    // when the level changes. The pin and cine rules run again here because their own conditions
    // include the level.
    const bool viewports = IsDlgButtonChecked(kLevelViewports) == BST_CHECKED;
    Enable({kModePin, kPinGiven}, viewports);
    ApplyPinRule();
    Enable({kModePlugIn, kPlugIn}, !viewports);
    Enable({kModeCine, kCineType}, viewports && m_manager && m_manager->IsOption1Off());
    ApplyCineRule();
    // Disabling a mode button does not leave a mode already chosen, so an active cine or pin mode
    // has to be ended explicitly.
    if (!viewports && (m_editMode == modeApplyCine || m_editMode == modeApplyPin)) EndEditMode();
}

void CUIDlgHPEditor::ApplyPinRule() {
    // The set list needs both the viewport level and the box ticked. A ticked box keeps its state
    // while the series level is chosen, so the list comes back when the user returns to viewports.
    Enable({kPinSets},
           IsDlgButtonChecked(kLevelViewports) == BST_CHECKED && IsDlgButtonChecked(kPinGiven) == BST_CHECKED);
}

void CUIDlgHPEditor::ApplyCineRule() {
    CString type;
    Combo(kCineType).GetWindowText(type);
    const bool on =
        IsDlgButtonChecked(kLevelViewports) == BST_CHECKED && m_manager && m_manager->IsOption1Off() && type == L"On";
    Enable({kCineGiven, kCineNotGiven}, on);
    // While cine is not on, speed and direction stay disabled whichever of the two option buttons
    // is checked.
    EnableCineSpeed(on && IsDlgButtonChecked(kCineGiven) == BST_CHECKED);
}

void CUIDlgHPEditor::EnableCineSpeed(bool enable) {
    Enable({kCineSpeed, kSpinCineSpeed, kLabelCineSpeed, kCineDirection}, enable);
}

// Compares the shown text with the very message that filled the item, so the test holds in
// whatever language the messages are loaded.
bool CUIDlgHPEditor::IsWindowKindSpecified() {
    CString kind;
    Combo(kWindowKind).GetWindowText(kind);
    return kind == CUIMsgStr(19638, 0).ToString();
}

void CUIDlgHPEditor::ApplyWindowKindRule() {
    Enable({kLabelCentre, kLabelWidth, kLabelFunction, kCentre, kWidth, kSpinCentre, kSpinWidth, kWindowFunction},
           IsWindowKindSpecified());
    // The parameter fields depend on the kind as well as the function, so they must be judged
    // again whenever the kind changes.
    ApplyWindowFunctionRule();
}

void CUIDlgHPEditor::ApplyWindowFunctionRule() {
    const int function = Selected(kWindowFunction);
    // The range test relies on the numeric order of the window function enum: a function inserted
    // between these two would also get the first parameter. Only WF_SIGMOID2 uses the second.
    const bool first = IsWindowKindSpecified() && function >= WF_EXPONENTIAL && function <= WF_SIGMOID2;
    Enable({kLabelParameter1, kParameter1, kSpinParameter1}, first);
    Enable({kLabelParameter2, kParameter2, kSpinParameter2}, first && function == WF_SIGMOID2);
}

void CUIDlgHPEditor::ApplyZoomRule() {
    const int type = Selected(kZoomType);
    // A true-size zoom has no factor to enter; ApplyZoom passes 0.0 for it.
    Enable({kLabelZoomFactor, kZoomFactor, kSpinZoomFactor}, type == CVZoom::RELATIVE || type == CVZoom::ABSOLUTE);
}

// A field is clamped when the user leaves it; a click in the miniature
// takes the value as typed.
template <class T>
void CUIDlgHPEditor::ClampField(T* value, T lower, T upper) {
    // Reads all the dialog's values, not just this field. If one is no number, nothing is clamped
    // or written back and the user's text stays. Otherwise a width typed as 40000 becomes 32767,
    // and 0 becomes 1.
    if (!TakeData()) return;
    *value = std::clamp(*value, lower, upper);
    UpdateData(FALSE);
}

void CUIDlgHPEditor::OnCentreKillFocus() { ClampField(&m_centre, -8192, 24575); }
// The type is spelled out because the limits are int literals: deduction would find both DWORD and
// int for T and fail to compile.
void CUIDlgHPEditor::OnWidthKillFocus() { ClampField<DWORD>(&m_width, 1, 32767); }
void CUIDlgHPEditor::OnParameter1KillFocus() { ClampField(&m_parameter1, 0.0, 100.0); }
void CUIDlgHPEditor::OnParameter2KillFocus() { ClampField(&m_parameter2, -100.0, 100.0); }
// The lower limit of 0.01 keeps a factor of zero out, although the arrows can go down to 0.
void CUIDlgHPEditor::OnZoomFactorKillFocus() { ClampField(&m_zoomFactor, 0.01, 100.0); }
void CUIDlgHPEditor::OnCineSpeedKillFocus() { ClampField<DWORD>(&m_cineSpeed, 1, 50); }
void CUIDlgHPEditor::OnGridRowsKillFocus() { ClampField<DWORD>(&m_gridRows, 1, 20); }
void CUIDlgHPEditor::OnGridColumnsKillFocus() { ClampField<DWORD>(&m_gridColumns, 1, 20); }

// Gives null where no area lies under the point, so callers test the result before setting a
// property.
CVHangInfo* CUIDlgHPEditor::FindHangInfo(const SClick& click) {
    CVTreeDef* area = FindArea(click.point, click.seriesLevel);
    return area ? area->GetHangInfo() : nullptr;
}

// Looks up both levels at the same point, whatever level the click carries, because cine and pin
// settings are stored with the viewport but need its series too.
CVHangViewportInfo* CUIDlgHPEditor::FindViewport(const SClick& click, CVHangSeriesInfo** series) {
    CVTreeDef* seriesArea = FindArea(click.point, true);
    CVTreeDef* viewport = FindArea(click.point, false);
    *series = seriesArea ? dynamic_cast<CVHangSeriesInfo*>(seriesArea->GetHangInfo()) : nullptr;
    auto* info = viewport ? dynamic_cast<CVHangViewportInfo*>(viewport->GetHangInfo()) : nullptr;
    // A viewport is returned only together with its series, so a caller that gets a non-null
    // result may dereference *series.
    return *series ? info : nullptr;
}

void CUIDlgHPEditor::ApplyOrientationRule() {
    const bool valid = !NUIHPTexts::GetOrientationText(Combo(kRowLetters), Combo(kColumnLetters)).IsEmpty();
    Item(kModeOrientation)->EnableWindow(valid);
    // Changing a letter can turn a valid pair into an invalid one while the mode is active, and
    // the mode must not outlive its disabled button.
    if (!valid && m_editMode == modeApplyOrientation) EndEditMode();
}

bool CUIDlgHPEditor::ApplyWindow(const SClick& click) {
    const int kind = Selected(kWindowKind);
    // Only kind 2 uses the numbers in the fields; the other kinds are passed on as a type alone.
    // The second parameter is entered in hundredths, so 50 in the field becomes 0.5.
    const CDWindowLevel window =
        kind == 2
            ? CDWindowLevel(CDMinMaxPrime::FromCW(m_centre, m_width),
                            static_cast<EDWindowFunction>(Selected(kWindowFunction)), m_parameter1, m_parameter2 / 100,
                            NUIHPTexts::GetWindowLevelType(2), NUIHPTexts::GetWindowLevelName(2))
            : CDWindowLevel(NUIHPTexts::GetWindowLevelType(kind));
    m_modified = true;
    CVHangInfo* info = FindHangInfo(click);
    return info && info->SetPropWindow(window, click.detail);
}

bool CUIDlgHPEditor::ApplyZoom(const SClick& click) {
    m_modified = true;
    const int type = Selected(kZoomType);
    const CVZoom zoom(static_cast<CVZoom::EType>(type), type == CVZoom::TRUE_SIZE ? 0.0 : m_zoomFactor);
    CVHangInfo* info = FindHangInfo(click);
    return info && info->SetPropZoom(zoom, click.detail);
}

bool CUIDlgHPEditor::ApplyAnnotation(const SClick& click) {
    const int level = Selected(kAnnotation);
    m_modified = true;
    CVHangInfo* info = FindHangInfo(click);
    return info && info->SetPropAnnotation(static_cast<EVAnnotLevel>(level), click.detail);
}

bool CUIDlgHPEditor::ApplyOrientation(const SClick& click) {
    const CString orientation = NUIHPTexts::GetOrientationText(Combo(kRowLetters), Combo(kColumnLetters));
    // The combos are checked again here, and an invalid pair is refused before the protocol is
    // marked as modified.
    if (orientation.IsEmpty()) {
        *click.detail = CUIMsgStr(19696, 0);
        return false;
    }
    m_modified = true;
    CVHangInfo* info = FindHangInfo(click);
    return info && info->SetPropOrientation(orientation, click.detail);
}

bool CUIDlgHPEditor::ApplyPlugIn(const SClick& click) {
    CString name;
    Combo(kPlugIn).GetWindowText(name);
    // The "none" entry is only a display text. It is turned into an empty name so that its wording
    // is never stored as a plug-in.
    if (name.CompareNoCase(CUIMsgStr(19634, 0).ToString()) == 0) name.Empty();
    m_modified = true;
    CVHangInfo* info = FindHangInfo(click);
    return info && info->SetPlugIn(name, click.detail);
}

void CUIDlgHPEditor::ApplyCine(const SClick& click) {
    int type = Selected(kCineType);
    // On without speed and direction lets the viewer decide whether to play.
    if (type == CINE_ON && IsDlgButtonChecked(kCineNotGiven) == BST_CHECKED) type = CINE_DETECT;
    const int direction = Selected(kCineDirection);
    m_modified = true;
    CVHangSeriesInfo* seriesInfo = nullptr;
    // A click that hits no viewport within a series area changes nothing, and as the method
    // returns void, no refusal is reported.
    if (CVHangViewportInfo* viewportInfo = FindViewport(click, &seriesInfo))
        viewportInfo->SetPropCine(static_cast<EVCineType>(type), static_cast<int>(m_cineSpeed),
                                  static_cast<EVCineDir>(direction), *seriesInfo);
}

void CUIDlgHPEditor::ApplyPin(const SClick& click) {
    // Without the tick the viewport is given CUTLINE_SETS_NONE, whatever the disabled list still
    // shows. The tick comes from the dialog data, so that must have been taken from the controls
    // beforehand.
    const int type = m_pinGiven == BST_CHECKED ? Selected(kPinSets) : CUTLINE_SETS_NONE;
    m_modified = true;
    CVHangSeriesInfo* seriesInfo = nullptr;
    if (CVHangViewportInfo* viewportInfo = FindViewport(click, &seriesInfo))
        viewportInfo->SetPropPin(static_cast<ECutlineSetsType>(type), *seriesInfo);
}
