// INI values and settings objects bound to a configuration key.
#include "basecraft/exceptions.h"
#include "basecraft/gkeysettings.h"
#include "basecraft/inifile.h"
#include "basecraft/tests/registry_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NTest::CRegistryTest;

CIniFile WriteIni(const NTest::CTempDir& dir, const std::string& content) {
    const std::string path = dir / "settings.ini";
    NTest::WriteFile(path, content);
    return CIniFile(CString::FromUtf8(path));
}

} // namespace

TEST(IniFile, ValuesAsTheProfileFunctionsReadThem) {
    NTest::CTempDir dir;
    const std::string longValue(300, 'v');
    const CIniFile ini = WriteIni(dir, "; comment\r\n"
                                       "[General]\r\n"
                                       "  Yes = YES\r\n"
                                       "True=True\n"
                                       "One=1\n"
                                       "Number=12abc\n"
                                       "Word=abc\n"
                                       "Empty=\n"
                                       "Pi = 3.25\n"
                                       "Quoted=\"  spaced  \"\n"
                                       "Long=" +
                                           longValue +
                                           "\n"
                                           "Umlaut=gr\xC3\xBC\xC3\x9F"
                                           "e\n"
                                           "[other]\n"
                                           "One=2\n"
                                           "[general]\n"
                                           "Late=ignored\n");
    EXPECT_TRUE(ini.GetIniValueBool(L"General", L"Yes"));
    EXPECT_TRUE(ini.GetIniValueBool(L"GENERAL", L"true"));
    EXPECT_FALSE(ini.GetIniValueBool(L"General", L"One"));
    EXPECT_FALSE(ini.GetIniValueBool(L"General", L"Missing"));
    EXPECT_EQ(ini.GetIniValueInt(L"General", L"Number"), 12);
    EXPECT_EQ(ini.GetIniValueInt(L"Other", L"one"), 2);
    EXPECT_EQ(ini.GetIniValueDouble(L"General", L"Pi"), 3.25);
    EXPECT_EQ(ini.GetIniValueString(L"General", L"Quoted"), CString(L"  spaced  "));
    EXPECT_EQ(ini.GetIniValueString(L"General", L"Long"), CString(std::string(259, 'v')));
    EXPECT_EQ(ini.GetIniValueString(L"General", L"Umlaut"), CString(L"gr\u00fc\u00dfe"));
    EXPECT_EQ(ini.GetIniValueString(L"General", L"Late"), CString()) << "the first section of a name counts";
    for (const wchar_t* key : {L"Word", L"Empty", L"Missing"}) {
        EXPECT_THROW(ini.GetIniValueInt(L"General", key), CIniFileParseException) << CString(key).ToUtf8();
        EXPECT_THROW(ini.GetIniValueDouble(L"General", key), CIniFileParseException) << CString(key).ToUtf8();
    }

    // A missing section or file reads as empty.
    EXPECT_EQ(ini.GetIniValueString(L"Nowhere", L"One"), CString());
    const CIniFile none(CString::FromUtf8(dir / "none.ini"));
    EXPECT_EQ(none.GetIniValueString(L"General", L"One"), CString());
    EXPECT_FALSE(none.GetIniValueBool(L"General", L"One"));
    EXPECT_THROW(none.GetIniValueInt(L"General", L"One"), CIniFileParseException);

    // UTF-16 files with their byte-order mark.
    const std::string utf16 = std::string("\xFF\xFE") + CString(L"[s]\r\nk=w\u00e9rt\r\n").ToUtf16LE();
    const CIniFile wide = WriteIni(dir, utf16);
    EXPECT_EQ(wide.GetIniValueString(L"s", L"k"), CString(L"w\u00e9rt"));
}

namespace {

// A settings object with a member of every kind.
class CViewSettings : public CGSettings {
public:
    bool flag = false;
    int count = 0;
    unsigned int limit = 0;
    double scale = 0;
    CString path;
    RG<CString> names;
    int notified = 0;
    int writes = 0;

    void SetCount(int v) { SetMember(&count, v, true); }
    void SetNames(const RG<CString>& v) { SetMember(&names, v, false); }
    void SetPath(const CString& v) { SetMember(&path, v, false, true); }
    bool Remove(const wchar_t* tag) { return RemoveValue(tag); }

protected:
    void ReadValues() override {
        ReadValue(&flag, L"Flag", true);
        ReadValue(&count, L"Count", 5, 1, 10);
        ReadValue(&limit, L"Limit", 100u);
        ReadValue(&scale, L"Scale", 0.1 + 0.2);
        ReadValue(&path, L"Path", L"%TSETTINGSDIR%/out", true);
        ReadValue(&names, L"Names", L"a\nb");
    }
    void WriteValues() override {
        ++writes;
        WriteValue(L"Flag", flag);
        WriteValue(L"Count", count);
        WriteValue(L"Limit", limit);
        WriteValue(L"Scale", scale);
        WriteValue(L"Path", path);
        WriteValue(L"Names", names);
    }
    void SendNotification() override { ++notified; }
};

class Settings : public CRegistryTest {};

} // namespace

TEST_F(Settings, BoundSettingsRoundTrip) {
    CGKey::AddExpand(L"TSETTINGSDIR", L"/data");
    CGKey key = MachineKey(L"Settings");
    ASSERT_TRUE(key.SetTagInt(L"Count", 42));
    CViewSettings s;
    ASSERT_TRUE(s.Init(key));
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.count, 10) << "limited to the range";
    EXPECT_EQ(s.limit, 100u);
    EXPECT_EQ(s.scale, 0.1 + 0.2);
    EXPECT_EQ(s.path, CString(L"/data/out"));
    EXPECT_EQ(s.names, (RG<CString>{L"a", L"b"}));
    EXPECT_TRUE(s.IsChanged()) << "tags were missing";

    ASSERT_TRUE(s.Write(false));
    EXPECT_EQ(s.writes, 1);
    EXPECT_FALSE(s.IsChanged());
    // Nothing changed: a second write leaves the key alone.
    ASSERT_TRUE(key.SetTagInt(L"Limit", 7));
    ASSERT_TRUE(s.Write(false));
    EXPECT_EQ(s.writes, 1);
    EXPECT_EQ(key.GetTagInt(L"Limit", 0), 7);

    // Setters mark a change only for a real one.
    s.SetCount(10);
    s.SetNames(RG<CString>{L"a", L"b"});
    EXPECT_FALSE(s.IsChanged());
    EXPECT_EQ(s.notified, 0);
    s.SetCount(3);
    EXPECT_TRUE(s.IsChanged());
    EXPECT_EQ(s.notified, 1);
    s.SetNames(RG<CString>{L"b", L"a"});
    s.SetPath(L"%TSETTINGSDIR%/new");
    EXPECT_EQ(s.path, CString(L"/data/new"));
    ASSERT_TRUE(s.Write(false));

    CViewSettings back;
    ASSERT_TRUE(back.Init(key));
    EXPECT_FALSE(back.IsChanged()) << "every tag is there now";
    EXPECT_EQ(back.count, 3);
    EXPECT_EQ(back.limit, 100u);
    EXPECT_EQ(back.scale, 0.1 + 0.2);
    EXPECT_EQ(back.names, (RG<CString>{L"b", L"a"}));
    EXPECT_EQ(back.path, CString(L"/data/new"));

    // A removed tag makes the next read mark the object changed again.
    EXPECT_TRUE(back.Remove(L"Flag"));
    back.Read(true);
    EXPECT_TRUE(back.IsChanged());
    EXPECT_EQ(back.notified, 1);

    // A write that fails keeps the object marked, so that a later one tries again.
    CGKey::SetUseRegistry(false);
    EXPECT_FALSE(back.Write(true));
    EXPECT_TRUE(back.IsChanged());
    CGKey::SetUseRegistry(true);
    EXPECT_TRUE(back.Write(false));
    EXPECT_TRUE(key.ExistsTag(L"Flag"));
}
