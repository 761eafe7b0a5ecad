// The patient information dialog filled from a worklist selection, against
// the database service double in a process of its own, which indexes
// studies that DCMTK's dump2dcm made and our store saved: the worklist's
// current item preselects its object, and the two selected studies stay
// write-locked while the dialog is open (a local database client in a third
// process is refused) and are free once it is gone. OK over the loaded
// trees stores nothing elsewhere: they have no caller's patient. Dialogs on
// Qt's offscreen platform.
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/terminatemgr.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "common/desktop/lveditdemographicsdlg.h"
#include "common/desktop/lvinfodlgarea.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rispatient.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "orderlink/rlocation.h"
#include "orderlink/tests/risfixture.h"
#include "platform/localpipe.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/tree/wltreectrlex.h"
#include "studylistservice.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagwidgets/tests/langbundles.h"
#include "testsupport/deadline.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr UINT kWorklistDemoArea = 39902;

// As the application does before it exits: the shared client's session
// closes while the process's threads and their data still live.
class CWorklistDemoTerminateAtExit : public ::testing::Environment {
public:
    void TearDown() override { CGTerminateMgr::Terminate(); }
};
::testing::Environment* const g_worklistDemoTerminateAtExit =
    ::testing::AddGlobalTestEnvironment(new CWorklistDemoTerminateAtExit);

// A RIS study of the local database.
class CDemoListedStudy : public CRRisStudy, public IRLocation {
public:
    bool IsLocation(int kind, bool) override { return kind == 0 || kind == 1; }
};

// A worklist control whose selection and current item the test sets.
class CDemoGrid : public CUIQueueGrid {
public:
    bool GetSelection(RGR<IRisBase>* items) override {
        for (const ref_ptr<IRisBase>& item : selection) items->Add(item.get());
        return true;
    }
    bool GetCurrentSelection(ref_ptr<IRisBase>* item) override {
        *item = current;
        return current.get() != nullptr;
    }
    RGR<IRisBase> selection;
    ref_ptr<IRisBase> current;
};

// An editable area without fields: it takes every object.
class CDemoArea : public CLVInfoDlgArea {
public:
    int applied = 0;
    bool Create(CWnd* parent) override {
        const std::shared_ptr<const CDialogTemplate> t = NUi::FindDialogTemplate(kWorklistDemoArea);
        return t && CreateIndirect(*t, parent) != FALSE;
    }
    bool Update(const CDDicomIOD*) override { return true; }
    bool Update(const CDSeries*) override { return true; }
    bool Update(const CDStudy*) override { return true; }
    bool Update(const CDPatient*) override { return true; }
    void ApplyChanges() override { ++applied; }
};

class EditDemographicsWorklist : public NTest::CRisTest {
protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string runtime = std::filesystem::temp_directory_path() / "lv-editdemo-qt-runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        // Our store names its transactions by new UIDs.
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"112");
        s_app = new CWinApp(L"patient information test");
        ASSERT_TRUE(NUi::InstallQtBackend(s_app));
        CDialogTemplate area;
        area.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
        area.rect = CRect(0, 0, 100, 40);
        NUi::RegisterDialogTemplate(kWorklistDemoArea, area);
    }
    static void TearDownTestSuite() {
        NUi::RemoveQtBackend();
        delete s_app;
        s_app = nullptr;
    }
    void SetUp() override {
        NTest::CRisTest::SetUp();
        Scripted(L"Plain", L"Plain", {10, 11});
        Assign(L"Transaction", {L"Plain"});
        Assign(L"Notification", {L"Plain"});
        ASSERT_TRUE(Init());
        NTagWidgetsTest::AddBundles(m_bundles,
                                    {"Common_en-us.lvlang", "QueueGrid_en-us.lvlang", "Widgetry_en-us.lvlang"});
        s_pipe = "\\\\.\\pipe\\LvEditDemo" + std::to_string(::getpid()) + "\\Database";
        NTest::StartStudyListService(LV_STUDYLIST_SERVICE, s_pipe, m_work / "service.log", m_service, m_importer);
        if (HasFatalFailure()) return;
        // Message boxes: read and answered with OK.
        QObject::connect(&m_boxTimer, &QTimer::timeout, [this] {
            for (CWnd* w : NUi::GetTopLevelWindows()) {
                CWnd* text = w->IsWindowVisible() ? w->GetDlgItem(1001) : nullptr;
                if (!text || !m_seen.insert(w->GetSafeHwnd()).second) continue;
                CString said;
                text->GetWindowText(said);
                m_boxes.push_back(said.ToUtf8());
                w->PostMessage(WM_COMMAND, IDOK);
            }
        });
        m_boxTimer.start(10);
    }
    void TearDown() override {
        m_boxTimer.stop();
        m_stepTimer.stop();
        if (m_importer) m_importer->Close();
        m_importer = ref_ptr<CSDB_Local_Client>();
        CLVListFacade::Config()->SetActive(nullptr);
        // The shared client's session goes with this test's service.
        auto* manager = dynamic_cast<CLVQueueGridMgr*>(CLVListFacade::Config());
        if (manager && manager->LocalClientSlot()) {
            manager->LocalClientSlot()->Close();
            manager->LocalClientSlot() = ref_ptr<CSDB_Local_Client>();
        }
        m_service.reset();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CRisTest::TearDown();
    }

    // One study of one series of two CT images, made by dump2dcm, indexed
    // by dcmmkdir, saved by our store and added to the service's index; the
    // RIS study of the worklist that lists it.
    ref_ptr<CDemoListedStudy> Stored(const std::string& patientId, const std::string& studyUid) {
        const std::string medium = m_work / studyUid;
        const std::string seriesUid = studyUid + ".1";
        std::filesystem::create_directories(medium + "/SUB");
        std::string files;
        for (int i = 1; i <= 2; ++i) {
            const std::string name = "SUB/I" + std::to_string(i);
            std::ofstream(medium + "/dump.txt")
                << "(0008,0016) UI =CTImageStorage\n(0008,0018) UI [" << seriesUid << "." << i
                << "]\n(0008,0060) CS [CT]\n(0008,0020) DA [20240105]\n(0008,1030) LO [Study " << studyUid
                << "]\n(0010,0010) PN [Peer^One]\n(0010,0020) LO [" << patientId << "]\n(0020,000d) UI [" << studyUid
                << "]\n(0020,000e) UI [" << seriesUid << "]\n(0020,0011) IS [1]\n(0020,0013) IS [" << i
                << "]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 2\n(0028,0011) US 2\n"
                   "(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n(0028,0103) US 0\n"
                   "(7fe0,0010) OW 0001\\0002\\0003\\0004\n(0008,0030) TM [101500]\n(0008,0050) SH [ACC5]\n"
                   "(0020,0010) SH [ST5]\n(0010,0030) DA [19700101]\n(0010,0040) CS [O]\n"
                   "(0008,0008) CS [ORIGINAL\\PRIMARY\\AXIAL]\n(0018,0050) DS [1]\n(0020,0032) DS [0\\0\\0]\n"
                   "(0020,0037) DS [1\\0\\0\\0\\1\\0]\n(0028,0030) DS [1\\1]\n";
            std::string out;
            EXPECT_EQ(NTest::Run("cd '" + medium + "' && dump2dcm -q -g +te dump.txt " + name + " 2>&1", &out), 0)
                << out;
            files += " " + name;
        }
        std::string out;
        EXPECT_EQ(NTest::Run("cd '" + medium + "' && dcmmkdir -q +id ." + files + " 2>&1", &out), 0) << out;
        std::unique_ptr<CDPatient> foreign = NCaseShelf::CLoadStrategy(CString::FromUtf8(medium), false, false)
                                                 .LoadForeign(CGUID(CString::FromUtf8(studyUid)), {}, {});
        EXPECT_TRUE(foreign);
        const std::string folder = m_store / studyUid;
        if (foreign) {
            NCaseShelf::CSaveStrategy save(CString::FromUtf8(folder), NCaseShelf::CSaveStrategy::typeStudy, CString());
            EXPECT_TRUE(save.SaveStudy(*foreign->GetStudy(0), nullptr, COstrelTick()));
        }
        CGUID added;
        EXPECT_TRUE(m_importer->AddData(CString::FromUtf8(folder), RG<CGUID>(), CString(), false, &added));

        ref_ptr<CDemoListedStudy> study(new CDemoListedStudy);
        NDcm::CSet& set = study->GetDcmSet();
        set.InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(studyUid));
        set.InsertValue(NDcm::tagPatientID, CString::FromUtf8(patientId));
        set.InsertValue(NDcm::tagStudyFolder, CString::FromUtf8(folder));
        ref_ptr<IRisSeries> series(new CRRisSeries);
        series->GetDcmSet().InsertValue(NDcm::tagSeriesInstanceUID, CString::FromUtf8(seriesUid));
        study->SeriesAdd(series);
        series->SetStudy(ref_ptr<IRisStudy>(study.get()));
        for (int i = 1; i <= 2; ++i) {
            ref_ptr<IRisImage> image(new CRRisImage);
            image->GetDcmSet().InsertValue(NDcm::tagSOPInstanceUID,
                                           CString::FromUtf8(seriesUid + "." + std::to_string(i)));
            series->ImageAdd(image);
            image->SetSeries(series);
        }
        return study;
    }
    // Unique per test: the service's locks outlive the sessions.
    std::string Uid(const std::string& tail) const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return "2.25." + std::to_string(std::hash<std::string>{}(info->name()) % 1000000) + "." + tail;
    }
    // The local database client of another process asks for the study's
    // write lock: 0 granted, 1 refused.
    int PeerLocks(const std::string& study) {
        std::string out;
        return NTest::Run("'" LV_LOCAL_PEER "' '" + s_pipe + "' " + study + " someone 2>&1", &out);
    }
    // The tree's item data of the loaded object of that UID and level.
    static DWORD_PTR Loaded(const CLVEditDemographicsDlg& dialog, const std::string& uid) {
        for (CDPatient* patient : dialog.GetShownPatients())
            for (int s = 0; s < patient->GetStudyCount(); ++s) {
                CDStudy* study = patient->GetStudy(s);
                if (study->GetInstanceUID().ToString().ToUtf8() == uid) return reinterpret_cast<DWORD_PTR>(study);
                for (int r = 0; r < study->GetSeriesCount(); ++r) {
                    CDSeries* series = study->GetSeries(r);
                    if (series->GetInstanceUID().ToString().ToUtf8() == uid) return reinterpret_cast<DWORD_PTR>(series);
                    for (int k = 0; k < series->GetImageCount(); ++k)
                        if (series->GetImage(k)->GetInstanceUID().ToString().ToUtf8() == uid)
                            return reinterpret_cast<DWORD_PTR>(static_cast<CDDicomIOD*>(series->GetImage(k)));
                }
            }
        return 0;
    }

    static inline CWinApp* s_app = nullptr;
    static inline std::string s_pipe;
    NTagWidgetsTest::BundleList m_bundles;
    NTest::CTempDir m_work, m_store;
    std::unique_ptr<NNetTest::CProcess> m_service;
    ref_ptr<CSDB_Local_Client> m_importer;
    QTimer m_boxTimer, m_stepTimer;
    std::set<HWND> m_seen;
    std::vector<std::string> m_boxes;
};

// The current item of each kind: its object is selected first, or none.
TEST_F(EditDemographicsWorklist, TheCurrentItemIsPreselected) {
    const std::string a = Uid("1"), b = Uid("2");
    const std::string patientUid = Uid("7");
    ref_ptr<CDemoListedStudy> studyA = Stored(patientUid, a);
    ref_ptr<CDemoListedStudy> studyB = Stored(patientUid, b);
    ref_ptr<IRisBase> patientItem(new CRRisPatient);
    patientItem->GetDcmSet().InsertValue(NDcm::tagPatientID, CString::FromUtf8(patientUid));
    ref_ptr<IRisBase> namedPatient(new CRRisPatient);
    namedPatient->GetDcmSet().InsertValue(NDcm::tagPatientID, L"P1");
    ref_ptr<IRisBase> seriesItem(studyB->SeriesGetAt(0).get());
    ref_ptr<IRisBase> imageItem(studyA->SeriesGetAt(0)->ImageGetAt(1).get());
    // The expected object: none, the patient, or the loaded object of the UID.
    const struct {
        const char* name;
        ref_ptr<IRisBase> current;
        std::string uid;
        bool patient;
    } cases[] = {
        {"no current item", {}, "", false},
        {"a study", ref_ptr<IRisBase>(studyB.get()), b, false},
        {"a series", seriesItem, b + ".1", false},
        {"an image", imageItem, a + ".1.2", false},
        {"a patient whose ID is a UID", patientItem, "", true},
        // Only an ID that is a valid UID is looked for.
        {"a patient whose ID is no UID", namedPatient, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ref_ptr<CDemoGrid> grid(new CDemoGrid);
        grid->selection.Add(studyA.get());
        grid->selection.Add(studyB.get());
        grid->current = c.current;
        CDemoArea area;
        CLVEditDemographicsDlg dialog(nullptr, nullptr, &area, false);
        ASSERT_TRUE(dialog.InitFromWorklist(grid.get()));
        ASSERT_EQ(dialog.GetShownPatients().size(), 1u) << "one patient's studies merged";
        EXPECT_EQ(dialog.GetShownPatients()[0]->GetStudyCount(), 2);
        EXPECT_EQ(dialog.GetLockCount(), 2);
        const DWORD_PTR expected = c.patient       ? reinterpret_cast<DWORD_PTR>(dialog.GetShownPatients()[0])
                                   : c.uid.empty() ? 0
                                                   : Loaded(dialog, c.uid);
        if (!c.uid.empty()) {
            EXPECT_NE(expected, 0u);
        }
        EXPECT_EQ(dialog.GetCurrentObject(), expected);
    }
    EXPECT_TRUE(m_boxes.empty());
}

// Open: both studies refused to another process, the current series
// selected in the tree; gone: both free. OK over the loaded trees applies
// the area's edits and has no caller's patient to store into.
TEST_F(EditDemographicsWorklist, TheStudiesStayLockedWhileTheDialogIsOpen) {
    const std::string a = Uid("1"), b = Uid("2");
    ref_ptr<CDemoGrid> grid(new CDemoGrid);
    ref_ptr<CDemoListedStudy> studyA = Stored("P1", a), studyB = Stored("P1", b);
    grid->selection.Add(studyA.get());
    grid->selection.Add(studyB.get());
    grid->current = ref_ptr<IRisBase>(studyB->SeriesGetAt(0).get());
    // The active control stands in for a missing one.
    CLVListFacade::Config()->SetActive(grid.get());
    CDemoArea area;
    {
        CLVEditDemographicsDlg dialog(nullptr, nullptr, &area, false);
        ASSERT_TRUE(dialog.InitFromWorklist(nullptr));
        const DWORD_PTR series = Loaded(dialog, b + ".1");
        ASSERT_NE(series, 0u);
        int lockedA = -1, lockedB = -1;
        DWORD_PTR selected = 0;
        bool done = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        QObject::connect(&m_stepTimer, &QTimer::timeout, [&] {
            if (done) return;
            if (std::chrono::steady_clock::now() > deadline) {
                done = true;
                ADD_FAILURE() << "the dialog never showed its tree";
                if (dialog.GetSafeHwnd()) dialog.EndDialog(IDCANCEL);
                return;
            }
            if (!dialog.GetSafeHwnd() || !dialog.IsWindowVisible() || !dialog.GetTree()) return;
            done = true;
            SECTreeCtrl* tree = dialog.GetTree()->GetTree();
            selected = tree->GetItemData(tree->GetSelectedItem());
            lockedA = PeerLocks(a);
            lockedB = PeerLocks(b);
            dialog.PostMessage(WM_COMMAND, IDOK);
        });
        m_stepTimer.start(20);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(selected, series);
        EXPECT_EQ(lockedA, 1);
        EXPECT_EQ(lockedB, 1);
    }
    EXPECT_EQ(area.applied, 1);
    EXPECT_EQ(PeerLocks(a), 0);
    EXPECT_EQ(PeerLocks(b), 0);
}

} // namespace
