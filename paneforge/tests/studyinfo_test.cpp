// The study information: per-image stacks of an ultrasound series, the
// key-images-only mode, edits that rebuild the stacks, key notes from the
// prototype file, and the 5.1 presentation-state group.
#include "viewing_fixture.h"

#include "keystudy.h"
#include "basecraft/appmessages.h"
#include "basecraft/userinfo.h"
#include "inkmarks/annotfactory.h"
#include "modelcore/keynote.h"
#include "modelcore/loadiod.h"
#include "paneforge/viewing/annotclipboard.h"
#include "paneforge/viewing/localpsgroup.h"
#include "paneforge/viewing/studyinfo.h"
#include "pixelvane/annot.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/displayedarea.h"
#include "tagstream/sequence.h"
#include "tagwidgets/username.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

namespace {

// Gives one string per stack, in the order GetStacks lists them, with one comma-separated entry
// per image context. An image whose frames have contexts of their own is therefore named once per
// frame: the five-frame image of the key study gives its UID five times. With frames set, each
// entry also carries a zero-based frame number, as in "2.25.1001:2".
std::vector<std::string> ShownStacks(const CStudyInfo& info, bool frames = false) {
    RGR<CUIContextStack> stacks;
    info.GetStacks(&stacks);
    std::vector<std::string> out;
    for (const ref_ptr<CUIContextStack>& stack : stacks) out.push_back(NTest::Join(NTest::Order(*stack, frames), ","));
    return out;
}

// The image items of a note's content, as the note will be saved.
int ImageItems(const CDKeyNote& note) {
    // (0040,A730) is the Content Sequence and (0040,A040) the Value Type of each item. A note
    // without a content sequence gives a null pointer, which ends the loop at once and counts as
    // 0. Items nested deeper than the first level are not visited.
    const NDcm::CSequence* content = note.GetSequence(NDcm::CTag(0x0040, 0xA730));
    int count = 0;
    for (int i = 0; content && i < content->GetSize(); ++i)
        count += content->GetAt(i).GetString(NDcm::CTag(0x0040, 0xA040)) == L"IMAGE";
    return count;
}

class StudyInfo : public NTest::CViewingTest {
protected:
    // The base class is set up first, and the rest builds on m_dir. Should an assertion here fail,
    // gtest skips the test body but still runs TearDown; m_savedData is assigned before the
    // assertion, so TearDown has a valid folder to restore.
    void SetUp() override {
        NTest::CViewingTest::SetUp();
        // Stored, so that no dialog asks for the user's name.
        NVevavAzo::SetUserName(L"Reader^Rita");
        NVevavAzo::SetUserOrganization(L"Lumivue");
        // An application data folder of our own, with what the real one
        // holds (the IOD definitions among it) but its key-note prototype.
        m_savedData = NGUserInfo::GetApplicationDataURL();
        // The path goes through a shell below, hence the single quotes around it.
        const std::string data = m_dir / "appdata";
        ASSERT_EQ(NTest::Run("mkdir '" + data + "' && ln -s '" + m_savedData.ToUtf8() + "'/* '" + data +
                             "'/ && rm -f '" + data + "/KeyNotePrototype.xml'"),
                  0);
        // The switch happens after the folder has been filled, so nothing can look up a definition
        // in a half-made one.
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(data));
    }
    // Undoes SetUp in reverse: the application data folder is restored before the base class
    // cleans up.
    void TearDown() override {
        NGUserInfo::SetApplicationDataURL(m_savedData);
        NTest::CViewingTest::TearDown();
    }
    // The folder in force before the test, kept because the setting outlives the fixture and would
    // otherwise point later tests at this test's folder.
    CString m_savedData;
};

// Rebuilds the stacks of one series under three settings and compares both their order and their
// identity. The first and last case expect the same order, so the reversed one between them shows
// that the settings are read again at each rebuild.
TEST_F(StudyInfo, UltrasoundLoopsGetStacksOfTheirOwnInTheConfiguredOrder) {
    const std::string folder = m_dir / "us";
    NTest::Peer("usloops " + folder);
    NTest::CStudies studies;
    for (const char* name : {"loop3.dcm", "loop4.dcm", "still.dcm"}) studies.Add(folder + "/" + name);
    CDStudy* study = studies.Get()[0];
    ASSERT_EQ(study->GetSeries(0)->GetImageCount(), 3);
    // Maps SOP instance UIDs to file names, so that the expected orders can be written as readable
    // names. It works because the UID of a stack that holds a single image is looked up as that
    // image's instance UID.
    std::map<std::string, std::string> names;
    for (const char* name : {"loop3", "loop4", "still"}) {
        CDImage image(CString::FromUtf8(folder + "/" + name + ".dcm"));
        names[image.GetInstanceUID().ToString().ToUtf8()] = name;
    }
    // The constructor attaches the object to the study as its user data, as the next assertion
    // checks. That is why the tests create it with a plain new and do not delete it.
    auto* info = new CStudyInfo(study, nullptr);
    ASSERT_EQ(study->GetUserData(), info);
    struct {
        const wchar_t* sorting;
        bool reverse;
        const char* order;
    } cases[] = {
        {L"Index Number", false, "loop4 loop3 still"},
        {L"Image Number", true, "still loop3 loop4"},
        {L"Image Number", false, "loop4 loop3 still"},
    };
    CGKey key = NTest::UserKey(L"Modules\\Common\\Modalities\\US");
    // The stacks of the first rebuild, as bare addresses for comparison; they are not dereferenced
    // later.
    std::vector<CUIContextStack*> first;
    for (const auto& c : cases) {
        // Both values must be stored before CreateStacks, which is the call that applies them.
        ASSERT_TRUE(key.SetTagCString(L"SortingOrder", c.sorting));
        ASSERT_TRUE(key.SetTagBool(L"ReverseSorting", c.reverse));
        info->CreateStacks();
        RGR<CUIContextStack> stacks;
        info->GetStacks(&stacks);
        std::vector<std::string> order;
        std::vector<CUIContextStack*> now;
        for (const ref_ptr<CUIContextStack>& stack : stacks) {
            order.push_back(names[stack->GetUID().ToString().ToUtf8()]);
            now.push_back(stack.get());
            // Each stack holds the frames of one image and nothing else, so its length equals that
            // image's frame count.
            EXPECT_EQ(stack->GetCount(), stack->GetImage()->GetFrameCount());
        }
        EXPECT_EQ(NTest::Join(order), c.order) << CString(c.sorting).ToUtf8() << " " << c.reverse;
        // The stacks of the images survive each rebuild.
        if (first.empty()) first = now;
        // Compared as sets, because the order is meant to differ between the cases while the stack
        // objects stay the same.
        EXPECT_EQ(std::set<CUIContextStack*>(now.begin(), now.end()),
                  std::set<CUIContextStack*>(first.begin(), first.end()));
    }
    EXPECT_TRUE(info->IsMultiFrameSeries(study->GetSeries(0)->GetInstanceUID()));
    // The default was written back for the configuration pages.
    CGKey common;
    ASSERT_TRUE(common.OpenUser(L"Modules\\Common"));
    CString reformatted;
    EXPECT_TRUE(common.GetTagCString(&reformatted, L"ReformattedModalities"));
    EXPECT_EQ(reformatted, L"XA,US,NM,PT,SC");
}

// The ultrasound loops as a DICOMDIR gives them: objects that know their
// UIDs, number and series from records and read their files when a value
// is first missing; framesOf names a record that holds Number of Frames.
std::unique_ptr<CDStudy> RecordStudy(const std::string& folder, const std::string& framesOf = std::string()) {
    // Builds the study without letting its objects touch their files. Each file is opened
    // separately, as a second object, to copy the values a record would hold; the object that goes
    // into the study gets a loader and stays unloaded.
    auto study = std::make_unique<CDStudy>();
    CGUID seriesUID;
    {
        // The batch lasts until the end of this block. Everything the sorting needs, the series
        // values included, has to be in place by then.
        const CDStudy::CImageBatch batch(study.get());
        int number = 0;
        for (const char* name : {"loop3", "loop4", "still"}) {
            const std::string path = folder + "/" + name + ".dcm";
            const CDImage file{CString::FromUtf8(path)};
            seriesUID = file.GetUID(NDcm::tagSeriesInstanceUID);
            NDcm::PART10INFO info;
            info.m_sopClassUID = file.GetClassUID();
            info.m_sopInstanceUID = file.GetInstanceUID();
            info.m_transferSyntaxUID = NDcm::uidTSExplicitLittleEndian;
            std::unique_ptr<CDDicomIOD> object = CDDicomIOD::CreateInstance(info);
            object->SetLoader(std::make_unique<CDLoadIODFromFile>(CString::FromUtf8(path), nullptr), true);
            NDcm::CSet record;
            // The numbers follow the order of the names: loop3 is 1, loop4 is 2 and still is 3.
            // This is the series order the tests below rely on, and it differs from the order that
            // the files' own numbers give.
            record.InsertValue(NDcm::tagInstanceNumber, ++number);
            // Compares text, since framesOf is a std::string. The empty default equals none of the
            // names, so no record then tells a frame count.
            if (framesOf == name) record.InsertValue(NDcm::CTag(0x0028, 0x0008), file.GetFrameCount());
            object->InitOverrides(record, RG<NDcm::CTag>());
            // The study and series UIDs are set before AddIOD, so the object already knows where
            // it belongs and its file need not be opened for that.
            object->InsertValue(NDcm::tagStudyInstanceUID, file.GetUID(NDcm::tagStudyInstanceUID));
            object->InsertValue(NDcm::tagSeriesInstanceUID, seriesUID);
            // The inserted values stand for what the records say and are not edits, so the changed
            // mark they may have left is cleared.
            object->MarkChanged(false);
            EXPECT_TRUE(study->AddIOD(std::move(object)));
        }
        // The series record's values, before the batch sorts the series.
        NDcm::CSet series;
        series.InsertValue(NDcm::tagSeriesInstanceUID, seriesUID);
        series.InsertValue(NDcm::tagSeriesNumber, 1);
        series.InsertValue(NDcm::tagModality, CString(L"US"));
        // Series 0 exists only once an image has been added, so this has to follow the loop. All
        // three files share one series, so the UID left over from the last pass fits.
        study->GetSeries(0)->Init(false, RG<CGUID>(), series, RG<NDcm::CTag>());
    }
    return study;
}

// The stacks of a study from a DICOMDIR are cut without reading an image's
// file: a count that only the file can tell is read later, in idle passes
// once an image of the study has been painted, or when asked for, and then
// cuts the series per image. A count that a record holds cuts at once.
TEST_F(StudyInfo, FrameCountsOnlyFilesTellAreReadAfterTheStacksAreMade) {
    const std::string folder = m_dir / "us";
    NTest::Peer("usloops " + folder);
    // Counts the images whose files have not been opened. The load state is asked directly,
    // because reading a missing value from the image could itself trigger the load.
    const auto unread = [](const CDStudy& study) {
        int count = 0;
        for (int i = 0; i < study.GetSeries(0)->GetImageCount(); ++i)
            count += study.GetSeries(0)->GetImage(i)->GetLoadState() == CDDicomIOD::loadNone;
        return count;
    };
    // Each way of reading gets a fresh study, since a count once read would leave the second way
    // nothing to do.
    for (const bool idle : {false, true}) {
        SCOPED_TRACE(idle ? "idle passes" : "asked for");
        std::unique_ptr<CDStudy> study = RecordStudy(folder);
        auto* info = new CStudyInfo(study.get(), nullptr);
        info->CreateStacks();
        // With no count known, the three images share one stack. It becomes three stacks once the
        // files have been read.
        EXPECT_EQ(info->GetStackCount(), 1) << "one stack of the series, counts unknown";
        EXPECT_TRUE(info->HasUnreadFrameCounts());
        EXPECT_EQ(unread(*study), 3) << "no file read";
        if (idle) {
            // Nothing is read before an image of the study is painted.
            (new CGMsgIdle(0))->Send();
            // An idle message alone must not open files; OnImagePainted is what permits it.
            EXPECT_EQ(unread(*study), 3);
            info->OnImagePainted();
            // The number of passes needed is left open. The limit of 100 turns a count that is
            // never read into a failed expectation instead of an endless loop.
            for (int pass = 0; pass < 100 && info->HasUnreadFrameCounts(); ++pass) (new CGMsgIdle(pass))->Send();
        } else {
            // The direct way: the counts are complete when the call returns, with no idle pass and
            // no painted image.
            info->ReadFrameCounts();
        }
        EXPECT_FALSE(info->HasUnreadFrameCounts());
        RGR<CUIContextStack> stacks;
        info->GetStacks(&stacks);
        std::vector<int> counts;
        for (const ref_ptr<CUIContextStack>& stack : stacks) counts.push_back(stack->GetCount());
        // loop3 has 3 frames, loop4 has 4 and still has 1, in the order of their record numbers.
        EXPECT_EQ(counts, (std::vector<int>{3, 4, 1})) << "cut per image, in the series' order";
    }
    // The record of loop4 says 4 frames: cut at once, its file unread.
    std::unique_ptr<CDStudy> study = RecordStudy(folder, "loop4");
    // A single known multi-frame count is enough to cut the whole series per image. The records of
    // the other two images name no count, yet nothing is reported as unread, because their counts
    // could no longer change the cut.
    auto* info = new CStudyInfo(study.get(), nullptr);
    info->CreateStacks();
    EXPECT_EQ(info->GetStackCount(), 3);
    EXPECT_FALSE(info->HasUnreadFrameCounts());
    EXPECT_EQ(study->GetSeries(0)->GetImage(1)->GetLoadState(), CDDicomIOD::loadNone);
}

// Follows one frame's context through both switches. The stacks around it are replaced, but the
// context object, with the state the user gave it, has to be the same one throughout.
TEST_F(StudyInfo, KeyImagesOnlyOnAndOffKeepsTheContextsOfFramesThatStay) {
    std::unique_ptr<CDStudy> study = NTest::KeyStudy();
    auto* info = new CStudyInfo(study.get(), nullptr);
    info->CreateStacks();
    // Series 2.25.110 (OT, images of 5 and 2 frames) is cut per image.
    EXPECT_EQ(ShownStacks(*info), (std::vector<std::string>{"2.25.1001,2.25.1001,2.25.1001,2.25.1001,2.25.1001",
                                                       "2.25.1002", "2.25.1003,2.25.1003", "2.25.1021"}));
    CDImage* five = study->FindImage(CGUID(CString(L"2.25.1001")), false);
    // Held by reference, so the stack can still be asked about its state after the study has
    // dropped it.
    const ref_ptr<CUIContextStack> fiveStack = info->FindStack(five, 2);
    ASSERT_TRUE(fiveStack);
    const ref_ptr<CVImageContext> frameTwo(fiveStack->GetImageContext(five, 2));
    // Inverting leaves a mark on this context. A newly created one in its place would show up not
    // just as a different address but also as a lost setting.
    frameTwo->SetInverted(true);

    CDKeyNote* note = nullptr;
    {
        std::unique_ptr<CDKeyNote> made = CDKeyNote::CreateInstance(1, 1);
        // The bare pointer is taken before the move, since the unique_ptr is empty afterwards and
        // the note is still needed below.
        note = made.get();
        info->AddKeyNote(std::move(made));
    }
    info->AddKeyFrame(note, five, 2);
    // A frame of -1 refers to the whole image. This one has a single frame, so it appears as frame
    // 0 in the stack.
    info->AddKeyFrame(note, study->FindImage(CGUID(CString(L"2.25.1021")), false), -1);
    // The note is made active before the mode is switched on, as the stack then shows that note's
    // frames.
    info->SetActiveKeyNote(note);
    info->SetKeyImagesOnly(true);
    EXPECT_EQ(info->GetStackCount(), 1);
    // One stack now spans two series: frame 2 of the five-frame image and the single image of the
    // other series, in the order in which they were added.
    EXPECT_EQ(ShownStacks(*info, true), std::vector<std::string>{"2.25.1001:2,2.25.1021:0"});
    EXPECT_TRUE(fiveStack->IsRemovedFromStudy());
    RGR<CUIContextStack> stacks;
    info->GetStacks(&stacks);
    // The key-image stack took over the existing context and did not create a second one for the
    // same frame.
    EXPECT_EQ(stacks[0]->GetImageContext(five, 2), frameTwo.get());

    info->SetKeyImagesOnly(false);
    EXPECT_EQ(ShownStacks(*info).size(), 4u);
    // Looked up afresh, because the stack held from before was marked as removed. Whether the same
    // object returns is left open; what counts is that the stack found belongs to the study and
    // holds the old context.
    const ref_ptr<CUIContextStack> again = info->FindStack(five, 2);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->IsRemovedFromStudy());
    EXPECT_EQ(again->GetImageContext(five, 2), frameTwo.get());
    EXPECT_TRUE(frameTwo->GetInverted());
    // The key-image stack is now the one removed. The reference in stacks keeps it alive for this
    // question.
    EXPECT_TRUE(stacks[0]->IsRemovedFromStudy());
}

// Covers both layouts: a series cut per image, where sorting reorders stacks, and a series kept in
// one stack, where sorting works inside it.
TEST_F(StudyInfo, ASeriesSortedByTheUserKeepsItsOrderThroughRebuilds) {
    std::unique_ptr<CDStudy> study = NTest::KeyStudy();
    auto* info = new CStudyInfo(study.get(), nullptr);
    info->CreateStacks();
    const CGUID perImage(CString(L"2.25.110")), whole(CString(L"2.25.120"));
    // The first two values are the sort key, 1, and ascending, false, as the checks on the kept
    // order below confirm.
    CSortOrder byNumberDown{1, false, false, false, false};
    NTest::CCountingView view;
    const ref_ptr<CUIContextStack> held = info->FindStack(study->FindImage(CGUID(CString(L"2.25.1002")), false), 0);
    // The view checks out a stack of the series so that it is told of changes; the sort must reach
    // it exactly once.
    held->Checkout(&view, false);
    info->SortSeriesImages(perImage, byNumberDown, true);
    // The three stacks of series 2.25.110 swap from 1001, 1002, 1003 to 1003, 1002, 1001. The
    // stack of the other series keeps its place at the end.
    const std::vector<std::string> down = {"2.25.1003,2.25.1003", "2.25.1002",
                                           "2.25.1001,2.25.1001,2.25.1001,2.25.1001,2.25.1001", "2.25.1021"};
    EXPECT_EQ(ShownStacks(*info), down);
    EXPECT_EQ(view.changes, 1);
    const CSortOrder kept = info->GetSeriesImageSortOrder(perImage);
    EXPECT_EQ(kept.sortKey, 1);
    EXPECT_FALSE(kept.ascending);
    // Comes from the last argument of SortSeriesImages; the same order passed with false further
    // down leaves the flag unset.
    EXPECT_TRUE(kept.setByUser);
    // A rebuild keeps the user's order for the series, and the stacks.
    info->CreateStacks();
    EXPECT_EQ(ShownStacks(*info), down);
    // The stack a view still holds has to be the one found after the rebuild, or the view would be
    // left with a stack outside the study.
    EXPECT_EQ(info->FindStack(study->FindImage(CGUID(CString(L"2.25.1002")), false), 0), held);
    // A whole series is re-sorted in its stack; an unknown series changes nothing.
    info->SortSeriesImages(whole, byNumberDown, false);
    EXPECT_EQ(info->GetSeriesImageSortOrder(whole).sortKey, 1);
    EXPECT_FALSE(info->GetSeriesImageSortOrder(whole).setByUser);
    info->SortSeriesImages(CGUID(CString(L"2.25.999")), byNumberDown, true);
    EXPECT_EQ(ShownStacks(*info), down);
}

// The two notes refer to the removed image in different ways, by one frame and as a whole, and
// both share another image that has to stay.
TEST_F(StudyInfo, RemovingAnImageDropsItFromEveryKeyNote) {
    std::unique_ptr<CDStudy> study = NTest::KeyStudy();
    auto* info = new CStudyInfo(study.get(), nullptr);
    info->CreateStacks();
    CDImage* five = study->FindImage(CGUID(CString(L"2.25.1001")), false);
    CDImage* one = study->FindImage(CGUID(CString(L"2.25.1002")), false);
    CDKeyNote* notes[2] = {};
    // The loop variable is a reference to the pointer, so the assignment fills the array.
    for (CDKeyNote*& note : notes) {
        std::unique_ptr<CDKeyNote> made = CDKeyNote::CreateInstance(1, 1);
        note = made.get();
        info->AddKeyNote(std::move(made));
        info->AddKeyFrame(note, one, -1);
    }
    // One note holds a single frame of the image, the other the whole image.
    info->AddKeyFrame(notes[0], five, 3);
    info->AddKeyFrame(notes[1], five, -1);
    // Empties the annotation clipboard before the removal. The cast gives the null a type, so that
    // the call means an annotation.
    NUIAnnotClipboard::Set(static_cast<CVAnnot*>(nullptr));

    // Ownership of the image passes back to the caller. Keeping it in removed leaves the pointer
    // five valid for the lookup after the loop.
    const std::unique_ptr<CDImage> removed = info->RemoveImage(five);
    ASSERT_EQ(removed.get(), five);
    for (CDKeyNote* note : notes) {
        RG<CDImageFrame> frames;
        note->GetReferencedFrames(&frames);
        // An assertion that ends the test, because the next line reads the first element.
        ASSERT_EQ(frames.GetSize(), 1);
        EXPECT_EQ(frames[0].m_image, one);
        // No reference to the removed image stays behind in the content.
        EXPECT_EQ(ImageItems(*note), 1);
    }
    EXPECT_FALSE(info->FindStack(five, 0));
    EXPECT_EQ(ShownStacks(*info), (std::vector<std::string>{"2.25.1002", "2.25.1003,2.25.1003", "2.25.1021"}));
}

// Removing the last note must leave the study with a new active one. The label shows where it came
// from: "For Teaching" from the prototype file, "Of Interest" without one.
TEST_F(StudyInfo, TheOnlyKeyNoteRemovedIsReplacedFromThePrototype) {
    std::unique_ptr<CDStudy> study = NTest::KeyStudy();
    auto* info = new CStudyInfo(study.get(), nullptr);
    const std::string prototype = m_dir / "appdata/KeyNotePrototype.xml";
    // SetUp removed the link of this name, so this creates a separate file and does not write
    // through to the real folder.
    NTest::WriteFile(prototype, NTest::ReadFile(LV_VIEWING_DATA "/KeyNotePrototype.xml"));
    // The order matters: the pass with the file comes first, and the second pass deletes it.
    for (bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "with the prototype" : "without it");
        if (!withFile) std::remove(prototype.c_str());
        std::unique_ptr<CDKeyNote> old = CDKeyNote::CreateInstance(1, 1);
        const CGUID oldUid = old->GetInstanceUID();
        // On the second pass the replacement made by the first is still in the study. The loop
        // after this removes notes from the front until just the one added here is left, so that
        // its removal is again that of the last note.
        info->AddKeyNote(std::move(old));
        while (study->GetKeyNoteCount() > 1) info->RemoveKeyNote(study->GetKeyNote(0)->GetInstanceUID());
        ASSERT_TRUE(info->RemoveKeyNote(oldUid));
        // The UID is gone with the note. A second call reports failure and must not take the
        // replacement instead.
        EXPECT_FALSE(info->RemoveKeyNote(oldUid));
        ASSERT_EQ(study->GetKeyNoteCount(), 1);
        CDKeyNote* made = info->GetActiveKeyNote();
        ASSERT_EQ(made, study->GetKeyNote(0));
        EXPECT_NE(made->GetInstanceUID(), oldUid);
        EXPECT_EQ(made->GetCreator(), L"Reader^Rita");
        EXPECT_TRUE(made->IsEmpty());
        EXPECT_EQ(made->GetLabel().m_codeMeaning, withFile ? L"For Teaching" : L"Of Interest");
        if (!withFile) continue;
        // The new note is empty, so an image is referenced first to give the saved document some
        // content to check.
        ASSERT_TRUE(made->InsertFrameRef(study->FindImage(CGUID(CString(L"2.25.1002")), false), -1));
        const std::string path = m_dir / "note.dcm";
        // The UID is that of Explicit VR Little Endian.
        ASSERT_TRUE(made->Save(CString::FromUtf8(path), CGUID(CString(L"1.2.840.10008.1.2.1"))));
        EXPECT_EQ(NTest::IodErrors(path), "");
        std::string dump;
        // dsrdump, from DCMTK, reads the saved note independently of this program. Its error
        // output is joined to the dump, so a failure message shows the reason.
        ASSERT_EQ(NTest::Run("dsrdump -q +U8 +Pc '" + path + "' 2>&1", &dump), 0) << dump;
        EXPECT_NE(dump.find("(113004,DCM,\"For Teaching\")"), std::string::npos) << dump;
    }
}

TEST_F(StudyInfo, TheNewestPresentationStateGroupIsTheDefaultLoader) {
    std::unique_ptr<CDStudy> study = NTest::KeyStudy();
    auto* info = new CStudyInfo(study.get(), nullptr);
    EXPECT_EQ(info->GetDefaultContextLoader(), IVContextLoader::GetDefault());
    // The older state is added first, so the newest-first order expected below cannot come from
    // the order of adding. The time also goes into the UIDs and the label: 110000 gives the series
    // 2.25.71110000 and "LABEL11".
    for (const wchar_t* time : {L"100000", L"110000"}) {
        auto state = NTest::MakeObject<CDPresentationState>((CString(L"2.25.70") + time).GetString(), L"PR",
                                                            (CString(L"2.25.71") + time).GetString(), L"9",
                                                            L"2.25.100");
        // The three tags are the Content Label, the Presentation Creation Date and the
        // Presentation Creation Time. The dates are equal, so the time decides which state is
        // newer.
        state->InsertValue({0x0070, 0x0080}, (CString(L"LABEL") + CString(time).Left(2)).GetString());
        state->InsertValue({0x0070, 0x0082}, L"20240105");
        state->InsertValue({0x0070, 0x0083}, time);
        // Must come before the study takes the state: after the move the pointer held here is
        // null.
        info->AddPresentationState(state.get());
        ASSERT_TRUE(study->AddPresentationState(std::move(state)));
    }
    RGR<IVContextLoader> loaders;
    info->GetContextLoaders(&loaders);
    // Two groups, one for each state's series, and the built-in default at the end of the list.
    ASSERT_EQ(loaders.GetSize(), 3);
    EXPECT_EQ(loaders[0]->GetLabel(), L"LABEL11");
    EXPECT_EQ(loaders[1]->GetLabel(), L"LABEL10");
    EXPECT_EQ(loaders[2], IVContextLoader::GetDefault().get());
    EXPECT_EQ(info->GetDefaultContextLoader().get(), loaders[0]);
    // Groups of states made in memory count as changed.
    RGR<CVPresentationStateGroup> changed;
    info->GetChangedPresentationStateGroups(&changed);
    EXPECT_EQ(changed.GetSize(), 2);
}

TEST_F(StudyInfo, TheLocalGroupLoadsTheSecondShutterAndThreeAnnotations) {
    // Registered before anything is loaded, so that the annotation types are known when the group
    // builds its annotations.
    RegisterAnnotFactory();
    const std::string path = m_dir / "legacy.dcm";
    NTest::Peer("legacy " + path);
    NTest::CStudies studies;
    CDStudy* study = studies.Add(path);
    auto* info = new CStudyInfo(study, nullptr);
    info->UpdatePresentationStateGroups(*study);
    // The repeated call is intended: an update must not list the local group a second time, so two
    // loaders are expected below, not three.
    info->UpdatePresentationStateGroups(*study);
    RGR<IVContextLoader> loaders;
    info->GetContextLoaders(&loaders);
    // The instance is shared, so the entry in the list can be compared with it by address.
    const ref_ptr<CLocalPresentationStateGroupOstrel> local = CLocalPresentationStateGroupOstrel::GetInstance();
    ASSERT_EQ(loaders.GetSize(), 2);
    EXPECT_EQ(loaders[0], local.get());
    EXPECT_EQ(local->GetLabel(), L"<Lumivue 5.1>");
    RGR<CVPresentationStateGroup> changed;
    info->GetChangedPresentationStateGroups(&changed);
    // Although it supplies annotations, the local group does not count as changed, unlike the
    // groups made in memory in the test above.
    EXPECT_TRUE(changed.IsEmpty());

    const CDImage* image = study->GetSeries(0)->GetImage(0);
    ref_ptr<CVAnnot> shutter;
    RGR<CVAnnot> annots;
    RGR<CVAnnotCLS> cutlines;
    local->LoadImageAnnots(&shutter, &annots, &cutlines, image, 0, CVDisplayedArea());
    ASSERT_TRUE(shutter);
    EXPECT_EQ(shutter->GetType(), NVAnnot::TYPE_ELLIPSE_REGION);
    // Stops the test on a wrong count, since the elements are read by index next.
    ASSERT_EQ(annots.GetSize(), 3);
    EXPECT_EQ(annots[0]->GetType(), NVAnnot::TYPE_DISTANCE);
    EXPECT_EQ(annots[1]->GetType(), NVAnnot::TYPE_RECTANGLE);
    EXPECT_EQ(annots[2]->GetText(), L"note");
    EXPECT_TRUE(cutlines.IsEmpty());

    // A frame without legacy data: empty lists, the shutter left as it was.
    const ref_ptr<CVAnnot> before = shutter;
    // The same variables are passed again while still filled from frame 0. This shows that the
    // call empties the lists itself but does not touch the shutter.
    local->LoadImageAnnots(&shutter, &annots, &cutlines, image, 2, CVDisplayedArea());
    EXPECT_TRUE(annots.IsEmpty());
    EXPECT_EQ(shutter, before);
}

} // namespace
