// The observation of a list's items for one DICOM value and its warning
// sound: a WAV that espeak-ng speaks is played through ALSA's default
// device, which a private .asoundrc routes into a file that sox measures.
#include "listctrlfixture.h"

#include "platform/sound.h"
#include "orderlink/rispatient.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using NTest::CListCtrlTest;

class Observation : public CListCtrlTest {
protected:
    void SetUp() override {
        CListCtrlTest::SetUp();
        if (const char* home = std::getenv("HOME")) m_home = home;
    }
    void TearDown() override {
        setenv("HOME", m_home.c_str(), 1);
        CListCtrlTest::TearDown();
    }
    // Studies "1.2.3.<n>" whose number ends in 7 are CT studies.
    void Pass(int items) {
        m_script->queryItems = items;
        Query();
    }
    static double Seconds(const std::string& file) {
        std::string out;
        const int status = NTest::Run("soxi -D '" + file + "'", &out);
        EXPECT_EQ(status, 0) << "soxi (package sox) is missing or failed on " << file;
        return std::atof(out.c_str());
    }
    std::string m_home;
};

TEST_F(Observation, APassWithANewMatchPlaysTheWarningOnce) {
    const std::string dir = std::string(m_dir / "sound");
    std::filesystem::create_directories(dir);
    const std::string wav = dir + "/warning.wav";
    const std::string out = dir + "/played.wav";
    ASSERT_EQ(NTest::Run("espeak-ng -w '" + wav + "' 'new stat study'"), 0) << "espeak-ng (package espeak-ng) is missing";
    {
        std::ofstream rc(dir + "/.asoundrc");
        rc << "pcm.!default { type file slave.pcm \"null\" file \"" << out << "\" format \"wav\" }\n";
    }
    setenv("HOME", dir.c_str(), 1);

    MakeController();
    m_ctrl->SetObserveTag(0x00080060, L"CT");
    m_ctrl->SetObserveWarning(CString::FromUtf8(wav));
    CString value;
    EXPECT_EQ(m_ctrl->GetObserveTag(&value), 0x00080060ul);
    EXPECT_EQ(value, L"CT");
    Select();
    Pass(7); // one CT study: the first pass never warns
    EXPECT_EQ(m_log->Count({"10763"}), 0);
    Pass(17); // one more: the warning, once
    EXPECT_EQ(m_log->Count({"10763", "Played warning sound"}), 1);
    ASSERT_TRUE(NPlat::WaitForSounds(20000));
    EXPECT_NEAR(Seconds(out), Seconds(wav), 0.25);
    Pass(17); // the same items: nothing
    EXPECT_EQ(m_log->Count({"10763"}), 1);
    EXPECT_EQ(m_log->Count({"10762"}), 0);
}

TEST_F(Observation, UpdatesBetweenPassesAndMissingSounds) {
    MakeController();
    m_ctrl->SetObserveTag(0x00080060, L"CT");
    m_ctrl->SetObserveWarning(CString::FromUtf8(std::string(m_dir / "missing.wav")));
    Select();
    Pass(3);
    Pass(3);
    // An added CT study warns at once; the missing file logs the error only.
    auto update = std::make_unique<NDcm::CSet>();
    update->InsertValue(NDcm::CTag(0x3109, 0x10EF), L"ADD");
    update->InsertValue(NDcm::CTag(0x0020, 0x000D), L"4.7");
    EXPECT_TRUE(m_ctrl->DoUpdate(*update));
    EXPECT_EQ(m_log->Count({"10762", "Could not play warning sound"}), 1);
    EXPECT_EQ(m_log->Count({"10763"}), 0);
    // The next pass still holds it: no second warning.
    Pass(3);
    EXPECT_EQ(m_log->Count({"10762"}), 1);
}

TEST_F(Observation, IdentityTextsAndNoTag) {
    const struct {
        ERisItem kind;
        std::vector<std::pair<unsigned, const wchar_t*>> values;
        const wchar_t* identity;
    } cases[] = {
        {RIS_ITEM_PATIENT, {{0x00100020, L"ID7"}, {0x00100010, L"Doe^J"}}, L"ID7Doe^J"},
        {RIS_ITEM_STUDY, {{0x0020000D, L"1.2.5"}}, L"1.2.5"},
        {RIS_ITEM_SERIES, {{0x0020000E, L"1.2.6"}}, L"1.2.6"},
        {RIS_ITEM_IMAGE, {{0x00080018, L"1.2.8"}}, L"1.2.8"},
    };
    for (const auto& c : cases) {
        ref_ptr<IRisBase> item;
        if (c.kind == RIS_ITEM_PATIENT) item = ref_ptr<IRisBase>(new CRRisPatient);
        if (c.kind == RIS_ITEM_STUDY) item = ref_ptr<IRisBase>(new CRRisStudy);
        if (c.kind == RIS_ITEM_SERIES) item = ref_ptr<IRisBase>(new CRRisSeries);
        if (c.kind == RIS_ITEM_IMAGE) item = ref_ptr<IRisBase>(new CRRisImage);
        for (const auto& v : c.values) item->GetDcmSet().InsertValue(NDcm::CTag(v.first), v.second);
        EXPECT_EQ(CRRisListCtrl::GetItemStr(item), c.identity);
    }
    // Without a tag nothing is collected and nothing sounds.
    MakeController();
    m_ctrl->SetObserveWarning(L"/nonexistent.wav");
    Select();
    Pass(17);
    Pass(27);
    EXPECT_EQ(m_log->Count({"1076"}), 0);
}

} // namespace
