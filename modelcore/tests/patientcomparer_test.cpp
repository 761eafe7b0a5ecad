// Patient matching: by name, by patient ID or by both as the installation
// configures it, with names normalised and compared by the locale's
// collation without regard to case, and IDs compared exactly.
#include "modeltest.h"

#include "basecraft/tests/registry_fixture.h"
#include "modelcore/patientcomparer.h"

#include <gtest/gtest.h>

#include <optional>

using NTest::MakeSet;

namespace {

class PatientComparer : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log.emplace(m_dir / "log.txt");
    }
    void TearDown() override {
        m_log.reset();
        CRegistryTest::TearDown();
    }

    // Writes the two values of the library key; nullopt leaves one out.
    static void Configure(std::optional<DWORD> name, std::optional<DWORD> id) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(CString(), true));
        if (name) key.SetTagDWORD(L"ComparePatientName", *name);
        if (id) key.SetTagDWORD(L"ComparePatientId", *id);
    }

    // "name|type|data" of each comparer value in the machine store, as sqlite3 reads them.
    std::string StoredValues() const {
        std::string out;
        if (!NTest::Exists(MachineFile())) return out;
        NTest::Run("sqlite3 '" + MachineFile() +
                       "' \"SELECT name, type, data FROM vals WHERE name LIKE 'ComparePatient%' ORDER BY name\" 2>&1",
                   &out);
        return out;
    }

    std::optional<NTest::CLogCapture> m_log;
};

struct SPatient {
    const wchar_t* id;
    const wchar_t* name;
};

std::unique_ptr<NDcm::CSet> Set(const SPatient& p) {
    return MakeSet({{NDcm::tagPatientID, p.id}, {NDcm::tagPatientName, p.name}});
}

TEST_F(PatientComparer, TheConfiguredRuleDecides) {
    enum EConfig { both, namesOnly, idsOnly };
    const struct {
        EConfig config;
        SPatient a, b;
        bool same;
        bool nearMatch; // logged as IDs that differ only in case
    } cases[] = {
        // IDs of schemes that tell case apart name different patients.
        {both, {L"ab12", L"Doe, John"}, {L"AB12", L"DOE^JOHN^"}, false, true},
        {both, {L"ab12", L"Doe, John"}, {L"ab12", L"DOE^JOHN^"}, true, false},
        {both, {L"ab12", L"Doe,John "}, {L"ab12", L"doe^john"}, true, false},
        {both, {L"ab12", L"Doe, John"}, {L"ab12", L"Doe^Jon"}, false, false},
        {both, {L"ab12", L"Doe, John"}, {L"ab13", L"Doe, John"}, false, false},
        // Case is ignored in names beyond ASCII too; accents are kept.
        {both, {L"7", L"M\u00DCLLER^J\u00C9R\u00D4ME"}, {L"7", L"m\u00FCller^j\u00E9r\u00F4me"}, true, false},
        {both, {L"7", L"M\u00FCller^Hans"}, {L"7", L"Muller^Hans"}, false, false},
        {both, {nullptr, nullptr}, {L"", L""}, true, false},
        {namesOnly, {L"1", L"Doe, John"}, {L"2", L"DOE^JOHN"}, true, false},
        {namesOnly, {L"ab12", L"Doe, John"}, {L"AB12", L"Roe^John"}, false, false},
        {idsOnly, {L"1", L"Doe^John"}, {L"1", L"Roe^Richard"}, true, false},
        {idsOnly, {L"ab12", L"Doe^John"}, {L"AB12", L"Doe^John"}, false, true},
    };
    for (const auto& c : cases) {
        Configure(c.config != idsOnly, c.config != namesOnly);
        CPatientComparer comparer;
        comparer.ReadFromRegistry();
        const std::size_t before = m_log->Logged(10235).size();
        const std::string what =
            CString(c.a.name ? c.a.name : L"-").ToUtf8() + " / " + CString(c.b.name ? c.b.name : L"-").ToUtf8();
        EXPECT_EQ(comparer.IsSamePatient(*Set(c.a), *Set(c.b)), c.same) << what;
        EXPECT_EQ(comparer.IsSamePatient(*Set(c.b), *Set(c.a)), c.same) << what;
        const std::vector<std::string> logged = m_log->Logged(10235);
        EXPECT_EQ(logged.size() - before, c.nearMatch ? 2u : 0u) << what;
    }
    // The near match names the studies, not the IDs.
    CPatientComparer comparer;
    const auto a = MakeSet({{NDcm::tagPatientID, L"ab12"}, {NDcm::tagStudyInstanceUID, L"2.25.1"}});
    const auto b = MakeSet({{NDcm::tagPatientID, L"AB12"}, {NDcm::tagStudyInstanceUID, L"2.25.2"}});
    EXPECT_FALSE(comparer.IsSamePatient(*a, *b));
    EXPECT_EQ(m_log->Logged(10235).back(),
              "patient IDs differ only in letter case, taken as different patients (studies 2.25.1 and 2.25.2)");
}

TEST_F(PatientComparer, AnEmptyStoreGetsBothValuesStoredAsTrue) {
    EXPECT_EQ(StoredValues(), "");
    CPatientComparer comparer;
    comparer.ReadFromRegistry();
    EXPECT_EQ(StoredValues(), "ComparePatientId|4|1\nComparePatientName|4|1\n");
    EXPECT_EQ(comparer.GetPatientInstanceID(*Set({L"ab12", L"Doe, John"})), L"DOE^JOHN\\ab12");

    // Writing stores the flags as read, whatever the store holds by then.
    Configure(1, 0);
    CPatientComparer namesOnly;
    namesOnly.ReadFromRegistry();
    Configure(0, 1);
    namesOnly.WriteToRegistry();
    EXPECT_EQ(StoredValues(), "ComparePatientId|4|0\nComparePatientName|4|1\n");
}

TEST_F(PatientComparer, NeitherRuleMeansBothOnceLoggedPerReading) {
    Configure(0, 0);
    CGKey key;
    ASSERT_TRUE(key.OpenVestral(CString(), false));
    const std::string message = key.GetName().ToUtf8() + ": invalid patient compare configuration - reverting to "
                                                         "'name and ID'";
    CPatientComparer comparer;
    comparer.ReadFromRegistry();
    EXPECT_EQ(m_log->Logged(10218), std::vector<std::string>{message});
    comparer.ReadFromRegistry();
    EXPECT_EQ(m_log->Logged(10218), (std::vector<std::string>{message, message}));
    // Names and IDs both count; the stored values stay as they were.
    EXPECT_FALSE(comparer.IsSamePatient(*Set({L"1", L"Doe^John"}), *Set({L"1", L"Roe^John"})));
    EXPECT_FALSE(comparer.IsSamePatient(*Set({L"1", L"Doe^John"}), *Set({L"2", L"Doe^John"})));
    EXPECT_TRUE(comparer.IsSamePatient(*Set({L"1", L"Doe^John"}), *Set({L"1", L"DOE, JOHN"})));
    EXPECT_EQ(StoredValues(), "ComparePatientId|4|0\nComparePatientName|4|0\n");
}

TEST_F(PatientComparer, InstanceIDsUnderEachRule) {
    const struct {
        DWORD name, id;
        SPatient patient;
        const wchar_t* instance;
    } cases[] = {{1, 1, {L"ab12", L"Doe, John^^"}, L"DOE^JOHN\\ab12"},
                 {1, 1, {L"ab12", nullptr}, L"ab12"},
                 {1, 0, {L"ab12", L"Miller, Hans , "}, L"MILLER^HANS"},
                 {0, 1, {L"ab12", L"Doe, John"}, L"ab12"}};
    for (const auto& c : cases) {
        Configure(c.name, c.id);
        CPatientComparer comparer;
        comparer.ReadFromRegistry();
        EXPECT_EQ(comparer.GetPatientInstanceID(*Set(c.patient)), c.instance) << CString(c.instance).ToUtf8();
    }
}

// Patients of trees are compared by the values they show, by the process's
// comparer (name and ID in an empty store).
TEST_F(PatientComparer, PatientsOfTreesCompareTheirIDsExactly) {
    auto patient = [](const wchar_t* id, const wchar_t* name) {
        auto made = std::make_unique<CDPatient>();
        made->SetPatientID(id);
        made->SetPatientName(name);
        return made;
    };
    EXPECT_FALSE(*patient(L"ab12", L"Doe, John") == *patient(L"AB12", L"DOE^JOHN^"));
    EXPECT_TRUE(*patient(L"ab12", L"Doe, John") == *patient(L"ab12", L"DOE^JOHN^"));
    EXPECT_FALSE(*patient(L"ab12", L"Doe, John") == *patient(L"ab12", L"Doe^Jane"));
    EXPECT_FALSE(IsSamePatient(*Set({L"ab12", L"Doe, John"}), *Set({L"AB12", L"DOE^JOHN^"})));
    EXPECT_TRUE(IsSamePatient(*Set({L"ab12", L"Doe, John"}), *Set({L"ab12", L"DOE^JOHN^"})));
    EXPECT_EQ(GetPatientInstanceID(*Set({L"ab12", L"Doe, John"})), L"DOE^JOHN\\ab12");
}

} // namespace
