/*
 * Queries a DICOM node and prepares list items for a later retrieve, without loading, saving or
 * deleting anything itself. Open connects with the address from the source; Query trims the keys
 * and leaves the search to the base class. CreateStudyLoader uses Query to complete the item and
 * then returns a dummy loader, whose load methods yield null.
 */
#include "tasklane/sources/clientdicom.h"

#include "basecraft/eventlog.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "orderlink/studydeleter.h"
#include "svcbridge/protocolutils.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

namespace {

constexpr NDcm::CTag kNodeQueryLevel{0x0008, 0x0052};
constexpr NDcm::CTag kNodeRetrieveAETitle{0x0008, 0x0054};

} // namespace

std::unique_ptr<CDPatient> CDStudyLoaderDummy::LoadAll() { return nullptr; }
std::unique_ptr<CDPatient> CDStudyLoaderDummy::Load(const RG<CGUID>&, const RG<CGUID>&) { return nullptr; }
std::unique_ptr<CDImage> CDStudyLoaderDummy::RetrieveThumbnail(const CDImage*) { return nullptr; }
std::unique_ptr<CDStudySaver> CDStudyLoaderDummy::CreateStudySaver(const CDStudy&) { return nullptr; }

CClientDICOM::CClientDICOM(const CSource& source) : CSDB_QR_Client(CString(), nullptr), m_source(source) {}

CClientDICOM::~CClientDICOM() {
    if (IsOpen()) CSProtocol::Close();
}

bool CClientDICOM::HasViewPermission() { return NConnectionQuery::HasViewPermission(); }

bool CClientDICOM::Authenticate() { return NConnectionQuery::Authenticate(); }

bool CClientDICOM::IsOpen() { return GetStatus() == statusOpen; }

bool CClientDICOM::Close() { return CSProtocol::Close() != 0; }

bool CClientDICOM::OnClose() {
    CSDB_QR_Client::OnClose();
    return true;
}

bool CClientDICOM::Query(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results, int maxReplies) {
    // The node knows none of the workstation's private attributes (the
    // study folder, say), and a node that matches them against what it
    // holds finds nothing at all: they stay out of its query.
    NDcm::CSet node;
    node.Copy(keys);
    // DICOM reserves odd group numbers for private elements: 0x3109 & 1 is 1, so that element is
    // erased, while 0x0020 & 1 is 0 and stays. erase already returns the next position, so the
    // iterator steps on only when nothing was removed. The caller's keys are untouched, as this
    // works on the copy.
    for (auto at = node.begin(); at != node.end();) at = (at->GetTag().GetGroup() & 1) ? node.erase(at) : at + 1;
    return CSDB_QR_Client::Query(node, results, maxReplies);
}

std::unique_ptr<CDStudySaver> CClientDICOM::CreateStudySaver(const CDStudy&) { return nullptr; }

std::unique_ptr<CRStudyDeleter> CClientDICOM::CreateStudyDeleter(ref_ptr<IRisBase> item) {
    // Lets go of the reference passed in; the null result means that this client offers no
    // deletion.
    item = ref_ptr<IRisBase>();
    return nullptr;
}

bool CClientDICOM::Fetch(const RGR<IRisStudy>&) { return false; }

bool CClientDICOM::Open() {
    // The permission is asked first, so a user without it gets false even while the connection is
    // open.
    if (!HasViewPermission()) return false;
    if (IsOpen()) return true;
    if (OpenDICOMConnection(m_source.GetAETitle(), m_source.GetHostname(), m_source.GetPortNumber(),
                            NSProtocolUtils::GetOwnAETitle())) {
        SetLocal(false);
        return true;
    }
    NGEventLog::LogIf(NGEventLog::Information, 12722,
                      [&] { return NGEventLog::CMessage(L"Could not open connection: %1") << m_source.GetString(); });
    return false;
}

std::unique_ptr<CDStudyLoader> CClientDICOM::CreateStudyLoader(ref_ptr<IRisBase> item) {
    const ref_ptr<IRisBase> held = std::move(item);
    if (!held) return nullptr;
    // This is the item's own set, not a copy: a title inserted below stays with the item, and a
    // later call finds it without asking the node.
    NDcm::CSet& set = held->GetDcmSet();
    const CGUID study = set.GetUID(NDcm::tagStudyInstanceUID);
    if (!CGUID::IsValidDicomUID(study)) return nullptr;
    if (set.GetString(kNodeRetrieveAETitle).IsEmpty()) {
        NDcm::CSet keys;
        keys.InsertValue(NDcm::tagStudyInstanceUID, study);
        // In a DICOM query an empty value restricts nothing and asks for the attribute to be
        // returned.
        keys.InsertEmptyValue(kNodeRetrieveAETitle);
        keys.InsertValue(kNodeQueryLevel, CString(L"STUDY"));
        // Room for a second answer: a limit of one would cut it off and
        // hide that the node cannot name the study's one title.
        RGQ<NDcm::CSet> results;
        // No answer means the study is unknown to the node, two mean the title is ambiguous. Both
        // give null and leave the item as it was.
        if (!Query(keys, &results, 2) || results.GetSize() != 1) return nullptr;
        set.InsertValue(kNodeRetrieveAETitle, results[0]->GetString(kNodeRetrieveAETitle));
    }
    return std::make_unique<CDStudyLoaderDummy>();
}
