// The viewer's viewport over pydicom's CT_small and a cine series made by
// tests/cine_frames.py: the feature word by permission, the popup submenus it
// adds (read from the real menu it fills), filters, and the image and AVI
// export into a folder (the AVI options chosen in their dialog, driven by
// xdotool and compared with its committed picture), read back by tiffinfo,
// ImageMagick's identify, dcmdump, dciodvfy, ffprobe and, for the recorder,
// xorriso; the audit trail read by sqlite3; on a real X display (Xvfb),
// message boxes read and closed by CBoxReader.
#include "boxreader.h"
#include "deskonx_fixture.h"
#include "export_fixture.h"
#include "hostdouble.h"
#include "langbundles.h"
#include "viewarea_fixture.h"

#include "authority/auditstore.h"
#include "authority/audittrail.h"
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/guidgen.h"
#include "basecraft/registry.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "doubles.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "paneforge/framework/permissiondb.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/annotviewport.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/filterfactory.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/psgroup.h"
#include "pixelvane/surface.h"
#include "platform/ui/tooltipctrl.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/dlgavioptions.h"
#include "viewing/ui/exportnames.h"
#include "viewing/ui/viewport.h"
#include "viewing/ui/wndpresstatetab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

class CExposedViewport : public CViewport {
public:
    using CViewport::PostPopupMenu;
    using CViewport::GetSurface;
    using CViewport::OnAnnotClick;
    bool allowCine = true;
    bool IsCineAllowed() const override { return allowCine; }
};

class CViewerArea : public NTest::CTestViewingArea {
public:
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea*, int) override {
        return std::make_unique<CExposedViewport>();
    }
};

inline const NVAnnot::INFO kCutlineSetInfo{NVAnnot::TYPE_CUTLINESET, 0, false, false};

// A cutline set over the whole image whose every point stands for one image.
class CTestCutlines : public NTest::CFakeAnnotT<CVAnnotCLS, CTestCutlines> {
public:
    CTestCutlines() : CFakeAnnotT(NVAnnot::ROI_NONE, kCutlineSetInfo) {}
    CString description;
    CGUID series{CString()}, image{CString()};
    CString GetDescription() const override { return description; }
    CGUID GetSeriesUID() const override { return series; }
    CGUID GetIntersectImageUID(CPoint) override { return image; }
    CGUID StartDrag(CPoint) override { return CGUID(CString()); }
    CGUID EndDrag(bool) override { return CGUID(CString()); }
    void SetDesktop(CVDesktop*) override {}
};

// An annotation over the whole image that counts how often the base mouse
// handling asks it for its cursor.
class CCursorAnnot : public NTest::CFakeAnnotT<CVAnnot, CCursorAnnot> {
public:
    mutable int cursors = 0;
    HICON GetCursor(CPoint) const override {
        ++cursors;
        return nullptr;
    }
};

// A context loader that gives the image the cutline sets the test made.
class CCutlineLoader : public NTest::CFakeLoader {
public:
    RGR<CVAnnotCLS> sets;
    void LoadImageAnnots(ref_ptr<CVAnnot>*, RGR<CVAnnot>*, RGR<CVAnnotCLS>* cutlines, const CDImage*, int,
                         const CVDisplayedArea&) override {
        for (int i = 0; i < sets.GetSize(); ++i) cutlines->Add(sets[i]);
    }
};

void Xdotool(const std::string& args) {
    std::string output;
    ASSERT_EQ(NTest::Run("xdotool " + args + " 2>&1", &output), 0) << "xdotool " << args << ": " << output;
}

std::string At(CPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// The items of a menu: command ids, "-" for a separator, a popup's items in brackets.
std::string Items(const CMenu* menu) {
    std::string text;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        if (!text.empty()) text += " ";
        UINT type = 0, id = 0;
        menu->GetMenuItemInfo(i, &type, &id);
        if (CMenu* popup = menu->GetSubMenu(i))
            text += "[" + Items(popup) + "]";
        else if (type & MFT_SEPARATOR)
            text += "-";
        else
            text += std::to_string(id);
    }
    return text;
}

std::string Files(const fs::path& dir) {
    std::string names;
    std::vector<std::string> all;
    for (const auto& entry : fs::directory_iterator(dir)) all.push_back(entry.path().filename().string());
    std::sort(all.begin(), all.end());
    for (const auto& name : all) names += name + " ";
    return names;
}

TEST(ViewerExportNames, UniqueNamesThumbnailsAndRefusedUIDs) {
    NTest::CTempDir dir;
    std::ofstream(dir / "1.2.3-1.tif") << "x";
    const CString folder = CString::FromUtf8(dir.Path());
    EXPECT_EQ(NViewExport::MakeExportFileName(folder, CGUID(L"1.2.3"), L"tif").ToUtf8(), dir / "1.2.3-2.tif");
    EXPECT_EQ(NViewExport::MakeExportFileName(folder + L"/", CGUID(L"1.2.3"), L"jpg").ToUtf8(), dir / "1.2.3-1.jpg");
    EXPECT_EQ(NViewExport::MakeExportFileName(folder, CGUID(L"1.2.3"), L"avi").ToUtf8(), dir / "1.2.3avi-1.avi");
    EXPECT_EQ(NViewExport::MakeThumbnailFileName(L"/e/1.2.3-2.tif", 1), L"/e/1.2.3-2_small.jpg");
    EXPECT_EQ(NViewExport::MakeThumbnailFileName(L"/e/1.2.3avi-1.avi", 3), L"/e/1.2.3avi-1_small.bmp");
    // A UID read from a file names nothing unless it is one.
    for (const wchar_t* uid : {L"1.2/../3", L"", L"../../etc/passwd", L"1.2.", L"1..2",
                               L"1.22222222222222222222222222222222222222222222222222222222222222222"})
        EXPECT_TRUE(NViewExport::MakeExportFileName(folder, CGUID(uid), L"tif").IsEmpty()) << CString(uid).ToUtf8();
    EXPECT_EQ(NViewExport::GetExportExtension(5), L"");
    EXPECT_EQ(NViewExport::GetTypeOfPath(L"/a/b.TIFF"), 2);
    EXPECT_EQ(NViewExport::GetTypeOfPath(L"/a/b.jpeg"), 1);
}

// One line for a loader that is no presentation-state group, four for a group.
TEST(PresentationStateTooltip, OneLineForAViewStateFourForAGroup) {
    ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
    EXPECT_EQ(NPresstateTab::MakePresentationStateTooltip(nullptr), L"");
    const ref_ptr<IVContextLoader> viewState(new NTest::CFakeLoader);
    EXPECT_EQ(NPresstateTab::MakePresentationStateTooltip(viewState.get()), L"Label: fake");
    const ref_ptr<CVPresentationStateGroup> group(
        new CVPresentationStateGroup(CGUID(L"1.2.3"), L"Lung", L"Lung window", L"Reader^Anne"));
    const std::string text = NPresstateTab::MakePresentationStateTooltip(group.get()).ToUtf8();
    std::vector<std::string> lines;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "Label: Lung");
    EXPECT_EQ(lines[1].rfind("Creator: ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("Reader"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind("Creation Date/Time: ", 0), 0u);
    EXPECT_GT(lines[2].size(), std::string("Creation Date/Time: ").size()) << "a group is created now";
    EXPECT_EQ(lines[3], "Description: Lung window");
}

class ViewerViewport : public NTest::CDeskOnXTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        MachineKey(L"Modules\\Viewing");
        NTagWidgetsTest::AddBundles(m_bundles, {"PaneForge_en-us.lvlang", "Viewing_en-us.lvlang"});
        CAuditTrail::Instance()->Terminate();
        CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
        ASSERT_TRUE(CAuthority::Instance()->Authenticate());
        Start();
        UseGroups({L"1 2"});
        StartOnX();
        m_desk = NewRoot(DeskKey(L"1"));
        m_area = new CViewerArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        m_exports = fs::path(m_dir / "exports");
        fs::create_directories(m_exports);
    }
    void TearDown() override {
        for (const wchar_t* name : {L"Filtering", L"ExportToJPEG", L"CineOperation", L"AnnotMeas", L"StudyInfo",
                                    L"PrintToPaper", L"ExportToClipboard"})
            Permission(name, true);
        CPermissionDatabase::Instance()->ResetRevokedPermissions();
        // The corner texts a test set.
        CVAnnotViewport::ResetSettings();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CDeskOnXTest::TearDown();
    }
    void Start() { ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host())); }
    // Filtering is withdrawn in the viewer's key, the export and feature permissions in the application's.
    static void Permission(const wchar_t* name, bool held) {
        const bool viewer = CString(name) == L"Filtering";
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER,
                             CGKey::StrKeyConcat(CGKey::GetKeyPrefix(),
                                                 viewer ? L"Modules\\Viewing\\Permissions" : L"Permissions"),
                             KEY_ALL_ACCESS, true));
        if (held)
            key.DeleteValue(name);
        else
            ASSERT_TRUE(key.SetValue(name, DWORD{0}));
    }
    // The set of CT images: two sharpening kernels.
    static void UseStandardFilters() {
        const auto make = [] {
            auto set = std::make_unique<CLVFilterSet>(L"CT", L"");
            RG<int> sharpen;
            for (int c : {-1, -1, -1, -1, 9, -1, -1, -1, -1}) sharpen.Add(c);
            set->AddFilter(CVFilterFactory::Instance()->CreateKernelFilter(L"Sharpen", 3, 3, sharpen));
            set->AddFilter(CVFilterFactory::Instance()->CreateKernelFilter(L"Sharpen more", 3, 3, sharpen));
            return set;
        };
        if (!CLVFilterMgr::Instance()->ModifyFilterSet(make())) CLVFilterMgr::Instance()->AddSortedFilterSet(make());
    }
    static CGKey& Key() { return CViewModuleInfo::Instance()->GetKeyModu(); }

    // The study in the area's one viewport, of pydicom's files in the folder (or CT_small).
    CExposedViewport* Show(std::unique_ptr<CDStudy> study) {
        m_study = std::move(study);
        RG<CDStudy*> list;
        list.Add(m_study.get());
        EXPECT_TRUE(m_area->SetStudyList(list));
        auto* series = new CUISeriesArea;
        m_area->GetViewingSubArea(0)->AddSeriesArea(series);
        RG<CRect> rects;
        rects.Add(CRect(100, 100, 400, 400));
        EXPECT_TRUE(series->Create(CRect(), rects));
        RGR<CUIContextStack> stacks;
        m_area->GetViewingMgr()->GetStudyInfo(*m_study).GetStacks(&stacks);
        EXPECT_EQ(stacks.GetSize(), 1);
        series->DisplayStack(ref_ptr<CUIContextStack>(stacks[0]), 0);
        return static_cast<CExposedViewport*>(series->GetViewportAt(0));
    }
    CExposedViewport* ShowCt(const wchar_t* studyUID = L"1.2.3") {
        std::unique_ptr<CDStudy> study = NTest::CtStudy();
        study->InsertValue(NDcm::tagStudyInstanceUID, CGUID(studyUID));
        return Show(std::move(study));
    }
    // The study of ten images of one series that tests/cine_frames.py writes.
    std::unique_ptr<CDStudy> CineStudy() {
        const std::string folder = m_dir / "cine";
        std::string out;
        EXPECT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_CINE_FRAMES + " " + folder + " 10 64 96 2>&1",
                             &out),
                  0)
            << out;
        auto study = std::make_unique<CDStudy>();
        {
            CDStudy::CImageBatch batch(study.get());
            for (const auto& entry : fs::directory_iterator(folder))
                EXPECT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(entry.path().string()))));
        }
        study->InsertValue(NDcm::tagStudyInstanceUID, CGUID(L"1.2.3"));
        return study;
    }
    // A paused cine of ten frames.
    CExposedViewport* ShowCine() {
        CExposedViewport* viewport = Show(CineStudy());
        EXPECT_TRUE(viewport->GetSeriesArea()->StartCine(viewport));
        return viewport;
    }
    // The viewport's image exported into the export folder as the type, with
    // a thumbnail of the other type (0: none); no box shows.
    void ExportImage(CViewport* viewport, int type, int thumbnail) {
        Key().SetTagCString(L"ExportImgPath", CString::FromUtf8(m_exports.string()));
        Key().SetTagInt(L"ExportImgType", type);
        Key().SetTagInt(L"ExportImgThumbnail", thumbnail);
        NViewTest::CBoxReader boxes;
        viewport->OnExportImage();
        EXPECT_EQ(boxes.Take(), std::vector<NViewTest::SBox>{});
    }
    std::string Out(const std::string& command) {
        std::string out;
        EXPECT_EQ(NTest::Run(command + " 2>&1", &out), 0) << command << "\n" << out;
        return out;
    }

    NTest::CHostDouble m_host{{L"Viewing"}};
    NTagWidgetsTest::BundleList m_bundles;
    NTest::CTempDir m_dir;
    fs::path m_exports;
    CViewerArea* m_area = nullptr;
    std::unique_ptr<CDStudy> m_study;
};

TEST_F(ViewerViewport, FeatureBitsFollowThePermissions) {
    const unsigned long all = CExposedViewport().GetPopupMask();
    struct SCase {
        const wchar_t* permission;
        unsigned long bits;
    };
    const SCase cases[] = {{L"ExportToClipboard", 0x10000}, {L"PrintToPaper", 0x20000}, {L"CineOperation", 0x60},
                           {L"AnnotMeas", 0x200}, {L"StudyInfo", 0x8000}};
    for (const SCase& c : cases) {
        EXPECT_EQ(all & c.bits, c.bits);
        Permission(c.permission, false);
        Start();
        EXPECT_EQ(CExposedViewport().GetPopupMask(), all & ~c.bits) << CString(c.permission).ToUtf8();
        Permission(c.permission, true);
        Start();
    }
}

TEST_F(ViewerViewport, PopupMenuHoldsTheViewersSubmenusByPermission) {
    UseStandardFilters();
    CExposedViewport* viewport = ShowCt();
    ASSERT_EQ(CLVFilterMgr::Instance()->FindFilterSet(viewport->GetImageContext()->GetImage())->GetCount(), 2);
    const auto popup = [&] {
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, 10062, L"Info");
        menu.AppendMenu(MF_STRING, 10064, L"Reset");
        viewport->PostPopupMenu(&menu);
        return Items(&menu);
    };
    // Filters (reset first), presentation states (the template: no frame to
    // make loader commands), cutlines (none), key images, study, then the
    // export items, undo after reset.
    const std::string filters = "[30244 30245 30246] ";
    const std::string states = "[30398 30404 30405] [] ";
    const std::string rest = "[30853] 10062 10064 10974 ";
    // The key-note items only where images may be marked.
    const std::string marking = "[10570 - 15569 - 15575 15577 15576] ", noMarking = "[- 15569 -] ";
    EXPECT_EQ(popup(), filters + states + noMarking + rest + "30527 30837");
    m_area->GetViewingMgr()->AllowMarkImages(true);
    EXPECT_EQ(popup(), filters + states + marking + rest + "30527 30837");
    Permission(L"Filtering", false);
    Start();
    EXPECT_EQ(popup(), states + marking + rest + "30527 30837");
    Permission(L"ExportToJPEG", false);
    Start();
    EXPECT_EQ(popup(), states + marking + rest + "30837");
}

TEST_F(ViewerViewport, FiltersApplyResetAndRefuseAnUnknownId) {
    UseStandardFilters();
    CExposedViewport* viewport = ShowCt();
    CVImageContext* context = viewport->GetImageContext();
    ASSERT_TRUE(context);
    const auto radio = [&](UINT id) {
        NTest::CProbeCmdUI ui(id);
        viewport->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.radio;
    };
    EXPECT_TRUE(radio(30244));
    EXPECT_FALSE(radio(30245));
    viewport->ApplyFilter(30245);
    ASSERT_TRUE(context->GetFilter());
    EXPECT_TRUE(radio(30245));
    EXPECT_FALSE(radio(30244));
    {
        NTest::CLogCapture log(m_dir / "log.txt");
        viewport->ApplyFilter(30300);
        EXPECT_EQ(log.Logged(32286), std::vector<std::string>{"Unknown filter: 30300"});
    }
    EXPECT_TRUE(radio(30245));
    viewport->ApplyFilter(30244);
    EXPECT_FALSE(context->GetFilter());
    EXPECT_TRUE(radio(30244));
}

TEST_F(ViewerViewport, CaptureAndExportAreEnabledByRoleAndWhatTheViewportShows) {
    const auto enabled = [](CViewport* viewport, UINT id) {
        NTest::CProbeCmdUI ui(id);
        viewport->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.enabled;
    };
    CExposedViewport* viewport = ShowCine();
    CVCineContext* cine = viewport->GetCineContext();
    ASSERT_TRUE(cine && cine->IsCinePaused());
    EXPECT_EQ(viewport->GetType(), CUIViewport::typeCine);
    EXPECT_TRUE(enabled(viewport, CViewport::kCmdSecondaryCapture));
    EXPECT_TRUE(enabled(viewport, CViewport::kCmdExportImage));
    EXPECT_TRUE(enabled(viewport, CViewport::kCmdExportAvi));
    cine->SetPaused(false);
    EXPECT_FALSE(enabled(viewport, CViewport::kCmdSecondaryCapture));
    EXPECT_FALSE(enabled(viewport, CViewport::kCmdExportImage)) << "only a still image is exported";
    cine->SetPaused(true);
    // A user who may only view neither captures nor exports.
    CAuthority::Instance()->LogOff();
    CAuthority::Instance()->SetAuthorityImpl(new NTest::CViewerOnlyAuthority);
    ASSERT_TRUE(CAuthority::Instance()->Authenticate());
    EXPECT_FALSE(enabled(viewport, CViewport::kCmdSecondaryCapture));
    EXPECT_FALSE(enabled(viewport, CViewport::kCmdExportImage));
    EXPECT_FALSE(enabled(viewport, CViewport::kCmdExportAvi));
}

TEST_F(ViewerViewport, ImageExportIntoAFolderWritesTheNextNameAndItsThumbnail) {
    ASSERT_EQ(NTest::Run("command -v tiffinfo identify >/dev/null"), 0) << "libtiff-tools and imagemagick are needed";
    CExposedViewport* viewport = ShowCt();
    std::ofstream(m_exports / "1.2.3-1.tif") << "x";
    Key().SetTagCString(L"ExportImgPath", CString::FromUtf8(m_exports.string()));
    NViewTest::CBoxReader boxes;
    viewport->OnExportImage();
    EXPECT_EQ(boxes.Take(), std::vector<NViewTest::SBox>{});
    EXPECT_EQ(Files(m_exports), "1.2.3-1.tif 1.2.3-2.tif 1.2.3-2_small.jpg ");
    const std::string tiff = Out("tiffinfo '" + (m_exports / "1.2.3-2.tif").string() + "'");
    EXPECT_NE(tiff.find("Image Width: 512 Image Length: 512"), std::string::npos) << tiff;
    EXPECT_EQ(Out("identify -format '%m %wx%h' '" + (m_exports / "1.2.3-2_small.jpg").string() + "'"), "JPEG 128x128");
    EXPECT_EQ(NTest::AuditRecords(), "8|Study exported|1.2.3\n");
}

// A bitmap with its annotations drawn in reads as an opaque picture: the
// image shows under the annotation text, not only the text.
TEST_F(ViewerViewport, BitmapExportReadsOpaqueWithTheImageUnderTheAnnotations) {
    ASSERT_EQ(NTest::Run("command -v identify convert >/dev/null"), 0) << "imagemagick is needed";
    // A corner text of the CT's basic level, drawn into the export.
    CVAnnotViewport::SetAnnotFormat(L"CT", L"TopLeft=@00100010@", false);
    CExposedViewport* viewport = ShowCt();
    viewport->GetImageContext()->SetAnnotLevel(ANNOT_LEVEL_BASIC);
    ExportImage(viewport, 3, 3);
    ASSERT_EQ(Files(m_exports), "1.2.3-1.bmp 1.2.3-1_small.bmp ");
    for (const char* name : {"1.2.3-1.bmp", "1.2.3-1_small.bmp"}) {
        const std::string file = (m_exports / name).string();
        EXPECT_EQ(Out("identify -format '%m %[opaque]' '" + file + "'"), "BMP3 true") << name;
        // Laid over white, a transparent picture would come out white.
        const double mean = std::stod(
            Out("convert '" + file + "' -background white -flatten -colorspace Gray -format '%[fx:mean]' info:"));
        EXPECT_LT(mean, 0.5) << name << ": the CT is mostly dark";
    }
}

TEST_F(ViewerViewport, ABadUIDOrTypeShowsTheErrorAndWritesNothing) {
    struct SCase {
        const wchar_t* uid;
        int type;
    };
    CExposedViewport* viewport = ShowCt();
    Key().SetTagCString(L"ExportImgPath", CString::FromUtf8(m_exports.string()));
    for (const SCase& c : {SCase{L"1.2/../3", 2}, SCase{L"1.2.3", 5}}) {
        // The study's UID as a file may give it.
        m_study->InsertValue(NDcm::tagStudyInstanceUID, CGUID(c.uid));
        Key().SetTagInt(L"ExportImgType", c.type);
        NViewTest::CBoxReader boxes;
        viewport->OnExportImage();
        const auto shown = boxes.Take();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "Export Image");
        EXPECT_EQ(Files(m_exports), "");
        EXPECT_EQ(Files(fs::path(m_dir.Path())).find(".tif"), std::string::npos);
        EXPECT_EQ(NTest::AuditRecords(), "");
    }
}

// The patient and study attributes of the source, read by dcmdump, come
// out in the capture as they went in.
TEST_F(ViewerViewport, DicomExportIsAValidCaptureOfANewStudy) {
    ASSERT_EQ(NTest::Run("command -v dciodvfy dcmdump >/dev/null"), 0) << "dicom3tools and dcmtk are needed";
    // CT_small with the attributes it leaves empty filled in by pydicom.
    const std::string source = m_dir / "source.dcm";
    Out(std::string(LV_PYDICOM_PYTHON) +
        " -c \"import pydicom, sys; from pydicom.data import get_testdata_file; "
        "ds = pydicom.dcmread(get_testdata_file('CT_small.dcm')); ds.PatientBirthDate = '19610412'; "
        "ds.PatientSex = 'F'; ds.ReferringPhysicianName = 'Referring^Rita'; ds.AccessionNumber = 'ACC77'; "
        "ds.PatientWeight = '61.5'; ds.save_as(sys.argv[1])\" '" +
        source + "'");
    auto study = std::make_unique<CDStudy>();
    ASSERT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(source))));
    study->InsertValue(NDcm::tagStudyInstanceUID, CGUID(L"1.2.3"));
    ExportImage(Show(std::move(study)), 4, 0);
    ASSERT_EQ(Files(m_exports), "1.2.3-1.dcm ");
    const std::string file = (m_exports / "1.2.3-1.dcm").string();
    std::string verdict;
    const int status = NTest::Run("dciodvfy '" + file + "' 2>&1", &verdict);
    EXPECT_EQ(verdict.find("Error"), std::string::npos) << verdict;
    (void)status;
    const std::string uid = Out("dcmdump +P StudyInstanceUID -s '" + file + "'");
    EXPECT_EQ(uid.find("[1.2.3]"), std::string::npos) << uid;
    EXPECT_NE(uid.find("StudyInstanceUID"), std::string::npos) << uid;
    for (const char* tag : {"PatientName", "PatientID", "PatientBirthDate", "PatientSex", "ReferringPhysicianName",
                            "AccessionNumber", "StudyID", "StudyDescription", "PatientAge", "PatientWeight"}) {
        const std::string dump = " +P " + std::string(tag) + " -s '";
        const std::string expected = Out("dcmdump" + dump + source + "'");
        EXPECT_NE(expected.find('['), std::string::npos) << tag << " is empty in the source: " << expected;
        EXPECT_EQ(Out("dcmdump" + dump + file + "'"), expected) << tag;
    }
    EXPECT_EQ(NTest::AuditRecords(), "8|Study exported|1.2.3\n");
}

TEST_F(ViewerViewport, AviExportIntoAFolderWritesTheCineAndItsThumbnail) {
    ASSERT_EQ(NTest::Run("command -v ffprobe identify >/dev/null"), 0) << "ffmpeg and imagemagick are needed";
    CExposedViewport* viewport = ShowCine();
    ASSERT_TRUE(viewport->GetCineContext());
    Key().SetTagCString(L"ExportAviPath", CString::FromUtf8(m_exports.string()));
    Key().SetTagCString(L"ExportAviFourCC", L"MJPG");
    NViewTest::CBoxReader boxes;
    viewport->OnExportAvi();
    EXPECT_EQ(boxes.Take(), std::vector<NViewTest::SBox>{});
    ASSERT_EQ(Files(m_exports), "1.2.3avi-1.avi 1.2.3avi-1_small.jpg ");
    const std::string probe = Out("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=width,height,nb_read_frames -of csv=p=0 '" +
                                  (m_exports / "1.2.3avi-1.avi").string() + "'");
    // The exporter's frame follows the cine's image, not the viewport (300 x 300
    // here): its 96 x 64 enlarged four times so that the annotations have room.
    EXPECT_EQ(probe, "384,256,10\n");
    // The thumbnail fits the frame a third into the cine into 128 pixels.
    EXPECT_EQ(Out("identify -format '%m %wx%h' '" + (m_exports / "1.2.3avi-1_small.jpg").string() + "'"),
              "JPEG 128x85");
    EXPECT_EQ(NTest::AuditRecords(), "8|Study exported|1.2.3\n");
}

// Out of the box the code is another system's ("iv50"), which has no
// compressor here: the export is motion JPEG and the log says so. A user's
// own code wins over the machine's.
TEST_F(ViewerViewport, AviExportUsesTheUsersCodeAndMotionJpegWhereTheCodeHasNoCompressor) {
    ASSERT_EQ(NTest::Run("command -v ffprobe >/dev/null"), 0) << "ffmpeg is needed";
    CExposedViewport* viewport = ShowCine();
    Key().SetTagCString(L"ExportAviPath", CString::FromUtf8(m_exports.string()));
    Key().SetTagInt(L"ExportAviThumbnail", 0);
    const auto probe = [&](const char* name) {
        return Out("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                   "stream=codec_name,codec_tag_string,nb_read_frames -of csv=p=0 '" +
                   (m_exports / name).string() + "'");
    };
    NViewTest::CBoxReader boxes;
    {
        NTest::CLogCapture log(m_dir / "log.txt");
        viewport->OnExportAvi();
        EXPECT_EQ(log.Count({"no compressor for the code \"iv50\" here, \"MJPG\" is used"}), 1) << log.Text();
    }
    EXPECT_EQ(boxes.Take(), std::vector<NViewTest::SBox>{});
    ASSERT_EQ(Files(m_exports), "1.2.3avi-1.avi ");
    EXPECT_EQ(probe("1.2.3avi-1.avi"), "mjpeg,MJPG,10\n");

    Key().SetTagCString(L"ExportAviFourCC", L"iv50");
    CViewModuleInfo::Instance()->GetKeyUser().SetTagCString(L"ExportAviFourCC", L"XVID");
    viewport->OnExportAvi();
    EXPECT_EQ(boxes.Take(), std::vector<NViewTest::SBox>{});
    ASSERT_EQ(Files(m_exports), "1.2.3avi-1.avi 1.2.3avi-2.avi ");
    EXPECT_EQ(probe("1.2.3avi-2.avi"), "mpeg4,XVID,10\n");
    EXPECT_EQ(NTest::AuditRecords(), "8|Study exported|1.2.3\n8|Study exported|1.2.3\n");
}

// The shown window of a dialog template, or null.
CDialog* ShownDialog(UINT templateId) {
    for (CWnd* w : NUi::GetTopLevelWindows()) {
        void* id = w->GetProp(L"ID");
        if (id && w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(id) == templateId)
            return dynamic_cast<CDialog*>(w);
    }
    return nullptr;
}

// With "ExportAviShowUI" the options dialog (as its committed picture shows
// it) comes first: OK as it opens writes motion JPEG at the configured
// quality, the compressor chosen in its list (xdotool) full frames, a
// quality typed into it a smaller film, and Cancel writes nothing.
TEST_F(ViewerViewport, TheAviOptionsChosenInTheDialogAreTheFilmsAndCancelWritesNothing) {
    ASSERT_EQ(NTest::Run("command -v ffprobe >/dev/null"), 0) << "ffmpeg is needed";
    CExposedViewport* viewport = ShowCine();
    Key().SetTagCString(L"ExportAviPath", CString::FromUtf8(m_exports.string()));
    Key().SetTagInt(L"ExportAviThumbnail", 0);
    Key().SetTagInt(L"ExportAviShowUI", 1);
    Key().SetTagInt(L"ExportAviQuality", 90);
    Key().SetTagCString(L"ExportAviFourCC", L"MJPG");
    const auto centre = [](CWnd* control) {
        CRect r;
        control->GetWindowRect(&r);
        return At(r.CenterPoint());
    };
    const std::string grab = m_dir / "avi_options.png";
    // Runs the export while act drives the shown dialog (true once it is done
    // with it); the dialog's answers come back as the films written.
    const auto run = [&](const char* name, const std::function<bool(CDialog*)>& act) {
        QTimer timer;
        bool done = false;
        int ticks = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            CDialog* dialog = ShownDialog(CDlgAviOptions::kTemplate);
            if (done || !dialog) return;
            // Bounded: a dialog that never does what it is told is cancelled after 30 s.
            if (++ticks > 600) {
                ADD_FAILURE() << "the options dialog stalled";
                dialog->PostMessage(WM_COMMAND, IDCANCEL);
                done = true;
                return;
            }
            done = act(dialog);
        });
        timer.start(50);
        viewport->OnExportAvi();
        timer.stop();
        EXPECT_TRUE(done) << name << ": the dialog closed before it was done with";
    };
    const auto probe = [&](const char* name) {
        return Out("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                   "stream=codec_name,nb_read_frames -of csv=p=0 '" +
                   (m_exports / name).string() + "'");
    };
    NViewTest::CBoxReader boxes;
    int step = 0;
    // OK as it opens, after its picture was taken.
    run("as it opens", [&](CDialog* dialog) {
        if (step == 0) {
            CString quality;
            dialog->GetDlgItem(CDlgAviOptions::kQualityEdit)->GetWindowText(quality);
            EXPECT_EQ(quality.ToUtf8(), "90");
            EXPECT_EQ(static_cast<CComboBox*>(dialog->GetDlgItem(CDlgAviOptions::kCodecCombo))->GetCurSel(), 0);
            Xdotool("mousemove 3000 1100");
            ++step;
            return false;
        }
        CRect r;
        dialog->GetWindowRect(&r);
        if (!NTest::GrabAgain(r, grab) && ++step < 50) return false;
        const std::string reference = std::string(LV_VIEWING_SHOTS) + "/avi_options.png";
        if (const char* update = std::getenv("LV_UPDATE_REFERENCE"); update && std::string(update) == "1") {
            EXPECT_EQ(NTest::Run("cp '" + grab + "' '" + reference + "'"), 0);
        }
        EXPECT_TRUE(NTest::ShotWithin(grab, reference, 30)) << grab;
        Xdotool("mousemove " + centre(dialog->GetDlgItem(IDOK)) + " click 1");
        return true;
    });
    EXPECT_EQ(boxes.Take(), std::vector<NViewTest::SBox>{});
    ASSERT_EQ(Files(m_exports), "1.2.3avi-1.avi ");
    EXPECT_EQ(probe("1.2.3avi-1.avi"), "mjpeg,10\n");

    // Full frames, chosen in the list, which has the keyboard as the dialog opens, with the arrow key.
    step = 0;
    run("full frames", [&](CDialog* dialog) {
        auto* codecs = static_cast<CComboBox*>(dialog->GetDlgItem(CDlgAviOptions::kCodecCombo));
        if (step == 0) {
            if (CWnd::GetFocus() != codecs) return false;
            Xdotool("key Down");
            ++step;
            return false;
        }
        if (codecs->GetCurSel() != 1) return false;
        Xdotool("mousemove " + centre(dialog->GetDlgItem(IDOK)) + " click 1");
        return true;
    });
    EXPECT_EQ(boxes.Take(), std::vector<NViewTest::SBox>{});
    ASSERT_EQ(Files(m_exports), "1.2.3avi-1.avi 1.2.3avi-2.avi ");
    EXPECT_EQ(probe("1.2.3avi-2.avi"), "rawvideo,10\n");

    // A quality of 3 typed in: motion JPEG again, smaller than at 90.
    step = 0;
    run("quality 3", [&](CDialog* dialog) {
        CWnd* quality = dialog->GetDlgItem(CDlgAviOptions::kQualityEdit);
        if (step == 0) {
            Xdotool("mousemove " + centre(quality) + " click --repeat 3 1");
            ++step;
            return false;
        }
        if (step == 1) {
            Xdotool("key ctrl+a type 3");
            ++step;
            return false;
        }
        CString text;
        quality->GetWindowText(text);
        if (text != L"3") return false;
        Xdotool("mousemove " + centre(dialog->GetDlgItem(IDOK)) + " click 1");
        return true;
    });
    EXPECT_EQ(boxes.Take(), std::vector<NViewTest::SBox>{});
    ASSERT_EQ(Files(m_exports), "1.2.3avi-1.avi 1.2.3avi-2.avi 1.2.3avi-3.avi ");
    EXPECT_EQ(probe("1.2.3avi-3.avi"), "mjpeg,10\n");
    EXPECT_LT(fs::file_size(m_exports / "1.2.3avi-3.avi"), fs::file_size(m_exports / "1.2.3avi-1.avi"));

    // Cancel: no film, nor anything beside the others.
    run("cancel", [&](CDialog* dialog) {
        Xdotool("mousemove " + centre(dialog->GetDlgItem(IDCANCEL)) + " click 1");
        return true;
    });
    EXPECT_EQ(Files(m_exports), "1.2.3avi-1.avi 1.2.3avi-2.avi 1.2.3avi-3.avi ");
    EXPECT_EQ(NTest::AuditRecords(), "8|Study exported|1.2.3\n8|Study exported|1.2.3\n8|Study exported|1.2.3\n");
    std::vector<NViewTest::SBox> shown = boxes.Take();
    for (const NViewTest::SBox& box : shown) ADD_FAILURE() << "after Cancel: " << box;
}

TEST_F(ViewerViewport, AviExportOnTheRecorderIsBurnedAndAFailedBurnAuditsNothing) {
    ASSERT_EQ(NTest::Run("command -v xorriso >/dev/null"), 0) << "xorriso is needed";
    CExposedViewport* viewport = ShowCine();
    const std::string iso = m_dir / "disc.iso";
    Key().SetTagCString(L"ExportAviPath", CString::FromUtf8(m_exports.string()));
    Key().SetTagCString(L"ExportAviFourCC", L"MJPG");
    Key().SetTagInt(L"ExportAviThumbnail", 0);
    Key().SetTagCString(L"BurnRecorderMountPoint", CString::FromUtf8(m_exports.string()));
    Key().SetTagCString(L"BurnRecorder", CString::FromUtf8("stdio:" + iso));
    NViewTest::CBoxReader boxes;
    viewport->OnExportAvi();
    EXPECT_EQ(boxes.Take(), std::vector<NViewTest::SBox>{});
    EXPECT_NE(Out("xorriso -indev '" + iso + "' -find / -type f").find("1.2.3avi-1.avi"), std::string::npos);
    EXPECT_EQ(NTest::AuditRecords(), "8|Study exported|1.2.3\n");

    Key().SetTagCString(L"BurnRecorder", L"stdio:/proc/no/such/disc.iso");
    viewport->OnExportAvi();
    const auto shown = boxes.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Export AVI");
    EXPECT_EQ(NTest::AuditRecords(), "8|Study exported|1.2.3\n");
}

// A burn that takes its time: the recorder (a stand-in for xorriso on the
// PATH) reports 40 %, waits for the viewer's wait dialog, has its picture
// taken, reports 80 % and waits until the dialog shows something else: the
// viewer paints and follows the burn while xorriso runs. Done, the export is
// audited as after any burn.
TEST_F(ViewerViewport, ABurnKeepsTheViewerPaintingAndShowsItsProgress) {
    CExposedViewport* viewport = ShowCine();
    const std::string bin = m_dir / "bin";
    fs::create_directories(bin);
    const std::string answered = m_dir / "answered";
    NTest::WriteFile(bin + "/xorriso",
                     "#!/bin/sh\n"
                     "shots=" + m_dir / "shot" + "\n"
                     "echo 'xorriso : UPDATE : Writing:      16688s   40.0%   fifo  94%  buf  50%'\n"
                     "win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Burning CD/DVD$' | head -1)\n"
                     "[ -n \"$win\" ] || exit 3\n"
                     "import -window \"$win\" \"$shots-1.png\" || exit 4\n"
                     "echo 'xorriso : UPDATE : Writing:      84688s   80.0%   fifo  94%  buf  50%'\n"
                     "for i in $(seq 300); do\n"
                     "  import -window \"$win\" \"$shots-2.png\" || exit 4\n"
                     "  if ! cmp -s \"$shots-1.png\" \"$shots-2.png\"; then touch '" + answered + "'; exit 0; fi\n"
                     "  sleep 0.1\n"
                     "done\n"
                     "exit 5\n");
    fs::permissions(bin + "/xorriso", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ASSERT_EQ(::setenv("PATH", (bin + ":" + path).c_str(), 1), 0);
    Key().SetTagCString(L"ExportAviPath", CString::FromUtf8(m_exports.string()));
    Key().SetTagCString(L"ExportAviFourCC", L"MJPG");
    Key().SetTagInt(L"ExportAviThumbnail", 0);
    Key().SetTagCString(L"BurnRecorderMountPoint", CString::FromUtf8(m_exports.string()));
    Key().SetTagCString(L"BurnRecorder", CString::FromUtf8("stdio:" + m_dir / "disc.iso"));
    NViewTest::CBoxReader boxes;
    NTest::CLogCapture log(m_dir / "burn.txt");
    viewport->OnExportAvi();
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(boxes.Take(), std::vector<NViewTest::SBox>{});
    EXPECT_TRUE(fs::exists(answered)) << log.Text();
    EXPECT_EQ(NTest::AuditRecords(), "8|Study exported|1.2.3\n");
}

// A study with 120 cutline sets: the menu has room for the commands 30412 to
// 30510, so the 99 first sets are offered, in order and checked when shown,
// and the cut is logged once.
TEST_F(ViewerViewport, TheCutlineMenuOffersNinetyNineSetsAndLogsTheCutOnce) {
    CExposedViewport* viewport = ShowCt();
    CVImageContext* context = viewport->GetStaticContext();
    ASSERT_TRUE(context);
    const ref_ptr<CCutlineLoader> loader(new CCutlineLoader);
    for (int i = 0; i < 120; ++i) {
        const ref_ptr<CTestCutlines> set(new CTestCutlines);
        set->description = L"Set " + CString(std::to_wstring(i).c_str());
        set->SetVisibleFlag(i % 2 == 0);
        loader->sets.Add(set.get());
    }
    context->SetContextLoader(loader.get());
    ASSERT_EQ(context->GetCutlineSets().GetSize(), 120);
    NTest::CLogCapture log(m_dir / "cutlines.txt");
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 10062, L"Info");
    viewport->PostPopupMenu(&menu);
    CMenu* cutlines = nullptr;
    for (int i = 0; i < menu.GetMenuItemCount() && !cutlines; ++i)
        if (CMenu* sub = menu.GetSubMenu(i); sub && sub->GetMenuState(CViewport::kCmdFirstCutline, MF_BYCOMMAND) !=
                                                          static_cast<UINT>(-1))
            cutlines = sub;
    ASSERT_NE(cutlines, nullptr) << Items(&menu);
    std::vector<UINT> ids;
    for (int i = 0; i < cutlines->GetMenuItemCount(); ++i) {
        const UINT id = cutlines->GetMenuItemID(i);
        if (id < CViewport::kCmdFirstCutline || id > CViewport::kCmdLastCutline + 1) continue;
        const int n = static_cast<int>(id - CViewport::kCmdFirstCutline);
        CString text;
        cutlines->GetMenuString(id, text, MF_BYCOMMAND);
        EXPECT_EQ(text, L"Set " + CString(std::to_wstring(n).c_str()));
        EXPECT_EQ((cutlines->GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0, n % 2 == 0) << id;
        ids.push_back(id);
    }
    ASSERT_EQ(ids.size(), 99u) << Items(cutlines);
    EXPECT_EQ(ids.front(), 30412u);
    EXPECT_EQ(ids.back(), 30510u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(log.Logged(32277).size(), 1u) << log.Text();
}

// With the pointer over the key-image icon of a frame the active key note
// holds, the tip shows the note's description and the base mouse handling
// (which asks the annotation under the pointer for its cursor) does not run;
// off the icon the tip goes and the base handling runs again.
TEST_F(ViewerViewport, TheKeyImageTooltipShowsTheNotesDescriptionInsteadOfTheBaseMouseHandling) {
    CExposedViewport* viewport = ShowCt();
    CVImageContext* context = viewport->GetStaticContext();
    ASSERT_TRUE(context);
    const ref_ptr<CCursorAnnot> annot(new CCursorAnnot);
    context->AddImageAnnot(annot.get());
    CStudyInfo& info = m_area->GetViewingMgr()->GetStudyInfo(*m_study);
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::tagSOPInstanceUID, CGUID::GenerateUID(OSTREL_UID_DATA_KEYNOTE).ToString());
    set->InsertValue(NDcm::tagStudyInstanceUID, m_study->GetInstanceUID().ToString());
    auto made = std::make_unique<CDKeyNote>(std::move(set));
    made->SetDescription(L"Nodule, right upper lobe");
    CDKeyNote* note = made.get();
    info.AddKeyNote(std::move(made));
    info.SetActiveKeyNote(note);
    info.AddKeyFrame(note, context->GetImage(), -1);
    ASSERT_TRUE(note->IsFrameReferenced(context->GetImage(), context->GetFrameIndex()));
    ASSERT_TRUE(Pump([&] { return viewport->IsWindowVisible() != FALSE; }));
    const CRect hidden(4, 4, 4, 4);
    ASSERT_TRUE(Pump([&] {
        viewport->Refresh();
        viewport->Invalidate();
        return viewport->GetSurface() && viewport->GetSurface()->GetIconRect(2) != hidden;
    })) << "the key-image icon is drawn";
    CPoint icon = viewport->GetSurface()->GetIconRect(2).CenterPoint();
    viewport->ClientToScreen(&icon);
    CRect client;
    viewport->GetClientRect(&client);
    CPoint off = client.CenterPoint();
    viewport->ClientToScreen(&off);
    ASSERT_FALSE(viewport->GetSurface()->GetIconRect(2).PtInRect(client.CenterPoint()));

    const auto tip = [&](CPoint at) {
        CString text;
        CRect area;
        return NUi::FindToolTip(viewport, at, &text, &area) ? text : CString();
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Xdotool("mousemove " + At(off));
        ASSERT_TRUE(Pump([&] { return annot->cursors > 0; })) << "off the icon the base handling runs";
        EXPECT_EQ(tip(off), L"");
        annot->cursors = 0;
        Xdotool("mousemove " + At(icon));
        ASSERT_TRUE(Pump([&] { return tip(icon) == L"Nodule, right upper lobe"; }));
        Pump([] { return false; }, 0.3);
        EXPECT_EQ(annot->cursors, 0) << "over the icon the base handling is skipped";
    }
}

// A click on a cutline selects the image it stands for in the first other
// stack view that can show it; the clicked viewport's own stack stays.
TEST_F(ViewerViewport, ACutlineClickSelectsItsImageInTheOtherStackViewThatShowsIt) {
    m_study = CineStudy();
    RG<CDStudy*> list;
    list.Add(m_study.get());
    ASSERT_TRUE(m_area->SetStudyList(list));
    RGR<CUIContextStack> stacks;
    m_area->GetViewingMgr()->GetStudyInfo(*m_study).GetStacks(&stacks);
    ASSERT_EQ(stacks.GetSize(), 1);
    CUISeriesArea* areas[2] = {};
    for (int i = 0; i < 2; ++i) {
        areas[i] = new CUISeriesArea;
        m_area->GetViewingSubArea(0)->AddSeriesArea(areas[i]);
        RG<CRect> rects;
        rects.Add(CRect(100 + 320 * i, 100, 400 + 320 * i, 400));
        ASSERT_TRUE(areas[i]->Create(CRect(), rects));
        areas[i]->DisplayStack(ref_ptr<CUIContextStack>(stacks[0]), 0);
    }
    auto* clicked = static_cast<CExposedViewport*>(areas[0]->GetViewportAt(0));
    CUIViewport* other = areas[1]->GetViewportAt(0);
    CVImageContext* context = clicked->GetStaticContext();
    ASSERT_TRUE(context);
    CDImage* first = context->GetImage();
    CDImage* target = stacks[0]->GetImageContexts()[6]->GetImage();
    ASSERT_NE(first, target);
    const ref_ptr<CTestCutlines> cutline(new CTestCutlines);
    cutline->series = target->GetSeries()->GetInstanceUID();
    cutline->image = target->GetUID(NDcm::tagSOPInstanceUID);
    const ref_ptr<CCutlineLoader> loader(new CCutlineLoader);
    loader->sets.Add(cutline.get());
    context->SetContextLoader(loader.get());
    context->SetCutlinesShow(static_cast<EVCutlinesShow>(0));
    ASSERT_EQ(context->GetCutlineSets().GetSize(), 1);
    ASSERT_TRUE(Pump([&] { return clicked->IsWindowVisible() && other->IsWindowVisible(); }));
    clicked->Activate(true);

    CRect r;
    clicked->GetWindowRect(&r);
    Xdotool("mousemove " + At(r.CenterPoint()) + " click 1");
    ASSERT_TRUE(Pump([&] { return other->GetImageContext() && other->GetImageContext()->GetImage() == target; }))
        << "the other series area shows the cutline's image";
    EXPECT_EQ(clicked->GetImageContext()->GetImage(), first) << "the clicked viewport's own stack stays";
    // A cutline of an image the study does not hold is no click of a cutline.
    cutline->image = CGUID(L"1.2.3.999");
    EXPECT_FALSE(clicked->OnAnnotClick(cutline.get(), CPoint(10, 10)));
}

} // namespace
