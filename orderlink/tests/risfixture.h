// Test support of the RIS manager's tests: a private registry with the
// "HIS_RIS" key, scripted implementations installed below it, and a fresh
// manager per test.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/tests/registry_fixture.h"
#include "orderlink/risdll.h"
#include "orderlink/risfacade.h"
#include "orderlink/rislist.h"
#include "orderlink/rismanager.h"
#include "orderlink/rismetalistitem.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace NTest {

// What a scripted implementation's GetErrorText answers with its call log.
constexpr RISRESULT kScriptedLog = RisCode(0x7FFF0000u);
// ... with the return keys its last series or image query asked for.
constexpr RISRESULT kScriptedAsked = RisCode(0x7FFF0002u);

class CRisTest : public CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        ASSERT_TRUE(m_base.OpenVestral(L"HIS_RIS", true));
        m_log = std::make_unique<CLogCapture>(m_dir / "log.txt");
    }
    void TearDown() override {
        if (auto* manager = CRRisManager::Instance()) manager->Terminate();
        m_log.reset();
        m_base.Close();
        CRegistryTest::TearDown();
    }

    // The machine key of an implementation, with its "FileName".
    CGKey Implementation(const CString& keyName, const CString& fileName) {
        CGKey key;
        EXPECT_TRUE(key.Open(m_base, L"Implementation\\" + keyName, true));
        if (!fileName.IsEmpty()) {
            EXPECT_TRUE(key.SetTagCString(L"FileName", fileName));
        }
        return key;
    }
    // A scripted implementation serving the given functions.
    CGKey Scripted(const CString& keyName, const CString& shortName, std::initializer_list<int> functions) {
        CGKey key = Implementation(keyName, CString::FromUtf8(ORDERLINK_SCRIPTED));
        key.SetTagCString(L"ShortName", shortName);
        RG<CString> texts;
        for (int f : functions) texts.Add(CString::FromUtf8(std::to_string(f)));
        key.SetTagRGCString(L"Functions", texts);
        return key;
    }
    void Assign(const CString& function, std::initializer_list<const wchar_t*> names) {
        CGKey key;
        ASSERT_TRUE(key.Open(m_base, L"Functionality\\" + function, true));
        RG<CString> list;
        for (const wchar_t* n : names) list.Add(n);
        ASSERT_TRUE(key.SetTagRGCString(L"Implementation", list));
    }
    CRRisManager* Manager() { return CRRisManager::Instance(); }
    bool Init() { return Manager()->Init(m_base); }
    // The call log of the loaded implementation at an index.
    std::string Calls(int index) {
        CRRisDll* dll = Manager()->GetDll(index);
        return dll && dll->Implementation() ? dll->Implementation()->Access()->GetErrorText(kScriptedLog).ToUtf8()
                                            : std::string("<none>");
    }

    CGKey m_base;
    std::unique_ptr<CLogCapture> m_log;
};

} // namespace NTest
