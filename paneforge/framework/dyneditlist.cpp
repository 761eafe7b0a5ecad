/*
 * Builds a column of edit controls from definitions in the registry, fills them from a patient,
 * study, series or DICOM object, and writes the changed ones back. The definitions in m_list are
 * the shared state: each owns its control, and its tag decides how a value is read, shown and
 * stored. Controls have to be created before values are read, since definitions without one are
 * passed over. DoDataExchange is the step that tells the user about bad input; writing afterwards
 * leaves out silently what does not read.
 */
#include "paneforge/framework/dyneditlist.h"

#include "paneforge/framework/dynctrls.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "modelcore/dicomiod.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "platform/ui/dialog.h"
#include "tagstream/dictionary.h"
#include "tagstream/value.h"
#include "tagwidgets/translator.h"
#include "widgetry/monitorsystem.h"

#include <cstdlib>
#include <sstream>

namespace {

constexpr int kUnreadableDefinition = 11438;

enum EKind { kText, kInteger, kReal };

// The dictionary's type for the tag decides, not the value found. IS and DS count as text, since
// DICOM stores them as characters.
EKind KindOf(NDcm::CTag tag) {
    switch (NDcm::GetVR(tag, true, nullptr)) {
    case NDcm::EVR_SL:
    case NDcm::EVR_UL:
    case NDcm::EVR_SS:
    case NDcm::EVR_US: return kInteger;
    case NDcm::EVR_FL:
    case NDcm::EVR_FD: return kReal;
    default: return kText;
    }
}

// Without a value a number tag gives "0" and a text tag gives an empty text. ReadValues tests for
// empty, so the definition's default is used for text tags only.
CString GetValueText(NDcm::CTag tag, const NDcm::CValue* value) {
    std::wostringstream out;
    switch (KindOf(tag)) {
    case kInteger: {
        long long number = 0;
        if (value) value->Get(&number);
        out << number;
        return CString(out.str());
    }
    case kReal: {
        double number = 0;
        if (value) value->Get(&number);
        out << number;
        return CString(out.str());
    }
    default: return value ? value->GetString() : CString();
    }
}

// The control of a definition's type; types not listed are single-line texts.
std::unique_ptr<CUIDynCtrl> MakeControl(int type) {
    // The numbers are those stored under "Type" in the registry, so changing one would change the
    // meaning of existing definitions. Type 1, which ReadFrom assumes when none is stored, takes
    // the default branch.
    switch (type) {
    case 0: return std::make_unique<CUIDynEditMLCtrl>();
    case 2: return std::make_unique<CUIDynComboCtrl>();
    case 3: return std::make_unique<CUIDynDateCtrl>();
    case 4: return std::make_unique<CUIDynTimeCtrl>();
    case 5: return std::make_unique<CUIDynPersonNameCtrl>();
    default: return std::make_unique<CUIDynEditCtrl>();
    }
}

// The percent factor of the parent's monitor group; 100 without one.
unsigned long RescaleFactorOf(const CWnd* parent) {
    // A missing group and a thrown monitor exception both end at 100, so the list can be laid out
    // without a monitor system.
    try {
        if (const CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(parent))
            return group->GetRescaleFactor();
    } catch (const CCtlMonitorException&) {}
    return 100;
}

// Stores a value text by the kind of its tag; Target is a container or an object.
template <class Target>
void InsertValueText(Target* target, NDcm::CTag tag, const CString& text) {
    // The conversions check nothing: a word would come out as 0. The text has to pass the
    // control's ReadContents first, as WriteValues arranges.
    switch (KindOf(tag)) {
    case kInteger: {
        const long long number = std::wcstoll(text.Str().c_str(), nullptr, 10);
        // A UL value can exceed an int: 4294967295 goes in as a double, which holds every 32-bit
        // integer exactly, while 2147483647 still goes in as an int.
        if (number > 0x7FFFFFFFLL)
            target->InsertValue(tag, static_cast<double>(number));
        else
            target->InsertValue(tag, static_cast<int>(number));
        break;
    }
    case kReal: target->InsertValue(tag, std::wcstod(text.Str().c_str(), nullptr)); break;
    default: target->InsertValue(tag, text); break;
    }
}

} // namespace

// ---- definitions ----------------------------------------------------------------

CUIDynamicEditList::CEditControlDef::~CEditControlDef() = default;

void CUIDynamicEditList::CEditControlDef::ReadFrom(const CGKey& key) {
    DWORD value = 1;
    m_nType = key.GetTagDWORD(&value, L"Type") ? static_cast<int>(value) : 1;
    // Preset so that a key without "DcmTag" gives an undefined tag, which is logged below. The
    // definition is kept all the same.
    value = NDcm::CTag::kUndefined;
    key.GetTagDWORD(&value, L"DcmTag");
    m_tag = NDcm::CTag(static_cast<unsigned int>(value));
    m_sDescription = NVevavAzo::GetTagDescription(m_tag);
    m_sDefaultValue.Empty();
    key.GetTagCString(&m_sDefaultValue, L"DefaultValue", true);
    if (m_tag.IsUndefined())
        NGEventLog::LogIf(NGEventLog::Error, kUnreadableDefinition, [&] {
            return NGEventLog::CMessage(L"Could not read QC edit value: %1") << m_sDescription;
        });
    m_selectionValues.RemoveAll();
    key.GetTagRGCString(&m_selectionValues, L"SelectionValues", true);
}

// The value names have to match those in ReadFrom. The description is written only; on reading it
// is derived from the tag again.
void CUIDynamicEditList::CEditControlDef::WriteTo(CGKey* key) const {
    key->SetTagCString(L"Description", m_sDescription);
    key->SetTagDWORD(L"DcmTag", m_tag.GetValue());
    key->SetTagDWORD(L"Type", static_cast<DWORD>(m_nType));
    key->SetTagCString(L"DefaultValue", m_sDefaultValue);
    key->SetTagRGCString(L"SelectionValues", m_selectionValues);
}

CUIDynamicEditList::CEditWnd::CEditWnd() = default;

// Defined here, where dynctrls.h makes CUIDynCtrl complete, which deleting the owned control
// needs.
CUIDynamicEditList::CEditWnd::~CEditWnd() = default;

// ---- the list -------------------------------------------------------------------

CUIDynamicEditList::CUIDynamicEditList() = default;

CUIDynamicEditList::~CUIDynamicEditList() = default;

// Each subkey is one definition. A later one with the same tag takes the place of the earlier,
// keeping its position in the column. If a subkey does not open, the call ends before any control
// is made, and the definitions read so far stay in the list.
bool CUIDynamicEditList::CreateEditListFromRegistry(const CGKey& key, const CRect& rect, int spacing, CWnd* parent,
                                                    int* height) {
    RG<CString> names;
    key.EnumSubKeys(&names, false);
    for (int i = 0; i < names.GetSize(); ++i) {
        CGKey sub;
        if (!sub.Open(key, names[i], false)) return false;
        auto def = std::make_unique<CEditWnd>();
        def->ReadFrom(sub);
        bool replaced = false;
        for (auto& existing : m_list)
            if (existing->m_tag == def->m_tag) {
                existing = std::move(def);
                replaced = true;
                // def is empty after the move, so the loop has to stop here; the next comparison
                // would read through a null pointer.
                break;
            }
        if (!replaced) m_list.push_back(std::move(def));
    }
    return CreateEditList(rect, spacing, parent, height);
}

bool CUIDynamicEditList::CreateEditList(const CRect& rect, int spacing, CWnd* parent, int* height) {
    const int gap = static_cast<int>(RescaleFactorOf(parent) / 100) * spacing;
    CRect slot = rect;
    // With a top of 10, heights of 20 and a gap of 5, the first control spans 10 to 30 and the
    // second 35 to 55. The reported height is 55 - 10 = 45, without a gap after the last control.
    // An empty list reports the height of the given rectangle.
    for (auto& def : m_list) {
        std::unique_ptr<CUIDynCtrl> ctrl = MakeControl(def->m_nType);
        ctrl->Create(*def, slot, parent);
        CRect client;
        ctrl->GetClientRect(&client);
        const int h = client.Height();
        ctrl->SetWindowText(def->m_tag.ToString().Str().c_str());
        def->m_pCtrl = std::move(ctrl);
        // The slot's top moves on; its bottom stays at the last control's bottom.
        slot.bottom = slot.top + h;
        slot.top += h + gap;
    }
    if (height) *height = m_list.empty() ? rect.Height() : slot.bottom - rect.top;
    return true;
}

// find returns the value for a tag, or null. A default is marked as changed because SetContents
// does not do so itself; without the mark WriteValues would skip it and the object would never
// receive the default shown.
template <class FindValue>
void CUIDynamicEditList::ReadValues(FindValue find) {
    for (auto& def : m_list) {
        if (!def->m_pCtrl) continue;
        const CString text = GetValueText(def->m_tag, find(def->m_tag));
        if (text.IsEmpty()) {
            def->m_pCtrl->SetContents(def->m_sDefaultValue);
            def->m_pCtrl->MarkChanged();
        } else {
            def->m_pCtrl->SetContents(text);
        }
    }
}

// Controls without a change are skipped, so their attributes stay as they were, without a round
// trip through the display form. A skipped unreadable text is not reported to the caller.
template <class Insert>
void CUIDynamicEditList::WriteValues(Insert insert) {
    for (auto& def : m_list) {
        if (!def->m_pCtrl || !def->m_pCtrl->HasChanged()) continue;
        CString text;
        // A text that is no value of its attribute (a date that does not
        // read, a word in a number field) is left out, never stored as 0.
        if (!def->m_pCtrl->ReadContents(&text)) continue;
        insert(def->m_tag, text);
    }
}

// Patient, study and series share this path through their common container type; the container
// must not be null.
bool CUIDynamicEditList::ReadFromContainer(const CDContainerImpl* container) {
    ReadValues([container](NDcm::CTag tag) { return container->FindValue(tag); });
    return true;
}

bool CUIDynamicEditList::WriteToContainer(CDContainerImpl* container) {
    WriteValues([container](NDcm::CTag tag, const CString& text) { InsertValueText(container, tag, text); });
    return true;
}

bool CUIDynamicEditList::ReadFrom(const CDStudy* study) { return ReadFromContainer(study); }
bool CUIDynamicEditList::ReadFrom(const CDSeries* series) { return ReadFromContainer(series); }
bool CUIDynamicEditList::ReadFrom(const CDPatient* patient) { return ReadFromContainer(patient); }

// A DICOM object does not take the container path, so it repeats the step with its own FindValue.
bool CUIDynamicEditList::ReadFrom(const CDDicomIOD* object) {
    ReadValues([object](NDcm::CTag tag) { return object->FindValue(tag); });
    return true;
}

bool CUIDynamicEditList::WriteTo(CDStudy* study) { return WriteToContainer(study); }
bool CUIDynamicEditList::WriteTo(CDSeries* series) { return WriteToContainer(series); }
bool CUIDynamicEditList::WriteTo(CDPatient* patient) { return WriteToContainer(patient); }

bool CUIDynamicEditList::WriteTo(CDDicomIOD* object) {
    WriteValues([object](NDcm::CTag tag, const CString& text) { InsertValueText(object, tag, text); });
    return true;
}

// Only saving is handled, as the values arrive through ReadFrom. The first control that refuses
// gets the focus and ends the pass, so the user deals with one message at a time.
void CUIDynamicEditList::DoDataExchange(CDataExchange* dx) {
    if (!dx->m_bSaveAndValidate) return;
    for (auto& def : m_list) {
        if (!def->m_pCtrl || def->m_pCtrl->UpdateData(TRUE)) continue;
        def->m_pCtrl->SetFocus();
        dx->Fail();
        return;
    }
}

void CUIDynamicEditList::EmptyList() { m_list.clear(); }

void CUIDynamicEditList::DestroyCtrls() {
    // The windows are destroyed while the control objects are still whole, so virtual calls made
    // on the way reach the derived classes. Clearing the list first would leave that to the
    // destructors.
    for (auto& def : m_list)
        if (def->m_pCtrl) def->m_pCtrl->DestroyWindow();
    m_list.clear();
}
