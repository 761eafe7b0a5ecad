// libFuzzer target over what the PACS sends the PACS source:
//   byte 0   bit 0 clear: the rest is a worklist answer, read into result
//            sets by ReadWorklistNodes (bit 1 set: at study level, with
//            availability, exam notes and the status through the lookup
//            table); bit 0 set: the rest is a node reference's text, whose
//            exam key GetExamKey reads;
//   the rest UTF-8 text.
// Only the XML layer's errors (_com_error) may come out. Built with
// -DLV_FUZZ=ON by clang (scripts/fuzz.sh pacsworklist_fuzz); the corpus,
// seeded with the tests' worklist answers, lives outside the repository.
#include "archlink/session/pacsresponse.h"
#include "basecraft/schemacache.h"
#include "basecraft/userinfo.h"
#include "pacstesting.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"
#include "tasklane/sources/pacs/pacsrequesttemplates.h"
#include "tasklane/sources/pacs/pacstags.h"
#include "tasklane/sources/pacs/pacsutils.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

struct SFuzzClient {
    SFuzzClient() {
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(LV_PACS_FIXTURES));
        NPacsResponse::BindPrefixes();
        CGXMLSchemaCache::Instance()->AddNamespace(L"pacsdata", L"x-schema:PacsDataSchema.xml");
        client = std::make_unique<CClientPACS>(nullptr, CSource(L"studies.today", L"view"), CGUID(L"1.2.3"));
        client->LoadLookupTable();
        CClientPACSTestAccess::SetQueryTemplate(
            client.get(), NPacsUtils::CreateWorklistQueryTemplate(NPacsTest::LogonResponse(), L"studies.today"));
        for (NDcm::CSet* keys : {&patientKeys, &studyKeys}) {
            keys->InsertValue(NDcm::CTag(0x0010, 0x0010), L"");
            keys->InsertValue(NDcm::CTag(0x0008, 0x0050), L"");
            keys->InsertValue(NDcm::CTag(0x0008, 0x0090), L"");
            keys->InsertValue(NDcm::CTag(0x0008, 0x1030), L"");
            keys->InsertValue(NDcm::CTag(0x0010, 0x0040), L"");
            keys->InsertValue(NPacsTags::kStudyStatusId, L"");
            keys->InsertValue(NPacsTags::kNodeRef, L"");
        }
        patientKeys.InsertValue(NPacsTags::kQueryLevel, L"PATIENT");
        studyKeys.InsertValue(NPacsTags::kQueryLevel, L"STUDY");
    }
    std::unique_ptr<CClientPACS> client;
    NDcm::CSet patientKeys;
    NDcm::CSet studyKeys;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SFuzzClient fuzz;
    if (size < 1) return 0;
    const CString text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
        if (data[0] & 1) {
            NPacsUtils::GetExamKey(text);
            return 0;
        }
        IXMLDOMDocument2Ptr answer = NPacsRequest::CreateEmpty();
        if (!answer->loadXML(text)) return 0;
        RGQ<NDcm::CSet> results;
        fuzz.client->ReadWorklistNodes(answer->get_documentElement(), (data[0] & 2) ? fuzz.studyKeys : fuzz.patientKeys,
                                       &results);
        for (int i = 0; i < results.GetSize(); ++i) NPacsUtils::GetExamKey(results[i]->GetString(NPacsTags::kNodeRef));
    } catch (const _com_error&) {
    }
    return 0;
}
