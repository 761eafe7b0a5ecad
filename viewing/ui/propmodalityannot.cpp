/*
 * Carries eight box texts and a caliper flag per modality between the registry, an in-memory item
 * and the page's controls, for two levels that share one set of controls. An item loads and stores
 * both levels together, but the page shows one level at a time. ShowItem records the shown level
 * in the item, and SaveCurrent writes the controls back to that recorded level. So on a change of
 * level SaveCurrent has to run before ShowItem refills the controls.
 */
#include "viewing/ui/propmodalityannot.h"

#include "platform/ui/dialog.h"

namespace {

// The index is the level number: 0 matches LEVEL_BASIC and 1 LEVEL_FULL, and the same index picks
// the row in m_texts and m_caliper.
constexpr const wchar_t* kPaLevels[] = {L"Basic", L"Full"};
constexpr const wchar_t* kPaCaliper = L"Caliper";
constexpr const wchar_t* kPaLineBreak = L"\r\n";

// Puts breaks between lines only, so "A" and "B" give "A\r\nB" with no break at the end, and an
// empty list gives an empty text.
CString PaJoined(const RG<CString>& lines) {
    CString text;
    for (int i = 0; i < lines.GetSize(); ++i) {
        if (i > 0) text += kPaLineBreak;
        text += lines[i];
    }
    return text;
}

// Undoes PaJoined. Empty lines inside the text survive: "A\r\n\r\nB" gives "A", "" and "B", and a
// break at the very end gives a last empty line. An empty text gives no lines at all, not one
// empty line.
RG<CString> PaLines(const CString& text) {
    RG<CString> lines;
    if (text.IsEmpty()) return lines;
    int start = 0;
    for (;;) {
        const int end = text.Find(kPaLineBreak, start);
        lines.Add(end < 0 ? text.Mid(start) : text.Mid(start, end - start));
        if (end < 0) break;
        start = end + 2;
    }
    return lines;
}

} // namespace

// Position k is at once the registry value name, the index into a level's texts and the control
// kFirstBox + k (130 to 137). Reordering the names would show stored texts in other boxes.
const std::array<const wchar_t*, CConfigModalityAnnot::kBoxCount> CConfigModalityAnnot::kBoxNames = {
    L"TopLeft", L"TopMiddle", L"TopRight", L"MiddleLeft", L"MiddleRight", L"BottomLeft", L"BottomMiddle", L"BottomRight"};

// ---- CConfigModalityAnnot -------------------------------------------------------

CConfigModalityAnnot::CConfigModalityAnnot(CUIPropertyPage* page, const CGKey& key, const CString& name)
    : CConfigModalitySetting(page, key, name, CPropModalityAnnot::kFirstBox, 0, LEVEL_ANY) {}

// The level shown is not copied, so a clone starts at LEVEL_NONE and exchanges nothing until
// ShowItem gives it a level.
CConfigModalityAnnot::CConfigModalityAnnot(const CConfigModalityAnnot& source, const CString& name)
    : CConfigModalitySetting(source, name), m_texts(source.m_texts), m_caliper(source.m_caliper) {}

std::unique_ptr<CConfigModalitySetting> CConfigModalityAnnot::Clone(const CString& name) const {
    return std::make_unique<CConfigModalityAnnot>(*this, name);
}

void CConfigModalityAnnot::SetDisplayed(bool displayed) {
    CConfigModalitySetting::SetDisplayed(displayed);
    if (!displayed) m_active = LEVEL_NONE;
}

void CConfigModalityAnnot::DoDataExchange(CDataExchange* dx) {
    // The items share the same controls, so one that is not on show must neither fill nor read
    // them.
    if (!IsDisplayed() || m_active == LEVEL_NONE) return;
    std::array<CString, kBoxCount>& texts = Texts(m_active);
    for (int k = 0; k < kBoxCount; ++k) {
        // The exchange works on a copy, so that the edit's text can be compared with the stored
        // one before replacing it.
        CString value = texts[static_cast<std::size_t>(k)];
        DDX_Text(dx, CPropModalityAnnot::kFirstBox + k, value);
        if (!dx->m_bSaveAndValidate) continue;
        // An edit may hand its lines back with bare line feeds.
        value.Replace(kPaLineBreak, L"\n");
        // Full breaks were reduced to line feeds first; otherwise this step would turn CR LF into
        // CR CR LF. "A\r\nB\nC" thus becomes "A\r\nB\r\nC".
        value.Replace(L"\n", kPaLineBreak);
        if (value != texts[static_cast<std::size_t>(k)]) {
            texts[static_cast<std::size_t>(k)] = value;
            SetModified(true);
        }
    }
}

void CConfigModalityAnnot::BasicFromRegistry() {
    for (int level = 0; level < 2; ++level) {
        CGKey key;
        const bool open = key.Open(BaseKey(), CGKey::StrKeyConcat(GetModality(), kPaLevels[level]), false);
        for (int k = 0; k < kBoxCount; ++k) {
            // A new list for each box keeps lines of the previous box from carrying over; without
            // a key the text becomes empty.
            RG<CString> lines;
            if (open) key.GetTagRGCString(&lines, kBoxNames[static_cast<std::size_t>(k)]);
            m_texts[static_cast<std::size_t>(level)][static_cast<std::size_t>(k)] = PaJoined(lines);
        }
        bool caliper = false;
        if (open) key.GetTagBool(&caliper, kPaCaliper);
        m_caliper[static_cast<std::size_t>(level)] = caliper;
    }
}

void CConfigModalityAnnot::BasicToRegistry() {
    for (int level = 0; level < 2; ++level) {
        CGKey key;
        if (!key.Open(BaseKey(), CGKey::StrKeyConcat(GetModality(), kPaLevels[level]), true)) ThrowWriteFailed();
        bool ok = true;
        // The write stands left of "&& ok", so the remaining values are still written after one
        // fails; the failure is reported once per level, after its last value.
        for (int k = 0; k < kBoxCount; ++k)
            ok = key.SetTagRGCString(kBoxNames[static_cast<std::size_t>(k)],
                                     PaLines(m_texts[static_cast<std::size_t>(level)][static_cast<std::size_t>(k)])) &&
                 ok;
        ok = key.SetTagBool(kPaCaliper, m_caliper[static_cast<std::size_t>(level)]) && ok;
        if (!ok) ThrowWriteFailed();
    }
}

// ---- CPropModalityAnnot -----------------------------------------------------------

std::unique_ptr<CConfigModalitySetting> CPropModalityAnnot::CreateItem(const CGKey& key, const CString& name) {
    return std::make_unique<CConfigModalityAnnot>(this, key, name);
}

void CPropModalityAnnot::OnInitPropertyPage() {
    CUIPropertyPage::OnInitPropertyPage();
    RG<CString> names;
    Key().EnumSubKeys(&names);
    AddModalities(names);
    OnRemove();
    CheckDlgButton(kBasic, BST_CHECKED);
    CheckDlgButton(kFull, BST_UNCHECKED);
    m_basic = true;
}

void CPropModalityAnnot::Select(int index) {
    if (GetCurrent() >= 0 && index == GetCurrent()) {
        // The clicked radio button already shows the new level here, but SaveCurrent uses the
        // level kept in the item, so the texts still go to the level they were typed for. Reading
        // the button comes after that.
        SaveCurrent();
        m_basic = IsDlgButtonChecked(kBasic) == BST_CHECKED;
        ShowItem(index);
        return;
    }
    CPropModality::Select(index);
}

void CPropModalityAnnot::EnableControls(bool enable) {
    for (int id : {kLevelLabel, kBasic, kFull, kCaliper}) EnableControl(static_cast<unsigned>(id), enable);
    for (int k = 0; k < CConfigModalityAnnot::kBoxCount; ++k) EnableControl(static_cast<unsigned>(kFirstBox + k), enable);
}

void CPropModalityAnnot::ShowItem(int index) {
    if (index < 0 || index >= GetModalityCount()) return;
    auto* item = static_cast<CConfigModalityAnnot*>(GetModalityItem(index));
    const auto level = m_basic ? CConfigModalityAnnot::LEVEL_BASIC : CConfigModalityAnnot::LEVEL_FULL;
    // The level must be set before the exchange below, which does nothing at LEVEL_NONE.
    item->SetActiveLevel(level);
    CheckDlgButton(kCaliper, item->Caliper(level) ? BST_CHECKED : BST_UNCHECKED);
    item->SetDisplayed(true);
    CDataExchange dx(this, FALSE);
    item->DoDataExchange(&dx);
}

void CPropModalityAnnot::ClearControls() {
    for (int k = 0; k < CConfigModalityAnnot::kBoxCount; ++k) {
        if (CWnd* box = GetDlgItem(kFirstBox + k)) box->SetWindowText(L"");
        EnableControl(static_cast<unsigned>(kFirstBox + k), FALSE);
    }
    for (int id : {kLevelLabel, kBasic, kFull, kCaliper}) EnableControl(static_cast<unsigned>(id), FALSE);
}

void CPropModalityAnnot::SaveCurrent() {
    const int current = GetCurrent();
    if (current < 0 || current >= GetModalityCount()) return;
    auto* item = static_cast<CConfigModalityAnnot*>(GetModalityItem(current));
    const auto level = item->GetActiveLevel();
    if (level != CConfigModalityAnnot::LEVEL_NONE) {
        CDataExchange dx(this, TRUE);
        item->DoDataExchange(&dx);
        // The caliper button is not part of the item's DoDataExchange, so it is read and compared
        // here.
        const bool caliper = IsDlgButtonChecked(kCaliper) == BST_CHECKED;
        if (caliper != item->Caliper(level)) {
            item->Caliper(level) = caliper;
            item->SetModified(true);
        }
    }
    // This comes last because it resets the level to LEVEL_NONE. A second SaveCurrent without a
    // ShowItem between them therefore stores nothing.
    item->SetDisplayed(false);
}

BEGIN_MESSAGE_MAP(CPropModalityAnnot, CPropModality)
ON_BN_CLICKED(CPropModalityAnnot::kBasic, OnLevelOrCaliper)
ON_BN_CLICKED(CPropModalityAnnot::kFull, OnLevelOrCaliper)
ON_BN_CLICKED(CPropModalityAnnot::kCaliper, OnLevelOrCaliper)
END_MESSAGE_MAP()
