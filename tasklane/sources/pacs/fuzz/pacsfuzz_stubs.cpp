// What the fuzz target's sources name of neighbours that the fuzzed paths
// never reach (the session, the display translation, the source client's
// connection, study-data queries, loaders and savers): stand-ins, so that the
// target is compiled from the PACS source's files with the foundation and
// the toolkit alone. Reaching one of them aborts, which the fuzzer reports.
#include "archlink/session/kelvisession.h"
#include "modelcore/studyloader.h"
#include "orderlink/studydeleter.h"
#include "tasklane/sources/pacs/clientpacs.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/translator.h"

#include <cstdlib>

CKelviSession::~CKelviSession() { std::abort(); }
void CKelviSession::Terminate() { std::abort(); }
IXMLDOMNodePtr CKelviSession::DoRequestTBR(IXMLDOMNode*) { std::abort(); }
CString CKelviSession::ToNodeRef(const CGUID&) const { std::abort(); }

namespace NVevavAzo {

bool GetDisplayStrings(RG<CString>*, NDcm::CTag) { std::abort(); }
CString GetDicomString(NDcm::CTag, const CString&) { std::abort(); }

} // namespace NVevavAzo

bool CClientPACS::Close() { std::abort(); }
bool CClientPACS::HasViewPermission() { std::abort(); }
bool CClientPACS::Authenticate() { std::abort(); }
bool CClientPACS::Open() { std::abort(); }
bool CClientPACS::Query(const NDcm::CSet&, RGQ<NDcm::CSet>*, int) { std::abort(); }
std::unique_ptr<CDStudyLoader> CClientPACS::CreateStudyLoader(ref_ptr<IRisBase>) { std::abort(); }
std::unique_ptr<CDStudySaver> CClientPACS::CreateStudySaver(const CDStudy&) { std::abort(); }
std::unique_ptr<CRStudyDeleter> CClientPACS::CreateStudyDeleter(ref_ptr<IRisBase>) { std::abort(); }
bool CClientPACS::Fetch(const RGR<IRisStudy>&) { std::abort(); }
bool CClientPACS::QueryStudyData(const NDcm::CSet&, RGQ<NDcm::CSet>*, bool, const CString&) { std::abort(); }
bool CClientPACS::QueryImages(const NDcm::CSet&, RGQ<NDcm::CSet>*) { std::abort(); }
