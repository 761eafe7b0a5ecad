// The palette repository over a colour-table directory written from
// pydicom's palette IODs: file-name order, the colours as pydicom applies
// them, the names that find a palette and the one unreadable file.
#include "common/imagesettings/palettecolorlutrepository.h"

#include "basecraft/gkey.h"
#include "basecraft/guid.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Compares the process-wide palette repository with expected values that a Python script writes
// along with the colour tables. The order in the suite's set-up matters: environment and registry
// first, then the tables and the tag that names their directory, then the UID generator and the
// log capture, and last the first Instance call, which reads the directory. The results stay in
// static members that the tests share. Colours are flattened to one text on both sides, so a whole
// table compares as a string.
struct CPaletteExpected {
    std::string label;
    std::string colours; // "r,g,b;r,g,b;..."
};

class CommonPalettes : public ::testing::Test {
protected:
    // The repository reads its directory once per process: here, under a
    // registry of the suite's own.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<NTest::CTempDir>();
        const std::string root = *s_dir / "root";
        ::mkdir(root.c_str(), 0755);
        for (const char* name : {"LUMIVUE_ROOT", "XDG_CONFIG_HOME"}) {
            // The value is copied because setenv may invalidate the pointer from getenv. An empty
            // optional records "was not set", which differs from set but empty.
            const char* old = std::getenv(name);
            s_env.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        ::setenv("LUMIVUE_ROOT", root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (*s_dir / "xdg").c_str(), 1);
        CGKey::SetUseRegistry(true);
        CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");

        s_tables = *s_dir / "tables";
        const std::string expected = *s_dir / "expected.tsv";
        // A failure here ends the set-up with s_repository still null, which the first test checks
        // before using it.
        ASSERT_EQ(NTest::Run("/usr/bin/python3 '" LV_PALETTE_FIXTURE "' '" + s_tables + "' '" + expected + "'"), 0);
        CGKey app;
        ASSERT_TRUE(app.OpenApp(CString(), true));
        // Has to be stored before the first Instance call; the directory is not read a second
        // time.
        ASSERT_TRUE(app.SetTagCString(L"ColorTableDirectory", CString::FromUtf8(s_tables)));
        for (const std::string& line : NTest::ReadLines(expected)) {
            // A line holds file name, label and colours, separated by tabs. The last getline has
            // no separator and takes the rest of the line.
            std::istringstream in(line);
            std::string file, label, colours;
            std::getline(in, file, '\t');
            std::getline(in, label, '\t');
            std::getline(in, colours);
            s_expected[file] = {label, colours};
        }

        // The palettes read from text files get new UIDs.
        ASSERT_TRUE(CGUID::InitGenerator(L"100", L"31337"));
        // Opened before the repository exists, since the error comes while it reads its files. The
        // messages are copied to s_errors because the capture ends with this function.
        NTest::CLogCapture log(*s_dir / "palettes.log");
        s_repository = CPaletteColorLUTRepository::Instance();
        s_errors = log.Logged(31336);
    }
    static void TearDownTestSuite() {
        // A variable that was not set before is removed again, not left behind as an empty one.
        for (const auto& [name, value] : s_env) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        s_dir.reset();
    }
    // Writes the channels as decimal numbers with no semicolon before the first entry: (1,2,3) and
    // (4,5,6) become "1,2,3;4,5,6".
    static std::string Colours(const CDPaletteColorLUT& lut) {
        std::string text;
        for (int i = 0; i < lut.GetSize(); ++i) {
            const RGB_VAL c = lut.GetEntry(i);
            text += (i ? ";" : "") + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                    std::to_string(c.blue);
        }
        return text;
    }

    static inline std::unique_ptr<NTest::CTempDir> s_dir;
    static inline std::vector<std::pair<std::string, std::optional<std::string>>> s_env;
    static inline std::string s_tables;
    static inline std::map<std::string, CPaletteExpected> s_expected;
    static inline CPaletteColorLUTRepository* s_repository = nullptr;
    static inline std::vector<std::string> s_errors;
};

TEST_F(CommonPalettes, EveryReadablePaletteInFileNameOrderWithPydicomsColours) {
    ASSERT_NE(s_repository, nullptr);
    EXPECT_EQ(s_repository, CPaletteColorLUTRepository::Instance());
    ASSERT_EQ(s_expected.size(), 3u);

    RGR<const CDPaletteColorLUT> luts;
    luts.Add(new CDPaletteColorLUT()); // emptied first
    s_repository->GetAllColorLUTs(&luts);
    std::vector<std::string> names;
    for (const auto& lut : luts) {
        const std::string name = s_repository->ToString(lut.get()).ToUtf8();
        names.push_back(name);
        SCOPED_TRACE(name);
        // Has to stop the test on an unknown name: the operator[] below would quietly insert an
        // empty entry.
        ASSERT_EQ(s_expected.count(name), 1u);
        EXPECT_EQ(lut->GetName().ToUtf8(), s_expected[name].label);
        EXPECT_EQ(lut->GetSize(), 256);
        EXPECT_EQ(Colours(*lut), s_expected[name].colours);
    }
    // The order is by character code, where 'C' (67) comes before 'a' (97); a sort that ignored
    // case would put C.txt last.
    EXPECT_EQ(names, (std::vector<std::string>{"C.txt", "a.txt", "b.txt"}))
        << "capitals first; the sub-folder's palette is no part of the directory";
}

TEST_F(CommonPalettes, AnUnreadableFileCostsOneError) {
    // The message was gathered in the suite's set-up, so this test does not depend on which test
    // runs first.
    ASSERT_EQ(s_errors.size(), 1u);
    EXPECT_EQ(s_errors[0], s_tables + "/broken.txt: failed to read PALETTE COLOR LUT");
}

TEST_F(CommonPalettes, NamesFindPalettesAndPalettesTheirNames) {
    const ref_ptr<const CDPaletteColorLUT> a = s_repository->FromString(L"a.txt");
    ASSERT_TRUE(a.get());
    EXPECT_EQ(a->GetName().ToUtf8(), "PET");
    EXPECT_EQ(s_repository->ToString(a.get()).ToUtf8(), "a.txt");
    // Only the exact file name finds a palette: other case, a missing extension, an unreadable
    // file and an empty name all give null.
    for (const wchar_t* unknown : {L"a.TXT", L"A.txt", L"d.txt", L"broken.txt", L"", L"a"})
        EXPECT_FALSE(s_repository->FromString(unknown).get()) << CString(unknown).ToUtf8();

    // The same colours, but not a palette of the repository (as an image's own is).
    RG<RGB_VAL> colours;
    for (int i = 0; i < a->GetSize(); ++i) colours.Add(a->GetEntry(i));
    // Shares instance UID, name and colours with a.txt but is another object, so none of these is
    // enough for ToString to give a file name.
    const ref_ptr<const CDPaletteColorLUT> own(new CDPaletteColorLUT(a->GetInstanceUID(), a->GetName(), true, colours));
    EXPECT_TRUE(s_repository->ToString(own.get()).IsEmpty());
    EXPECT_TRUE(s_repository->ToString(nullptr).IsEmpty());
    EXPECT_FALSE(s_repository->GetDefault(nullptr).get());
}

} // namespace
