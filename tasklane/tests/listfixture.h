// Test support of the list-definition tests: a private registry per test
// with the log captured, and the implementation key of "Lumivue Default".
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/tests/registry_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace NTest {

class CListTest : public CRegistryTest {
protected:
    // Definitions take new UIDs from the process's generator.
    static void SetUpTestSuite() { CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"113"); }
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<CLogCapture>(m_dir / "log.txt");
    }
    void TearDown() override {
        m_log.reset();
        CRegistryTest::TearDown();
    }

    // The path of the implementation key below HKEY_LOCAL_MACHINE.
    static CString KeyPath() { return CGKey::GetKeyVestralPrefix() + L"\\HIS_RIS\\Implementation\\Lumivue Default"; }
    // A key below the implementation key (empty: the key itself), created.
    static CGKey Sub(const CString& path) {
        CGKey key;
        EXPECT_TRUE(key.OpenRemote(HKEY_LOCAL_MACHINE, path.IsEmpty() ? KeyPath() : KeyPath() + L"\\" + path, true))
            << path.ToUtf8();
        return key;
    }
    // A multi-string value as one text, lines joined by "|".
    static std::string Lines(const CGKey& key, const wchar_t* name) {
        RG<CString> lines;
        if (!key.GetTagRGCString(&lines, name)) return "<absent>";
        std::string out;
        for (int i = 0; i < lines.GetSize(); ++i) out += (i ? "|" : "") + lines[i].ToUtf8();
        return out;
    }

    // What sqlite3 shows of the machine store.
    std::string Sql(const std::string& select) {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' \"" + select + "\" 2>&1", &out), 0) << select << out;
        return out;
    }

    std::unique_ptr<CLogCapture> m_log;
};

} // namespace NTest
