// Annotation settings: the style a new annotation gets with nothing stored,
// the switches and who receives them, keeping a style for one kind or all,
// and the store read back by a program started afterwards, an older-layout
// style converted once (sqlite3 then finds no "FontSize").
#include "basecraft/gkey.h"
#include "inkmarks/annotsettingsimpl.h"
#include "widgetry/fontinfo.h"

#include "doubles.h"
#include "registry_fixture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace NVAnnot;

// The settings object is shared by the whole process, so a style kept by one test would reach the
// next. Terminate therefore runs on both sides of each test: after the registry fixture is set up,
// and before it is torn down.
class AnnotSettings : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        static_cast<CAnnotSettingsImpl*>(CAnnotSettings::Get())->Terminate();
    }
    void TearDown() override {
        static_cast<CAnnotSettingsImpl*>(CAnnotSettings::Get())->Terminate();
        NTest::CRegistryTest::TearDown();
    }
    // EXPECT is used because ASSERT does not compile in a function that returns a value; the
    // caller gets the key even when opening it failed.
    static CGKey Common(const CString& sub = CString()) {
        CGKey key;
        EXPECT_TRUE(key.OpenApp(sub.IsEmpty() ? CString(L"Modules\\Common") : L"Modules\\Common\\" + sub, true));
        return key;
    }
    // What a freshly started program makes of the store, one line per kind.
    static std::string Probe(const std::string& kinds) {
        // kinds holds pairs of type and role numbers, so "3 0 1 0" asks for two kinds and gives
        // two lines. Error output is dropped because callers compare the whole text.
        std::string out;
        EXPECT_EQ(NTest::Run(std::string(LV_SETTINGS_PROBE) + " " + kinds + " 2>/dev/null", &out), 0) << out;
        return out;
    }
    // Reads the store without the settings code, so it shows what was really written. Errors are
    // merged into the result and appear in the failure message.
    std::string Sqlite(const std::string& query) {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' \"" + query + "\" 2>&1", &out), 0) << "sqlite3: " << out;
        return out;
    }
};

TEST_F(AnnotSettings, DefaultsAndSwitches) {
    CAnnotSettings* settings = CAnnotSettings::Get();
    auto distance = settings->CreateSettings(TYPE_DISTANCE, ROI_NONE);
    EXPECT_EQ(distance->fontInfo.GetFaceName(), L"Arial");
    EXPECT_EQ(distance->fontInfo.GetSize(), 140u);
    EXPECT_EQ(distance->fontInfo.GetColor(), 0x00FF00u);
    EXPECT_EQ(distance->lineStyle, 0);
    EXPECT_EQ(distance->labelPrefix, L"");
    EXPECT_EQ(distance->displayFlags, 0);
    EXPECT_EQ(distance->roiType, ROI_NONE);

    CGKey store = Common(L"ImageAnnotations");
    for (const wchar_t* name : {L"AddPrefix", L"ShowCreator", L"ShowCreationDateTime", L"ShowLastModifier",
                                L"ShowLastModificationDateTime"})
        ASSERT_TRUE(store.SetTagBool(name, true));
    CAnnotSettings::InitFromKey(Common());
    // Each of the five switches sets one bit. For a cutline set the four about creator and
    // modifier are left out, so 2 remains.
    EXPECT_EQ(settings->CreateSettings(TYPE_DISTANCE, ROI_NONE)->displayFlags, 2 | 4 | 8 | 16 | 32);
    EXPECT_EQ(settings->CreateSettings(TYPE_CUTLINESET, ROI_NONE)->displayFlags, 2) << "a cutline set shows no user";
    auto locator = settings->CreateSettings(TYPE_RECTANGLE, ROI_LOCATOR);
    // All bits but 0x800 are set, so a locator keeps that single bit's menu item enabled.
    EXPECT_EQ(static_cast<unsigned>(locator->disabledMenuItems), 0xFFFFF7FFu);
    EXPECT_EQ(settings->CreateSettings(TYPE_RECTANGLE, ROI_MEASURE)->disabledMenuItems, 0);
}

TEST_F(AnnotSettings, StyleNamesAndKeptStyles) {
    struct CCase {
        EType type;
        EROIType role;
        const wchar_t* name;
    };
    // The role decides first: a shutter, an inverted window or a measured region takes the role's
    // style whatever its type. With another role the type gives the name, so a marker with
    // ROI_WINDOW is MARKER. Some kinds have an empty name.
    const CCase cases[] = {{TYPE_DISTANCE, ROI_SHUTTER, L"SHUTTER"},  {TYPE_POLYGON, ROI_INV_WINDOW, L"INVWINDOWROI"},
                           {TYPE_FREEHAND, ROI_MEASURE, L"ROI"},      {TYPE_COBB, ROI_NONE, L"COBB"},
                           {TYPE_MARKER, ROI_WINDOW, L"MARKER"},      {TYPE_RECTANGLE, ROI_NONE, L""},
                           {TYPE_SPINELABEL, ROI_NONE, L""},          {TYPE_CUTLINESET, ROI_NONE, L""}};
    for (const CCase& c : cases) EXPECT_EQ(CAnnotSettingsImpl::GetStyleName(c.type, c.role), c.name);

    CAnnotSettings* settings = CAnnotSettings::Get();
    ref_ptr<NTest::CFakeAnnot> marked(new NTest::CFakeAnnot);
    marked->SetColor(0x0000FF, false);
    marked->SetLineStyle(3);
    // Null must be tolerated, as there is no annotation to copy from.
    settings->KeepSettingsForSameType(nullptr);
    settings->KeepSettingsForSameType(marked.get());
    // The fake annotation counts as a marker, so its style goes to TYPE_MARKER.
    EXPECT_EQ(settings->CreateSettings(TYPE_MARKER, ROI_NONE)->lineStyle, 3);
    EXPECT_EQ(settings->CreateSettings(TYPE_TEXT, ROI_NONE)->lineStyle, 0) << "another kind keeps its own";
    settings->KeepSettingsForAllTypes(marked.get());
    EXPECT_EQ(settings->CreateSettings(TYPE_TEXT, ROI_NONE)->fontInfo.GetColor(), 0x0000FFu);
    EXPECT_EQ(settings->CreateSettings(TYPE_POINT, ROI_NONE)->lineStyle, 3);
}

TEST_F(AnnotSettings, SurviveARestartAndOlderStylesConvertOnce) {
    // A distance style of the older layout and a text style of the current one.
    CGKey old = Common(L"ImageAnnotations\\Distance");
    LOGFONTW record{};
    CCtlFontInfo(L"Arial", 100, 0).GetLogFont(&record);
    std::wostringstream font;
    font << record;
    // The older layout keeps size and colour beside the font record. The record is made with size
    // 100 while the probe must print 200, so the separate value has to win.
    ASSERT_TRUE(old.SetTagDWORD(L"FontSize", 200));
    ASSERT_TRUE(old.SetTagDWORD(L"FontColor", 0x0000FF));
    ASSERT_TRUE(old.SetTagCString(L"Font", CString(font.str())));
    ASSERT_TRUE(old.SetTagCString(L"LabelPrefix", L"D"));
    CGKey text = Common(L"ImageAnnotations\\Text");
    CCtlFontInfo(L"Arial", 160, 0xFF0000).SaveToRegistry(&text, CString());
    ASSERT_TRUE(text.SetTagInt(L"LineStyle", 2));
    // Both keys are closed before the probe opens the same store from another process.
    old.Close();
    text.Close();

    const std::string first = Probe("3 0 1 0 5 0");
    EXPECT_EQ(first, "Arial 200 0000ff 0 'D' 0\nArial 160 ff0000 2 '' 0\nArial 140 00ff00 0 '' 0\n");
    // The first run converts the style and writes it back, so both old values are gone. The second
    // run then reads the new layout and must print the same line.
    EXPECT_EQ(Sqlite("SELECT count(*) FROM vals WHERE name IN ('FontSize', 'FontColor')"), "0\n");
    EXPECT_EQ(Probe("3 0"), "Arial 200 0000ff 0 'D' 0\n") << "the converted style reads the same";

    // Kept in this process, read by the next one.
    CAnnotSettings::InitFromKey(Common());
    ref_ptr<NTest::CFakeAnnot> marker(new NTest::CFakeAnnot);
    marker->SetFontInfo(CCtlFontInfo(L"Arial", 300, 0x123456));
    marker->SetLineStyle(4);
    CAnnotSettings::Get()->KeepSettingsForSameType(marker.get());
    CAnnotSettings::Get()->SaveToRegistry();
    // Saving from this process adds the marker's style and leaves the distance style as the probe
    // converted it.
    EXPECT_EQ(Probe("0 0 3 0"), "Arial 300 123456 4 '' 0\nArial 200 0000ff 0 'D' 0\n");
}

TEST_F(AnnotSettings, AStoreNotYetReadIsNeverOverwrittenAndIsReadOnce) {
    CGKey store = Common(L"ImageAnnotations");
    ASSERT_TRUE(store.SetTagBool(L"AddPrefix", true));
    CAnnotSettings* settings = CAnnotSettings::Get();
    // SetKey names the store but reads nothing from it. Until RestoreFromRegistry runs, the
    // settings hold defaults and a save must write nothing.
    settings->SetKey(store);
    ref_ptr<NTest::CFakeAnnot> marker(new NTest::CFakeAnnot);
    marker->SetLineStyle(3);
    settings->KeepSettingsForSameType(marker.get());
    // Saved before it was read, the defaults would replace the user's switches.
    settings->SaveToRegistry();
    EXPECT_EQ(Sqlite("SELECT data FROM vals WHERE name = 'AddPrefix'"), "1\n");
    // The kept marker style is held back as well, so the early save leaves no trace in the store.
    EXPECT_EQ(Sqlite("SELECT count(*) FROM keys WHERE name = 'MARKER'"), "0\n");
    settings->RestoreFromRegistry();
    EXPECT_EQ(settings->CreateSettings(TYPE_DISTANCE, ROI_NONE)->displayFlags & CVAnnot::DISPLAY_LABEL_PREFIX,
              CVAnnot::DISPLAY_LABEL_PREFIX);
    // Read once: a store changed since is not read over what is held.
    ASSERT_TRUE(store.SetTagBool(L"AddPrefix", false));
    // AddPrefix is now off in the store; the flag still being set afterwards shows that this
    // second call changed nothing.
    settings->RestoreFromRegistry();
    EXPECT_EQ(settings->CreateSettings(TYPE_DISTANCE, ROI_NONE)->displayFlags & CVAnnot::DISPLAY_LABEL_PREFIX,
              CVAnnot::DISPLAY_LABEL_PREFIX);
}

} // namespace
