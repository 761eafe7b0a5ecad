// The PACS lookup table of CClientPACS: which PACS field answers a DICOM
// tag, which PACS value stands for a DICOM value, which transition reaches
// a study status, and the once-per-query warnings about what it lacks.
#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "tagstream/set.h"
#include "tasklane/sources/pacs/clientpacs.h"
#include "tasklane/sources/pacs/pacstags.h"
#include "tasklane/sources/pacs/pacsutils.h"
#include "tasklane/sources/pacs/pacsxml.h"

namespace {

// The whole table is searched: a pair is found wherever it lies, and the
// first in document order wins.
constexpr const wchar_t* kLookupValues = L"//pacsdata:val";

} // namespace

bool CClientPACS::LoadLookupTable() {
    const CString path = NGUserInfo::GetApplicationDataURL() + L"\\PACSLookupTable.xml";
    m_lookupTable = NGXml::CreateDocumentX(path, true, true, true);
    return m_lookupTable != nullptr;
}

IXMLDOMElementPtr CClientPACS::FindLookupElement(NDcm::CTag tag) {
    // The table writes a tag as eight upper-case hex digits without a separator: (3109,10EF) is
    // looked up as "310910EF".
    const CString key = FormatString(L"%04X%04X", tag.GetGroup(), tag.GetElem());
    IXMLDOMElementPtr entry =
        NPacsXml::FindByAttribute(m_lookupTable, L"//pacsdata:elements/pacsdata:el", L"tag", key);
    if (!entry) ReportMissingTag(tag);
    return entry;
}

CString CClientPACS::GetLookupName(NDcm::CTag tag) {
    // A tag without an entry passes null on and yields an empty name; the warning has then been
    // given by FindLookupElement.
    return NPacsXml::GetAttributeText(FindLookupElement(tag), L"name");
}

CString CClientPACS::GetLookupQueryField(NDcm::CTag tag) {
    return NPacsXml::GetAttributeText(FindLookupElement(tag), L"queryfield");
}

bool CClientPACS::PacsToDicom(NDcm::CSet& set, NDcm::CTag tag) {
    IXMLDOMElementPtr entry = FindLookupElement(tag);
    if (!entry) return false;
    const CString value = set.GetString(tag);
    // An empty value has nothing to translate and returns without a warning; a missing entry has
    // been reported by then even if the value is empty.
    if (value.IsEmpty()) return false;
    IXMLDOMElementPtr pair = NPacsXml::FindByAttribute(entry, kLookupValues, L"pacs", value);
    if (!pair) {
        ReportMissingValue(tag, value);
        return false;
    }
    set.InsertValue(tag, NPacsXml::GetAttributeText(pair, L"dicom"));
    return true;
}

CString CClientPACS::DicomToPacs(const CString& value, NDcm::CTag tag) {
    IXMLDOMElementPtr entry = FindLookupElement(tag);
    if (!entry) return value;
    // The user may have typed the display text, so the value is first brought to its DICOM code,
    // the form the pairs are keyed by. The warning and the fallback below use the value as it was
    // given.
    const CString code = NPacsUtils::ToDicomCode(value, tag);
    IXMLDOMElementPtr pair = NPacsXml::FindByAttribute(entry, kLookupValues, L"dicom", code);
    if (!pair) {
        ReportMissingValue(tag, value);
        return value;
    }
    return NPacsXml::GetAttributeText(pair, L"pacs");
}

CString CClientPACS::ToPacsQueryValue(const CString& value, NDcm::CTag tag) {
    if (tag == NPacsTags::kStudyDate || tag == NPacsTags::kBirthDate)
        return value.Find(L'-') >= 0 ? value : value + L"-" + value;
    if (tag == NPacsTags::kStudyStatusId || tag == NPacsTags::kInstanceAvailability) return DicomToPacs(value, tag);
    // Free text only swaps the wildcard: "SMI*" becomes "SMI%". Dates and coded values have
    // returned above, so their asterisks are not replaced.
    CString pacs = value;
    pacs.Replace(L"*", L"%");
    return pacs;
}

CString CClientPACS::GetTransition(const CString& status) {
    IXMLDOMElementPtr entry = FindLookupElement(NPacsTags::kStudyStatusId);
    // Without an entry for the status tag, only the once-per-tag warning 13450 of
    // FindLookupElement appears. The two warnings below do not pass through the reported tags and
    // are logged at every call.
    if (!entry) return CString();
    // The status is compared as it stands; unlike DicomToPacs, no display text is turned into a
    // code first.
    IXMLDOMElementPtr pair = NPacsXml::FindByAttribute(entry, kLookupValues, L"dicom", status);
    if (!pair) {
        NGEventLog::LogIf(NGEventLog::Warning, 13466, [&] {
            return NGEventLog::CMessage(L"Dicom tag %1 could not be found in PACS lookuptable") << status;
        });
        return CString();
    }
    CString transition;
    if (!pair->getAttribute(L"transition", &transition)) {
        NGEventLog::LogIf(NGEventLog::Warning, 13467, [&] {
            return NGEventLog::CMessage(L"No transition defined for Dicom tag %1 in PACS lookuptable") << status;
        });
        return CString();
    }
    return transition;
}

bool CClientPACS::IsTagReported(NDcm::CTag tag) const {
    for (int i = 0; i < m_reportedTags.GetSize(); ++i)
        if (m_reportedTags[i] == tag) return true;
    return false;
}

void CClientPACS::ReportMissingTag(NDcm::CTag tag) {
    if (IsTagReported(tag)) return;
    // Both report methods share this list, so a tag gives one warning of either kind while it is
    // listed.
    m_reportedTags.Add(tag);
    NGEventLog::LogIf(NGEventLog::Warning, 13450, [&] {
        return NGEventLog::CMessage(L"Dicom tag %1 could not be found in PACS lookuptable.") << tag.ToString();
    });
}

void CClientPACS::ReportMissingValue(NDcm::CTag tag, const CString& value) {
    // The test is by tag, not by value: once one unknown value of a tag has been logged, a second,
    // different one of the same tag stays silent while the tag is listed.
    if (IsTagReported(tag)) return;
    m_reportedTags.Add(tag);
    NGEventLog::LogIf(NGEventLog::Warning, 13451, [&] {
        return NGEventLog::CMessage(
                   L"Dicom tag %1 could not be found in PACS lookuptable for pacs description of: %2.")
               << tag.ToString() << value;
    });
}
