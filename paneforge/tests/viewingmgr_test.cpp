// The viewing manager: scope and mask settings, study infos made on demand
// and forgotten with their studies, the key-images-only control, the main
// key note, and key notes that may or may not be changed here.
#include "viewing_fixture.h"

#include "keystudy.h"
#include "modelcore/keynote.h"
#include "paneforge/viewing/annotclipboard.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/annot.h"

#include <gtest/gtest.h>

namespace {

// Checks how the viewing manager decides on scope, mask type, study infos and key notes, by
// calling it and reading back its answers. A study info obtained for a study carries its stacks
// and its active key note, and the manager's key-image and key-note calls work on that state.
// Stacks are therefore created and a note made active before those calls. The studies come mostly
// from a shared maker, and images are found in them by UID.
class ViewingMgr : public NTest::CViewingTest {};

// Records the study changes sent.
class CChanges : public TIObserver<CUIMsgStudyChanged> {
public:
    // Holds bare study pointers in order of arrival; they serve for comparison and own nothing.
    std::vector<std::pair<const CDStudy*, int>> seen;
    void OnNotify(const CUIMsgStudyChanged& message) override { seen.emplace_back(message.m_study, message.m_change); }
};

// One manager runs through the table, so a row depends on those before it. SCOPE_NOT_GIVEN leaves
// the stored maximum alone: row three asks for SCOPE_ALL but gets SCOPE_ONE_SERIES, the limit row
// two left behind. Row four passes SCOPE_ALL as the maximum and lifts it again.
TEST_F(ViewingMgr, ScopeStaysWithinItsMaximum) {
    CUIViewingMgr mgr;
    struct {
        EScope scope, maximum, expectScope, expectMax;
    } steps[] = {
        {SCOPE_STUDY, SCOPE_NOT_GIVEN, SCOPE_STUDY, SCOPE_ALL},
        {SCOPE_ALL, SCOPE_ONE_SERIES, SCOPE_ONE_SERIES, SCOPE_ONE_SERIES},
        {SCOPE_ALL, SCOPE_NOT_GIVEN, SCOPE_ONE_SERIES, SCOPE_ONE_SERIES},
        {SCOPE_VIEWPORT, SCOPE_ALL, SCOPE_VIEWPORT, SCOPE_ALL},
    };
    for (const auto& s : steps) {
        mgr.SetScope(s.scope, s.maximum);
        EXPECT_EQ(mgr.GetScope(), s.expectScope);
        EXPECT_EQ(mgr.GetScopeMax(), s.expectMax);
    }
}

TEST_F(ViewingMgr, MaskTypeIsInvertedOnlyForThatText) {
    const std::pair<const wchar_t*, EUIMaskType> cases[] = {
        {L"INVERTED WINDOW ROI", maskInvertedWindowROI}, {L"inverted window roi", maskInvertedWindowROI},
        {L"SHUTTER", maskShutter}, {L"INVERTED", maskShutter}, {nullptr, maskShutter}};
    for (const auto& [text, expected] : cases) {
        CGKey key = NTest::UserKey(L"Modules\\Viewer");
        // The user key outlives a turn of the loop, so the value of the previous case has to go
        // before the case without any value can mean that.
        key.DeleteTag(L"MaskType");
        if (text) {
            ASSERT_TRUE(key.SetTagCString(L"MaskType", text));
        }
        CUIViewingMgr mgr;
        // Starting from the inverted type proves that SetKeys writes the shutter type itself; a
        // manager left at its default could pass by accident.
        mgr.SetViewportMaskType(maskInvertedWindowROI);
        mgr.SetKeys(key);
        EXPECT_EQ(mgr.GetViewportMaskType(), expected) << (text ? CString(text).ToUtf8() : "none");
    }
}

TEST_F(ViewingMgr, StudyInfosAreMadeOnceAndForgottenWithTheirStudy) {
    auto mgr = std::make_unique<CUIViewingMgr>();
    CChanges changes;
    mgr->AttachObserver(static_cast<TIObserver<CUIMsgStudyChanged>*>(&changes));
    std::unique_ptr<CDStudy> study = NTest::KeyStudy();
    CStudyInfo& info = mgr->GetStudyInfo(*study);
    // Asking twice must give the same object, since callers hold on to the reference.
    EXPECT_EQ(&mgr->GetStudyInfo(*study), &info);
    EXPECT_EQ(mgr->FindStudyInfo(CGUID(CString(L"2.25.100"))), &info);
    info.CreateStacks();
    ASSERT_EQ(changes.seen.size(), 1u);
    EXPECT_EQ(changes.seen[0], (std::pair<const CDStudy*, int>(study.get(), 2)));
    RGR<CVImageContext> contexts;
    mgr->GetOriginalContexts(&contexts, study.get());
    EXPECT_EQ(contexts.GetSize(), 5 + 1 + 2 + 1);
    CDImage* three = study->FindImage(CGUID(CString(L"2.25.1003")), false);
    EXPECT_TRUE(mgr->FindStack(three, 1));
    EXPECT_FALSE(mgr->FindStack(three, 2));
    // The study goes first, and the manager has to drop its info by itself. The lookup afterwards
    // uses the UID because no study pointer is left to ask with; info is not touched from here on.
    study.reset();
    EXPECT_EQ(mgr->FindStudyInfo(CGUID(CString(L"2.25.100"))), nullptr);

    // A study that outlives its manager does not call it when it goes.
    std::unique_ptr<CDStudy> later = NTest::KeyStudy();
    mgr->GetStudyInfo(*later).CreateStacks();
    // The annotation's smart pointer is a temporary that ends with this statement, so the
    // clipboard must keep something of its own to be non-empty on the next line.
    NUIAnnotClipboard::Set(CVAnnot::CreateInstance(NVAnnot::TYPE_DISTANCE, NVAnnot::ROI_NONE).get());
    EXPECT_FALSE(NUIAnnotClipboard::IsEmpty());
    mgr->DetachObserver(static_cast<TIObserver<CUIMsgStudyChanged>*>(&changes));
    // Destroying the manager also empties the annotation clipboard. The observer was detached just
    // before, while there was still a manager to detach from.
    mgr.reset();
    EXPECT_TRUE(NUIAnnotClipboard::IsEmpty());
    // No expectation follows: the check is that destroying the study makes no call into the
    // manager that is already gone.
    later.reset();
}

TEST_F(ViewingMgr, KeyImagesOnlyFollowsTheNotesAndTheScope) {
    CUIViewingMgr mgr;
    std::unique_ptr<CDStudy> withKeys = NTest::KeyStudy(), without = NTest::KeyStudy();
    for (CDStudy* study : {withKeys.get(), without.get()}) {
        CStudyInfo& info = mgr.GetStudyInfo(*study);
        info.CreateStacks();
        std::unique_ptr<CDKeyNote> note = CDKeyNote::CreateInstance(1, 1);
        // The raw pointer is taken before the move, because the info takes over the note and
        // SetActiveKeyNote still needs to name it.
        CDKeyNote* held = note.get();
        info.AddKeyNote(std::move(note));
        info.SetActiveKeyNote(held);
    }
    // Both studies have an active note, but just this one refers to an image. That single
    // reference is why the filtered study shows one stack below.
    mgr.GetActiveKeyNote(withKeys.get())->InsertFrameRef(withKeys->FindImage(CGUID(CString(L"2.25.1002")), false), -1);

    EXPECT_EQ(mgr.GetKeyImagesOnlyStatus(without.get()), keyImagesNone);
    // With no key image to show, the request to switch on is ignored, not stored for later.
    mgr.SetModeKeyImagesOnly(without.get(), true);
    EXPECT_FALSE(mgr.IsModeKeyImagesOnly(without.get()));
    EXPECT_EQ(mgr.GetKeyImagesOnlyStatus(withKeys.get()), keyImagesOff);
    mgr.SetModeKeyImagesOnly(withKeys.get(), true);
    EXPECT_EQ(mgr.GetKeyImagesOnlyStatus(withKeys.get()), keyImagesOn);
    EXPECT_EQ(mgr.GetStudyInfo(*withKeys).GetStackCount(), 1);

    // Scope All: the aggregate, then one toggle for all whatever the argument.
    mgr.SetScope(SCOPE_ALL, SCOPE_NOT_GIVEN);
    EXPECT_EQ(mgr.GetKeyImagesOnlyStatus(nullptr), keyImagesMixed);
    // One study is on and the other has nothing to show, hence mixed. The toggle turns the first
    // off despite the true passed in, and the status asked for the other study is now the common
    // one, off instead of none.
    mgr.SetModeKeyImagesOnly(nullptr, true);
    EXPECT_FALSE(mgr.IsModeKeyImagesOnly(withKeys.get()));
    EXPECT_EQ(mgr.GetKeyImagesOnlyStatus(without.get()), keyImagesOff);
    // The next toggle switches on although false is passed. The study without key images stays
    // off, so the aggregate is mixed again.
    mgr.SetModeKeyImagesOnly(without.get(), false);
    EXPECT_TRUE(mgr.IsModeKeyImagesOnly(withKeys.get()));
    EXPECT_FALSE(mgr.IsModeKeyImagesOnly(without.get()));
    EXPECT_EQ(mgr.GetKeyImagesOnlyStatus(nullptr), keyImagesMixed);

    // Switching off always works.
    mgr.SetScope(SCOPE_STUDY, SCOPE_NOT_GIVEN);
    mgr.SetModeKeyImagesOnly(withKeys.get(), false);
    EXPECT_FALSE(mgr.IsModeKeyImagesOnly(withKeys.get()));
}

TEST_F(ViewingMgr, OnlyNotesMadeSinceLoadingMayBeDeletedOrRetitled) {
    CUIViewingMgr mgr;
    std::unique_ptr<CDStudy> study = NTest::KeyStudy();
    CStudyInfo& info = mgr.GetStudyInfo(*study);
    CDCodedItem title;
    title.m_codeValue = L"113004";
    title.m_codingSchemeDesignator = L"DCM";
    title.m_codeMeaning = L"For Teaching";
    // Refused notes stay in the study from turn to turn, which is why the count is read afresh
    // before each delete.
    for (NDcm::EDataStatus status : {NDcm::dataUnchanged, NDcm::dataChanged, NDcm::dataCreated}) {
        SCOPED_TRACE(status);
        std::unique_ptr<CDKeyNote> note = CDKeyNote::CreateInstance(1, 1);
        CDKeyNote* held = note.get();
        info.AddKeyNote(std::move(note));
        held->SetDataStatus(status);
        info.SetActiveKeyNote(held);
        const bool created = status == NDcm::dataCreated;
        EXPECT_EQ(mgr.ModifyActiveKeyNote(study.get(), title, L"hilum"), created);
        // A refused change must leave the note's original title in place, not merely return false.
        EXPECT_EQ(held->GetLabel().m_codeMeaning, created ? L"For Teaching" : L"Of Interest");
        const int before = study->GetKeyNoteCount();
        EXPECT_EQ(mgr.DeleteActiveKeyNote(study.get()), created);
        EXPECT_EQ(study->GetKeyNoteCount(), created ? before - 1 : before);
    }
}

TEST_F(ViewingMgr, MainKeyNoteIsTheLatestAmongTheListed) {
    CDStudy study;
    const struct {
        const wchar_t* sop;
        const wchar_t* series;
        const wchar_t* date;
        const wchar_t* time;
    } notes[] = {{L"2.25.501", L"2.25.51", L"20240105", L"100000"},
                 {L"2.25.502", L"2.25.52", L"20240105", L"100000"},
                 {L"2.25.503", L"2.25.51", L"20240105", L"120000"},
                 {L"2.25.504", L"2.25.54", nullptr, nullptr}};
    for (const auto& n : notes) {
        auto note = NTest::MakeObject<CDKeyNote>(n.sop, L"KO", n.series, L"9", L"2.25.100");
        if (n.date) {
            note->InsertValue(NDcm::tagContentDate, n.date);
            note->InsertValue(NTest::tagContentTime, n.time);
        }
        ASSERT_TRUE(study.AddKeyNote(std::move(note)));
    }
    struct {
        std::vector<const wchar_t*> uids;
        const char* main;
    } cases[] = {
        {{}, "2.25.503"},
        // Same content time: the first stays.
        {{L"2.25.501", L"2.25.502"}, "2.25.501"},
        {{L"2.25.51"}, "2.25.503"},
        {{L"2.25.54", L"2.25.502"}, "2.25.502"},
        {{L"2.25.504"}, "2.25.504"},
        {{L"2.25.999"}, ""},
    };
    for (const auto& c : cases) {
        // A listed UID may name a note or its series: 2.25.51 matches notes 501 and 503, and the
        // later, 503, wins. An empty list admits every note, while a list that matches nothing
        // gives null, compared as an empty text.
        RG<CGUID> uids;
        for (const wchar_t* uid : c.uids) uids.Add(CGUID(CString(uid)));
        const CDKeyNote* main = CUIViewingMgr::GetMainKeyNote(study, uids);
        EXPECT_EQ(main ? main->GetInstanceUID().ToString().ToUtf8() : "", c.main);
    }
}

} // namespace
