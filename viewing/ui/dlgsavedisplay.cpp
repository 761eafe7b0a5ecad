/*
 * Stores chosen parts of an image's current display as defaults, either for its modality or under
 * the specific settings ID. The state to offer is taken as a snapshot when the dialog is
 * constructed. Each Fill method gathers candidates, current value first, and SvOffer puts the
 * distinct ones into a vector and a combo box whose item data hold the vector index. OnOK follows
 * these indexes back to the values for the ticked settings, hands them to CVDisplaySettingsMgr and
 * writes to the registry once at the end. OnRemove works on the manager directly and does not wait
 * for OK.
 */
#include "viewing/ui/dlgsavedisplay.h"

#include "common/imagesettings/lvfiltermgr.h"
#include "common/imagesettings/lvfilterset.h"
#include "common/imagesettings/palettecolorlutrepository.h"
#include "common/services/commonutils.h"
#include "modelcore/image.h"
#include "paneforge/viewing/viewport.h"
#include "paneforge/viewing/zoompresets.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/vlutils.h"
#include "platform/ui/controls.h"
#include "tagstream/tags.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/txttranslator.h"

namespace {

constexpr unsigned int kSvYesNoExclamation = 0x04 | 0x30; // MB_YESNO | MB_ICONEXCLAMATION

CString SvText(unsigned int id) { return CString(CUIMsgStr(id, 0)); }

// Auto and Full range stand for a rule, not for their numbers: each is one choice.
bool SvSameWindowLevel(const CDWindowLevel& a, const CDWindowLevel& b) {
    // Two Auto levels with centres 40 and 300 count as equal here, so the list shows Auto once.
    if (a.GetType() == b.GetType() && (a.GetType() == WT_AUTO || a.GetType() == WT_FULL_RANGE)) return true;
    // For the other types each part has to match: the same centre and width with another palette
    // or window function is a separate choice.
    return a.GetCenter() == b.GetCenter() && a.GetWidth() == b.GetWidth() && a.GetSlope() == b.GetSlope() &&
           a.GetParam0() == b.GetParam0() && a.GetWindowFunction() == b.GetWindowFunction() &&
           a.GetPaletteColorLUT() == b.GetPaletteColorLUT() && a.GetType() == b.GetType();
}

CString SvWindowLevelLabel(const CDWindowLevel& w) {
    // Indexed by the numeric type, so the order of the names must follow the type values 0 to 2.
    // Other types are shown under the window level's own name.
    static const wchar_t* const kNames[] = {L"Image", L"Auto", L"Full range"};
    const int type = static_cast<int>(w.GetType());
    if (type >= 0 && type <= 2) return CTxtTranslator::Instance()->GetDisplayString(kNames[type], L"WindowLevelType");
    return w.GetDicomName();
}

// The direction appears only in the label of a running cine; default and manual modes are named
// without it.
CString SvCineLabel(const std::pair<EVCineType, EVCineDir>& mode) {
    if (mode.first == CINE_DEFAULT) return SvText(CSaveDisplaySettings::kTextNone);
    if (mode.first == CINE_MANUAL) return SvText(CSaveDisplaySettings::kTextCineManual);
    return SvText(CSaveDisplaySettings::kTextCineOn) + L", " +
           SvText(mode.second == CINE_DOWN ? CSaveDisplaySettings::kTextForward : CSaveDisplaySettings::kTextBackward);
}

// A null object is a real choice, the one for "none", and gets a text of its own instead of a call
// through the pointer. The name getter is passed as a member pointer so that palettes and filters
// can share this.
template <class T>
CString SvNamed(const ref_ptr<const T>& object, CString (T::*name)() const) {
    return object ? (object.get()->*name)() : SvText(CSaveDisplaySettings::kTextNone);
}

// Appends the candidate unless the list holds an equal value; the item
// carries the value's index.
template <class T, class Same, class Label>
void SvOffer(std::vector<T>& values, CComboBox* box, const T& candidate, Same same, Label label) {
    for (const T& value : values)
        if (same(value, candidate)) return;
    values.push_back(candidate);
    const int item = box->AddString(label(candidate));
    // The position in the box would not do as a link, since a sorting box places items elsewhere.
    // The third distinct value gets index 2 wherever its item lands.
    if (item >= 0) box->SetItemData(item, values.size() - 1);
}

// Selects by text and takes the first match; a label that is not in the box leaves the selection
// as it was.
void SvSelect(CComboBox* box, const CString& label) {
    const int item = box->FindStringExact(-1, label);
    if (item >= 0) box->SetCurSel(item);
}

} // namespace

// The viewport must have an image context, which is used without a check; a cine context may be
// missing.
SSaveDisplayNow SSaveDisplayNow::FromViewport(CUIViewport* viewport) {
    SSaveDisplayNow now;
    const CVImageContext* context = viewport->GetImageContext();
    now.windowLevel = context->GetWindowLevel(false);
    now.filter = context->GetFilter();
    now.quality = context->GetQuality();
    now.zoom = context->GetZoom();
    // The cine fields are written only here. Without a cine context they keep their initial
    // values, and FillCineSpeeds tells the two cases apart by hasCine.
    if (const CVCineContext* cine = viewport->GetCineContext()) {
        now.hasCine = true;
        // A running cine is recorded as CINE_DETECT, the mode that SvCineLabel shows as on.
        now.cineType = cine->IsCinePaused() ? CINE_MANUAL : CINE_DETECT;
        now.cineDir = viewport->GetCineDirection();
        now.cineSpeed = cine->GetSpeed();
    }
    return now;
}

// The viewport serves as parent window and as source of the snapshot. Its image context is needed
// for the image as well, so it must be there before the dialog is made.
CSaveDisplaySettings::CSaveDisplaySettings(CUIViewport* viewport)
    : CSaveDisplaySettings(viewport, viewport->GetImageContext()->GetImage(), SSaveDisplayNow::FromViewport(viewport)) {}

CSaveDisplaySettings::CSaveDisplaySettings(CWnd* parent, const CDImage* image, const SSaveDisplayNow& now)
    : CUIDialogEx(kTemplate, parent), m_image(image), m_now(now) {}

// Asks the button itself, so it gives an answer only while the dialog window exists.
bool CSaveDisplaySettings::IsSpecific() const { return IsDlgButtonChecked(kSpecific) == BST_CHECKED; }

BOOL CSaveDisplaySettings::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    FillWindowLevels();
    FillPalettes();
    FillFilters();
    FillQualities();
    FillZooms();
    FillCineModes();
    FillCineSpeeds();
    const CString modality = m_image->GetString(NDcm::tagModality);
    SetDlgItemText(kModality, CString(CUIMsgStr(kTextModality, 1) << modality));
    SetDlgItemText(kSpecific, CString(CUIMsgStr(kTextSpecific, 1) << modality));
    // The specific settings are the preset target; IsSpecific, and with it OnOK and OnRemove,
    // follows this button.
    CheckDlgButton(kModality, BST_UNCHECKED);
    CheckDlgButton(kSpecific, BST_CHECKED);
    SetDlgItemText(kSpecificId, CVDisplaySettingsMgr::Instance()->GetSettingsID(m_image, true));
    // Brings each list in line with its check box at the start. The loop needs the check box ids
    // to lie between these two, as does the command range in the message map.
    for (int id = kCheckWindow; id <= kCheckFilter; ++id) OnCheck(static_cast<UINT>(id));
    if (CWnd* specific = GetDlgItem(kSpecific)) specific->SetFocus();
    // For these images the filter box cannot be ticked, and OnOK treats a disabled box as
    // unticked.
    if (NVLUtils::IsTamrixImage(m_image))
        if (CWnd* check = GetDlgItem(kCheckFilter)) check->EnableWindow(FALSE);
    // FALSE keeps the focus set above; TRUE would let the dialog manager move it to its default
    // control.
    return FALSE;
}

void CSaveDisplaySettings::FillWindowLevels() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(kListWindow));
    CVDisplaySettingsMgr* mgr = CVDisplaySettingsMgr::Instance();
    // The current level comes first, then the modality's default, then the one in force for this
    // image, then the fixed types. A default equal to an earlier entry adds no second item.
    const CDWindowLevel candidates[] = {m_now.windowLevel, mgr->GetModalitySettings(m_image).GetWindowLevel(),
                                        mgr->GetSettings(m_image).GetWindowLevel(), CDWindowLevel(WT_NONE),
                                        CDWindowLevel(WT_AUTO), CDWindowLevel(WT_FULL_RANGE)};
    for (const CDWindowLevel& w : candidates) SvOffer(m_windowLevels, box, w, SvSameWindowLevel, SvWindowLevelLabel);
    SvSelect(box, SvWindowLevelLabel(m_now.windowLevel));
}

void CSaveDisplaySettings::FillPalettes() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(kListPalette));
    CVDisplaySettingsMgr* mgr = CVDisplaySettingsMgr::Instance();
    // The empty reference at the end makes "none" available whatever the first three hold.
    std::vector<ref_ptr<const CDPaletteColorLUT>> candidates = {
        ref_ptr<const CDPaletteColorLUT>(m_now.windowLevel.GetPaletteColorLUT()),
        mgr->GetModalitySettings(m_image).GetPaletteColorLUT(), mgr->GetSettings(m_image).GetPaletteColorLUT(),
        ref_ptr<const CDPaletteColorLUT>()};
    // The repository's palettes are offered only for suitable images; for others the list is
    // limited to the palettes already in use and "none".
    if (NLVCommonUtils::IsSuitableForPaletteColor(m_image)) {
        RGR<const CDPaletteColorLUT> luts;
        CPaletteColorLUTRepository::Instance()->GetAllColorLUTs(&luts);
        for (int i = 0; i < luts.GetSize(); ++i) candidates.emplace_back(luts[i]);
    }
    // Compares objects, not names: two palettes with the same name but separate objects both enter
    // the list.
    const auto same = [](const auto& a, const auto& b) { return a.get() == b.get(); };
    const auto label = [](const ref_ptr<const CDPaletteColorLUT>& p) { return SvNamed(p, &CDPaletteColorLUT::GetName); };
    for (const auto& p : candidates) SvOffer(m_palettes, box, p, same, label);
    SvSelect(box, label(candidates.front()));
}

void CSaveDisplaySettings::FillFilters() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(kListFilter));
    if (NVLUtils::IsTamrixImage(m_image)) {
        // These images carry a filter of their own, which is not a default to keep.
        box->SetCurSel(box->AddString(SvText(kTextTamrixFilter)));
        return;
    }
    CVDisplaySettingsMgr* mgr = CVDisplaySettingsMgr::Instance();
    // "None" has no fixed entry here, unlike in the palette list; it shows up only if one of the
    // candidates is null.
    std::vector<ref_ptr<const CVFilter>> candidates = {m_now.filter, mgr->GetModalitySettings(m_image).GetFilter(),
                                                       mgr->GetSettings(m_image).GetFilter()};
    // An image without a filter set is left with the current filter and the two defaults.
    if (const CLVFilterSet* set = CLVFilterMgr::Instance()->FindFilterSet(m_image))
        for (int i = 0; i < set->GetCount(); ++i) candidates.emplace_back(set->GetFilter(i));
    const auto same = [](const auto& a, const auto& b) { return a.get() == b.get(); };
    const auto label = [](const ref_ptr<const CVFilter>& f) { return SvNamed(f, &CVFilter::GetFilterName); };
    for (const auto& f : candidates) SvOffer(m_filters, box, f, same, label);
    SvSelect(box, label(m_now.filter));
}

void CSaveDisplaySettings::FillQualities() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(kListQuality));
    CVDisplaySettingsMgr* mgr = CVDisplaySettingsMgr::Instance();
    // The last two entries make sure that interpolation and replication can be chosen even if
    // neither is in use.
    const EVQuality candidates[] = {m_now.quality, mgr->GetModalitySettings(m_image).GetQuality(),
                                    mgr->GetSettings(m_image).GetQuality(), QUALITY_INTERPOLATION,
                                    QUALITY_REPLICATION};
    const auto same = [](EVQuality a, EVQuality b) { return a == b; };
    const auto label = [](EVQuality q) { return NVLUtils::ToString(q); };
    for (EVQuality q : candidates) SvOffer(m_qualities, box, q, same, label);
    SvSelect(box, NVLUtils::ToString(m_now.quality));
}

void CSaveDisplaySettings::FillZooms() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(kListZoom));
    CVDisplaySettingsMgr* mgr = CVDisplaySettingsMgr::Instance();
    const CVZoom candidates[] = {m_now.zoom,
                                 mgr->GetModalitySettings(m_image).GetZoom(),
                                 mgr->GetSettings(m_image).GetZoom(),
                                 CVZoom(CVZoom::RELATIVE, 1.0),
                                 CVZoom(CVZoom::ABSOLUTE, 1.0),
                                 CVZoom(CVZoom::ABSOLUTE, 2.0),
                                 CVZoom(CVZoom::ABSOLUTE, 0.5)};
    // The type counts as well as the factor, so relative 1.0 and absolute 1.0 are two entries. The
    // factors are compared exactly, without a tolerance.
    const auto same = [](const CVZoom& a, const CVZoom& b) {
        return a.GetType() == b.GetType() && a.GetFactor() == b.GetFactor();
    };
    const auto label = [](const CVZoom& z) { return CZoomPreset(z).GetName(); };
    for (const CVZoom& z : candidates) SvOffer(m_zooms, box, z, same, label);
    SvSelect(box, label(m_now.zoom));
}

void CSaveDisplaySettings::FillCineModes() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(kListCine));
    CVDisplaySettingsMgr* mgr = CVDisplaySettingsMgr::Instance();
    const CVDisplaySettings& modality = mgr->GetModalitySettings(m_image);
    const CVDisplaySettings& applied = mgr->GetSettings(m_image);
    using Mode = std::pair<EVCineType, EVCineDir>;
    // Type and direction are offered and stored as one value. Without a cine context the first
    // pair is whatever SSaveDisplayNow starts with.
    const Mode candidates[] = {{m_now.cineType, m_now.cineDir},
                               {modality.GetCineDefault(), modality.GetDefaultCineDirection()},
                               {applied.GetCineDefault(), applied.GetDefaultCineDirection()},
                               {CINE_DETECT, CINE_UP},
                               {CINE_MANUAL, CINE_DOWN},
                               {CINE_DETECT, CINE_DOWN},
                               {CINE_DEFAULT, CINE_DOWN}};
    const auto same = [](const Mode& a, const Mode& b) { return a == b; };
    for (const Mode& m : candidates) SvOffer(m_cineModes, box, m, same, SvCineLabel);
    SvSelect(box, SvCineLabel(candidates[0]));
}

void CSaveDisplaySettings::FillCineSpeeds() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(kListSpeed));
    CVDisplaySettingsMgr* mgr = CVDisplaySettingsMgr::Instance();
    std::vector<int> candidates;
    // A speed is taken from the snapshot only if there was a cine. With current speed 15 and both
    // defaults at 30, the candidates 15, 30, 30, 1, 4, 15, 30 leave the entries 15, 30, 1 and 4.
    if (m_now.hasCine) candidates.push_back(m_now.cineSpeed);
    for (int speed : {mgr->GetModalitySettings(m_image).GetDefaultCineSpeed(),
                      mgr->GetSettings(m_image).GetDefaultCineSpeed(), 1, 4, 15, 30})
        candidates.push_back(speed);
    const auto same = [](int a, int b) { return a == b; };
    const auto label = [](int speed) {
        CString text;
        text.Format(L"%d", speed);
        return text;
    };
    for (int speed : candidates) SvOffer(m_cineSpeeds, box, speed, same, label);
    // Without a current speed the first item is selected, so that ticking the box finds a value to
    // store.
    if (m_now.hasCine)
        SvSelect(box, label(m_now.cineSpeed));
    else
        box->SetCurSel(0);
}

// Runs for a click on a check box and, from OnInitDialog, once for each id of the range. An id
// without a pair in the table changes nothing.
void CSaveDisplaySettings::OnCheck(UINT id) {
    static constexpr std::pair<int, int> kPairs[] = {
        {kCheckWindow, kListWindow}, {kCheckQuality, kListQuality}, {kCheckPalette, kListPalette},
        {kCheckZoom, kListZoom},     {kCheckSpeed, kListSpeed},     {kCheckCine, kListCine},
        {kCheckFilter, kListFilter}};
    for (const auto& [check, list] : kPairs)
        if (check == static_cast<int>(id))
            if (CWnd* box = GetDlgItem(list)) box->EnableWindow(IsDlgButtonChecked(check) == BST_CHECKED);
}

// Returns the index into the matching value vector, not the position in the box; -1 stands for a
// missing box or no selection.
int CSaveDisplaySettings::Chosen(int listId) const {
    const auto* box = static_cast<const CComboBox*>(GetDlgItem(listId));
    const int item = box ? box->GetCurSel() : -1;
    return item < 0 ? -1 : static_cast<int>(box->GetItemData(item));
}

void CSaveDisplaySettings::OnOK() {
    const bool specific = IsSpecific();
    CVDisplaySettingsMgr* mgr = CVDisplaySettingsMgr::Instance();
    bool changed = false;
    // A ticked list without a selection, or with an index outside its values
    // (the Tamrix filter text), keeps that setting as it is.
    const auto pick = [&](int check, int list, std::size_t count) -> int {
        // The test for an enabled box keeps out the filter of images whose filter box OnInitDialog
        // has disabled.
        if (IsDlgButtonChecked(check) != BST_CHECKED || !GetDlgItem(check)->IsWindowEnabled()) return -1;
        const int index = Chosen(list);
        // With an empty vector the count is 0, so even index 0 is refused and the setting stays
        // untouched.
        return index >= 0 && static_cast<std::size_t>(index) < count ? index : -1;
    };
    if (const int i = pick(kCheckWindow, kListWindow, m_windowLevels.size()); i >= 0) {
        // The settings are fetched inside each branch, so that confirming without a usable tick
        // creates no entry for this image.
        mgr->CreateOrFindDefaultSettings(m_image, specific).SetWindowLevel(m_windowLevels[std::size_t(i)]);
        changed = true;
    }
    if (const int i = pick(kCheckPalette, kListPalette, m_palettes.size()); i >= 0) {
        mgr->CreateOrFindDefaultSettings(m_image, specific).SetPaletteColorLUT(m_palettes[std::size_t(i)]);
        changed = true;
    }
    if (const int i = pick(kCheckZoom, kListZoom, m_zooms.size()); i >= 0) {
        mgr->CreateOrFindDefaultSettings(m_image, specific).SetZoom(m_zooms[std::size_t(i)]);
        changed = true;
    }
    if (const int i = pick(kCheckCine, kListCine, m_cineModes.size()); i >= 0) {
        // Both halves of the mode go to the same settings object, so that type and direction stay
        // a matching pair.
        CVDisplaySettings& settings = mgr->CreateOrFindDefaultSettings(m_image, specific);
        settings.SetDefaultCineDirection(m_cineModes[std::size_t(i)].second);
        settings.SetCineDefault(m_cineModes[std::size_t(i)].first);
        changed = true;
    }
    if (const int i = pick(kCheckQuality, kListQuality, m_qualities.size()); i >= 0) {
        mgr->CreateOrFindDefaultSettings(m_image, specific).SetQuality(m_qualities[std::size_t(i)]);
        changed = true;
    }
    if (const int i = pick(kCheckSpeed, kListSpeed, m_cineSpeeds.size()); i >= 0) {
        mgr->CreateOrFindDefaultSettings(m_image, specific).SetDefaultCineSpeed(m_cineSpeeds[std::size_t(i)]);
        changed = true;
    }
    if (const int i = pick(kCheckFilter, kListFilter, m_filters.size()); i >= 0) {
        mgr->CreateOrFindDefaultSettings(m_image, specific).SetFilter(m_filters[std::size_t(i)]);
        changed = true;
    }
    // One write after all changes covers the whole settings ID; with nothing changed the registry
    // is left alone.
    if (changed)
        mgr->WriteSettingToRegistry(mgr->GetSettingsID(m_image, specific), *CLVFilterMgr::Instance(),
                                    *CPaletteColorLUTRepository::Instance());
    // The base class comes last because it ends the dialog, while the code above still reads the
    // controls.
    CUIDialogEx::OnOK();
}

// Works on the target picked by the same button as in OnOK and removes all settings under that ID,
// whichever setting boxes are ticked.
void CSaveDisplaySettings::OnRemove() {
    const bool specific = IsSpecific();
    CVDisplaySettingsMgr* mgr = CVDisplaySettingsMgr::Instance();
    const CString id = mgr->GetSettingsID(m_image, specific);
    const CString label = CString(CUIMsgStr(kTextModality, 1) << m_image->GetString(NDcm::tagModality));
    // The question names what will go: the settings ID for the specific target, the modality's
    // label otherwise.
    const CString question = CString(CUIMsgStr(kTextRemove, 1) << (specific ? id : label));
    // The removal takes place at once on Yes. The dialog stays open with its lists as they were,
    // and a later OK with ticked boxes creates the settings again.
    if (NUIWndUtils::MessageBoxW(question, CString(), kSvYesNoExclamation, this) == IDYES) mgr->RemoveSettings(id);
}

BEGIN_MESSAGE_MAP(CSaveDisplaySettings, CUIDialogEx)
ON_COMMAND_RANGE(CSaveDisplaySettings::kCheckWindow, CSaveDisplaySettings::kCheckFilter, OnCheck)
ON_BN_CLICKED(CSaveDisplaySettings::kRemove, OnRemove)
END_MESSAGE_MAP()
