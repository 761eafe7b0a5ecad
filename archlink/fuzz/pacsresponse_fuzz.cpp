// libFuzzer target over the PACS client's response readers: any bytes, as
// the text a server answers, read into a response document (the error
// response turned into its failure), then its database version, groups,
// answer element and exam key read. Only the PACS exceptions may come out.
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh pacsresponse_fuzz); the
// corpus lives outside the repository.
#include "archlink/session/pacsresponse.h"
#include "tagstream/fuzz/quietlog.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CString text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        IXMLDOMDocument2Ptr document = NPacsResponse::Read(L"request", text);
        NPacsResponse::GetVersionInfo(document);
        RG<CString> groups;
        NPacsResponse::GetGroupSettings(&groups, document);
        document->selectSingleNode(L"/nexdata:nexdataresponse/*");
        NPacsResponse::GetExamCKey(document);
        if (IXMLDOMNodeListPtr notes = document->selectNodes(L"/nexdata:nexdataresponse/dx:dxexamnote"))
            for (long i = 0; i < notes->get_length(); ++i) notes->get_item(i)->get_xml();
    } catch (const CPACSException& e) {
        e.ToString();
    }
    return 0;
}
