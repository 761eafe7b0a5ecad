// Audit records and access checks of a study as the RIS receives them,
// through a scripted RIS implementation that keeps what it was sent.
#include "basecraft/guidgen.h"
#include "basecraft/userinfo.h"
#include "common/services/commonutils.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/study.h"
#include "modelcore/tests/keystudy.h"
#include "orderlink/tests/risfixture.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Sends audit records, access checks and key-image notifications of NLVCommonUtils to a scripted
// RIS, and asks the palette check about bare images. A test on the RIS first calls InstallChecker,
// which writes the script and starts the manager, then builds its study and makes the call under
// test. What went out is read back in two ways: LastSent gives the patient and text of the last
// record, while Calls(0) gives the calls as one string, in which the outcome of a record can be
// seen too.
class CommonAudit : public NTest::CRisTest {
protected:
    // An implementation that keeps the audit trail and answers access checks.
    void InstallChecker(const wchar_t* answer) {
        // The script and both assignments are written before Init() starts the manager, so it
        // starts with them in place.
        CGKey key = Scripted(L"Checker", L"Checker", {10, 11});
        RG<CString> kinds;
        kinds.Add(L"18");
        key.SetTagRGCString(L"Transactions", kinds);
        key.SetTagCString(L"Access", answer);
        Assign(L"Transaction", {L"Checker"});
        Assign(L"Notification", {L"Checker"});
        // A failing ASSERT_TRUE leaves by a plain return, so this helper has to stay void. The
        // return ends only the helper: a failed start marks the test as failed, but its body runs
        // on.
        ASSERT_TRUE(Init());
    }
    // Study date, patient name and id, and the audit text of the last record.
    std::string LastSent() {
        // The scripted implementation hands its last record out through the error-text call, under
        // a code kept for that. The text comes from implementation 0, so InstallChecker has to run
        // first.
        return Manager()->GetDll(0)->Implementation()->Access()->GetErrorText(RisCode(0x7FFF0001u)).ToUtf8();
    }
    // An empty status stands for success: Record("", "Study exported") gives
    // "Notification(33||Study exported|" followed by the user and ");". The user name is read at
    // run time, so the expectation holds under whichever account runs the test.
    std::string Record(const std::string& status, const std::string& text) {
        return "Notification(33|" + status + "|" + text + "|" + NGUserInfo::GetUserNameW().ToUtf8() + ");";
    }
    // A study of one image with patient, study and series values.
    static std::unique_ptr<CDStudy> MakeStudy() {
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::tagSOPClassUID, CGUID(L"1.2.840.10008.5.1.4.1.1.2"));
        set->InsertValue(NDcm::tagSOPInstanceUID, CGUID(L"1.2.826.0.1.3680043.2.61"));
        set->InsertValue(NDcm::tagStudyInstanceUID, CGUID(L"1.2.826.0.1.3680043.2.60"));
        set->InsertValue(NDcm::tagSeriesInstanceUID, CGUID(L"1.2.826.0.1.3680043.2.62"));
        set->InsertValue(NDcm::tagPatientName, CString(L"Doe^Jane"));
        set->InsertValue(NDcm::CTag(0x0010, 0x0020), CString(L"PID9"));
        set->InsertValue(NDcm::CTag(0x0008, 0x0020), CString(L"20240102"));
        set->InsertValue(NDcm::tagModality, CString(L"CT"));
        auto study = std::make_unique<CDStudy>();
        auto image = std::make_unique<CDImage>(std::move(set));
        // release() takes the image out of its unique_ptr, so nothing in this function frees it
        // any more. EXPECT is needed here, because the ASSERT form cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(image.release()->AddToStudy(study.get()));
        return study;
    }
};

TEST_F(CommonAudit, RecordsCarryTextOutcomeAndThePatient) {
    InstallChecker(L"TRUE");
    const std::unique_ptr<CDStudy> study = MakeStudy();
    NLVCommonUtils::LogAuditTrail(L"Study exported", *study, true);
    EXPECT_EQ(LastSent(), "20240102|Doe^Jane|PID9|Study exported");
    // The flag does not show in LastSent, only in the status field of the call: true leaves that
    // field empty, false puts "ERROR" there, as the joined records at the end check.
    NLVCommonUtils::LogAuditTrail(L"Study burnt", *study, false);
    EXPECT_EQ(LastSent(), "20240102|Doe^Jane|PID9|Study burnt");

    // The set overload sends the set whole and leaves the caller's set alone.
    NDcm::CSet set;
    set.InsertValue(NDcm::CTag(0x0010, 0x0020), CString(L"PID1"));
    NLVCommonUtils::LogAuditTrail(L"Report printed", set, false);
    // The set has only a patient id, so the missing date and name come back as "-".
    EXPECT_EQ(LastSent(), "-|-|PID1|Report printed");
    EXPECT_EQ(set.GetSize(), 1);
    // Calls(0) has gathered the whole test, so the three records must stand in the order they were
    // sent, with nothing between them.
    EXPECT_EQ(Calls(0),
              Record("", "Study exported") + Record("ERROR", "Study burnt") + Record("ERROR", "Report printed"));
}

// The check goes out with the study's patient, and its answer decides.
TEST_F(CommonAudit, AccessIsAskedWithTheStudysPatient) {
    // The same question is asked under both answers, so a function that gave a fixed result would
    // fail one of the rounds.
    for (const auto& [answer, allowed] : {std::pair{L"TRUE", true}, std::pair{L"FALSE", false}}) {
        SCOPED_TRACE(CString(answer).ToUtf8());
        InstallChecker(answer);
        const std::unique_ptr<CDStudy> study = MakeStudy();
        EXPECT_EQ(NLVCommonUtils::IsAccessAllowed(ACCESS_PRINT, *study), allowed);
        EXPECT_EQ(LastSent(), "20240102|Doe^Jane|PID9|Access check : ACCESS_PRINT");
        // The manager is stopped so that Init() in the next round's InstallChecker starts it anew
        // with the other answer.
        Manager()->Terminate();
    }
}

// A note's key images go to the RIS as one key-images notification; a note
// that marks nothing sends nothing, and one outside a study fails.
TEST_F(CommonAudit, KeyImagesOfANoteGoToTheRisOnce) {
    ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
    InstallChecker(L"TRUE");
    const std::unique_ptr<CDKeyNote> loose = CDKeyNote::CreateInstance(1, 1);
    // The note belongs to no study, so the call returns false and logs 31319 exactly once.
    EXPECT_FALSE(NLVCommonUtils::SendKeyImagesToRIS(*loose));
    EXPECT_EQ(m_log->Logged(31319).size(), 1u);

    std::unique_ptr<CDStudy> study = NTest::KeyStudy();
    std::unique_ptr<CDKeyNote> owned = CDKeyNote::CreateInstance(study->GetNewSeriesNumber(), 1);
    // The study takes the note over in the next step and leaves owned empty. The plain pointer is
    // how the test still reaches the note, so the study has to outlive its use.
    CDKeyNote* note = owned.get();
    study->AddKeyNote(std::move(owned));
    // A note without image references is a success with nothing to do: the result is true and the
    // call string stays empty.
    EXPECT_TRUE(NLVCommonUtils::SendKeyImagesToRIS(*note));
    EXPECT_EQ(Calls(0), "");

    ASSERT_TRUE(note->InsertImageRef(NTest::Image(*study, L"2.25.1003")));
    ASSERT_TRUE(note->InsertImageRef(NTest::Image(*study, L"2.25.1021")));
    EXPECT_TRUE(NLVCommonUtils::SendKeyImagesToRIS(*note));
    // Two marked images still make one call. The string was empty before, so this notification can
    // only come from the second send.
    EXPECT_EQ(Calls(0), "Notification(23);");
}

// Builds an image from attributes alone for each photometric interpretation and asks whether a
// palette may be applied to it.
TEST(CommonPaletteSuitability, OnlyGreyScaleImagesTakeAPalette) {
    struct SCase {
        const wchar_t* photometric;
        unsigned samples;
        bool suitable;
    } const cases[] = {
        {L"MONOCHROME1", 1, true},    {L"MONOCHROME2", 1, true}, {L"RGB", 3, false},
        {L"PALETTE COLOR", 1, false}, {L"YBR_FULL", 3, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.photometric).ToUtf8());
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::tagSOPClassUID, CGUID(L"1.2.840.10008.5.1.4.1.1.7"));
        set->InsertValue(NDcm::tagSOPInstanceUID, CGUID(L"1.2.826.0.1.3680043.2.71"));
        set->InsertValue(NDcm::CTag(0x0028, 0x0002), c.samples);
        set->InsertValue(NDcm::CTag(0x0028, 0x0004), CString(c.photometric));
        // A 4 by 4 image of unsigned 8-bit values, its high bit being 8 - 1 = 7. No pixel data is
        // put in, so the answer has to come from the attributes.
        set->InsertValue(NDcm::CTag(0x0028, 0x0010), 4u);
        set->InsertValue(NDcm::CTag(0x0028, 0x0011), 4u);
        set->InsertValue(NDcm::CTag(0x0028, 0x0100), 8u);
        set->InsertValue(NDcm::CTag(0x0028, 0x0101), 8u);
        set->InsertValue(NDcm::CTag(0x0028, 0x0102), 7u);
        set->InsertValue(NDcm::CTag(0x0028, 0x0103), 0u);
        const CDImage image(std::move(set));
        // "PALETTE COLOR" has one sample like the two grey scale kinds and is still refused, so
        // the sample count alone cannot decide.
        EXPECT_EQ(NLVCommonUtils::IsSuitableForPaletteColor(&image), c.suitable);
    }
    // A null image is a permitted argument and counts as unsuitable.
    EXPECT_FALSE(NLVCommonUtils::IsSuitableForPaletteColor(nullptr));
}

} // namespace
