// Test support of the lists against the database service in a process of
// its own: the service on a pipe of this test process, studies written as
// Part 10 files by DCMTK's dump2dcm and stored, deleted and moved through
// the service's own requests, each answered by its change event.
#pragma once

#include "svcbridge/database/localclient.h"
#include "svcbridge/tests/childprocess.h"
#include "tasklane/tests/sourcefixture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace NSourceTest {

struct SStudy {
    std::string uid, patientId, patientName, date, time, modality, description;
};

// Today as a DICOM date.
inline std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[9];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

class CListServiceTest : public CSourceFixture {
protected:
    CListServiceTest() : CSourceFixture(PipeName()) {}
    static CString PipeName() {
        return CString::FromUtf8("\\\\.\\pipe\\LvTaskLaneLists" + std::to_string(::getpid()) + "\\Database");
    }
    void SetUp() override {
        CSourceFixture::SetUp();
        m_service = NSessionTest::Spawn({LV_DB_SERVICE, m_pipe.ToUtf8()});
        ASSERT_GT(m_service, 0);
        std::string socket;
        ASSERT_TRUE(NPlat::NLocalPipe::SocketPath(m_pipe, &socket));
        ASSERT_TRUE(NTest::WaitUntil([&] { return ::access(socket.c_str(), F_OK) == 0; }));
        m_importer = new CSDB_Local_Client(L"importer");
        ASSERT_EQ(m_importer->Open(CSProtocol::typeNamedPipe, m_pipe.GetString(), NTest::kDeadlineMs), 1);
    }
    void TearDown() override {
        if (m_importer) m_importer->Close();
        NSessionTest::Stop(m_service);
        CSourceFixture::TearDown();
    }
    // Writes the study's one image with dump2dcm and stores its folder.
    bool Store(const SStudy& s) {
        const std::string folder = m_store / s.uid;
        if (NTest::Run("mkdir -p '" + folder + "'") != 0) return false;
        const std::string dump = folder + "/image.txt";
        std::ofstream(dump) << "(0008,0016) UI =SecondaryCaptureImageStorage\n"
                            << "(0008,0018) UI [" << s.uid << ".1.1]\n"
                            << "(0008,0020) DA [" << s.date << "]\n"
                            << "(0008,0030) TM [" << s.time << "]\n"
                            << "(0008,0060) CS [" << s.modality << "]\n"
                            << "(0008,1030) LO [" << s.description << "]\n"
                            << "(0010,0010) PN [" << s.patientName << "]\n"
                            << "(0010,0020) LO [" << s.patientId << "]\n"
                            << "(0020,000d) UI [" << s.uid << "]\n"
                            << "(0020,000e) UI [" << s.uid << ".1]\n";
        if (NTest::Run("dump2dcm -q '" + dump + "' '" + folder + "/image.dcm' && rm '" + dump + "'") != 0)
            return false;
        CGUID added;
        return m_importer->AddData(CString::FromUtf8(folder), RG<CGUID>(), CString(), false, &added) &&
               added == CGUID(CString::FromUtf8(s.uid));
    }
    bool Delete(const std::string& uid) {
        return m_importer->DeleteData(CGUID(CString::FromUtf8(uid)), RG<CGUID>());
    }
    // Gives the study a new Study Instance UID.
    bool Move(const std::string& uid, const std::string& moved) {
        NDcm::CSet set;
        set.InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(moved));
        return m_importer->SetStudyData(CGUID(CString::FromUtf8(uid)), set);
    }

    pid_t m_service = -1;
    NTest::CTempDir m_store;
    ref_ptr<CSDB_Local_Client> m_importer;
};

} // namespace NSourceTest
