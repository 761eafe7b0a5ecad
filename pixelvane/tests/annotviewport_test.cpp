// The viewport corner texts: templates read from the configuration (with
// the "Default" fallback and its log lines), formats, the seed templates
// and their import, the texts of a pydicom image against what dcmdump
// shows, window, frame, angles and orientation letters resolved at every
// drawing. (The caliper is drawn in the viewport checks under Xvfb.)
#include "pixelvane/annotviewport.h"
#include "pixelvane/annotviewportseed.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/imagedata.h"
#include "pixelvane/langtable.h"
#include "pixelvane/maptostring.h"

#include "modelcore/image.h"
#include "modelcore/palettecolorlut.h"
#include "pixelvane/filter.h"
#include "testsupport/tempdir.h"

#include "doubles.h"
#include "pixeltest.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace annotviewport_test {

// No named filters or palettes.
template <class T>
class CNoMap : public IMapToStringT<T> {
public:
    ref_ptr<const T> FromString(const CString&) const override { return ref_ptr<const T>(); }
    CString ToString(const T*) const override { return CString(); }
    ref_ptr<const T> GetDefault(const CDImage*) const override { return ref_ptr<const T>(); }
};

const std::string kPeer = std::string(LV_PYDICOM_PYTHON) + " " + LV_ANNOTVIEWPORT_PEER;

// The texts of a list by place name.
std::map<std::string, std::string> Texts(const RGQ<CVAnnotViewport>& annots, const CVImageContext* context) {
    std::map<std::string, std::string> texts;
    for (const auto& annot : annots.Items())
        texts[CString(annot->GetInfo().valueName).ToUtf8()] = annot->GetResolvedText(context).ToUtf8();
    return texts;
}

class ViewportTexts : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        CVAnnotViewport::ResetSettings();
        CVDisplaySettingsMgr::Instance()->Terminate();
    }
    void TearDown() override {
        CVAnnotViewport::ResetSettings();
        CVDisplaySettingsMgr::Instance()->Terminate();
        NTest::CRegistryTest::TearDown();
    }
    // A level's templates written below "ViewportAnnotations".
    static void WriteLevel(const CString& path, const std::vector<std::pair<const wchar_t*, std::vector<CString>>>& places,
                           int caliper = -1) {
        CGKey key = MachineKey(L"ViewportAnnotations\\" + path);
        for (const auto& [name, lines] : places) {
            RG<CString> values;
            for (const CString& line : lines) values.Add(line);
            ASSERT_TRUE(key.SetTagRGCString(name, values));
        }
        if (caliper >= 0) {
            ASSERT_TRUE(key.SetTagDWORD(L"Caliper", static_cast<DWORD>(caliper)));
        }
    }
    // The seed templates of the source tree, imported and read.
    void InitWithSeed() {
        std::ifstream in(LV_SEED_TEMPLATES);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        NVAnnotViewportSeed::CSeed seed;
        CString error;
        ASSERT_TRUE(NVAnnotViewportSeed::Parse(text, &seed, &error)) << error.ToUtf8();
        ASSERT_TRUE(NVAnnotViewportSeed::Write(MachineKey(), seed));
        CVAnnotViewport::InitSettings(MachineKey());
    }
    std::string Peer() {
        std::string out;
        EXPECT_EQ(NTest::Run(kPeer + " " + m_dir.Path() + " 2>&1", &out), 0) << "numpy and pydicom are needed: " << out;
        return m_dir.Path();
    }
};

// A modality without its own sub-key reads the "Default" templates and says
// so once per level; a modality with them reads its own; lines are joined
// with line breaks; places without a value are empty.
TEST_F(ViewportTexts, TemplatesComeFromTheModalityElseDefault) {
    WriteLevel(L"Default\\full", {{L"TopLeft", {L"default full", L"second line"}}});
    WriteLevel(L"Default\\basic", {{L"BottomRight", {L"default basic"}}});
    WriteLevel(L"CT\\full", {{L"TopRight", {L"ct full"}}});
    // "PT" exists without its levels.
    MachineKey(L"ViewportAnnotations\\PT");
    NTest::CLogCapture log(m_dir / "log.txt");
    CVAnnotViewport::InitSettings(MachineKey());
    CGKey settings;
    ASSERT_TRUE(CVAnnotViewport::GetViewportAnnotSettings(&settings));

    EXPECT_EQ(CVAnnotViewport::GetTemplateSet(L"CT", true)[1], L"ct full");
    EXPECT_EQ(CVAnnotViewport::GetTemplateSet(L"CT", true)[0], L"") << "a place the modality leaves out is empty";
    EXPECT_EQ(CVAnnotViewport::GetTemplateSet(L"CT", false)[3], L"default basic") << "CT has no basic level";
    EXPECT_EQ(CVAnnotViewport::GetTemplateSet(L"PT", true)[0], L"default full\nsecond line");
    EXPECT_EQ(CVAnnotViewport::GetTemplateSet(L"MG", true)[0], L"default full\nsecond line") << "not read at all";
    const std::vector<std::string> logged = log.Logged(13274);
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](const std::string& l) { return l.find("PT") != l.npos; }), 2)
        << "once per level";
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](const std::string& l) { return l.find("CT") != l.npos; }), 1)
        << "CT lacks only its basic level";
    EXPECT_TRUE(log.Logged(13275).empty());
    EXPECT_TRUE(log.Logged(12966).empty());
}

// Without the settings key there are no templates and no caliper, and the
// caliper is asked again once the key is there; a missing "Default" is an
// error of its own.
TEST_F(ViewportTexts, NothingBeforeTheSettingsAndTheCaliperIsAskedAgain) {
    NTest::CLogCapture log(m_dir / "log.txt");
    EXPECT_FALSE(CVAnnotViewport::IsCaliperEnabled(L"CT", true));
    EXPECT_FALSE(CVAnnotViewport::GetViewportAnnotSettings(nullptr));
    EXPECT_EQ(CVAnnotViewport::GetTemplateSet(L"US", true)[0], L"");
    EXPECT_EQ(log.Logged(12966).size(), 1u);

    WriteLevel(L"CT\\Full", {}, 1);
    WriteLevel(L"CT\\Basic", {}, 0);
    WriteLevel(L"Default\\Full", {}, 1);
    CVAnnotViewport::InitSettings(MachineKey());
    struct CCase {
        const wchar_t* modality;
        bool full, enabled;
    } const cases[] = {{L"CT", true, true}, {L"CT", false, false}, {L"MR", true, true}, {L"MR", false, false}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(CString(c.modality).ToUtf8() + (c.full ? " full" : " basic"));
        EXPECT_EQ(CVAnnotViewport::IsCaliperEnabled(c.modality, c.full), c.enabled);
    }
    const std::vector<std::string> missing = log.Logged(13382);
    ASSERT_EQ(missing.size(), 1u) << "MR basic has neither its own nor a default level";
    EXPECT_NE(missing[0].find("MR"), std::string::npos);
    // Cached: a change after the first answer is not seen.
    WriteLevel(L"CT\\Full", {}, 0);
    EXPECT_TRUE(CVAnnotViewport::IsCaliperEnabled(L"CT", true));
}

// A format of three pieces: the first named with "=", the second without
// "=", the third with blanks around "=": two places set and trimmed, six
// left empty; a later pair of the same name wins.
TEST_F(ViewportTexts, FormatsSetTheNamedPlacesOnly) {
    CVAnnotViewport::SetAnnotFormat(L"CR", L"TopLeft=@00100010@##BottomLeft##  TopRight  =  @00080020@ ", true);
    const CVAnnotViewport::CTemplateSet set = CVAnnotViewport::GetTemplateSet(L"CR", true);
    EXPECT_EQ(set[0], L"@00100010@");
    EXPECT_EQ(set[1], L"@00080020@");
    for (int id = 2; id < CVAnnotViewport::kPlaceCount; ++id) EXPECT_EQ(set[static_cast<std::size_t>(id)], L"") << id;
    CVAnnotViewport::SetAnnotFormat(L"CR", L"TopLeft=a##TopLeft=b##a=b=c##topleft=d", false);
    EXPECT_EQ(CVAnnotViewport::GetTemplateSet(L"CR", false)[0], L"b") << "names compare case-sensitively";
    EXPECT_EQ(CVAnnotViewport::GetTemplateSet(L"CR", true)[0], L"@00100010@") << "the other level stays";
}

// The seed file's faults are named by line and nothing is written; a good
// file is written whole, and an installation that has its settings keeps
// them.
TEST_F(ViewportTexts, SeedFilesAreCheckedAndImportedOnce) {
    struct CCase {
        const char* text;
        const char* error;
    } const cases[] = {
        {"TopLeft = x\n", "line 1: a template line comes before any section"},
        {"[CT full]\nTopLeft x\n", "line 2: a line is NAME = TEXT"},
        {"# c\n[CT]\n", "line 2: a section names a modality and \"full\" or \"basic\""},
        {"[CT Full]\n", "line 1: the level is \"full\" or \"basic\""},
        {"[C\\T full]\n", "line 1: a modality is 1 to 16 letters, digits or \"_\""},
        {"[CT full]\nTopleft = x\n", "line 2: unknown place name"},
        {"[CT full]\nCaliper = yes\n", "line 2: Caliper is 0 or 1"},
        {"[CT full]\n[CT full]\n", "line 2: the section was given before"},
        {"[CT full\n", "line 1: a section ends with \"]\""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.text);
        NVAnnotViewportSeed::CSeed seed;
        CString error;
        EXPECT_FALSE(NVAnnotViewportSeed::Parse(c.text, &seed, &error));
        EXPECT_EQ(error.ToUtf8(), c.error);
    }
    const std::string bad = m_dir / "bad.txt", good = m_dir / "good.txt";
    std::ofstream(bad) << "[CT full]\nTopLeft = one\nBottom = x\n";
    std::ofstream(good) << "# seed\r\n[CT full]\r\nTopLeft =  Name @00100010@ \r\nTopLeft = ID\r\n\r\nCaliper = 1\r\n"
                           "[Default basic]\nBottomRight=@frame@\n";
    {
        NTest::CLogCapture log(m_dir / "log.txt");
        EXPECT_FALSE(NVAnnotViewportSeed::Import(MachineKey(), CString::FromUtf8(bad)));
        ASSERT_EQ(log.Logged(13279).size(), 1u);
        EXPECT_NE(log.Logged(13279)[0].find("line 3: unknown place name"), std::string::npos);
    }
    CGKey probe;
    EXPECT_FALSE(probe.OpenIfExists(MachineKey(), L"ViewportAnnotations")) << "nothing of a refused file";
    ASSERT_TRUE(NVAnnotViewportSeed::Import(MachineKey(), CString::FromUtf8(good)));
    CGKey ct;
    ASSERT_TRUE(ct.OpenIfExists(MachineKey(), L"ViewportAnnotations\\CT\\full"));
    RG<CString> lines;
    ASSERT_TRUE(ct.GetTagRGCString(&lines, L"TopLeft"));
    ASSERT_EQ(lines.GetSize(), 2);
    EXPECT_EQ(lines[0], L"Name @00100010@");
    EXPECT_EQ(lines[1], L"ID");
    DWORD caliper = 0;
    EXPECT_TRUE(ct.GetTagDWORD(&caliper, L"Caliper"));
    EXPECT_EQ(caliper, 1u);

    // Imported once: a later file does not replace what the site changed.
    ASSERT_TRUE(ct.SetTagRGCString(L"TopLeft", RG<CString>{}));
    std::ofstream(good, std::ios::app) << "[MR full]\nTopLeft = x\n";
    EXPECT_TRUE(NVAnnotViewportSeed::Import(MachineKey(), CString::FromUtf8(good)));
    EXPECT_FALSE(probe.OpenIfExists(MachineKey(), L"ViewportAnnotations\\MR"));
}

// A new installation's first start imports the seed file that the build
// puts beside the library: every modality of it has both levels, with the
// caliper on at the full level where a pixel spacing measures the patient.
TEST_F(ViewportTexts, ANewInstallationStartsWithTheSeedTemplates) {
    CVAnnotViewport::InitSettings(MachineKey());
    CGKey settings;
    ASSERT_TRUE(CVAnnotViewport::GetViewportAnnotSettings(&settings));
    RG<CString> names;
    ASSERT_TRUE(settings.EnumSubKeys(&names));
    std::set<std::string> modalities;
    for (const CString& name : names) modalities.insert(name.ToUtf8());
    EXPECT_EQ(modalities, (std::set<std::string>{"CR", "CT", "DX", "Default", "MR", "US", "XA"}));
    for (const std::string& m : modalities) {
        SCOPED_TRACE(m);
        const CString modality = CString::FromUtf8(m);
        for (bool full : {true, false}) {
            const CVAnnotViewport::CTemplateSet set = CVAnnotViewport::GetTemplateSet(modality, full);
            EXPECT_FALSE(set[0].IsEmpty()) << "the patient at the top left";
            EXPECT_NE(set[0].Find(L"@00100010@"), -1) << "the patient's name";
            const bool multiFrame = m == "US" || m == "XA";
            const bool window = !(m == "US" || m == "XA") || full;
            EXPECT_EQ(set[3].Find(L"@00281050@") >= 0, window) << "the window at the bottom right";
            if (multiFrame) {
                EXPECT_NE(set[3].Find(L"@frame@"), -1) << "the frame of a run";
            }
            if (m != "US") {
                EXPECT_EQ(set[6], L"@00200020@") << "orientation letters at the right edge";
            }
            const bool caliper = full && m != "US" && m != "XA";
            EXPECT_EQ(CVAnnotViewport::IsCaliperEnabled(modality, full), caliper);
        }
    }
    EXPECT_NE(CVAnnotViewport::GetTemplateSet(L"XA", true)[2].Find(L"@angleprimary@"), -1);
}

// The texts of a CT slice written by pydicom carry what dcmdump shows for
// the attributes of the seed templates; the window follows every change,
// in min/max mode as bounds; the orientation letters follow a turn.
TEST_F(ViewportTexts, CornerTextsShowWhatDcmdumpShows) {
    InitWithSeed();
    const std::string dir = Peer();
    auto image = std::make_unique<CDImage>(CString::FromUtf8(dir + "/ct.dcm"));
    ASSERT_EQ(image->GetModality(), L"CT");
    ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
    loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(40, 400), WT_USER, L"W");
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, loader.get()));
    RGQ<CVAnnotViewport> annots;
    CVAnnotViewport::CreateAnnots(&annots, image.get(), ANNOT_LEVEL_FULL);
    std::map<std::string, std::string> texts = Texts(annots, context.get());
    std::string all;
    for (const auto& [place, text] : texts) all += text + "\n";

    // The value dcmdump shows of a tag.
    const auto dumped = [&](const char* tag) {
        std::string dump;
        EXPECT_EQ(NTest::Run("dcmdump +P " + std::string(tag) + " " + dir + "/ct.dcm", &dump), 0);
        const auto open = dump.find('['), close = dump.find(']');
        return open == std::string::npos ? std::string() : dump.substr(open + 1, close - open - 1);
    };
    for (const char* tag : {"0010,0020", "0008,0080", "0008,1030", "0008,0050", "0020,0011", "0020,0013",
                            "0008,103e", "0018,0050", "0020,1041", "0018,0060", "0018,1151", "0018,1210"}) {
        const std::string value = dumped(tag);
        ASSERT_FALSE(value.empty()) << tag;
        EXPECT_NE(all.find(value), std::string::npos) << tag << " " << value << " in\n" << all;
    }
    // Names and dates in their display form: the parts that dcmdump shows.
    const std::string name = dumped("0010,0010"), born = dumped("0010,0030"), study = dumped("0008,0020");
    ASSERT_EQ(name, "Quill^Ada^M");
    std::size_t at = 0;
    for (const std::string& part : {name.substr(0, 5), name.substr(6, 3), name.substr(10)}) {
        at = texts["TopLeft"].find(part, at);
        EXPECT_NE(at, std::string::npos) << part << " in order in " << texts["TopLeft"];
    }
    for (const std::string& date : {born, study}) {
        ASSERT_EQ(date.size(), 8u);
        for (const std::string& part : {date.substr(0, 4), date.substr(4, 2), date.substr(6, 2)})
            EXPECT_NE(all.find(part), std::string::npos) << part << " of " << date;
    }
    EXPECT_EQ(texts["BottomRight"], "WL 40 / 400");
    EXPECT_EQ(all.find('@'), std::string::npos) << "every reference resolved:\n" << all;
    EXPECT_EQ(all.find('$'), std::string::npos) << "every placeholder resolved:\n" << all;

    // The window as it changes, the texts made once.
    context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime::FromCW(-600, 1500.5), WT_USER, L"Lung"));
    EXPECT_EQ(Texts(annots, context.get())["BottomRight"], "WL -600 / 1500.5");

    // Axial: the patient's right at the left edge; turned a quarter to the
    // right, the front is there.
    EXPECT_EQ(texts["MiddleLeft"], "[R]");
    EXPECT_EQ(texts["MiddleRight"], "[L]");
    EXPECT_EQ(texts["TopMiddle"], "[A]");
    context->Rotate_90_Right();
    EXPECT_EQ(Texts(annots, context.get())["MiddleLeft"], "[P]");
    EXPECT_EQ(Texts(annots, context.get())["TopMiddle"], "[R]");

    // Windowing by bounds: "Min" and "Max" with the window's bounds.
    {
        CGKey display = MachineKey(L"Display");
        CGKey ct;
        ASSERT_TRUE(ct.Open(display, L"Modalities\\CT", true));
        ASSERT_TRUE(ct.SetTagCString(L"WindowParameters", L"min/max"));
        const CNoMap<CVFilter> filters;
        const CNoMap<CDPaletteColorLUT> palettes;
        CVDisplaySettingsMgr::Instance()->Init(display, &filters, &palettes);
    }
    CVAnnotViewport::CreateAnnots(&annots, image.get(), ANNOT_LEVEL_FULL);
    context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime::FromCW(40, 400), WT_USER, L"W"));
    EXPECT_EQ(Texts(annots, context.get())["BottomRight"],
              "WL " + NVLanguageTable::GetString(LE_MIN).ToUtf8() + " -160 / " +
                  NVLanguageTable::GetString(LE_MAX).ToUtf8() + " 240");

    // The image's display cache keeps the texts of each level.
    CVImageData* data = CVImageData::Get(image.get());
    EXPECT_EQ(&data->GetViewportAnnots(ANNOT_LEVEL_FULL), &data->GetViewportAnnots(ANNOT_LEVEL_FULL));
    const auto topLeft = [&](EVAnnotLevel level) { return Texts(data->GetViewportAnnots(level), context.get())["TopLeft"]; };
    const std::string full = topLeft(ANNOT_LEVEL_FULL), basic = topLeft(ANNOT_LEVEL_BASIC);
    EXPECT_EQ(full.rfind(basic + "\n", 0), 0u) << "the basic level says less: " << basic << " / " << full;
    CVAnnotViewport::CreateAnnots(&annots, image.get(), ANNOT_LEVEL_NONE);
    EXPECT_TRUE(annots.IsEmpty());
}

// The positioner angles per frame: one increment steps every frame (LAO
// turning into RAO), one value per frame is taken as it is, a frame beyond
// the list shows the last; the biplane plane is written once.
TEST_F(ViewportTexts, AnglesAndFramesFollowTheFrame) {
    InitWithSeed();
    const std::string dir = Peer();
    struct CCase {
        const char* file;
        std::vector<std::string> primary;
    } const cases[] = {
        {"xa.dcm", {"30.00 LAO", "10.00 LAO", "10.00 RAO", "30.00 RAO"}},
        {"xa3.dcm", {"30.00 LAO", "15.00 RAO", "35.00 LAO", "35.00 LAO"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.file);
        auto image = std::make_unique<CDImage>(CString::FromUtf8(dir + "/" + c.file));
        RGQ<CVAnnotViewport> annots;
        CVAnnotViewport::CreateAnnots(&annots, image.get(), ANNOT_LEVEL_FULL);
        ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
        for (std::size_t frame = 0; frame < c.primary.size(); ++frame) {
            SCOPED_TRACE(frame);
            ref_ptr<CVImageContext> context(new CVImageContext(image.get(), static_cast<int>(frame), loader.get()));
            std::map<std::string, std::string> texts = Texts(annots, context.get());
            EXPECT_NE(texts["BottomLeft"].find(c.primary[frame] + "  12.50 CAU"), std::string::npos) << texts["BottomLeft"];
            EXPECT_NE(texts["BottomLeft"].find("BIPLANE A"), std::string::npos) << texts["BottomLeft"];
            EXPECT_NE(texts["BottomRight"].find("Fr " + std::to_string(frame + 1)), std::string::npos);
        }
    }
}

} // namespace annotviewport_test
