// Font descriptions: their text form, the sizes they turn into, defaults
// that follow the user-interface language, and fonts shared through the pool.
#include "widgetry/fontinfo.h"

#include "basecraft/guserinfo.h"

#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using NTest::CLogCapture;

class FontInfo : public NTest::CRegistryTest {
protected:
    void TearDown() override {
        CGUserInfo::Instance()->SetLanguage(m_language);
        NTest::CRegistryTest::TearDown();
    }
    CString m_language = CGUserInfo::Instance()->GetLanguage();
};

CString FaceOf(CCtlFontInfo& info) {
    LOGFONTW lf;
    EXPECT_TRUE(info.GetLogFont(&lf));
    return CString(std::wstring(lf.lfFaceName));
}

TEST_F(FontInfo, TheTextFormRoundTrips) {
    struct Case {
        const wchar_t* face;
        unsigned long size;
        unsigned long color;
        CCtlFontInfo::EOrientation orientation;
        bool antiAliasing;
        const wchar_t* readFace; // what comes back
    } cases[] = {
        {L"Arial", 80, 0x0000ff, CCtlFontInfo::ORIENTATION_0, true, L"Arial"},
        {L"Courier", 90, 0xabcdef, CCtlFontInfo::ORIENTATION_90, false, L"Courier"},
        {L"Liberation \"Serif\"", 100, 0, CCtlFontInfo::ORIENTATION_270, true, L"Liberation \"Serif\""},
        {L"Helvetica", 140, 0x10, CCtlFontInfo::ORIENTATION_180, true, L"Helvetica"},
        {L"A face of forty characters, far too long", 120, 1, CCtlFontInfo::ORIENTATION_0, true,
         L"A face of forty characters, far"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.face).ToUtf8());
        CCtlFontInfo info(c.face, c.size, c.color, c.antiAliasing);
        info.SetOrientation(c.orientation);
        const CString text = info.ToString();
        CCtlFontInfo read(L"Other", 300, 0x123456, !c.antiAliasing);
        ASSERT_TRUE(read.FromString(text)) << text.ToUtf8();
        EXPECT_EQ(read.GetFaceName(), CString(c.readFace));
        EXPECT_EQ(read.GetSize(), c.size) << "within rounding";
        EXPECT_EQ(read.GetColor(), c.color);
        EXPECT_EQ(read.GetOrientation(), c.orientation);
        EXPECT_EQ(read.GetAllowAntiAliasing(), c.antiAliasing);
        EXPECT_EQ(read.ToString(), text);
    }
    // The form itself: numbers, the face quoted with its quote escaped, the colour in hexadecimal.
    CCtlFontInfo quoted(L"My \"Font\"", 80, 0xff00, true);
    EXPECT_EQ(quoted.ToString(), CString(L"-11 0 0 0 0 0 0 0 1 0 0 4 0 \"My \\\"Font\\\"\" ff00"));
}

TEST_F(FontInfo, StoredHeightsAreNinetySixDotsPerInch) {
    struct Case {
        const wchar_t* text;
        unsigned long size;
    } cases[] = {{L"-11 0 0 0 400 0 0 0 1 0 0 4 0 \"Arial\" 0", 80},
                 {L"-13 0 0 0 700 0 0 0 1 0 0 3 0 \"Arial\" 0", 100},
                 {L"-16 0 0 0 400 0 0 0 1 0 0 4 0 Arial 0", 120},
                 {L"-19 0 0 0 400 0 0 0 1 0 0 4 0 \"Arial\" 0", 140}};
    for (const Case& c : cases) {
        CCtlFontInfo info;
        ASSERT_TRUE(info.FromString(c.text));
        EXPECT_EQ(info.GetSize(), c.size) << CString(c.text).ToUtf8();
    }
}

TEST_F(FontInfo, UnreadableTextsChangeNothing) {
    CLogCapture log(m_dir / "log.txt");
    for (const wchar_t* text : {L"", L"-11 0 0 0", L"-11 0 0 zero 400 0 0 0 1 0 0 4 0 \"Arial\" 0"}) {
        CCtlFontInfo info(L"Courier", 100, 0x42, true);
        EXPECT_FALSE(info.FromString(text)) << CString(text).ToUtf8();
        EXPECT_EQ(info.GetFaceName(), CString(L"Courier"));
        EXPECT_EQ(info.GetSize(), 100u);
        EXPECT_EQ(info.GetColor(), 0x42u);
    }
    EXPECT_EQ(log.Logged(12841).size(), 2u) << "the empty text is no failure to log";
}

TEST_F(FontInfo, SizesOutsideTheRangeBecomeEightPoints) {
    for (unsigned long size : {0ul, 5000ul}) {
        CCtlFontInfo info(L"Arial", size);
        LOGFONTW lf;
        ASSERT_TRUE(info.GetLogFont(&lf));
        EXPECT_EQ(info.GetSize(), 80u);
        EXPECT_EQ(lf.lfHeight, -11) << "8 points at 96 pixels per inch";
    }
}

TEST_F(FontInfo, DefaultDescriptionsFollowTheLanguage) {
    struct Case {
        const wchar_t* language;
        const wchar_t* face;
    } cases[] = {{L"ja-jp", L"MS Mincho"},          {L"ko-kr", L"Gulim"}, {L"zh-cn", L"Simsun"}, {L"zh-tw", L"MingLiU"},
                 {L"ru-ru", L"Helvetica Cyrillic"}, {L"de-de", L"Arial"}, {L"JA-JP", L"Arial"}};
    for (const Case& c : cases) {
        CGUserInfo::Instance()->SetLanguage(c.language);
        CCtlFontInfo info(CString(), 80);
        EXPECT_TRUE(info.IsDefault());
        EXPECT_EQ(info.GetFaceName(), CString(c.face)) << CString(c.language).ToUtf8();
        EXPECT_EQ(FaceOf(info), CString(c.face));
        // It stays a default description in its text form.
        CCtlFontInfo read(L"Courier");
        ASSERT_TRUE(read.FromString(info.ToString()));
        EXPECT_TRUE(read.IsDefault());
    }
}

TEST_F(FontInfo, EqualDescriptionsShareOneFont) {
    CCtlFontInfo a(L"Arial", 100, 0), b(L"Arial", 100, 0);
    ASSERT_NE(a.GetFont(), nullptr);
    EXPECT_EQ(a.GetFont()->GetSafeHandle(), b.GetFont()->GetSafeHandle());
    EXPECT_TRUE(a.IsEqual(b));
    b.SetColor(0xff);
    EXPECT_EQ(a.GetFont()->GetSafeHandle(), b.GetFont()->GetSafeHandle()) << "a colour makes no font";
    EXPECT_FALSE(a.IsEqual(b));
    CCtlFontInfo copy(a);
    EXPECT_TRUE(copy.IsEqual(a));
    b.SetColor(0);
    b.SetAllowAntiAliasing(false);
    EXPECT_NE(a.GetFont()->GetSafeHandle(), b.GetFont()->GetSafeHandle());
    b.SetAllowAntiAliasing(true);
    b.SetSize(120);
    EXPECT_FALSE(a.IsEqual(b));
    LOGFONTW lf;
    ASSERT_TRUE(b.GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, -16);
}

TEST_F(FontInfo, DescriptionsInTheRegistry) {
    CGKey key = MachineKey(L"Fonts");
    CCtlFontInfo info(L"Courier", 90, 0x808080, false);
    info.SaveToRegistry(&key, L"Annotation");
    EXPECT_EQ(key.GetTagCString(L"AnnotationFont", CString()), info.ToString());
    CCtlFontInfo read;
    read.RestoreFromRegistry(key, L"Annotation", CString());
    EXPECT_TRUE(read.IsEqual(info));
    // A missing value takes the default text, which is stored.
    CCtlFontInfo fallback;
    fallback.RestoreFromRegistry(key, L"Overlay", info.ToString());
    EXPECT_TRUE(fallback.IsEqual(info));
    EXPECT_EQ(key.GetTagCString(L"OverlayFont", CString()), info.ToString());
}

} // namespace
