// Test support of the reporting module: a private registry with the
// installation's application key (read back with sqlite3), the log in a file
// of the test's own, and the module's process-wide objects put back before
// and after each test.
#pragma once

#include "entry_fixture.h"
#include "hostdouble.h"
#include "pydicom_files.h"

#include "orderlink/risenums.h"
#include "orderlink/rismanager.h"
#include "paneforge/framework/permissiondb.h"
#include "reports/reportsentry.h"
#include "reports/reportsfactory.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/settings/settingmgr.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NTest {

// A study of pydicom's CT_small in one series.
inline std::unique_ptr<CDStudy> CtSmallStudy() {
    auto study = std::make_unique<CDStudy>();
    auto series = std::make_unique<CDSeries>();
    series->AddImage(std::make_unique<CDImage>(CString::FromUtf8(PydicomTestFile("CT_small.dcm"))));
    study->AddSeries(std::move(series));
    return study;
}

// The folder of the module's report pages and report prototype.
inline std::string ReportPages() { return LV_REPORTS_DATA "/../../data"; }

class CReportsTest : public CCommonEntryTest {
protected:
    void SetUp() override {
        CCommonEntryTest::SetUp();
        ResetModule();
        m_log = std::make_unique<CLogCapture>(m_dir / "reports.log");
    }
    void TearDown() override {
        ResetModule();
        m_log.reset();
        CCommonEntryTest::TearDown();
    }

    // The module as before its start: settings unread, permissions granted,
    // no RIS implementation loaded, nothing revoked, no reporter held.
    static void ResetModule() {
        CSettingMgr::Instance()->Terminate();
        // The host of the last start is gone.
        CReportsModuleInfo* info = CReportsModuleInfo::Instance();
        info->Init(0, nullptr);
        info->SetSystemInfo(nullptr);
        info->ReadPermissions();
        CReportsFactory::Instance()->ReleaseHeldReporter();
        if (CRRisManager* manager = CRRisManager::Instance()) manager->Terminate();
        CPermissionDatabase::Instance()->ResetRevokedPermissions();
    }
    // A fresh store and module, for a case of a table.
    void FreshCase() {
        ResetModule();
        FreshStore();
    }

    std::vector<std::string> Logged(int id) const { return m_log->Logged(id); }

    // The values below the module key as sqlite3 reads them: "<path below
    // the module key>|<name>" ("|<name>" for the key's own), lists joined by "|".
    std::map<std::string, std::string> ModuleValues() const {
        std::map<std::string, std::string> values;
        const std::string prefix = "M:Modules/Reports";
        for (const auto& [name, data] : StoredValues()) {
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string rest = name.substr(prefix.size());
            if (rest.empty() || (rest[0] != '/' && rest[0] != '|')) continue;
            values[rest[0] == '/' ? rest.substr(1) : rest] = data;
        }
        return values;
    }
    // The names of the values of one key below the module key ("" the module key).
    std::vector<std::string> ValueNames(const std::string& path) const {
        std::vector<std::string> names;
        const std::string head = path + "|";
        for (const auto& [name, data] : ModuleValues())
            if (name.compare(0, head.size(), head) == 0 && name.size() > head.size())
                names.push_back(name.substr(head.size()));
        return names;
    }
    // The keys below "Profiles" that hold values.
    std::vector<std::string> ProfileKeys() const {
        std::vector<std::string> keys;
        for (const auto& [name, data] : ModuleValues()) {
            if (name.compare(0, 9, "Profiles/") != 0) continue;
            const std::string key = name.substr(9, name.find('|') - 9);
            if (keys.empty() || keys.back() != key) keys.push_back(key);
        }
        return keys;
    }

    // Runs SQL against the machine store with the sqlite3 program; "@module"
    // stands for the id of the module key, which must exist.
    void Sql(std::string sql) const {
        const std::string module =
            "(SELECT k.id FROM keys k JOIN keys p ON k.parent = p.id WHERE k.folded = 'reports' AND p.folded = "
            "'modules')";
        for (std::size_t at; (at = sql.find("@module")) != std::string::npos;) sql.replace(at, 7, module);
        const std::string file = m_dir / "seed.sql";
        std::ofstream(file) << sql;
        std::string out;
        ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' < '" + file + "' 2>&1", &out), 0) << out;
    }
    static std::string Quote(const std::string& text) {
        std::string out = "'";
        for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    }
    static std::string Folded(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    // A text (type 1) or list (type 7) value of the module key, written with sqlite3.
    void SeedText(const std::string& name, const std::string& value) const {
        Sql("INSERT INTO vals(key, name, folded, type, data) VALUES(@module, " + Quote(name) + ", " +
            Quote(Folded(name)) + ", 1, " + Quote(value) + ");");
    }
    void SeedList(const std::string& name, const std::vector<std::string>& lines) const {
        std::string data = "''";
        for (const std::string& line : lines) data += " || " + Quote(line) + " || char(0)";
        Sql("INSERT INTO vals(key, name, folded, type, data) VALUES(@module, " + Quote(name) + ", " +
            Quote(Folded(name)) + ", 7, " + data + ");");
    }

    // How many RIS implementations serve a function.
    enum EServing { kNone = 0, kOnce = 1, kMany = 2 };
    // Two scripted RIS implementations, "A" and "B", that implement the
    // result functions; each function is served by as many as given (none,
    // "A", or both), and the RIS layer starts over them.
    void InstallRis(const std::map<ERisFunction, EServing>& serving) {
        CGKey base;
        ASSERT_TRUE(base.OpenVestral(L"HIS_RIS", true));
        const std::pair<const wchar_t*, const char*> plugins[] = {{L"A", ORDERLINK_SCRIPTED}, {L"B", ORDERLINK_SCRIPTED2}};
        for (const auto& [name, file] : plugins) {
            CGKey key;
            ASSERT_TRUE(key.Open(base, CString(L"Implementation\\") + name, true));
            ASSERT_TRUE(key.SetTagCString(L"FileName", CString::FromUtf8(file)));
            ASSERT_TRUE(key.SetTagCString(L"ShortName", name));
            ASSERT_TRUE(key.SetTagRGCString(L"Functions", {L"8", L"9", L"12", L"13"}));
        }
        for (const auto& [function, count] : serving) {
            static const std::map<ERisFunction, const wchar_t*> kNames = {
                {RIS_FUNC_RESULT, L"Result"}, {RIS_FUNC_INTERPRETATION, L"Interpretation"},
                {RIS_FUNC_RESULT_STORE, L"ResultStore"}, {RIS_FUNC_RESULT_RETRIEVE, L"ResultRetrieve"}};
            CGKey key;
            ASSERT_TRUE(key.Open(base, CString(L"Functionality\\") + kNames.at(function), true));
            RG<CString> names;
            if (count >= kOnce) names.Add(L"A");
            if (count >= kMany) names.Add(L"B");
            ASSERT_TRUE(key.SetTagRGCString(L"Implementation", names));
        }
        ASSERT_TRUE(CRRisManager::Instance()->Init(base));
    }

    std::unique_ptr<CLogCapture> m_log;
};

} // namespace NTest
