// The locale's case-blind collation and its keys: two keys compare as
// their texts collate, in de_DE, for short texts and for keys longer than
// a first guess of their size.
#include "platform/collator.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// The process's collation locale for the test's length.
class CCollateLocale {
public:
    explicit CCollateLocale(const char* name) : m_saved(std::setlocale(LC_COLLATE, nullptr)) {
        m_set = std::setlocale(LC_COLLATE, name) != nullptr;
    }
    ~CCollateLocale() { std::setlocale(LC_COLLATE, m_saved.c_str()); }
    bool IsSet() const { return m_set; }

private:
    std::string m_saved;
    bool m_set = false;
};

TEST(Collator, KeysCompareAsTheirTextsCollate) {
    const CCollateLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.IsSet()) << "scripts/deps.sh generates de_DE.UTF-8";
    const std::wstring longA(200, L'a');
    const struct {
        std::wstring a, b;
        int expected;
    } cases[] = {
        {L"M\u00fcller", L"Mustermann", -1},   // the umlaut sorts with its letter
        {L"meier", L"MEYER", -1},               // case is ignored ...
        {L"M\u00dcLLER", L"m\u00fcller", 0},    // ... entirely
        {L"Muller", L"M\u00fcller", -1},        // accents are not
        {L"", L"a", -1},
        {L"Doe, John", L"Doe, Johnny", -1},
        {longA + L"b", longA + L"B", 0},
        {longA + L"b", longA + L"c", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.a.c_str()).ToUtf8() + " / " + CString(c.b.c_str()).ToUtf8());
        std::string ka, kb;
        ASSERT_TRUE(NPlat::CollationKeyIgnoringCase(CString(c.a.c_str()), &ka));
        ASSERT_TRUE(NPlat::CollationKeyIgnoringCase(CString(c.b.c_str()), &kb));
        EXPECT_EQ(Sign(NPlat::CollateIgnoringCase(CString(c.a.c_str()), CString(c.b.c_str()))), c.expected);
        EXPECT_EQ(Sign(ka.compare(kb)), c.expected);
        EXPECT_EQ(Sign(kb.compare(ka)), -c.expected);
    }
}

} // namespace
