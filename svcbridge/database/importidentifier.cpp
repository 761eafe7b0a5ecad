#include "svcbridge/database/importidentifier.h"

#include "basecraft/eventlog.h"
#include "svcbridge/database/compressionnames.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/dcmbytes.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/validator.h"

#include <vector>

namespace NSvcBridge {

namespace {

using NGEventLog::CMessage;

// The compression that the import asks the node's data to arrive in.
constexpr NDcm::CTag kRequestedCompression{0x3109, 0x1034};
constexpr NDcm::CTag kIdentifierLevel{0x0008, 0x0052};

// A list of instance UIDs too long for one element cannot go into an
// identifier; the import then takes the whole series.
bool InstancesFitOneElement(const RG<CGUID>& instances) {
    NDcm::CSet probe;
    if (!probe.InsertValue(NDcm::tagSOPInstanceUID, instances)) return false;
    std::vector<unsigned char> bytes;
    bytes.reserve(1024);
    return AppendSetBytes(probe, &bytes);
}

bool AddPatientKeys(const CSDBImport& import, NDcm::CSet* identifier) {
    const bool oneEntry = import.m_seriesUids.GetSize() == 1;
    const CString id = oneEntry ? import.m_seriesUids[0].ToString() : CString();
    NGEventLog::LogIf(NGEventLog::Information, 11169, [] { return CMessage(L"Patient level import"); });
    NGEventLog::LogIf(NGEventLog::Information, 11170, [&] { return CMessage(L"- Name:%1") << import.m_patientName; });
    NGEventLog::LogIf(NGEventLog::Information, 11171,
                      [&] { return CMessage(L"- ID  :%1") << (oneEntry ? id : CString(L"<error>")); });
    if (!id.IsEmpty()) return identifier->InsertValue(NDcm::tagPatientID, id), true;
    identifier->InsertValue(NDcm::tagPatientName, import.m_patientName);
    NDcm::CCharsetInfo charsets;
    if (!NDcmValidator::ValidateCharsetInfo(&charsets, *identifier)) {
        NGEventLog::LogIf(NGEventLog::Error, 11172,
                          [] { return CMessage(L"ImportData: Not able to find an applicable character set"); });
        return false;
    }
    identifier->SetCharsetInfo(charsets);
    return true;
}

} // namespace

bool BuildImportIdentifier(const CSDBImport& import, NDcm::CSet* identifier) {
    CString level = !import.m_studyUid.IsValid()       ? L"PATIENT"
                    : !import.m_instanceUids.IsEmpty() ? L"IMAGE"
                    : !import.m_seriesUids.IsEmpty()   ? L"SERIES"
                                                       : L"STUDY";
    const CString compression = NSLUtil::FromTransferMode(static_cast<int>(import.m_transferMode));
    if (!compression.IsEmpty()) {
        NGEventLog::LogIf(NGEventLog::Information, 11161,
                          [&] { return CMessage(L"%1") << (L"Requested Compresion (DICOM): " + compression); });
        identifier->InsertValue(kRequestedCompression, compression);
    }
    if (level == L"IMAGE" && !InstancesFitOneElement(import.m_instanceUids)) level = L"SERIES";
    if (level == L"PATIENT") {
        if (!AddPatientKeys(import, identifier)) return false;
    } else {
        identifier->InsertValue(NDcm::tagStudyInstanceUID, import.m_studyUid);
        if (level != L"STUDY") identifier->InsertValue(NDcm::tagSeriesInstanceUID, import.m_seriesUids);
        if (level == L"IMAGE") identifier->InsertValue(NDcm::tagSOPInstanceUID, import.m_instanceUids);
    }
    identifier->InsertValue(kIdentifierLevel, level);
    return true;
}

} // namespace NSvcBridge
