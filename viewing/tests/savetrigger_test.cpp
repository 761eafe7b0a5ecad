// The save of a viewed study that its source keeps a copy of, against the
// study store's own service in a process of its own: the source's saver
// stores it and the store's trigger of the save after viewing is taken
// (no auto-transmit protocol asks for it), so no failure is logged.
#include "storeservicedesk.h"

#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "modelcore/studyloader.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"
#include "viewing/core/savemodified.h"
#include "viewing/core/viewchanges.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Named: the unity build joins the tests' anonymous namespaces.
namespace savetrigger_test {

constexpr int kLogTriggerFailed = 32238;

// A source that keeps its own copy: its saver takes every save.
class CKeepingSaver : public CDStudySaver {
public:
    explicit CKeepingSaver(int* saves) : m_saves(saves) {}
    bool Save(const CDStudy&, CBitMaskT<NDDicomIOD::EType>) override { return ++*m_saves > 0; }
    void SetDatabaseClient(const ref_ptr<CSDB_Local_Client>&) override {}

private:
    int* m_saves;
};

class CKeepingLoader : public CDStudyLoader {
public:
    explicit CKeepingLoader(int* saves) : m_saves(saves) {}
    std::unique_ptr<CDPatient> LoadAll() override { return nullptr; }
    std::unique_ptr<CDPatient> Load(const RG<CGUID>&, const RG<CGUID>&) override { return nullptr; }
    std::unique_ptr<CDImage> RetrieveThumbnail(const CDImage*) override { return nullptr; }
    bool CanBeSavedLocally() override { return false; }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override {
        return std::make_unique<CKeepingSaver>(m_saves);
    }

private:
    int* m_saves;
};

class ViewerSaveTrigger : public NViewTest::CStoreServiceViewerTest {
protected:
    void SetUp() override {
        COffscreenViewerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(StartStore("LvSaveTrigger"));
    }
};

TEST_F(ViewerSaveTrigger, ASaveOfAStudyItsSourceKeepsTriggersTheStoreWithoutAFailure) {
    int saves = 0;
    auto patient = std::make_unique<CDPatient>();
    patient->InsertValue(NDcm::tagPatientName, L"Doe^Jane");
    auto study = std::make_unique<CDStudy>();
    study->InsertValue(NDcm::tagStudyInstanceUID, CGUID(L"1.2.826.0.1.3680043.2.1125.71.1"));
    study->SetStudyLoader(std::make_unique<CKeepingLoader>(&saves));
    CDStudy* viewed = study.get();
    patient->AddStudy(std::move(study));
    RG<CDStudy*> studies;
    studies.Add(viewed);
    NTest::CLogCapture log(m_dir / "save.log");
    CSaveModifiedStudies save(studies, VC_NEW_OBJECTS);
    EXPECT_TRUE(save.SaveStudy(viewed, VC_NEW_OBJECTS, true, false));
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(log.Logged(kLogTriggerFailed).empty()) << log.Logged(kLogTriggerFailed)[0];
}

} // namespace savetrigger_test
