// Test support for Common's start: a private registry with the
// installation's application key, the user's language for Common's log
// texts, a fresh worklist view manager, and the stores as sqlite3 reads them.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/registry.h"
#include "paneforge/framework/uiwinapp.h"
#include "pixelvane/annot.h"
#include "pixelvane/displaysettings.h"
#include "platform/registry.h"
#include "queuegrid/control/wlviewmgr.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

namespace NTest {

class CCommonEntryTest : public CRegistryTest {
protected:
    static void SetUpTestSuite() { CGUserInfo::Instance()->SetLanguage(L"en-us"); }
    void SetUp() override {
        CRegistryTest::SetUp();
        FreshStore();
    }
    // The managers that keep keys go before the registry does at exit.
    void TearDown() override {
        CUIWLViewMgr::Instance()->Terminate();
        CVDisplaySettingsMgr::Instance()->Terminate();
        CRegistryTest::TearDown();
    }

    // Empty stores of their own, for a case of a table; the application
    // key made as the installation makes it.
    void FreshStore() {
        const std::string dir = m_dir / ("case" + std::to_string(m_stores++));
        ::mkdir(dir.c_str(), 0755);
        NTest::MakeDataRoot(dir + "/root");
        ::setenv("LUMIVUE_ROOT", (dir + "/root").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir + "/xdg").c_str(), 1);
        MachineKey();
        // Views of an earlier registry go with their manager.
        CUIWLViewMgr::Instance()->Terminate();
        CVAnnot::SetPermissionEditText(true);
        CUIWinApp::SetPermissionCustomizeUI(true);
    }

    // A value of any type written straight into one hive, below the
    // application key.
    static void RawValue(HKEY root, const CString& path, const wchar_t* name, const RG<BYTE>& data, DWORD type) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(root, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), path), KEY_ALL_ACCESS, true));
        ASSERT_TRUE(key.SetValue(name, data, type));
    }
    static void RawStrings(HKEY root, const CString& path, const wchar_t* name, const RG<CString>& values) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(root, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), path), KEY_ALL_ACCESS, true));
        ASSERT_TRUE(key.SetValue(name, values));
    }
    static void RawText(HKEY root, const CString& path, const wchar_t* name, const CString& text) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(root, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), path), KEY_ALL_ACCESS, true));
        ASSERT_TRUE(key.SetValue(name, text));
    }
    static void RawKey(HKEY root, const CString& path) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(root, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), path), KEY_ALL_ACCESS, true));
    }

    // "sqlite3 <store> .dump" of the machine and the user store.
    std::string DumpStores() const {
        std::string all;
        for (const std::string& file : {MachineFile(), UserFile()}) {
            if (::access(file.c_str(), F_OK) != 0) {
                all += file + ": none\n";
                continue;
            }
            std::string out;
            EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + file + "' .dump 2>&1", &out), 0)
                << "sqlite3 (Debian package sqlite3) is needed: " << out;
            all += file + ":\n" + out;
        }
        return all;
    }

    // Every value below the application key as sqlite3 reads it, by
    // "M:" (machine) or "U:" (user), the path below the application key
    // with "/", and the value name; strings of a list are joined by "|".
    std::map<std::string, std::string> StoredValues() const {
        std::map<std::string, std::string> values;
        const std::string query =
            "WITH RECURSIVE p(id, path) AS (SELECT id, name FROM keys WHERE parent NOT IN (SELECT id FROM keys)"
            " UNION ALL SELECT k.id, p.path || '/' || k.name FROM keys k JOIN p ON k.parent = p.id)"
            " SELECT p.path || '|' || v.name || '|' || hex(v.data) FROM vals v JOIN p ON v.key = p.id"
            " UNION ALL SELECT p.path || '||' FROM p";
        const std::string app = "/Lumivue/8.0";
        for (const auto& [hive, file] : {std::pair{"M:", MachineFile()}, std::pair{"U:", UserFile()}}) {
            // A store nobody wrote to holds nothing.
            if (::access(file.c_str(), F_OK) != 0) continue;
            std::string out;
            EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + file + "' \"" + query + "\" 2>&1", &out), 0) << out;
            for (std::size_t at = 0; at < out.size();) {
                const std::size_t end = out.find('\n', at);
                const std::string line = out.substr(at, end - at);
                at = end == std::string::npos ? out.size() : end + 1;
                const std::size_t bar = line.rfind('|');
                const std::size_t nameBar = bar == std::string::npos ? bar : line.rfind('|', bar - 1);
                if (nameBar == std::string::npos) continue;
                std::string path = line.substr(0, nameBar);
                const std::size_t under = path.find(app);
                if (under == std::string::npos) continue;
                path = path.substr(under + app.size());
                if (!path.empty()) path.erase(0, 1);
                const std::string name = line.substr(nameBar + 1, bar - nameBar - 1);
                std::string data;
                for (std::size_t h = bar + 1; h + 1 < line.size(); h += 2)
                    data += static_cast<char>(std::stoi(line.substr(h, 2), nullptr, 16));
                while (!data.empty() && data.back() == '\0') data.pop_back();
                for (char& c : data)
                    if (c == '\0') c = '|';
                // A key without values shows as its path alone.
                values[std::string(hive) + path + (name.empty() && bar == nameBar + 1 ? "" : "|" + name)] = data;
            }
        }
        return values;
    }

private:
    int m_stores = 0;
};

} // namespace NTest
