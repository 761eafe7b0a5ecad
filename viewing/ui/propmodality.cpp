/*
 * Runs a page on which one set of controls serves many modalities in turn. The combo box row, the
 * index given to Select and the item at m_first plus that index must always agree, so rows and
 * items are inserted and removed together. m_current holds either the index shown or a negative
 * state, and decides what the next selection, keystroke or button does. Removed modalities are
 * only noted by name until OnOK deletes their keys.
 */
#include "viewing/ui/propmodality.h"

#include "basecraft/eventlog.h"
#include "pixelvane/displaysettings.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/txttranslator.h"

namespace {

constexpr const wchar_t* kPmContext = L"ModalityType";
constexpr const wchar_t* kPmDefault = L"Default";
constexpr unsigned int kPmExclamation = 0x30;              // MB_ICONEXCLAMATION
constexpr unsigned int kPmYesNoSecond = 0x4 | 0x20 | 0x100; // MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2
constexpr unsigned int kPmDeleteFailed = 15053, kPmSaveCaption = 15054, kPmNoName = 15055, kPmNewCaption = 15056,
                       kPmExists = 15057, kPmRemoveQuestion = 15058, kPmRemoveCaption = 15059;

} // namespace

// Shared by all pages of this kind, so the index may come from a page with more modalities. It
// must be checked against this page's count before use.
int CPropModality::s_lastSelected = -1;

// ---- CConfigModalitySetting ---------------------------------------------------

CConfigModalitySetting::CConfigModalitySetting(CUIPropertyPage* page, const CGKey& key, const CString& name,
                                               unsigned int controlId, unsigned int secondId, LEVEL level)
    : CUIConfigItem(page, key, name, controlId, secondId, level), m_baseKey(key), m_secondId(secondId) {}

CConfigModalitySetting::CConfigModalitySetting(const CConfigModalitySetting& source, const CString& name)
    : CUIConfigItem(source.GetPage(), source.m_baseKey, name, source.GetControlId(), source.m_secondId,
                    source.GetLevel()),
      m_baseKey(source.m_baseKey), m_secondId(source.m_secondId) {
    SetModified(true);
}

// ---- CPropModality --------------------------------------------------------------

void CPropModality::Construct(unsigned int templateId, int level, const CGKey& key) {
    CUIPropertyPage::Construct(templateId, level);
    m_key = key;
    m_current = kNotInitialised;
    m_first = 0;
}

// Gives -1 when there is no "Default". The result is an index, so this has to run again after
// every insertion or removal: removing item 0 moves a default at 1 to 0.
void CPropModality::FindDefault() {
    m_default = -1;
    for (int k = 0; k < GetModalityCount(); ++k)
        if (GetModalityItem(k)->GetModality().CompareNoCase(kPmDefault) == 0) m_default = k;
}

void CPropModality::AddModalities(const RG<CString>& names) {
    // Items already on the page stay in front. With 2 of them and 3 names, m_first is 2, the
    // modality count is 5 - 2 = 3, and modality 0 is item 2. An item added after this call would
    // be counted as a modality.
    m_first = GetSize();
    for (int i = 0; i < names.GetSize(); ++i) Add(CreateItem(m_key, names[i]));
    FindDefault();
    FromRegistry();
    CComboBox* box = Combo();
    // Rows are added in item order because a row number is used directly as an item index. In a
    // box that sorts itself, the names would have to arrive in the order of their display texts.
    for (int k = 0; k < GetModalityCount(); ++k)
        box->AddString(CTxtTranslator::Instance()->GetDisplayString(GetModalityItem(k)->GetModality(), kPmContext));
}

// Copies the controls into the item being shown. It must run before ShowItem or ClearControls
// overwrites those shared controls, or the user's last entries are lost. The negative states have
// no item and do nothing.
void CPropModality::SaveCurrent() {
    if (m_current < 0 || m_current >= GetModalityCount()) return;
    CConfigModalitySetting* item = GetModalityItem(m_current);
    CDataExchange dx(this, TRUE);
    item->DoDataExchange(&dx);
    item->SetDisplayed(false);
}

void CPropModality::Select(int index) {
    const int was = m_current;
    if (m_current == kNothingSelected) {
        ShowItem(index);
        EnableControls(true);
    } else if (m_current == kTypingNew) {
        // An index of -1 comes from the New button and means the typed text. A refused name leaves
        // the page in kTypingNew so that it can be corrected; picking an existing row instead
        // abandons the text.
        if (index == -1) index = CreateFromTypedName();
        if (index == kTypingNew) return;
        Combo()->SetCurSel(index);
        ShowItem(index);
        EnableControls(true);
    } else if (index != m_current) {
        SaveCurrent();
        ShowItem(index);
    }
    if (was < 0) EnableControl(kNew, FALSE);
    // With a default at 0, Remove is enabled for index 2 but not for 0. Without a default it is
    // enabled only while more than one modality is left, so the last cannot be removed.
    EnableControl(kRemove, m_default >= 0 ? index != m_default : GetModalityCount() > 1);
    // Set last, because SaveCurrent above still needs the index of the modality being left.
    m_current = index;
    if (index >= 0) s_lastSelected = index;
}

// Called for every change of the text. The first keystroke saves and clears the shown modality and
// leaves only New enabled; later ones find kTypingNew and change nothing.
void CPropModality::OnTypeNew() {
    if (m_current >= 0) {
        SaveCurrent();
        ClearControls();
    }
    if (m_current >= 0 || m_current == kNothingSelected) {
        EnableControls(false);
        EnableControl(kNew, TRUE);
        EnableControl(kRemove, FALSE);
    }
    m_current = kTypingNew;
}

int CPropModality::CreateFromTypedName() {
    CString typed;
    Combo()->GetWindowText(typed);
    const CString name = CTxtTranslator::Instance()->GetInternalString(typed, kPmContext);
    if (name.IsEmpty()) {
        NUIWndUtils::MessageBoxW(kPmNoName, kPmNewCaption, kPmExclamation, this);
        return kTypingNew;
    }
    CComboBox* box = Combo();
    for (int i = 0; i < box->GetCount(); ++i) {
        CString entry;
        box->GetLBText(i, entry);
        if (entry.CompareNoCase(name) == 0) {
            NUIWndUtils::MessageBoxW(kPmExists, kPmNewCaption, kPmExclamation, this);
            return kTypingNew;
        }
    }
    int index = box->AddString(name);
    if (index < 0) return m_default >= 0 ? m_default : 0;
    // The new modality is cloned from "Default", else from the one chosen last if that index fits
    // this page, else from the first. With no default, 3 modalities and a last index of 5, the
    // source is 0.
    int source = m_default >= 0 ? m_default : (s_lastSelected >= 0 && s_lastSelected < GetModalityCount() ? s_lastSelected : 0);
    if (GetModalityCount() == 0) {
        // There is nothing to clone, so the row just added is taken out again to keep rows and
        // items in step.
        box->DeleteString(static_cast<UINT>(index));
        return kTypingNew;
    }
    if (source < 0 || source >= GetModalityCount()) {
        NGEventLog::LogIf(NGEventLog::Error, 32218,
                          NGEventLog::CMessage(L"Index (%1) to clone from is not within boundaries (%2..%3)")
                              << source << m_first << GetModalityCount());
        source = 0;
    }
    std::unique_ptr<CConfigModalitySetting> copy = GetModalityItem(source)->Clone(name);
    // The item goes where the box placed its row: with m_first 2 and row 1 it becomes item 3.
    // Later items move up, so the default is looked up again.
    InsertAt(m_first + index, copy.release());
    FindDefault();
    return index;
}

void CPropModality::OnRemove() {
    if (m_current == kNotInitialised) {
        EnableControl(kNew, FALSE);
        EnableControl(kRemove, FALSE);
        EnableControls(false);
        m_current = kNothingSelected;
        return;
    }
    if (m_current < 0) {
        m_current = kNothingSelected;
        return;
    }
    CString shown;
    Combo()->GetWindowText(shown);
    if (NUIWndUtils::MessageBoxW(CUIMsgStr(kPmRemoveQuestion, 1) << shown, kPmRemoveCaption, kPmYesNoSecond, this) !=
        IDYES)
        return;
    // The name is taken first because the item is gone after RemoveAt.
    const CString name = GetModalityItem(m_current)->GetModality();
    Combo()->DeleteString(static_cast<UINT>(m_current));
    RemoveAt(m_first + m_current);
    Combo()->SetWindowText(L"");
    // Only a store that exists has anything to delete on OK.
    CGKey stored;
    if (stored.OpenIfExists(m_key, name)) m_removed.Add(name);
    FindDefault();
    ClearControls();
    EnableControl(kNew, FALSE);
    EnableControl(kRemove, FALSE);
    EnableControls(false);
    m_current = kNothingSelected;
}

void CPropModality::DeleteRemoved() {
    bool failed = false;
    for (int i = 0; i < m_removed.GetSize(); ++i) {
        const CString& name = m_removed[i];
        bool ok = true;
        {
            CGKey sub;
            RG<CString> children;
            if (sub.Open(m_key, name, false) && sub.EnumSubKeys(&children))
                for (int c = 0; c < children.GetSize() && ok; ++c) ok = sub.DeleteSubKey(children[c], true);
        }
        if (!m_key.DeleteSubKey(name, false)) ok = false;
        if (!ok) {
            NGEventLog::LogIf(NGEventLog::Error, 32217,
                              NGEventLog::CMessage(L"Cannot save modality, could not delete registry key %1") << name);
            failed = true;
        }
        CVDisplaySettingsMgr::Instance()->RemoveSettings(name);
    }
    // One failure does not stop the other names, and the list is emptied either way, so the user
    // gets a single message and a later OK does not try these names again.
    m_removed.RemoveAll();
    if (failed) NUIWndUtils::MessageBoxW(kPmDeleteFailed, kPmSaveCaption, kPmExclamation, this);
}

void CPropModality::OnOK() {
    // Deletion comes before saving. A modality removed and then created again under the same name
    // would otherwise be written and deleted straight afterwards.
    DeleteRemoved();
    CUIPropertyPage::OnOK();
}

void CPropModality::OnSelchangeModality() {
    const int selected = Combo()->GetCurSel();
    // No selection is reported as -1, which Select would take as a request to create a modality
    // from the typed text.
    if (selected >= 0) Select(selected);
}

void CPropModality::OnEditchangeModality() {
    CString text;
    Combo()->GetWindowText(text);
    // Emptying the field does not start a new name, so the modality shown stays current until some
    // text is typed.
    if (!text.IsEmpty()) OnTypeNew();
}

BEGIN_MESSAGE_MAP(CPropModality, CUIPropertyPage)
ON_CBN_SELCHANGE(CPropModality::kModalityCombo, OnSelchangeModality)
ON_CBN_EDITCHANGE(CPropModality::kModalityCombo, OnEditchangeModality)
ON_BN_CLICKED(CPropModality::kNew, OnNewModality)
ON_BN_CLICKED(CPropModality::kRemove, OnRemoveModality)
END_MESSAGE_MAP()
