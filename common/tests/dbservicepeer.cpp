// The local database service double as a program of its own, for the tests
// that reach the service from Common in a second process:
//   dbservicepeer <pipe> [folder...]
// serves the pipe until killed: prints each study-properties request as
// "<study> <command>" before it answers, lists the folders given, and holds
// one study, 1.2.826.0.1.3680043.2.700, of 3 series and 40 instances.
#include "svcbridge/database/tests/localserverdouble.h"
#include "tagstream/tags.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

const wchar_t* const kHeldStudy = L"1.2.826.0.1.3680043.2.700";

class CPrintingServer : public NLocalServerTest::CRecordingServer {
public:
    CPrintingServer(std::shared_ptr<NLocalServerTest::SServerState> state, RG<CString> folders)
        : CRecordingServer(std::move(state)), m_folders(std::move(folders)) {}

protected:
    bool SetStudyProperties(CGUID study, const NDcm::CSet& set) override {
        std::printf("%s %s\n", study.ToString().ToUtf8().c_str(),
                    set.GetString(NDcm::CTag(0x3109, 0x1230)).ToUtf8().c_str());
        std::fflush(stdout);
        return true;
    }
    bool OnGetFolders(RG<CString>* folders) override {
        *folders = m_folders;
        return true;
    }
    bool OnQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override {
        if (query.GetString(NDcm::tagStudyInstanceUID) != kHeldStudy) return true;
        auto study = std::make_unique<NDcm::CSet>();
        study->InsertValue(NDcm::CTag(0x0008, 0x0052), L"STUDY");
        study->InsertValue(NDcm::tagStudyInstanceUID, CGUID(kHeldStudy));
        study->InsertValue(NDcm::tagNumberOfStudyRelatedSeries, 3);
        study->InsertValue(NDcm::tagNumberOfStudyRelatedInstances, 40);
        results->Add(std::move(study));
        return true;
    }

private:
    RG<CString> m_folders;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <pipe> [folder...]\n", argv[0]);
        return 2;
    }
    RG<CString> folders;
    for (int i = 2; i < argc; ++i) folders.Add(CString::FromUtf8(argv[i]));
    auto state = std::make_shared<NLocalServerTest::SServerState>();
    ref_ptr<NLocalServerTest::CListener> listener(new NLocalServerTest::CListener(
        CString::FromUtf8(argv[1]), [state, folders] { return new CPrintingServer(state, folders); }));
    if (!listener->CreateThreadEx(nullptr, false)) return 3;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
