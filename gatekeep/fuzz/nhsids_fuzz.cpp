// libFuzzer target over the reader of the PACS's answer to a patient's NHS
// identifiers: the input, UTF-8 text, read into a document as the PACS
// session reads an answer, then into a list that already holds one
// identifier. A refused answer adds nothing and leaves the NHS id as it
// was. Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh nhsids_fuzz).
#include "authority/patientauthorityandid.h"
#include "basecraft/xmlutil.h"
#include "gatekeep/pacsauthority.h"
#include "tagstream/fuzz/quietlog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CString text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    IXMLDOMDocument2Ptr response = NGXml::CreateDocumentX(CString(), false, true, true);
    if (!response->loadXML(text)) return 0;
    RGQ<CPatientAuthorityAndId> ids;
    ids.Add(std::make_unique<CPatientAuthorityAndId>());
    CPatientAuthorityAndId nhsId;
    nhsId.m_authority = L"before";
    if (!CPacsAuthority::ReadNhsIds(response, ids, nhsId) && (ids.GetSize() != 1 || nhsId.m_authority != L"before"))
        std::abort();
    return 0;
}
