/*
 * Picks one source client by the source's type string and sends the calls on to it through
 * m_current. That pointer owns nothing: the typed member set beside it keeps the client alive, and
 * the typed getters and ForgetOwner read those members directly. An unknown type leaves them all
 * null, so the forwarding calls answer false or null.
 */
#include "tasklane/sources/dbclient.h"

#include "modelcore/studyloader.h"
#include "orderlink/studydeleter.h"
#include "svcbridge/protocolutils.h"
#include "tasklane/sources/archive/clientarcheon.h"
#include "tasklane/sources/clientdicom.h"
#include "tasklane/sources/clientdicomvolume.h"
#include "tasklane/sources/clientostrel.h"
#include "tasklane/sources/pacs/clientpacs.h"

#include <climits>

namespace {

// The data kind of worklist UIDs.
const wchar_t* const kUidKind = L"16";

} // namespace

CDBClient::CDBClient(IRisList* owner, const CSource& source, int rank)
    : m_uid(CGUID::GenerateUID(kUidKind)), m_source(source), m_rank(rank) {
    const CString type = source.GetType();
    if (type == L"Local" || type == L"KXS" || type == L"OSTREL_QR") {
        // The client gets this object's UID, which it puts into its list events, so a receiver can
        // trace an event back to this CDBClient.
        m_ostrel = new CClientOstrel(owner, source, m_uid, rank);
        m_current = m_ostrel.get();
    } else if (type == L"DICOM") {
        m_dicom = new CClientDICOM(source);
        m_current = m_dicom.get();
    } else if (type == L"DICOM_VOLUME") {
        m_volume = std::make_unique<CClientDICOMVolume>(owner, source, m_uid, rank);
        m_current = m_volume.get();
    } else if (type == L"Archeon") {
        m_archive = new CClientArcheon(owner, source, m_uid);
        m_current = m_archive.get();
    } else if (type == L"PACS") {
        m_pacs = std::make_unique<CClientPACS>(owner, source, m_uid);
        m_current = m_pacs.get();
    }
}

// Defined here because the header only forward-declares the client types, and the smart pointers
// need them complete to free them.
CDBClient::~CDBClient() = default;

bool CDBClient::Close() { return m_current && m_current->Close(); }
bool CDBClient::HasViewPermission() { return m_current && m_current->HasViewPermission(); }
bool CDBClient::IsOpen() { return m_current && m_current->IsOpen(); }
bool CDBClient::IsLimitedQueryResult() { return m_current && m_current->IsLimitedQueryResult(); }
bool CDBClient::Authenticate() { return m_current && m_current->Authenticate(); }
bool CDBClient::Open() { return m_current && m_current->Open(); }

void CDBClient::DetachList() {
    if (m_current) m_current->DetachList();
}

bool CDBClient::Query(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results) {
    // The limit is unsigned and is capped before the cast: 3000000000 becomes 2147483647 rather
    // than a negative count.
    const DWORD limit = NSProtocolUtils::GetMaxQueryReplies();
    return m_current && m_current->Query(keys, results, limit > INT_MAX ? INT_MAX : static_cast<int>(limit));
}

std::unique_ptr<CDStudyLoader> CDBClient::CreateStudyLoader(ref_ptr<IRisBase> item) {
    return m_current ? m_current->CreateStudyLoader(std::move(item)) : nullptr;
}

std::unique_ptr<CDStudySaver> CDBClient::CreateStudySaver(const CDStudy& study) {
    return m_current ? m_current->CreateStudySaver(study) : nullptr;
}

std::unique_ptr<CRStudyDeleter> CDBClient::CreateStudyDeleter(ref_ptr<IRisBase> item) {
    return m_current ? m_current->CreateStudyDeleter(std::move(item)) : nullptr;
}

bool CDBClient::Fetch(const RGR<IRisStudy>& studies) { return m_current && m_current->Fetch(studies); }

// Tells database services from the other sources: CMgrDBClient::Query sends its event key only
// where this is not null.
ref_ptr<CSDB_Local_Client> CDBClient::GetLocalClient() const { return ref_ptr<CSDB_Local_Client>(m_ostrel.get()); }

ref_ptr<CSDB_QR_Client> CDBClient::GetQRClient() const {
    if (m_ostrel) return ref_ptr<CSDB_QR_Client>(m_ostrel.get());
    if (m_dicom) return ref_ptr<CSDB_QR_Client>(m_dicom.get());
    // At most one typed member is set, so the order of the tests does not matter. For a medium or
    // a PACS m_archive is null too, and so is the answer.
    return ref_ptr<CSDB_QR_Client>(m_archive.get());
}

// Kinds overlap: a "Local" source is both locLocal and locStore, while a "KXS" source is locStore
// only, although the same client class serves both. A kind outside the enum, such as 7, is false.
bool CDBClient::IsSourceType(int kind) const {
    const CString type = m_source.GetType();
    switch (kind) {
    case locLocal: return type == L"Local";
    case locStore: return type == L"Local" || type == L"KXS";
    case locQR: return type == L"OSTREL_QR";
    case locDicom: return type == L"DICOM";
    case locMedia: return type == L"DICOM_VOLUME";
    case locPacs: return type == L"PACS";
    case locArchive: return type == L"Archeon";
    default: return false;
    }
}

void CDBClient::ForgetOwner() {
    // ForgetOwner and not DetachList: the latter only waits for an event in delivery, while
    // ForgetOwner also clears the client's list pointer.
    if (m_ostrel) m_ostrel->ForgetOwner();
    if (m_volume) m_volume->DetachList();
}
