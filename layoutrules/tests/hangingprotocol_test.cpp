// Hanging protocols: their selection functions, renames, name checks, and
// their store in one numbered registry sub-key.
#include "hptest.h"

#include "basecraft/keyenum.h"
#include "basecraft/guserinfo.h"
#include "layoutrules/hangingprotocol.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

namespace {

const CCtlMonitorConfig kOneByTwo{1, 2};
const wchar_t kChest[] = L"[L LayoutName(\"Chest PA\") SplitNone [S No(0) SplitNone [V No(0) V] S] L]";

std::unique_ptr<CVHangingProtocol> Protocol(const CString& name, bool isDefault = true) {
    auto hp = std::make_unique<CVHangingProtocol>(CString(kChest), CString(), kOneByTwo, isDefault, true);
    hp->ModifyName(name);
    return hp;
}

std::vector<std::string> Lines(const CString& text) {
    std::vector<std::string> lines;
    std::string s = text.ToUtf8();
    for (std::size_t at; (at = s.find("\r\n")) != std::string::npos; s.erase(0, at + 2)) lines.push_back(s.substr(0, at));
    if (!s.empty()) lines.push_back(s + "<no line end>");
    return lines;
}

class HangingProtocolStore : public NTest::CHPRegistryTest {
protected:
    void SetUp() override {
        CHPRegistryTest::SetUp();
        ASSERT_TRUE(m_parent.SetKey(ConfigKey(), L"Buttons 1x2"));
    }
    CGKeyEnum* Key(const CString& name, bool create = true) {
        auto* key = new CGKeyEnum;
        EXPECT_TRUE(key->Open(&m_parent, name, create));
        return key;
    }
    CGKeyEnumParent m_parent;
};

} // namespace

TEST(HangingProtocol, SelectionFunctionOfEachKind) {
    auto byDefault = Protocol(L"X");
    EXPECT_EQ(Lines(byDefault->GetScriptText()),
              (std::vector<std::string>{
                  "' With help of this VB-script function you can define the selection criteria for this hanging "
                  "protocol.",
                  "' The selection criteria should specify whether or not this hanging protocol is a valid one.",
                  "Function CheckSelectionCriteria_X(data_selection)", "\tCheckSelectionCriteria_X = true", "",
                  "\tExit Function", "", "", "End Function"}));

    auto automated = Protocol(L"Thorax 2 Ansichten/é", false);
    const std::vector<std::string> body = Lines(automated->GetSelectionCriteria());
    ASSERT_EQ(body.size(), 37u);
    const std::string f = "CheckSelectionCriteria_Thorax_2_Ansichten_00e9";
    EXPECT_EQ(body[0], "\t" + f + " = true\t\t' IMPORTANT: Do not remove this line!");
    EXPECT_EQ(body[3], "\tExit Function");
    EXPECT_EQ(body[29], "'\t\t\t\t\t\t" + f + " = false");
    EXPECT_EQ(body[35], "\tNext");
    EXPECT_EQ(body[36], "");
    EXPECT_EQ(automated->GetFunctionSCBegin().Right(static_cast<int>(f.size()) + 16),
              CString::FromUtf8(f + "(data_selection)"));

    // An empty body brings back the default of the protocol's kind.
    automated->ModifySelectionCriteria(L"\tx = 1\r\n");
    EXPECT_EQ(automated->GetSelectionCriteria(), L"\tx = 1\r\n");
    automated->ModifySelectionCriteria(CString());
    EXPECT_EQ(Lines(automated->GetSelectionCriteria()), body);
}

TEST_F(HangingProtocolStore, RenamingFollowsTheFunctionNameOnlyWhenTheIdentifierChanges) {
    const struct {
        const wchar_t* to;
        const char* firstLine;
    } cases[] = {
        {L"Chest_PA", "\tCheckSelectionCriteria_Chest_PA = true"},
        {L"Knee", "\tCheckSelectionCriteria_Knee = true"},
        {L"Chest PA", "\tCheckSelectionCriteria_Chest_PA = true"},
    };
    for (const auto& c : cases) {
        auto hp = Protocol(L"Chest PA");
        ASSERT_TRUE(hp->SaveToRegistry(Key(c.to)));
        ASSERT_EQ(hp->GetChanges(), 0u);
        hp->ModifyName(c.to);
        EXPECT_EQ(hp->GetName(), CString(c.to));
        EXPECT_EQ(Lines(hp->GetSelectionCriteria())[0], c.firstLine);
        EXPECT_EQ(hp->GetChanges(), CString(c.to) == L"Chest PA" ? 0u : 12u);
    }
}

TEST(HangingProtocol, NamesClashByTextOrIdentifier) {
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    RGQ<CVHangingProtocol> list;
    list.Add(Protocol(L"Chest-PA"));
    list.Add(Protocol(L"Knee"));
    const struct {
        const wchar_t* name;
        int index;
        bool ok;
        CString error;
    } cases[] = {
        {L"Knee", 1, true, L""},
        {L"Knee", -1, false, CUIMsgStr(19462, 1) << L"Knee"},
        {L"Chest PA", -1, false, CUIMsgStr(19461, 2) << L"Chest PA" << L"Chest-PA"},
        {L"Chest PA", 0, true, L""},
        {L"Hand", -1, true, L""},
    };
    for (const auto& c : cases) {
        CString error;
        EXPECT_EQ(CVHangingProtocol::CheckName(list, c.name, c.index, &error), c.ok) << CString(c.name).ToUtf8();
        EXPECT_EQ(error, c.error);
        RG<CVHangingProtocol*> plain{list[0], list[1]};
        EXPECT_EQ(CVHangingProtocol::CheckName(plain, c.name, c.index, nullptr), c.ok);
    }
    EXPECT_EQ(cases[2].error.ToUtf8(),
              "The name \"Chest PA\" cannot be used: it reads like the name of \"Chest-PA\" in scripts and the "
              "registry.");
    EXPECT_TRUE(list[1]->Check(list, 1, nullptr));
    EXPECT_FALSE(list[1]->Check(list, -1, nullptr));
}

// A double quote cannot be written into a layout text that reads back.
TEST(HangingProtocol, CheckRefusesWhatCannotBeReadBack) {
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    RGQ<CVHangingProtocol> none;
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    for (const wchar_t* name : {L"Chest \"PA\"", L"\""}) {
        auto hp = Protocol(name);
        CString error;
        EXPECT_FALSE(hp->Check(none, -1, &error)) << CString(name).ToUtf8();
        EXPECT_EQ(error, CUIMsgStr(19465, 0).ToString());
    }
    EXPECT_EQ(log.Logged(10702).size(), 2u);
    auto broken = std::make_unique<CVHangingProtocol>(CString(L"[L LayoutName(\"x\") oops"), CString(), kOneByTwo,
                                                      true, true);
    CString error;
    EXPECT_FALSE(broken->IsValid());
    EXPECT_FALSE(broken->Check(none, -1, &error));
    EXPECT_EQ(error, CUIMsgStr(19465, 0).ToString());
    EXPECT_TRUE(Protocol(L"Chest PA")->Check(none, -1, &error));
}

TEST_F(HangingProtocolStore, StoresAndRestoresItsParts) {
    auto hp = Protocol(L"Chest PA", false);
    const CString body = L"\tCheckSelectionCriteria_Chest_PA = true\r\n\r\n \r\n\tExit Function\r\n\r\n";
    hp->ModifySelectionCriteria(body);
    hp->SetPriority(3);
    hp->ModifyStatus(false);
    ASSERT_TRUE(hp->SaveToRegistry(Key(hp->GetName(true))));
    EXPECT_FALSE(hp->HasChanged());
    CString keyName;
    ASSERT_TRUE(hp->GetKeyName(&keyName, true));
    EXPECT_EQ(keyName.Left(5), L"enum_");

    CVHangingProtocol back(Key(keyName, false), kOneByTwo, false, true);
    EXPECT_TRUE(back.IsValid());
    EXPECT_EQ(back.GetName(), L"Chest PA");
    EXPECT_FALSE(back.IsEnabled());
    EXPECT_EQ(back.GetPriority(), 3);
    // The line of one blank comes back empty; the empty lines at the end stay.
    EXPECT_EQ(back.GetSelectionCriteria(), L"\tCheckSelectionCriteria_Chest_PA = true\r\n\r\n\r\n\tExit Function\r\n\r\n");
    EXPECT_EQ(back.GetLayoutDefinition(L"", true), hp->GetLayoutDefinition(L"", true));

    // A change of priority alone leaves the criteria as stored.
    CGKeyEnum* key = back.ReleaseKey();
    ASSERT_TRUE(key->GetKey().SetTagCString(L"SelectionCriteria", L"not a list"));
    back.SetPriority(7);
    ASSERT_TRUE(back.SaveToRegistry(key));
    CString stored;
    EXPECT_TRUE(key->GetKey().GetTagCString(&stored, L"SelectionCriteria"));
    EXPECT_EQ(stored, L"not a list");
    int index = 0;
    EXPECT_TRUE(key->GetIndex(&index));
    EXPECT_EQ(index, 7);
}

TEST_F(HangingProtocolStore, AKeyWithoutLayoutGivesAnInvalidProtocol) {
    CGKeyEnum* key = Key(L"Bare");
    ASSERT_TRUE(key->SetIndex(0));
    CVHangingProtocol hp(key, kOneByTwo, true, true);
    EXPECT_FALSE(hp.IsValid());
    EXPECT_EQ(hp.GetName(), L"");
    EXPECT_EQ(Lines(hp.GetSelectionCriteria()).size(), 4u);
}

TEST(HangingProtocol, CloneCopiesAllButTheKey) {
    auto hp = Protocol(L"Chest PA", false);
    hp->SetPriority(4);
    hp->ModifyStatus(false);
    auto copy = hp->Clone();
    EXPECT_EQ(copy->GetName(), L"Chest PA");
    EXPECT_EQ(copy->GetPriority(), 4);
    EXPECT_FALSE(copy->IsEnabled());
    EXPECT_FALSE(copy->IsDefault());
    EXPECT_EQ(copy->GetChanges(), 15u);
    EXPECT_EQ(copy->GetSelectionCriteria(), hp->GetSelectionCriteria());
    CString name;
    EXPECT_FALSE(copy->GetKeyName(&name, true));
}
