// Test support of the viewer: studies made by DCMTK's dump2dcm and indexed
// by dcmmkdir, saved by our store and added to the index of the study-list
// database double, which runs in a process of its own; a scripted RIS that
// serves transactions and notifications but checks no access, and on request
// the local study list of stored studies; and another workstation's client
// of the same database.
#pragma once

#include "studylistservice.h"

#include "basecraft/gkey.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "orderlink/rismanager.h"
#include "orderlink/rismetalistitem.h"
#include "svcbridge/database/autowritelock.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/net/tests/netpeer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace NViewTest {

class CStoredStudies {
public:
    // The RIS and the database double; the store's folders below dir.
    void Start(const std::filesystem::path& dir, const char* risProgram, const char* serviceProgram) {
        ASSERT_TRUE(m_ris.OpenVestral(L"HIS_RIS", true));
        CGKey plain;
        ASSERT_TRUE(plain.Open(m_ris, L"Implementation\\Plain", true));
        plain.SetTagCString(L"FileName", CString::FromUtf8(risProgram));
        plain.SetTagCString(L"ShortName", L"Plain");
        RG<CString> functions;
        functions.Add(L"10");
        functions.Add(L"11");
        plain.SetTagRGCString(L"Functions", functions);
        for (const wchar_t* function : {L"Functionality\\Transaction", L"Functionality\\Notification"}) {
            CGKey key;
            ASSERT_TRUE(key.Open(m_ris, function, true));
            RG<CString> names;
            names.Add(L"Plain");
            ASSERT_TRUE(key.SetTagRGCString(L"Implementation", names));
        }
        ASSERT_TRUE(CRRisManager::Instance()->Init(m_ris));
        m_work = dir / "work";
        std::filesystem::create_directories(m_work);
        const std::string pipe = "\\\\.\\pipe\\LvViewLoad" + std::to_string(::getpid()) + "\\Database";
        NTest::StartStudyListService(serviceProgram, pipe, dir / "service.log", m_service, m_other);
    }
    // The scripted RIS also answers the local study list that the viewer's
    // worklist pane shows by default, one entry per file (its data set),
    // each study stored in the local database. Before a viewer opens.
    void ListLocalStudies(const std::vector<std::string>& files) {
        CGKey plain;
        ASSERT_TRUE(plain.Open(m_ris, L"Implementation\\Plain", true));
        RG<CString> functions;
        for (const wchar_t* f : {L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"11"}) functions.Add(f);
        ASSERT_TRUE(plain.SetTagRGCString(L"Functions", functions));
        RG<CString> lists;
        lists.Add(L"1 1.2.999.31.4107.3.2 Local Studies");
        ASSERT_TRUE(plain.SetTagRGCString(L"MetaLists", lists));
        RG<CString> listFiles;
        for (const std::string& file : files) listFiles.Add(CString::FromUtf8(file));
        ASSERT_TRUE(plain.SetTagRGCString(L"ListFiles", listFiles));
        ASSERT_TRUE(plain.SetTagCString(L"StudyLocation", L"1"));
        for (const wchar_t* function : {L"MetaList", L"List", L"Study", L"Series", L"Image"}) {
            CGKey key;
            ASSERT_TRUE(key.Open(m_ris, CString(L"Functionality\\") + function, true));
            RG<CString> names;
            names.Add(L"Plain");
            ASSERT_TRUE(key.SetTagRGCString(L"Implementation", names));
        }
        // The manager reads its implementations once: made again, as Start made it.
        CRRisManager::Instance()->Terminate();
        ASSERT_TRUE(CRRisManager::Instance()->Init(m_ris));
        RGR<IRisMetaListItem> answered;
        ASSERT_TRUE(RIS_SUCCEEDED(CRRisManager::Instance()->QueryMetaList(&answered)));
        bool found = false;
        for (const ref_ptr<IRisMetaListItem>& item : answered)
            found = found || (item && item->GetUID() == CGUID(L"1.2.999.31.4107.3.2"));
        ASSERT_TRUE(found) << "the RIS layer answers the list (" << answered.GetSize() << " lists)";
    }
    void Stop() {
        // The shared client's session goes with this test's service.
        auto* manager = dynamic_cast<CLVQueueGridMgr*>(CLVListFacade::Config());
        if (manager && manager->LocalClientSlot()) {
            manager->LocalClientSlot()->Close();
            manager->LocalClientSlot() = ref_ptr<CSDB_Local_Client>();
        }
        m_otherLock.reset();
        if (m_other) m_other->Close();
        m_other = ref_ptr<CSDB_Local_Client>();
        m_service.reset();
        if (auto* ris = CRRisManager::Instance()) ris->Terminate();
        m_ris.Close();
    }

    // A CT image of the series made by dump2dcm, in the medium's file.
    static void MakeImage(const std::string& medium, const std::string& name, const char* study, const char* series,
                          int number) {
        std::ofstream(medium + "/dump.txt")
            << "(0008,0016) UI =CTImageStorage\n(0008,0018) UI [" << series << "." << number
            << "]\n(0008,0060) CS [CT]\n(0008,0020) DA [20240105]\n(0010,0010) PN [Doe^Jane]\n"
               "(0010,0020) LO [P156]\n(0020,000d) UI ["
            << study << "]\n(0020,000e) UI [" << series << "]\n(0020,0011) IS [1]\n(0020,0013) IS [" << number
            << "]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 2\n(0028,0011) US 2\n"
               "(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n(0028,0103) US 0\n"
               "(7fe0,0010) OW 0001\\0002\\0003\\0004\n(0008,0030) TM [101500]\n(0008,0050) SH [ACC156]\n"
               "(0020,0010) SH [ST156]\n(0010,0030) DA [19700101]\n(0010,0040) CS [O]\n";
        std::string out;
        ASSERT_EQ(NTest::Run("cd '" + medium + "' && dump2dcm -q -g +te dump.txt " + name + " 2>&1", &out), 0) << out;
    }
    // A study of images made by dump2dcm (none: no images) and the given
    // other Part 10 files, indexed by dcmmkdir, saved by our store and added
    // to the service's index; the study's folder in the store.
    std::string StoreStudy(const char* study, const char* series, int images, const std::vector<std::string>& others) {
        const std::string medium = m_work / (std::string("medium-") + study);
        std::filesystem::create_directories(medium + "/SUB");
        std::string files;
        for (int i = 1; i <= images; ++i) {
            const std::string name = "SUB/I" + std::to_string(i);
            MakeImage(medium, name, study, series, i);
            files += " " + name;
        }
        for (std::size_t i = 0; i < others.size(); ++i) {
            const std::string name = "SUB/O" + std::to_string(i + 1);
            std::filesystem::copy_file(others[i], medium + "/" + name);
            files += " " + name;
        }
        std::string out;
        EXPECT_EQ(NTest::Run("cd '" + medium + "' && dcmmkdir -q +id ." + files + " 2>&1", &out), 0) << out;
        std::unique_ptr<CDPatient> foreign =
            NCaseShelf::CLoadStrategy(CString::FromUtf8(medium), false, false).LoadForeign(CGUID(study), {}, {});
        EXPECT_TRUE(foreign);
        if (!foreign) return std::string();
        const std::string folder = m_work / "store" / study;
        NCaseShelf::CSaveStrategy save(CString::FromUtf8(folder), NCaseShelf::CSaveStrategy::typeStudy, CString());
        EXPECT_TRUE(save.SaveStudy(*foreign->GetStudy(0), nullptr, COstrelTick()));
        CGUID added;
        EXPECT_TRUE(m_other->AddData(CString::FromUtf8(folder), RG<CGUID>(), CString(), false, &added));
        EXPECT_EQ(added, CGUID(study));
        return folder;
    }
    // Another workstation's try at the study's lock, kept when it got it.
    bool OtherLocks(const char* study) {
        CAutoWriteLock lock(ref_ptr<CSDB_QR_Client>(m_other.get()), CGUID(study), EDB_LockType{2});
        EDB_LockResult result{};
        const bool got = lock.GetWriteLock(&result);
        if (got) m_otherLock = std::make_unique<CAutoWriteLock>(std::move(lock));
        return got;
    }
    void ReleaseOtherLock() { m_otherLock.reset(); }

    const std::filesystem::path& Work() const { return m_work; }
    const ref_ptr<CSDB_Local_Client>& Other() const { return m_other; }

private:
    CGKey m_ris;
    std::filesystem::path m_work;
    std::unique_ptr<NNetTest::CProcess> m_service;
    ref_ptr<CSDB_Local_Client> m_other;
    std::unique_ptr<CAutoWriteLock> m_otherLock;
};

} // namespace NViewTest
