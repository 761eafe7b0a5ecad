// Test fixture of the study store: DCMTK's medium made afresh in a folder of
// the test, its study loaded as a foreign file set, an empty store folder and
// the log captured.
#pragma once

#include "basecraft/guidgen.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/tests/dcmtkmedium.h"
#include "caseshelf/tests/fileset.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace NTest {

class CMediumStudyTest : public ::testing::Test {
protected:
    void SetUp() override {
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"42");
        const std::string failed = MakeDcmtkMedium(m_work.Path(), m_medium.Path());
        ASSERT_TRUE(failed.empty()) << failed;
        m_patient = NCaseShelf::CLoadStrategy(CString::FromUtf8(m_medium.Path()), false, false)
                        .LoadForeign(CGUID(L"2.25.500"), {}, {});
        ASSERT_TRUE(m_patient);
        m_loaded = Describe(m_patient.get());
    }

    CTempDir m_work;
    CTempDir m_medium;
    CTempDir m_store;
    CLogCapture m_log{m_work / "log.txt"};
    std::unique_ptr<CDPatient> m_patient;
    // The medium's study as it was loaded, object UIDs by series with their files.
    std::string m_loaded;
};

} // namespace NTest
