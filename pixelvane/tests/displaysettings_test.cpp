// Display settings: their layout in the configuration store (read back with
// sqlite3), the choice of an image's set, and the lookup cache over series
// that are closed and opened again.
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/filterfactory.h"
#include "pixelvane/imagecontext.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <string>

namespace {

// Filters by name: "Smooth" is a median filter.
class CFilterMap : public IMapToStringT<CVFilter> {
public:
    ref_ptr<const CVFilter> FromString(const CString& name) const override {
        return name == L"Smooth" ? CVFilterFactory::Instance()->CreateFilter(L"MEDIAN", name) : nullptr;
    }
    CString ToString(const CVFilter* filter) const override { return filter->GetFilterName(); }
    ref_ptr<const CVFilter> GetDefault(const CDImage*) const override { return FromString(L"Smooth"); }
};

class CPaletteMap : public IMapToStringT<CDPaletteColorLUT> {
public:
    ref_ptr<const CDPaletteColorLUT> FromString(const CString&) const override { return nullptr; }
    CString ToString(const CDPaletteColorLUT*) const override { return L"Hot"; }
    ref_ptr<const CDPaletteColorLUT> GetDefault(const CDImage*) const override { return nullptr; }
};

std::unique_ptr<CDImage> Image(const wchar_t* modality, const wchar_t* maker = L"", const wchar_t* model = L"") {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.2"));
    set->InsertValue(NDcm::tagModality, CString(modality));
    set->InsertValue(NDcm::CTag(0x0008, 0x0070), CString(maker));
    set->InsertValue(NDcm::CTag(0x0008, 0x1090), CString(model));
    return std::make_unique<CDImage>(std::move(set));
}

// A series of its own around one image.
struct CSeriesOf {
    CSeriesOf(std::unique_ptr<CDImage> image, const wchar_t* uid) {
        series.SetInstanceUID(CGUID(uid));
        CDImage* raw = image.get();
        series.AddImage(std::move(image));
        this->image = raw;
    }
    CDSeries series;
    CDImage* image;
};

class DisplaySettings : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        CVDisplaySettingsMgr::Instance()->Terminate();
    }
    void TearDown() override {
        CVDisplaySettingsMgr::Instance()->Terminate();
        NTest::CRegistryTest::TearDown();
    }
    CVDisplaySettingsMgr& Mgr() { return *CVDisplaySettingsMgr::Instance(); }
    // name=value of every value below "Modalities", one per line, sorted.
    std::string Layout() {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + MachineFile() +
                                 "' \"WITH RECURSIVE tree(id, path) AS (SELECT id, name FROM keys WHERE name="
                                 "'Modalities' UNION ALL SELECT k.id, tree.path || '/' || k.name FROM keys k JOIN "
                                 "tree ON k.parent = tree.id) SELECT tree.path || ':' || v.name || '=' || v.data "
                                 "FROM vals v JOIN tree ON v.key = tree.id ORDER BY 1\" 2>&1",
                             &out),
                  0)
            << "sqlite3 is needed: " << out;
        return out;
    }
    CFilterMap m_filters;
    CPaletteMap m_palettes;
};

TEST_F(DisplaySettings, SetsLieInTheStoreAsTheViewerWritesThem) {
    CGKey parent = MachineKey(L"Display");
    {
        CGKey ct;
        ASSERT_TRUE(ct.Open(parent, L"Modalities\\CT", true));
        ASSERT_TRUE(ct.SetTagCString(L"WindowLevel", L"40 400"));
        ASSERT_TRUE(ct.SetTagCString(L"Filter", L"Smooth"));
        ASSERT_TRUE(ct.SetTagCString(L"WindowParameters", L"MIN/MAX"));
        ASSERT_TRUE(ct.SetTagInt(L"CineDefaultType", 9));
        ASSERT_TRUE(ct.SetTagDouble(L"WindowMouseSpeed", 2.5));
        CGKey mr;
        ASSERT_TRUE(mr.Open(parent, L"Modalities\\MR", true));
        ASSERT_TRUE(mr.SetTagCString(L"WindowParameters", L"min/max"));
        ASSERT_TRUE(mr.SetTagCString(L"Quality", L"REPLICATION"));
        ASSERT_TRUE(mr.SetTagCString(L"ZoomType", L"TRUE SIZE"));
    }
    Mgr().Init(parent, &m_filters, &m_palettes);
    // Missing values are stored with their defaults as they are read, except
    // the mouse speed and the zoom factor.
    const std::string read = Layout();
    for (const char* line : {"Modalities:ModelIdentifier=@00080060@;@00080070@;@00081090@\n",
                             "Modalities/CT:CineDefaultType=9\n", "Modalities/CT:CineDirection=1\n",
                             "Modalities/CT:CineSpeed=1\n", "Modalities/CT:Filter=Smooth\n",
                             "Modalities/CT:Palette=\n", "Modalities/CT:Quality=INTERPOLATION\n",
                             "Modalities/CT:Sigmoid2_DefaultAsymmetry=0.25\n", "Modalities/CT:Sigmoid2_DefaultSlope=4\n",
                             "Modalities/CT:WindowLevel=40 400\n", "Modalities/CT:WindowParameters=MIN/MAX\n",
                             "Modalities/CT:ZoomType=RELATIVE\n", "Modalities/MR:ZoomType=TRUE SIZE\n"})
        EXPECT_NE(read.find(line), std::string::npos) << line << read;
    EXPECT_EQ(read.find("MR:ZoomFactor"), std::string::npos) << read;
    EXPECT_EQ(read.find("MR:WindowMouseSpeed"), std::string::npos) << read;

    auto ct = Image(L"CT");
    const CVDisplaySettings& set = Mgr().GetSettings(ct.get());
    EXPECT_EQ(set.GetID(), L"CT");
    EXPECT_EQ(set.GetCineDefault(), 4) << "held within 1 to 4";
    EXPECT_FALSE(set.GetWindowingModeMinMax()) << "only min/max in small letters";
    EXPECT_EQ(set.GetMouseSpeed(), 2.5);
    EXPECT_EQ(set.GetWindowLevel().GetType(), WT_DERIVED);
    EXPECT_EQ(set.GetWindowLevel().GetCenter(), 40);
    EXPECT_EQ(set.GetWindowLevel().GetWidth(), 400);
    ASSERT_TRUE(set.GetFilter());
    EXPECT_EQ(set.GetFilter()->GetFilterName(), L"Smooth");
    EXPECT_EQ(Mgr().GetDefaultImageFilter(ct.get()), set.GetFilter());
    // An image context takes its set's filter when first asked, unless one
    // was chosen before.
    {
        const ref_ptr<CVImageContext> context(new CVImageContext(ct.get(), 0, static_cast<IVContextLoader*>(nullptr)));
        EXPECT_EQ(context->GetFilter(), set.GetFilter());
        const ref_ptr<CVImageContext> chosen(new CVImageContext(ct.get(), 0, static_cast<IVContextLoader*>(nullptr)));
        chosen->SetFilter(nullptr);
        EXPECT_FALSE(chosen->GetFilter());
    }
    auto mr = Image(L"MR");
    EXPECT_TRUE(Mgr().GetSettings(mr.get()).GetWindowingModeMinMax());
    EXPECT_EQ(Mgr().GetSettings(mr.get()).GetQuality(), QUALITY_REPLICATION);
    EXPECT_EQ(Mgr().GetSettings(mr.get()).GetZoom().GetType(), CVZoom::TRUE_SIZE);

    // Nothing changed yet: nothing written.
    ASSERT_TRUE(Mgr().UpdateRegistry(m_filters, m_palettes));
    EXPECT_EQ(Layout(), read);

    CVDisplaySettings& us = Mgr().CreateOrFindSettings(L"US");
    us.SetDefaultCineSpeed(12);
    us.SetZoom(CVZoom(CVZoom::ABSOLUTE, 2.5));
    us.SetWindowLevel(CDWindowLevel(CDMinMaxPrime::FromCW(128, 256), WF_SIGMOID2, 4, 0.25, WT_USER, L"s"));
    us.SetFilter(m_filters.FromString(L"Smooth"));
    ASSERT_TRUE(Mgr().UpdateRegistry(m_filters, m_palettes));
    const std::string written = Layout();
    for (const char* line : {"Modalities/US:CineDefaultType=2\n", "Modalities/US:CineDirection=1\n",
                             "Modalities/US:CineSpeed=12\n", "Modalities/US:Filter=Smooth\n",
                             "Modalities/US:Palette=\n", "Modalities/US:Quality=INTERPOLATION\n",
                             "Modalities/US:WindowLevel=128 256 SIGMOID2 4 0.25\n", "Modalities/US:ZoomFactor=2.5\n",
                             "Modalities/US:ZoomType=ABSOLUTE\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << written;
    EXPECT_EQ(written.find("US:WindowParameters"), std::string::npos) << "only read" << written;

    RG<CString> ids;
    Mgr().EnumSettingIDs(&ids);
    EXPECT_EQ(ids.GetSize(), 3);
    EXPECT_TRUE(Mgr().RemoveSettings(L"US"));
    EXPECT_FALSE(Mgr().RemoveSettings(L"US"));
    EXPECT_EQ(Layout().find("Modalities/US"), std::string::npos);
}

TEST_F(DisplaySettings, ModelSetsModalitySetsAndTheEmptySet) {
    CGKey parent = MachineKey(L"Display");
    Mgr().Init(parent, &m_filters, &m_palettes);
    auto none = Image(L"CT");
    EXPECT_EQ(Mgr().GetSettings(none.get()).GetID(), L"");
    EXPECT_EQ(Mgr().GetSettings(none.get()).GetQuality(), QUALITY_INTERPOLATION);
    EXPECT_EQ(Mgr().GetSettings(none.get()).GetZoom(), CVZoom(CVZoom::RELATIVE, 1.0));

    Mgr().CreateOrFindSettings(L"Default").SetDefaultCineSpeed(1);
    Mgr().CreateOrFindSettings(L"CT").SetDefaultCineSpeed(2);
    CSeriesOf acme(Image(L"CT", L"Acme", L"Scan\\9"), L"1.2.3.1");
    EXPECT_EQ(Mgr().GetSettingsID(acme.image, true).ToUtf8(), "CT;Acme;Scan_9");
    Mgr().CreateOrFindSettings(L"CT;Acme;Scan_9").SetDefaultCineSpeed(3);
    CSeriesOf other(Image(L"CT", L"Acme", L"Scan\\9"), L"1.2.3.2");
    CSeriesOf mr(Image(L"MR"), L"1.2.3.3");

    EXPECT_EQ(Mgr().GetSettings(acme.image).GetDefaultCineSpeed(), 3);
    EXPECT_EQ(Mgr().GetModalitySettings(acme.image).GetDefaultCineSpeed(), 3) << "the series' set is reused";
    EXPECT_EQ(Mgr().GetModalitySettings(other.image).GetDefaultCineSpeed(), 2);
    EXPECT_EQ(Mgr().GetSettings(mr.image).GetDefaultCineSpeed(), 1);

    CVDisplaySettings& made = Mgr().CreateOrFindDefaultSettings(mr.image, false);
    EXPECT_EQ(made.GetID(), L"MR");
    EXPECT_EQ(made.GetDefaultCineSpeed(), 1) << "a copy of the set the image had";
    EXPECT_EQ(&Mgr().CreateOrFindDefaultSettings(mr.image, false), &made);
}

// A study closed and another opened may put its series where the last one
// was: the set follows the series' UID, not its address.
TEST_F(DisplaySettings, SeriesOpenedWhereAClosedOneWasGetTheirOwnModalitysSet) {
    std::string out;
    ASSERT_EQ(NTest::Run("command -v dump2dcm >/dev/null"), 0) << "DCMTK's dump2dcm is needed";
    const wchar_t* modalities[] = {L"CT", L"MR", L"US"};
    std::string files[3];
    for (int m = 0; m < 3; ++m) {
        const std::string modality = CString(modalities[m]).ToUtf8();
        const std::string dump = m_dir / (modality + ".txt");
        files[m] = m_dir / (modality + ".dcm");
        NTest::WriteFile(dump, "(0008,0016) UI =SecondaryCaptureImageStorage\n"
                               "(0008,0018) UI [1.2.826.0.1.3680043.67." + std::to_string(m) + ".1]\n"
                               "(0008,0060) CS [" + modality + "]\n"
                               "(0020,000d) UI [1.2.826.0.1.3680043.67." + std::to_string(m) + "]\n"
                               "(0020,000e) UI [1.2.826.0.1.3680043.67." + std::to_string(m) + ".2]\n");
        ASSERT_EQ(NTest::Run("dump2dcm -q +te " + dump + " " + files[m] + " 2>&1", &out), 0) << out;
    }
    CGKey parent = MachineKey(L"Display");
    Mgr().Init(parent, &m_filters, &m_palettes);
    for (int m = 0; m < 3; ++m) Mgr().CreateOrFindSettings(modalities[m]).SetDefaultCineSpeed(m + 10);

    // Each study's series is made in the same storage, as an allocator
    // that hands the freed block out again would.
    alignas(CDSeries) unsigned char storage[sizeof(CDSeries)];
    int wrong = 0;
    for (int cycle = 0; cycle < 1000; ++cycle) {
        const int m = cycle % 3;
        auto image = std::make_unique<CDImage>(CString::FromUtf8(files[m]));
        CDSeries* series = new (storage) CDSeries;
        series->SetInstanceUID(CGUID(image->GetString(NDcm::tagSeriesInstanceUID)));
        CDImage* raw = image.get();
        series->AddImage(std::move(image));
        const CVDisplaySettings& set =
            cycle % 2 ? Mgr().GetSettings(raw) : Mgr().GetModalitySettings(raw);
        if (set.GetID() != modalities[m] && ++wrong <= 3)
            ADD_FAILURE() << "cycle " << cycle << ": a " << CString(modalities[m]).ToUtf8() << " series got "
                          << set.GetID().ToUtf8();
        series->~CDSeries();
    }
    EXPECT_EQ(wrong, 0);
}

TEST(DisplayedArea, SelectionItemsReadAndWritten) {
    const NDcm::CTag tl{0x0070, 0x0052}, br{0x0070, 0x0053}, mode{0x0070, 0x0100}, ratio{0x0070, 0x0103};
    const struct {
        RG<int> topLeft, bottomRight;
        const wchar_t* mode;
        bool withRatio;
        bool ok;
        CVZoom zoom;
        double offset;
        RG<int> writtenTopLeft, writtenBottomRight;
        const char* writtenMode;
    } cases[] = {
        {{1, 1}, {512, 512}, L"SCALE TO FIT", false, true, CVZoom(CVZoom::RELATIVE, 1), 0, {1, 1}, {512, 512},
         "SCALE TO FIT"},
        {{1, 1}, {256, 256}, L"SCALE TO FIT", false, true, CVZoom(CVZoom::RELATIVE, 2), 128, {1, 1}, {256, 256},
         "SCALE TO FIT"},
        {{101, 1}, {356, 256}, L"MAGNIFY", true, true, CVZoom(CVZoom::ABSOLUTE, 1.5), 128, {101, 1}, {356, 256},
         "MAGNIFY"},
        {{1, 1}, {512, 512}, L"TRUE SIZE", false, true, CVZoom(CVZoom::TRUE_SIZE, 1), 0, {1, 1}, {512, 512},
         "TRUE SIZE"},
        {{1, 1}, {512, 512}, L"MAGNIFY", false, false, CVZoom(), 0, {}, {}, ""},
        {{1, 1, 1}, {512, 512}, L"SCALE TO FIT", false, false, CVZoom(), 0, {}, {}, ""},
        {{1, 1}, {512}, L"SCALE TO FIT", false, false, CVZoom(), 0, {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        NDcm::CSet item;
        item.InsertValue(tl, c.topLeft);
        item.InsertValue(br, c.bottomRight);
        item.InsertValue(mode, CString(c.mode));
        if (c.withRatio) item.InsertValue(ratio, 1.5);
        CVDisplayedArea area;
        ASSERT_EQ(area.ReadFrom(item, CVOrient(1, true), CSize(512, 512)), c.ok);
        EXPECT_EQ(area.GetOrient(), CVOrient(1, true));
        if (!c.ok) continue;
        EXPECT_EQ(area.GetZoom(), c.zoom);
        EXPECT_EQ(area.GetImageOffset().cy, c.offset);
        NDcm::CSet written;
        area.WriteTo(&written);
        RG<int> a, b;
        ASSERT_TRUE(written.GetValue(tl, &a));
        ASSERT_TRUE(written.GetValue(br, &b));
        EXPECT_EQ(a, c.writtenTopLeft);
        EXPECT_EQ(b, c.writtenBottomRight);
        EXPECT_EQ(written.GetString(mode).ToUtf8(), c.writtenMode);
    }
}

} // namespace
