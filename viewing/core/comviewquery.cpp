// The automation Query and GetInfo over the viewed patients of the active
// desktop, and the walks they use.
#include "viewing/core/comviewquery.h"

#include "basecraft/eventlog.h"
#include "basecraft/logstream.h"
#include "basecraft/sysutil.h"
#include "common/services/comqueryitem.h"
#include "common/services/lvcomutils.h"
#include "modelcore/dicomiod.h"
#include "modelcore/image.h"
#include "modelcore/nonimageiod.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "orderlink/risstudy.h"
#include "platform/xmldom.h"
#include "tagstream/comparer.h"
#include "tagstream/dicomxml.h"
#include "tagstream/dictionary.h"
#include "tagstream/dump.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagwidgets/taghandler.h"
#include "viewing/core/comviewhandler.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewmoduleinfo.h"

#include <cwctype>

namespace {

constexpr int kLogSequence = 32193, kLogQuery = 32200, kLogGetInfo = 32201;

// The UID is read from the object's own data and not from a parent series. The object must not be
// null; a missing element gives an empty string.
CString SeriesOf(const CDDicomIOD* object) {
    const NDcm::CValue* value = object->FindValue(NDcm::tagSeriesInstanceUID);
    return value ? value->GetString() : CString();
}

// The tag of a "@ggggeeee@" reference; false for any other text.
bool ReadTagReference(const CString& text, NDcm::CTag* tag) {
    // Three characters are the least that leave a digit between the two signs, so "@" and "@@" are
    // refused here.
    if (text.GetLength() < 3 || text[0] != L'@' || text[text.GetLength() - 1] != L'@') return false;
    const CString digits = text.Mid(1, text.GetLength() - 2);
    // Eight hexadecimal digits are four for the group and four for the element, and they just fill
    // the 32 bits of an unsigned long.
    if (digits.IsEmpty() || digits.GetLength() > 8) return false;
    // wcstoul would also take leading blanks, a sign or a 0x prefix and would stop quietly at a
    // bad character, so each character is checked beforehand.
    for (int i = 0; i < digits.GetLength(); ++i)
        if (!std::iswxdigit(static_cast<wint_t>(digits[i]))) return false;
    // The upper half is the group and the lower half the element: "@00081140@" gives 0x00081140
    // and so the tag (0008,1140). Fewer digits fill from the right, so "@10@" gives (0000,0010).
    const unsigned long value = std::wcstoul(digits.GetString(), nullptr, 16);
    *tag = NDcm::CTag(static_cast<unsigned short>(value >> 16), static_cast<unsigned short>(value & 0xFFFF));
    return true;
}

// The sequence of the object as the XML of a set that holds it alone;
// empty when the object lacks it or it cannot be written.
CString SequenceXml(const CDDicomIOD* object, NDcm::CTag tag) {
    // GetInfo passes null for a study that is not loaded, so a sequence asked of it comes back as
    // an empty string.
    if (!object) return CString();
    const NDcm::CSet* source = object->GetSet();
    const NDcm::CValue* value = source ? source->FindValue(tag) : nullptr;
    if (!value) return CString();
    try {
        NDcm::CSet set;
        set.InsertValueFromSet(tag, *value, source);
        IXMLDOMDocument2Ptr document;
        if (FAILED(NPlat::CreateDOMDocument(false, &document)) || !document) return CString();
        IXMLDOMElementPtr root = NDcm::Dcm2Xml(set, document.GetInterfacePtr(), CBitMaskT<unsigned long>(0xFFFF));
        if (!root) return CString();
        // The element must be made the document's root before the text is read, or the XML would
        // not contain it.
        document->putref_documentElement(root.GetInterfacePtr());
        return document->get_xml();
    } catch (const _com_error& e) {
        // The error's description is logged, or its formatted HRESULT when there is none. This and
        // any other exception end in the empty string below, so one unreadable sequence does not
        // fail the whole GetInfo call.
        NGEventLog::LogIf(NGEventLog::Error, kLogSequence, [&] {
            return NGEventLog::CMessage(L"Failed to stream sequence (%1)") << (e.Description().IsEmpty() ? NGUtil::FormatHresult(e.Error()) : e.Description());
        });
    } catch (...) {
    }
    return CString();
}

} // namespace

namespace NComView {

// All elements of the query must be present and equal. An empty query therefore matches every
// object, and it is the only one that matches a null object.
bool Matches(const CDDicomIOD* object, const NDcm::CSet& query) {
    if (!object) return query.IsEmpty();
    NDcm::CComparer comparer;
    for (const NDcm::CElement& element : query) {
        const NDcm::CValue* value = object->FindValue(element.GetTag());
        if (!value || !comparer.IsEqualValue(*value, element.GetValue())) return false;
    }
    return true;
}

} // namespace NComView

// ---- CQueryPatient ----

bool CQueryPatient::PreStudy(CDStudy* study) {
    // The UID is kept at every level, because the series and image entries found further down
    // begin with it. The study's first object stands for the whole study in the comparison.
    m_study = study->GetInstanceUID();
    if (m_level == LevelStudy && NComView::Matches(study->GetFirstIOD(), *m_query))
        m_result->Add(m_study.ToString());
    return true;
}

bool CQueryPatient::PreSeries(CDSeries* series) {
    // Kept before the level test for the same reason: instance entries need it, and OnNonImageIOD
    // compares with it.
    m_series = series->GetInstanceUID();
    if (m_level == LevelSeries && NComView::Matches(series->GetFirstIOD(), *m_query))
        m_result->Add(m_study.ToString() + L";" + m_series.ToString());
    return true;
}

bool CQueryPatient::OnImage(CDImage* image) { return AddInstance(image); }

bool CQueryPatient::OnNonImageIOD(CDNonImageIOD* object) {
    if (m_level != LevelSeries) return AddInstance(object);
    // At series level a non-image object can bring in a series by itself. It is listed only when
    // its series differs from the last one noted, so matching objects of series A, A, B in a row
    // add two entries and not three.
    const CGUID series(SeriesOf(object));
    if (series != m_series && NComView::Matches(object, *m_query)) {
        m_series = series;
        m_result->Add(m_study.ToString() + L";" + m_series.ToString());
    }
    return true;
}

bool CQueryPatient::AddInstance(const CDDicomIOD* object) {
    // Images and non-image objects share this step. At the other levels nothing is added, and true
    // is returned in each case so that the walk goes on to the next object.
    if (m_level == LevelImage && NComView::Matches(object, *m_query))
        m_result->Add(m_study.ToString() + L";" + m_series.ToString() + L";" + object->GetInstanceUID().ToString());
    return true;
}

// ---- CFindInstance ----

bool CFindInstance::IsStudyLevel() const { return !m_item->seriesUID.IsValid() && !m_item->instanceUID.IsValid(); }

// The level follows from which UIDs are valid: neither for a study, the series alone for a series,
// both for an instance. An instance UID without a series UID fits none of the three, so the walk
// finds nothing.
bool CFindInstance::IsSeriesLevel() const { return m_item->seriesUID.IsValid() && !m_item->instanceUID.IsValid(); }

bool CFindInstance::IsInstanceLevel() const { return m_item->seriesUID.IsValid() && m_item->instanceUID.IsValid(); }

bool CFindInstance::PreStudy(CDStudy* study) {
    // The study's UID is not compared, because GetInfo starts the walk on the study it has already
    // looked up. Its first object is the answer, and false ends the walk.
    if (!IsStudyLevel()) return true;
    m_found = study->GetFirstIOD();
    return false;
}

bool CFindInstance::PreSeries(CDSeries* series) {
    if (!IsSeriesLevel() || m_item->seriesUID != series->GetInstanceUID()) return true;
    m_found = series->GetFirstIOD();
    return false;
}

bool CFindInstance::OnImage(CDImage* image) { return FindInstance(image); }

bool CFindInstance::OnNonImageIOD(CDNonImageIOD* object) {
    // A series entry can also be answered by a non-image object that names that series; the first
    // such object is taken.
    if (IsSeriesLevel() && m_item->seriesUID == CGUID(SeriesOf(object))) {
        m_found = object;
        return false;
    }
    return FindInstance(object);
}

bool CFindInstance::FindInstance(CDDicomIOD* object) {
    // True means keep looking: either the entry is not for an instance or this is another one.
    if (!IsInstanceLevel() || m_item->instanceUID != object->GetInstanceUID()) return true;
    m_found = object;
    return false;
}

// ---- the operations ----

HRESULT CComViewCommandHandler::Query(BSTR level, VARIANT tags, VARIANT values, VARIANT* uids) {
    try {
        NDcm::CSet query;
        // Tags and values are joined into one set, whose elements Matches tests one by one.
        if (!NLVComUtils::ReadOleArrays(&query, tags, values, this)) return E_INVALIDARG;
        if (g_logstrm.IsBeingLogged(NGEventLog::Information)) {
            NGEventLog::LogIf(NGEventLog::Information, kLogQuery, [&] {
                return NGEventLog::CMessage(L"COM Viewing: Queried on level %1") << NComView::BstrText(level);
            });
            NDcm::CDump::LogDcmSet(NGEventLog::Information, query);
        }
        CViewedPatients* record = CViewModuleInfo::Instance()->GetViewedPatients(nullptr);
        if (!record || !record->HasItems()) {
            SetLastError(CString(L"Could not retrieve patient list, Viewing not in safe state"));
            return E_FAIL;
        }
        const CString name = NComView::BstrText(level);
        // Zero stands for an unknown level, so the level constants must not be zero. The names are
        // compared exactly, and "study" in small letters is refused.
        int depth = 0;
        if (name == L"STUDY")
            depth = CQueryPatient::LevelStudy;
        else if (name == L"SERIES")
            depth = CQueryPatient::LevelSeries;
        else if (name == L"IMAGE")
            depth = CQueryPatient::LevelImage;
        if (!depth) {
            SetLastError(L"Invalid Query level: " + name);
            return E_INVALIDARG;
        }
        RG<CString> result;
        for (int i = 0; i < record->GetCount(); ++i) {
            CDPatient* patient = record->GetPatient(i);
            if (!patient) continue;
            // Each patient gets a fresh walk, so no study or series UID carries over from the one
            // before. All walks add to the same list, in the order of the record.
            CQueryPatient walk(&result, depth, &query);
            walk.VisitPatient(patient);
        }
        CString error;
        // Finding no match is not an error: the empty list is passed on like any other.
        if (!NLVComUtils::CreateOutputArray(uids, result, &error)) {
            SetLastError(error);
            return E_FAIL;
        }
        return S_OK;
    } catch (...) {
        return FailOnException();
    }
}

HRESULT CComViewCommandHandler::GetInfo(BSTR uids, VARIANT tags, VARIANT* info) {
    const CString entry = NComView::BstrText(uids);
    CComQueryItem item;
    if (!item.Init(entry)) return E_INVALIDARG;
    // A DICOM UID starts with a digit, so a study part that starts with anything else is taken for
    // a reference and refused before any lookup.
    if (!item.studyUID.IsEmpty() && !std::iswdigit(static_cast<wint_t>(item.studyUID[0]))) {
        SetLastError(CString(L"Cannot get info of PACS Study reference"));
        return E_INVALIDARG;
    }
    CViewModuleInfo* module = CViewModuleInfo::Instance();
    CViewedPatients* record = module->GetViewedPatients(nullptr);
    if (!record || !record->HasItems()) {
        SetLastError(CString(L"Could not retrieve patient list, Viewing not in safe state"));
        return E_FAIL;
    }
    const CGUID studyUID(item.studyUID);
    CDStudy* study = nullptr;
    ref_ptr<IRisStudy> pending;
    // Three cases are told apart: the study is loaded and its objects can be read, the record
    // knows it but only its worklist item can be found, or neither, which is refused below. From
    // here on exactly one of study and pending is set.
    if (!record->FindStudy(studyUID, &study) || !study) {
        study = nullptr;
        if (record->ContainsStudy(studyUID)) pending = module->FindActiveStudy(studyUID);
    }
    if (!study && !pending) {
        SetLastError(CString(L"Cannot get info, study not loaded in viewing"));
        return E_INVALIDARG;
    }
    const std::unique_ptr<COleSafeArray> array = NLVComUtils::PNewSafeArray(tags);
    if (!array) {
        SetLastError(CString(L"GetInfo: Array with DICOM tags could not be read"));
        return E_FAIL;
    }
    RG<CString> formats;
    CString error;
    if (!NLVComUtils::ReadFormatArray(&formats, array.get(), &error)) {
        SetLastError(L"Get Info: Could not read input array: " + error);
        return E_INVALIDARG;
    }
    NGEventLog::LogIf(NGEventLog::Information, kLogGetInfo, [&] {
        CString joined;
        for (int i = 0; i < formats.GetSize(); ++i) joined += (i ? L", " : L"") + formats[i];
        return NGEventLog::CMessage(L"COM Viewing: GetInfo for '%1' on %2") << joined << entry;
    });

    NVevavAzo::CTagHandler handler(false);
    // Stays null for a study that is not loaded, which SequenceXml accepts.
    const CDDicomIOD* found = nullptr;
    if (study) {
        // Only an image entry needs the walk over the images.
        CFindInstance find(&item, item.instanceUID.IsValid());
        find.VisitStudy(study);
        found = find.GetFound();
        if (!found) {
            SetLastError(L"GetInfo: Could not find item in study: " + entry);
            return E_INVALIDARG;
        }
        handler.AddIOD(found);
    } else {
        // Without loaded objects the values come from the data set of the worklist study.
        handler.AddSet(pending->GetDcmSet());
    }
    RG<CString> results;
    for (const CString& format : formats) {
        NDcm::CTag tag;
        // Only a tag reference whose value representation is a sequence becomes XML. "@00081140@"
        // is one, while "@00100010@", the patient's name, and any other text go to the handler.
        // Each format adds one result, so the output keeps the order and length of the input.
        if (ReadTagReference(format, &tag) && NDcm::GetVR(tag, false, nullptr) == NDcm::EVR_SQ)
            results.Add(SequenceXml(found, tag));
        else
            results.Add(handler.Format(format));
    }
    if (!NLVComUtils::CreateOutputArray(info, results, &error)) {
        SetLastError(CString(L"GetInfo: Could not create output array"));
        return E_ABORT;
    }
    return S_OK;
}
