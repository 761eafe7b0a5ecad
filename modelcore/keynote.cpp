/*
 * Creates key notes, blank or from an XML prototype, and reads and edits their title, description
 * and observer. The title is the concept name of the root, while description and observer are
 * items of the content sequence, found by value type, relationship and code. An edit of the
 * content works on a copy of the sequence and inserts it whole, after which FitCharacterSet checks
 * whether the new text still fits the character set. The getters keep what they read in mutable
 * members, which OnDcmSetChanged empties so that the next call reads the set again.
 */
#include "modelcore/keynote.h"

#include "basecraft/comstream.h"
#include "basecraft/guidgen.h"
#include "basecraft/xmlutil.h"
#include "modelcore/equipment.h"
#include "modelcore/instanceinfo.h"
#include "modelcore/modellog.h"
#include "modelcore/serieskey.h"
#include "modelcore/srcontent.h"
#include "modelcore/study.h"
#include "platform/nls.h"
#include "platform/wintime.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/dicomxml.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <sstream>

using namespace NSrContent;

namespace {

constexpr wchar_t kKeyObjectSelectionClass[] = L"1.2.840.10008.5.1.4.1.1.88.59";
constexpr unsigned int kSeriesDescriptionLength = 64; // bytes of LO

} // namespace

CDKeyNote::CDKeyNote(std::unique_ptr<NDcm::CSet> set) : CDNonImageIOD(NDDicomIOD::typeKeyNote, std::move(set)) {}

// The key series lists images of the study without owning them.
CDKeyNote::~CDKeyNote() = default;

void CDKeyNote::InitInstanceInfo(NDcm::CSet* set, int seriesNumber, int instanceNumber) {
    const CGUID series = CGUID::GenerateUID(OSTREL_UID_DATA_SERIES);
    const CGUID instance = CGUID::GenerateUID(OSTREL_UID_DATA_KEYNOTE);
    // Both UIDs are checked before the first write, so the set never receives a series identity
    // without an instance identity.
    if (!series.IsValid() || !instance.IsValid()) {
        NModelLog::Log(NGEventLog::Error, 10200, [] {
            return NGEventLog::CMessage(L"Key Object Note: failed to create SOP or series Instance UID");
        });
        return;
    }
    NData::SetSeriesInfo(set, L"KO", series, seriesNumber);
    NData::SetInstanceInfo(set, CGUID(kKeyObjectSelectionClass), instance, instanceNumber);
    set->InsertValue(NDcm::tagReferencedPerformedProcedureStepSequence, std::make_unique<NDcm::CSequence>());
    // Starts the evidence empty, also over a set read from a prototype; AddFrameToEvidence fills
    // it as images are referenced.
    set->InsertValue(tagCurrentRequestedProcedureEvidenceSequence, std::make_unique<NDcm::CSequence>());
}

void CDKeyNote::InitDocumentContent(NDcm::CSet* set) {
    auto templateItem = std::make_unique<NDcm::CSet>();
    templateItem->InsertValue(tagMappingResource, L"DCMR");
    templateItem->InsertValue(tagTemplateIdentifier, L"2010");
    auto templates = std::make_unique<NDcm::CSequence>();
    Append(templates.get(), std::move(templateItem));
    set->InsertValue(tagContentTemplateSequence, std::move(templates));
    set->InsertValue(tagValueType, L"CONTAINER");
    // This code is the title that GetLabel returns until SetLabel replaces it.
    set->InsertValue(tagConceptNameCodeSequence, CodeSequence(L"113000", L"DCM", L"Of Interest"));
    set->InsertValue(tagContinuityOfContent, L"SEPARATE");
    // No Identical Documents or Referenced Request Sequence: either is
    // conditional, and present without an item it would break the document.
    set->InsertValue(tagContentSequence, std::make_unique<NDcm::CSequence>());
}

std::unique_ptr<CDKeyNote> CDKeyNote::CreateInstance(int seriesNumber, int instanceNumber) {
    auto set = std::make_unique<NDcm::CSet>();
    InitInstanceInfo(set.get(), seriesNumber, instanceNumber);
    InitDocumentContent(set.get());
    auto note = std::make_unique<CDKeyNote>(std::move(set));
    // The equipment is written through the note, not into the bare set, so the note has to exist
    // first.
    CDEquipment().WriteTo(note.get());
    return note;
}

std::unique_ptr<CDKeyNote> CDKeyNote::CreateInstance(const CString& prototype, int seriesNumber, int instanceNumber) {
    std::unique_ptr<NDcm::CSet> set;
    try {
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(prototype, true, false, true);
        // Missing document, missing root and failed conversion are all turned into _com_error, so
        // that one handler logs them together with the errors the XML calls throw themselves.
        if (!document) throw _com_error(E_POINTER);
        IXMLDOMElementPtr root = document->get_documentElement();
        if (!root) throw _com_error(E_POINTER);
        set = NDcm::Xml2Dcm(root);
        if (!set) throw _com_error(E_FAIL);
    } catch (const _com_error& e) {
        NModelLog::Log(NGEventLog::Error, 10202, [&] {
            std::wostringstream text;
            text << e;
            return NGEventLog::CMessage(L"%1%2%3")
                   << prototype << L": error reading keynote protype: " << CString(text.str());
        });
        return nullptr;
    }
    // Written after parsing, so the new UIDs replace those of the prototype and two notes made
    // from one prototype stay distinct. InitDocumentContent is not called here: template, title
    // and content are those of the document.
    InitInstanceInfo(set.get(), seriesNumber, instanceNumber);
    auto note = std::make_unique<CDKeyNote>(std::move(set));
    CDEquipment().WriteTo(note.get());
    return note;
}

// Ownership of the note passes over with this call. The note must have been created with new, and
// no other smart pointer may still own it, or it would be deleted twice.
bool CDKeyNote::AddToStudy(CDStudy* study) { return study->AddKeyNote(std::unique_ptr<CDKeyNote>(this)); }

CGUID CDKeyNote::CreateInstanceUID() {
    return CreateInstanceUIDOfKind(OSTREL_UID_DATA_KEYNOTE, 10210, L"failed to create key note UID");
}

void CDKeyNote::SetDataStatus(NDcm::EDataStatus status) {
    switch (status) {
    case NDcm::dataCreated: MarkCreated(); break;
    case NDcm::dataUnchanged: MarkChanged(false); break;
    default:
        // Goes through the unchanged state first, so that the change is marked from a known state
        // and not from the one the note happened to have.
        MarkChanged(false);
        MarkChanged(true);
        break;
    }
}

// Drops the three texts whichever tag changed, which costs at most one more search each. The
// reference cache is not emptied here; the methods that change references do that themselves.
void CDKeyNote::OnDcmSetChanged(NDcm::CTag tag) {
    m_title = CDCodedItem();
    m_description.Empty();
    m_creator.Empty();
    CDNonImageIOD::OnDcmSetChanged(tag);
}

// ---- title, description, observer -------------------------------------------

CDCodedItem CDKeyNote::GetLabel() const {
    // An invalid title counts as not read yet, so a note without a usable title reads its sequence
    // on each call.
    if (m_title.IsValid()) return m_title;
    const NDcm::CSequence* names = GetSequence(tagConceptNameCodeSequence);
    if (!names) return CDCodedItem();
    m_title = CDCodedItem();
    m_title.ReadFromSequence(*names);
    return m_title;
}

bool CDKeyNote::SetLabel(const CDCodedItem& label) {
    if (!label.IsValid() || label.m_codeMeaning.IsEmpty()) {
        NModelLog::Log(NGEventLog::Error, 10204, [] { return NGEventLog::CMessage(L"could not set Key Note Label"); });
        return false;
    }
    auto names = std::make_unique<NDcm::CSequence>();
    label.WriteTo(names.get());
    InsertValue(tagConceptNameCodeSequence, std::move(names));
    // Has to follow the insertion, because the character set is chosen from the texts that are in
    // the set by then.
    FitCharacterSet();
    return true;
}

void CDKeyNote::ClearLabel() {
    m_title = CDCodedItem();
    InsertValue(tagConceptNameCodeSequence, std::make_unique<NDcm::CSequence>());
}

CString CDKeyNote::GetDescription() const {
    // An empty string means not read yet; a note without a description therefore searches its
    // content each time.
    if (m_description.IsEmpty()) m_description = FindContentItemValue(L"TEXT", L"CONTAINS", L"113012", tagTextValue);
    return m_description;
}

void CDKeyNote::SetDescription(const CString& description) {
    SetContentItemValue(description, L"TEXT", L"CONTAINS", L"113012", L"Key Object Description", tagTextValue);
}

CString CDKeyNote::GetCreator() const {
    if (m_creator.IsEmpty())
        m_creator = FindContentItemValue(L"PNAME", L"HAS OBS CONTEXT", L"121008", NSrContent::tagPersonName);
    return m_creator;
}

void CDKeyNote::SetCreator(const CString& name) {
    m_creator = name;
    SetContentItemValue(name, L"PNAME", L"HAS OBS CONTEXT", L"121008", L"Person Observer Name",
                        NSrContent::tagPersonName);
}

void CDKeyNote::InsertSeriesDescription() {
    CString text = GetLabel().m_codeMeaning;
    const CString description = GetDescription();
    // Without a description its part is left out together with its separator: "Of Interest, date
    // time, observer" instead of "Of Interest, nodule, date time, observer".
    if (!description.IsEmpty()) text += L", " + description;
    SYSTEMTIME now;
    NPlat::GetLocalTime(&now);
    text += L", " + NPlat::GetDateFormatW(now) + L" " + NPlat::GetTimeFormatW(now);
    text += L", " + GetCreator();
    // The full text goes in first, so that FitCharacterSet sees all its characters before the
    // length is measured in the set it settles on.
    InsertValue(NDcm::tagSeriesDescription, text);
    FitCharacterSet();
    // LO counts bytes: cut in the note's character set and in the one it is
    // written in, joined with its patient's and study's.
    NDcm::CSet written;
    CopyValuesTo(&written);
    // The length depends on the encoding: forty letters "é" take 40 bytes in Latin-1 and fit, but
    // 80 in UTF-8 and do not. The second cut starts from the result of the first, so the text ends
    // up within the limit in both sets.
    const CString own = GetSet()->GetCharsetInfo().FitToBytes(text, NDcm::EVR_LO, kSeriesDescriptionLength);
    const CString fitted = written.GetCharsetInfo().FitToBytes(own, NDcm::EVR_LO, kSeriesDescriptionLength);
    if (fitted != text) InsertValue(NDcm::tagSeriesDescription, fitted);
}

CString CDKeyNote::FindContentItemValue(const wchar_t* valueType, const wchar_t* relationship, const wchar_t* codeValue,
                                        NDcm::CTag valueTag) const {
    const NDcm::CSequence* content = GetSequence(tagContentSequence);
    if (!content) return CString();
    for (int i = 0; i < content->GetSize(); ++i) {
        const NDcm::CSet& item = content->GetAt(i);
        if (MatchesItem(item, valueType, relationship, codeValue)) return item.GetString(valueTag);
    }
    return CString();
}

// Removes the first match alone. Without a match nothing is inserted, so the note does not count
// as changed.
void CDKeyNote::RemoveContentItem(const wchar_t* valueType, const wchar_t* relationship, const wchar_t* codeValue) {
    std::unique_ptr<NDcm::CSequence> content = CopyOf(GetSequence(tagContentSequence));
    for (int i = 0; i < content->GetSize(); ++i) {
        if (MatchesItem(content->GetAt(i), valueType, relationship, codeValue)) {
            content->RemoveSet(i);
            InsertValue(tagContentSequence, std::move(content));
            // The loop must end here, since the sequence was moved away by the insertion.
            return;
        }
    }
}

void CDKeyNote::SetContentItemValue(const CString& text, const wchar_t* valueType, const wchar_t* relationship,
                                    const wchar_t* codeValue, const wchar_t* codeMeaning, NDcm::CTag valueTag) {
    if (text.IsEmpty()) {
        RemoveContentItem(valueType, relationship, codeValue);
        return;
    }
    std::unique_ptr<NDcm::CSequence> content = CopyOf(GetSequence(tagContentSequence));
    bool found = false;
    for (int i = 0; i < content->GetSize() && !found; ++i) {
        if (!MatchesItem(content->GetAt(i), valueType, relationship, codeValue)) continue;
        found = true;
        // The item is taken out, given its new value and put back at the same index, so its other
        // attributes and the order of the content survive.
        std::unique_ptr<NDcm::CSet> item = content->RemoveSet(i);
        if (!item->InsertValue(valueTag, text))
            NModelLog::Log(NGEventLog::Error, 10203,
                           [&] { return NGEventLog::CMessage(L"Could not insert %1 into Key Note") << codeMeaning; });
        content->InsertSet(i, std::move(item));
    }
    // The new item goes to the end of the content, with the type, relationship and code by which
    // the next search will find it.
    if (!found) {
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(tagValueType, valueType);
        item->InsertValue(tagRelationshipType, relationship);
        item->InsertValue(tagConceptNameCodeSequence, CodeSequence(codeValue, L"DCM", codeMeaning));
        item->InsertValue(valueTag, text);
        Append(content.get(), std::move(item));
    }
    InsertValue(tagContentSequence, std::move(content));
    FitCharacterSet();
}

void CDKeyNote::FitCharacterSet() {
    const CString charset = NData::ChooseCharacterSet(*GetSet());
    // Inserting only on a difference avoids a needless change notice, which would empty the cached
    // texts again.
    if (charset != GetSet()->GetString(NDcm::tagSpecificCharacterSet))
        InsertValue(NDcm::tagSpecificCharacterSet, charset);
}
