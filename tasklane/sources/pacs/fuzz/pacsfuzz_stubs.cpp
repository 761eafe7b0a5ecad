// What the fuzz target's sources name of neighbours that the fuzzed paths
// never reach (the session, the display translation): stand-ins, so that the
// target is compiled from the PACS source's files with the foundation and
// the toolkit alone. Reaching one of them aborts, which the fuzzer reports.
#include "archlink/session/kelvisession.h"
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
