// Test support for hanging protocols: a private registry with the
// configuration key of one module, and the cells of a data-selection array.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/tests/registry_fixture.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hpsets.h"
#include "platform/comauto.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <string>

namespace NTest {

// A protocol of a single series area with the given name and priority.
inline std::unique_ptr<CVHangingProtocol> MakeHP(const CString& name, int priority, bool isDefault = true,
                                                 const CString& selection = CString()) {
    auto hp = std::make_unique<CVHangingProtocol>(
        L"[L LayoutName(\"" + name + L"\") SplitNone [S No(0) SplitNone [V No(0) V] S] L]", selection,
        CCtlMonitorConfig{1, 2}, isDefault, true);
    hp->SetPriority(priority);
    return hp;
}

class CHPRegistryTest : public CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        MachineKey(L"Modules\\Viewing\\HangingProtocols");
    }
    // The module's "HangingProtocols" key, layered over a machine copy.
    static CGKey ConfigKey() {
        CGKey key;
        EXPECT_TRUE(key.OpenUser(L"Modules\\Viewing\\HangingProtocols"));
        return key;
    }
    // Writes the protocols as a new set under the configuration key.
    static void StoreSet(const CString& setName, std::vector<std::unique_ptr<CVHangingProtocol>> protocols) {
        CGKeyEnumParent parent;
        ASSERT_TRUE(parent.SetKey(ConfigKey(), setName));
        RGQ<CVHangingProtocol> added, changed, set;
        RG<CVHangingProtocol*> removed;
        for (auto& hp : protocols) added.Add(std::move(hp));
        ASSERT_TRUE(NHPSets::SaveHPChanges(added, changed, removed, parent, set));
    }
    static std::string Names(const RGQ<CVHangingProtocol>& set) {
        std::string names;
        for (int i = 0; i < set.GetSize(); ++i) names += (i ? "," : "") + set[i]->GetName().ToUtf8();
        return names;
    }
    // A "DICOMTags" value of a modality.
    static void Tag(const wchar_t* modality, const wchar_t* description, DWORD tag) {
        CGKey key;
        ASSERT_TRUE(key.Open(ConfigKey(), CString(L"DICOMTags\\") + modality, true));
        ASSERT_TRUE(key.SetTagDWORD(description, tag));
    }
};

// One element of a data-selection array as text: "descr", "V:n" for a
// 2-byte and "L:n" for a 4-byte integer, "" when empty.
inline std::string Cell(const VARIANT& array, LONG study, LONG series, LONG entry, LONG field) {
    const LONG at[4] = {study, series, entry, field};
    VARIANT v;
    VariantInit(&v);
    if (FAILED(SafeArrayGetElement(array.parray, at, &v))) return "<out of bounds>";
    std::string text;
    switch (v.vt) {
    case VT_BSTR: text = CString(v.bstrVal).ToUtf8(); break;
    case VT_I2: text = "V:" + std::to_string(v.iVal); break;
    case VT_I4: text = "L:" + std::to_string(v.lVal); break;
    case VT_EMPTY: break;
    default: text = "<type " + std::to_string(v.vt) + ">";
    }
    VariantClear(&v);
    return text;
}

inline std::vector<LONG> Dimensions(const VARIANT& array) {
    std::vector<LONG> dims;
    for (UINT d = 1; d <= SafeArrayGetDim(array.parray); ++d) {
        LONG lower = 0, upper = 0;
        SafeArrayGetLBound(array.parray, d, &lower);
        SafeArrayGetUBound(array.parray, d, &upper);
        dims.push_back(upper - lower + 1);
    }
    return dims;
}

} // namespace NTest
