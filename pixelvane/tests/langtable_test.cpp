// The display engine's text table, unit names in every locale, the imager
// label from the configuration and the drawing exception's wording.
#include "modelcore/quantity.h"
#include "pixelvane/langtable.h"

#include "registry_fixture.h"
#include "testsupport/compiledlocale.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

CString Format(double value, int unit) { return NUnitName::FormatValueUnit(CQuantity{value, unit}); }

TEST(LanguageTable, EntriesUnitsAndTheDrawingException) {
    EXPECT_EQ(NVLanguageTable::GetString(LE_FONT_COLOR), L"Font/Color...");
    EXPECT_EQ(NVLanguageTable::GetString(LE_SEPARATOR), L"----------------");
    EXPECT_EQ(NVLanguageTable::GetString(LE_BIPLANE_LATERAL), L"BIPLANE LATERAL");
    EXPECT_EQ(NVLanguageTable::GetString(static_cast<ELanguageEntry>(96)), L"");
    EXPECT_EQ(NVLanguageTable::GetString(static_cast<ELanguageEntry>(-1)), L"");
    NVLanguageTable::SetString(static_cast<ELanguageEntry>(96), L"x");
    EXPECT_EQ(NVLanguageTable::GetString(static_cast<ELanguageEntry>(96)), L"");

    const struct {
        double value;
        int unit;
        const wchar_t* text;
        const wchar_t* name;
    } units[] = {
        {12.5, -5, L"12.50 mm", L" mm"},       {12.5, 3, L"12.50 cm", L" cm"},
        {12.5, 0, L"- ?", L"- ?"},             {2, 8, L"2.00 cm\u00b2", L" cm\u00b2"},
        {-0.125, 12, L"-0.12 degrees", L" degrees"}, {3, -2, L"3.00 pixels", L" pixels"},
        {1, 13, L"", L""},                     {1, -7, L"", L""},
    };
    for (const auto& u : units) {
        EXPECT_EQ(Format(u.value, u.unit), u.text) << u.unit;
        EXPECT_EQ(NUnitName::GetUnitName(CQuantity{u.value, u.unit}), u.name) << u.unit;
    }
    NUnitName::SetDisplayUncalibratedMeasurements(false);
    EXPECT_EQ(Format(3, -2), L"Uncalibrated");
    EXPECT_EQ(Format(3, -1), L"Uncalibrated");
    EXPECT_EQ(Format(3, -5), L"3.00 mm");
    NUnitName::SetDisplayUncalibratedMeasurements(true);

    // A translation replaces an entry; texts given out keep their wording.
    const CVDrawingException before(LE_DECOMPRESSION_FAILED);
    NVLanguageTable::SetString(LE_DECOMPRESSION_FAILED, L"Dekompression fehlgeschlagen");
    const CVDrawingException after(LE_DECOMPRESSION_FAILED);
    EXPECT_NE(before.ToString().Find(L"Image Decompression Failed"), -1) << before.ToString().ToUtf8();
    EXPECT_NE(after.ToString().Find(L"Dekompression fehlgeschlagen"), -1);
    std::unique_ptr<CGException> copy(after.CreateCopy());
    EXPECT_EQ(static_cast<CVDrawingException*>(copy.get())->GetEntry(), LE_DECOMPRESSION_FAILED);
    NVLanguageTable::SetString(LE_DECOMPRESSION_FAILED, L"Image Decompression Failed");
}

class GermanLocale : public NTest::CCompiledLocale {};

TEST_F(GermanLocale, NumbersIgnoreTheUsersLocale) {
    if (!Use("de_DE")) GTEST_FAIL() << "de_DE locale sources missing (the package locales)";
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", 12.5);
    EXPECT_STREQ(buf, "12,50") << "the locale is in force";
    EXPECT_EQ(Format(12.5, -5), L"12.50 mm");
    std::setlocale(LC_ALL, "C");
}

class ImagerLabel : public NTest::CRegistryTest {};

TEST_F(ImagerLabel, SpacesWrittenBySqliteGiveTheTablesLabel) {
    CGKey key = MachineKey(L"modules\\Common\\ImageAnnotations\\Distance");
    ASSERT_TRUE(key.SetTagCString(L"ImagerString", L"placeholder"));
    std::string out;
    ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' \"UPDATE vals SET data='   ' WHERE name='ImagerString'\" 2>&1",
                         &out),
              0)
        << out;
    EXPECT_EQ(NVLanguageTable::GetString(LE_IMAGER), L"(imager)");
    // Read once: a translation later does not change it.
    NVLanguageTable::SetString(LE_IMAGER, L"(Bildgeber)");
    EXPECT_EQ(NVLanguageTable::GetString(LE_IMAGER), L"(imager)");
}

} // namespace
