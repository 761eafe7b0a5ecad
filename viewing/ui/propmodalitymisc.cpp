/*
 * Edits a modality's display defaults, which live in two stores: quality, zoom and cine in the
 * display preset, the rest as values in the modality's registry sub-key. An item loads both into
 * its members, DoDataExchange moves them to and from the controls and marks the item modified on a
 * difference, and saving writes the preset first and the key second. Keyword boxes are tied to
 * their table by position, so the order in which OnInitPropertyPage fills them matters; the cine
 * lists are matched by item data instead.
 */
#include "viewing/ui/propmodalitymisc.h"

#include "basecraft/eventlog.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "common/imagesettings/palettecolorlutrepository.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/vlutils.h"
#include "platform/ui/updown.h"
#include "platform/ui/controls.h"
#include "widgetry/messageboxes.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"
#include "widgetry/txttranslator.h"

#include <array>
#include <cwchar>

namespace {

// Ties a combo box to the fixed keywords that are stored for it; the context goes to the
// translator together with each keyword to get the text on display.
struct SMiKeywords {
    int id;
    const wchar_t* context;
    std::vector<const wchar_t*> keywords;
};
// Built once, on the first call. The position of a keyword is also its index in the combo box, so
// adding or moving one here changes both the filling and the exchange.
const std::array<SMiKeywords, 4>& MiKeywordBoxes() {
    static const std::array<SMiKeywords, 4> boxes = {{
        {CPropModalityMisc::kQuality, L"ImageQuality", {L"INTERPOLATION", L"REPLICATION"}},
        {CPropModalityMisc::kZoomType, L"Zoom", {L"RELATIVE", L"ABSOLUTE", L"TRUE SIZE"}},
        {CPropModalityMisc::kSorting, L"SortingOrder",
         {L"Index Number", L"Image Number", L"Acquisition Number", L"Acquisition DateTime", L"Slice Location",
          L"Stage-View", L"View-Stage"}},
        {CPropModalityMisc::kWindowParameters, L"WindowLevelDisplay", {L"center/width", L"min/max"}},
    }};
    return boxes;
}
// An id that is not in the table gets the first entry, so the returned reference is valid for any
// id.
const SMiKeywords& MiBox(int id) {
    for (const SMiKeywords& box : MiKeywordBoxes())
        if (box.id == id) return box;
    return MiKeywordBoxes()[0];
}
// Each pair holds the message id of the text shown and the number kept as the entry's item data,
// which is what m_cineMode and m_cineDirection hold.
constexpr std::pair<unsigned int, int> kMiCineModes[] = {{15062, 2}, {15063, 4}, {15064, 3}};
constexpr std::pair<unsigned int, int> kMiCineDirections[] = {{19665, 1}, {19664, 2}, {19666, 3}};
// The preset has a type of its own for "off" (1), which is not in the mode list. The page shows it
// as mode 4 with the on button cleared.
constexpr int kMiCineTypeOff = 1, kMiCineModeOn = 4;
constexpr unsigned int kMiExclamation = 0x30;
constexpr const wchar_t* kMiTrueSize = L"TRUE SIZE";
constexpr int kMiOtherControls[] = {508, 491, 509, 556, 492, 510, 1072};

// Rounds to one decimal, so 1.26 becomes "1.3"; the edits hold these numbers as text.
CString MiFormat(double value) {
    CString text;
    text.Format(L"%.1lf", value);
    return text;
}

// A keyword box: saving takes the keyword at the selection (the first
// without one); loading selects the keyword equal to the value, case aside.
void MiKeyword(CDataExchange* dx, int id, CString& value) {
    // The box shows translated texts, so the exchange goes by index and never compares what is on
    // display.
    const SMiKeywords& box = MiBox(id);
    auto* combo = static_cast<CComboBox*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!combo) return;
    if (dx->m_bSaveAndValidate) {
        const int selected = combo->GetCurSel();
        // Without a selection the index is -1, so the sign is tested before the cast to an
        // unsigned type.
        const std::size_t at = selected >= 0 && static_cast<std::size_t>(selected) < box.keywords.size()
                                   ? static_cast<std::size_t>(selected)
                                   : 0;
        value = box.keywords[at];
        return;
    }
    for (std::size_t i = 0; i < box.keywords.size(); ++i)
        if (value.CompareNoCase(box.keywords[i]) == 0) combo->SetCurSel(static_cast<int>(i));
}

// An item-data box: the data of the selection (the first's without one); loading selects equal data, else the first.
void MiData(CDataExchange* dx, int id, int& value) {
    auto* combo = static_cast<CComboBox*>(dx->m_pDlgWnd->GetDlgItem(id));
    // An empty list leaves the value as it was, in both directions.
    if (!combo || combo->GetCount() == 0) return;
    if (dx->m_bSaveAndValidate) {
        const int selected = combo->GetCurSel();
        value = static_cast<int>(combo->GetItemData(selected >= 0 ? selected : 0));
        return;
    }
    // Matching by item data makes the result independent of the order in which the box lists its
    // entries.
    int at = 0;
    for (int i = 0; i < combo->GetCount(); ++i)
        if (static_cast<int>(combo->GetItemData(i)) == value) at = i;
    combo->SetCurSel(at);
}

// DDX_Check works on an int, so the flag passes through one; on loading it comes back unchanged.
void MiCheck(CDataExchange* dx, int id, bool& value) {
    int check = value ? 1 : 0;
    DDX_Check(dx, id, check);
    value = check != 0;
}

} // namespace

// ---- CConfigModalityMisc --------------------------------------------------------

CConfigModalityMisc::CConfigModalityMisc(CUIPropertyPage* page, const CGKey& key, const CString& name)
    : CConfigModalitySetting(page, key, name, CPropModalityMisc::kQuality, 0, LEVEL_ANY) {}

// DoDataExchange also uses this copy as its picture of the state before an exchange. A new member
// left out here would hold its default in that picture and in clones, and could make an untouched
// item look changed.
CConfigModalityMisc::CConfigModalityMisc(const CConfigModalityMisc& source, const CString& name)
    : CConfigModalitySetting(source, name), m_quality(source.m_quality), m_mouseSpeed(source.m_mouseSpeed),
      m_sortingOrder(source.m_sortingOrder), m_zoomType(source.m_zoomType), m_zoomFactor(source.m_zoomFactor),
      m_windowParameters(source.m_windowParameters), m_reverseSorting(source.m_reverseSorting),
      m_secondaryCapturesLast(source.m_secondaryCapturesLast), m_cineMode(source.m_cineMode),
      m_cineDirection(source.m_cineDirection), m_cineSpeed(source.m_cineSpeed), m_cineOn(source.m_cineOn),
      m_autoWindowing(source.m_autoWindowing) {}

std::unique_ptr<CConfigModalitySetting> CConfigModalityMisc::Clone(const CString& name) const {
    return std::make_unique<CConfigModalityMisc>(*this, name);
}

void CConfigModalityMisc::BasicFromRegistry() {
    const CVDisplaySettings& preset = CVDisplaySettingsMgr::Instance()->CreateOrFindSettings(GetModality());
    const int type = static_cast<int>(preset.GetCineDefault());
    // One stored type is split into a mode and a flag: type 1 gives mode 4 with cine off, type 4
    // gives mode 4 with cine on, and type 2 gives mode 2 with the flag on.
    m_cineMode = type == kMiCineTypeOff ? kMiCineModeOn : type;
    m_cineOn = type != kMiCineTypeOff;
    m_cineSpeed = preset.GetDefaultCineSpeed();
    m_cineDirection = static_cast<int>(preset.GetDefaultCineDirection());
    m_zoomFactor = MiFormat(preset.GetZoom().GetFactor());
    m_zoomType = NVLUtils::ToString(preset.GetZoom().GetType());
    m_quality = NVLUtils::ToString(preset.GetQuality());
    CGKey key;
    key.Open(BaseKey(), GetModality(), false);
    m_mouseSpeed = key.GetTagCString(L"WindowMouseSpeed", MiFormat(1.0));
    m_windowParameters = key.GetTagCString(L"WindowParameters", L"center/width");
    m_sortingOrder = key.GetTagCString(L"SortingOrder", L"Index Number");
    m_reverseSorting = key.GetTagBool(L"ReverseSorting", false);
    m_secondaryCapturesLast = key.GetTagBool(L"SecondaryCapturesAtEndOfSeries", true);
    // Only the text "AUTO", case aside, counts as on; any other text reads as off.
    m_autoWindowing = key.GetTagCString(L"WindowLevel", CString()).CompareNoCase(L"AUTO") == 0;
}

void CConfigModalityMisc::BasicToRegistry() {
    CVDisplaySettings& preset = CVDisplaySettingsMgr::Instance()->CreateOrFindSettings(GetModality());
    // Joins mode and flag again: mode 4 with the flag cleared is stored as type 1. In the other
    // modes the flag is not stored, so mode 2 stays type 2 and loads with the flag on.
    preset.SetCineDefault(static_cast<EVCineType>(m_cineMode == kMiCineModeOn && !m_cineOn ? kMiCineTypeOff : m_cineMode));
    preset.SetDefaultCineDirection(static_cast<EVCineDir>(m_cineDirection));
    preset.SetDefaultCineSpeed(m_cineSpeed);
    // The factor stays text until here. wcstod takes the leading number, so "1.5x" gives 1.5, and
    // a text without a number gives 0.
    preset.SetZoom(CVZoom(NVLUtils::ToZoomType(m_zoomType), std::wcstod(m_zoomFactor.GetString(), nullptr)));
    preset.SetQuality(NVLUtils::ToQuality(m_quality));
    // Has to follow the setters above, so that the registry update sees the new values.
    CVDisplaySettingsMgr::Instance()->UpdateRegistry(*CLVFilterMgr::Instance(), *CPaletteColorLUTRepository::Instance());
    CGKey key;
    if (!key.Open(BaseKey(), GetModality(), true)) ThrowWriteFailed();
    // From here each write stands left of "&& ok", so a failed value does not keep the later ones
    // from being written; the failure is thrown at the end.
    bool ok = key.SetTagCString(L"WindowMouseSpeed", m_mouseSpeed);
    ok = key.SetTagCString(L"WindowParameters", m_windowParameters) && ok;
    ok = key.SetTagCString(L"SortingOrder", m_sortingOrder) && ok;
    ok = key.SetTagBool(L"ReverseSorting", m_reverseSorting) && ok;
    ok = key.SetTagBool(L"SecondaryCapturesAtEndOfSeries", m_secondaryCapturesLast) && ok;
    ok = key.SetTagCString(L"WindowLevel", m_autoWindowing ? CString(L"AUTO") : CString()) && ok;
    if (!ok) ThrowWriteFailed();
}

void CConfigModalityMisc::DoDataExchange(CDataExchange* dx) {
    // The items share one set of controls, so an item not on show must leave them alone.
    if (!IsDisplayed()) return;
    // Taken before any control is read, as the comparison at the end needs the old values.
    const CConfigModalityMisc before(*this, GetModality());
    MiKeyword(dx, CPropModalityMisc::kQuality, m_quality);
    MiKeyword(dx, CPropModalityMisc::kWindowParameters, m_windowParameters);
    DDX_Text(dx, CPropModalityMisc::kMouseSpeed, m_mouseSpeed);
    MiKeyword(dx, CPropModalityMisc::kZoomType, m_zoomType);
    DDX_Text(dx, CPropModalityMisc::kZoomFactor, m_zoomFactor);
    MiKeyword(dx, CPropModalityMisc::kSorting, m_sortingOrder);
    MiCheck(dx, CPropModalityMisc::kReverse, m_reverseSorting);
    MiCheck(dx, CPropModalityMisc::kSecondaryLast, m_secondaryCapturesLast);
    MiData(dx, CPropModalityMisc::kCineMode, m_cineMode);
    MiCheck(dx, CPropModalityMisc::kCineOn, m_cineOn);
    MiCheck(dx, CPropModalityMisc::kAutoWindowing, m_autoWindowing);
    DDX_Text(dx, CPropModalityMisc::kCineSpeed, m_cineSpeed);
    MiData(dx, CPropModalityMisc::kCineDirection, m_cineDirection);
    CWnd* page = dx->m_pDlgWnd;
    auto enable = [page](int id, bool on) {
        if (CWnd* control = page->GetDlgItem(id)) control->EnableWindow(on);
    };
    // Only the on button is exchanged; the off button is derived from it here, which keeps the two
    // opposite.
    static_cast<CDialog*>(page)->CheckDlgButton(CPropModalityMisc::kCineOff, m_cineOn ? BST_UNCHECKED : BST_CHECKED);
    enable(CPropModalityMisc::kZoomFactor, m_zoomType != kMiTrueSize);
    // The speed and the on and off buttons belong to mode 4 alone. In mode 4 with cine off the
    // buttons stay usable while speed and spin are disabled; in mode 2 they are all disabled, and
    // the direction with them.
    const bool cineOnMode = m_cineMode == kMiCineModeOn;
    enable(CPropModalityMisc::kCineSpeed, cineOnMode && m_cineOn);
    enable(CPropModalityMisc::kCineSpin, cineOnMode && m_cineOn);
    for (int id : {CPropModalityMisc::kCineOff, CPropModalityMisc::kCineOn, 1072, CPropModalityMisc::kCineDirection})
        enable(id, cineOnMode);
    // The enabling above is wanted when loading too, but only a save may mark the item modified.
    if (!dx->m_bSaveAndValidate) return;
    // Each stored member has to appear in this comparison; an edit to one left out would not mark
    // the item as modified.
    const bool changed =
        before.m_quality != m_quality || before.m_mouseSpeed != m_mouseSpeed || before.m_sortingOrder != m_sortingOrder ||
        before.m_zoomType != m_zoomType || before.m_zoomFactor != m_zoomFactor ||
        before.m_windowParameters != m_windowParameters || before.m_reverseSorting != m_reverseSorting ||
        before.m_secondaryCapturesLast != m_secondaryCapturesLast || before.m_cineMode != m_cineMode ||
        before.m_cineDirection != m_cineDirection || before.m_cineSpeed != m_cineSpeed ||
        before.m_cineOn != m_cineOn || before.m_autoWindowing != m_autoWindowing;
    if (changed) SetModified(true);
}

// ---- CPropModalityMisc -------------------------------------------------------------

std::unique_ptr<CConfigModalitySetting> CPropModalityMisc::CreateItem(const CGKey& key, const CString& name) {
    return std::make_unique<CConfigModalityMisc>(this, key, name);
}

void CPropModalityMisc::OnInitPropertyPage() {
    CUIPropertyPage::OnInitPropertyPage();
    RG<CString> names;
    CVDisplaySettingsMgr::Instance()->EnumSettingIDs(&names);
    // Only when neither the settings nor the page hold a modality is one named "Default" added, so
    // that the page has something to edit.
    if (names.GetSize() == 0 && GetSize() == 0) {
        NGEventLog::LogIf(NGEventLog::Warning, 32486, NGEventLog::CMessage(L"No modalities found, creating default"));
        names.Add(L"Default");
    }
    AddModalities(names);
    OnRemove();
    // The entries must keep the table's order, because MiKeyword turns the selected index straight
    // into a keyword.
    for (const SMiKeywords& box : MiKeywordBoxes()) {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(box.id));
        for (const wchar_t* keyword : box.keywords)
            combo->AddString(CTxtTranslator::Instance()->GetDisplayString(keyword, box.context));
        combo->SetCurSel(0);
    }
    // The list pairs a control id with a pointer to its array, and all elements need the same
    // type, so both arrays must have the same length (now three).
    for (const auto& [id, entries] : {std::pair{kCineMode, &kMiCineModes}, std::pair{kCineDirection, &kMiCineDirections}}) {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
        for (const auto& [text, data] : *entries) {
            // The data is set at the index AddString returns, so it reaches the right entry even
            // if the box sorts its list.
            const int at = combo->AddString(CString(CUIMsgStr(text, 0)));
            combo->SetItemData(at, static_cast<DWORD_PTR>(data));
        }
    }
    if (CWnd* spin = GetDlgItem(kCineSpin)) spin->SendMessage(UDM_SETRANGE32, 1, 100);
}

void CPropModalityMisc::EnableControls(bool enable) {
    for (int id : {kQuality, 508, kMouseSpeed, 491, kSorting, 509, kReverse, kSecondaryLast, kWindowParameters, 556,
                   kAutoWindowing, kCineMode})
        EnableControl(static_cast<unsigned>(id), enable);
    RefreshZoomControls(enable);
    // Only disabling is done here. When enabling, these controls are left to DoDataExchange, since
    // their state depends on the cine mode and the on flag.
    if (!enable)
        for (int id : {kCineSpeed, kCineSpin, kCineOff, kCineOn, 1072, kCineDirection})
            EnableControl(static_cast<unsigned>(id), FALSE);
}

void CPropModalityMisc::ShowItem(int index) {
    if (GetModalityCount() == 0 || index < 0 || index >= GetModalityCount()) return;
    CConfigModalitySetting* item = GetModalityItem(index);
    // Must come before the exchange, which returns at once for an item that is not displayed.
    item->SetDisplayed(true);
    CDataExchange dx(this, FALSE);
    item->DoDataExchange(&dx);
}

void CPropModalityMisc::RefreshZoomControls(bool enable) {
    for (int id : {kZoomType, 492, kZoomFactor, 510}) EnableControl(static_cast<unsigned>(id), enable);
    // The true-size check applies to enabling only, so disabling the page brings up no message.
    if (!enable) return;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kZoomType));
    CString text;
    if (combo->GetCurSel() >= 0) combo->GetLBText(combo->GetCurSel(), text);
    if (text != kMiTrueSize) return;
    // The factor is disabled for this zoom type, in line with what DoDataExchange does for a
    // loaded item.
    EnableControl(kZoomFactor, FALSE);
    EnableControl(510, FALSE);
    // The message only informs: the selection stays. It can come up after a change in the box and
    // also through EnableControls(true).
    if (!CCtlMonitorSystem::Instance()->IsCalibrated())
        NUIWndUtils::MessageBoxW(kNotCalibrated, kNotCalibratedCaption, kMiExclamation, this);
}

// A zoom change only refreshes the zoom controls, while the cine handlers run UpdateData(TRUE), a
// saving exchange.
BEGIN_MESSAGE_MAP(CPropModalityMisc, CPropModality)
ON_CBN_SELCHANGE(CPropModalityMisc::kZoomType, OnSelchangeZoom)
ON_CBN_SELCHANGE(CPropModalityMisc::kCineMode, OnCineChange)
ON_BN_CLICKED(CPropModalityMisc::kCineOn, OnCineChange)
ON_BN_CLICKED(CPropModalityMisc::kCineOff, OnCineChange)
END_MESSAGE_MAP()
