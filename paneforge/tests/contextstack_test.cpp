// Context stacks: check-out and copies, ordering with the notices to the
// view, stacks that never sort, the frame closest to a position, and the
// removal from the study.
#include "viewing_fixture.h"

#include "modeltest.h"
#include "modelcore/keynote.h"
#include "paneforge/viewing/contextpool.h"

#include <gtest/gtest.h>

namespace {

CSortOrder StackOrder(int key, bool ascending = true) { return CSortOrder{key, ascending, false, false, false}; }

// One MR series of five images numbered 1 to 5 (2.25.11 to 2.25.15) whose
// slice locations fall as the numbers rise; an image of ten frames apart.
class ContextStacks : public NTest::CViewingTest {
protected:
    void SetUp() override {
        NTest::CViewingTest::SetUp();
        const wchar_t* locations[] = {L"40", L"30", L"20", L"10", L"0"};
        for (int i = 0; i < 5; ++i) {
            auto image = NTest::MakeImage((L"2.25.1" + std::to_wstring(i + 1)).c_str(), L"2.25.100",
                                          std::to_wstring(i + 1).c_str(), L"2.25.1");
            image->InsertValue(NTest::tagSliceLocation, CString(locations[i]));
            ASSERT_TRUE(m_study.AddIOD(std::move(image)));
        }
        auto cine = NTest::MakeImage(L"2.25.30", L"2.25.300", L"1", L"2.25.1");
        cine->InsertValue(NTest::tagNumberOfFrames, L"10");
        ASSERT_TRUE(m_study.AddIOD(std::move(cine)));
        m_series = m_study.FindSeries(CGUID(CString(L"2.25.100")));
        m_cine = m_study.FindImage(CGUID(CString(L"2.25.30")), false);
        ASSERT_TRUE(m_series && m_cine);
    }
    ref_ptr<CUIContextStack> Make(const CUIStackDescriptor& descriptor) {
        return ref_ptr<CUIContextStack>(new CUIContextStack(descriptor, &m_pool));
    }

    CDStudy m_study;
    CDSeries* m_series = nullptr;
    CDImage* m_cine = nullptr;
    CImageContextPool m_pool{nullptr};
};

TEST_F(ContextStacks, ASecondCheckoutCopiesAndCopiesFollowTheirOriginal) {
    const ref_ptr<CUIContextStack> stack = Make(CUIStackDescriptor(m_series, StackOrder(1)));
    NTest::CCountingView first, second, third;
    const ref_ptr<CUIContextStack> held = stack->Checkout(&first, false);
    EXPECT_EQ(held.get(), stack.get());
    EXPECT_TRUE(stack->IsCheckedOut());
    const ref_ptr<CUIContextStack> copy = stack->Checkout(&second, false);
    ASSERT_NE(copy.get(), stack.get());
    EXPECT_EQ(copy->GetOwner(), &second);
    EXPECT_FALSE(copy->IsOriginal());
    EXPECT_TRUE(stack->IsSibling(copy));
    EXPECT_TRUE(copy->IsSibling(stack));
    EXPECT_FALSE(stack->IsSibling(nullptr));
    EXPECT_FALSE(stack->IsSibling(Make(CUIStackDescriptor(m_series, StackOrder(1)))));
    ASSERT_EQ(copy->GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        // The same frames in other contexts, so that each view keeps its own state.
        EXPECT_NE(copy->GetImageContexts()[i], stack->GetImageContexts()[i]);
        EXPECT_EQ(copy->GetImageContexts()[i]->GetImage(), stack->GetImageContexts()[i]->GetImage());
    }
    // A shared checkout shares the contexts.
    const ref_ptr<CUIContextStack> shared = copy->Checkout(&third, true);
    EXPECT_EQ(shared->GetImageContexts()[0], copy->GetImageContexts()[0]);
    EXPECT_EQ(shared->GetOriginal(), stack.get());

    // Sorting a copy sorts the original and every copy, each telling its view once.
    EXPECT_TRUE(copy->SortImages(StackOrder(4)));
    const std::vector<std::string> bySlice = {"2.25.15", "2.25.14", "2.25.13", "2.25.12", "2.25.11"};
    EXPECT_EQ(NTest::Order(*stack), bySlice);
    EXPECT_EQ(NTest::Order(*copy), bySlice);
    EXPECT_EQ(NTest::Order(*shared), bySlice);
    EXPECT_EQ(first.changes, 1);
    EXPECT_EQ(second.changes, 1);
    EXPECT_EQ(third.changes, 1);
    // The same order again changes nothing and tells no one.
    EXPECT_TRUE(stack->SortImages(StackOrder(4)));
    stack->Invalidate();
    EXPECT_EQ(first.changes + second.changes + third.changes, 3);

    // Checked in, the stack is handed out itself again.
    stack->Checkin(&first);
    EXPECT_FALSE(stack->IsCheckedOut());
    EXPECT_EQ(stack->GetOwner(), nullptr);
    EXPECT_EQ(stack->Checkout(&first, false).get(), stack.get());

    // Removal from the study is set on the original and its copies, and told.
    copy->SetRemovedFromStudy(true);
    EXPECT_TRUE(stack->IsRemovedFromStudy());
    EXPECT_TRUE(shared->IsRemovedFromStudy());
    EXPECT_EQ(first.changes, 2);
    EXPECT_EQ(second.changes, 2);
    EXPECT_EQ(third.changes, 2);
}

TEST_F(ContextStacks, KeyNoteAndMultiFrameStacksKeepTheirOwnOrder) {
    CDKeyNote* note = nullptr;
    {
        std::unique_ptr<CDKeyNote> made = CDKeyNote::CreateInstance(1, 1);
        note = made.get();
        ASSERT_TRUE(m_study.AddKeyNote(std::move(made)));
    }
    for (const wchar_t* uid : {L"2.25.13", L"2.25.11", L"2.25.15"})
        ASSERT_TRUE(note->InsertFrameRef(m_study.FindImage(CGUID(CString(uid)), false), -1));
    const ref_ptr<CUIContextStack> notes = Make(CUIStackDescriptor(note));
    const std::vector<std::string> noteOrder = {"2.25.13", "2.25.11", "2.25.15"};
    EXPECT_EQ(NTest::Order(*notes), noteOrder);
    EXPECT_TRUE(notes->SortImages(StackOrder(1, false)));
    EXPECT_EQ(NTest::Order(*notes), noteOrder);

    const ref_ptr<CUIContextStack> frames = Make(CUIStackDescriptor(m_cine, StackOrder(1, false)));
    EXPECT_TRUE(frames->IsMultiFrame());
    std::vector<std::string> natural;
    for (int i = 0; i < 10; ++i) natural.push_back("2.25.30:" + std::to_string(i));
    EXPECT_EQ(NTest::Order(*frames, true), natural);
    frames->SortImages(StackOrder(4, true));
    EXPECT_EQ(NTest::Order(*frames, true), natural);

    // Positions on a multi-frame stack are frame numbers, rounded and limited.
    const std::pair<double, int> closest[] = {{2.4, 2}, {2.5, 3}, {-3, 0}, {42, 9}, {9.49, 9}, {-0.4, 0}};
    for (const auto& [position, frame] : closest) EXPECT_EQ(frames->FindClosestFrame(position), frame) << position;
}

TEST_F(ContextStacks, ClosestFrameOfASortedStackWalksItsPositions) {
    // Ascending slice locations 0, 10, 20, 30, 40.
    const ref_ptr<CUIContextStack> stack = Make(CUIStackDescriptor(m_series, StackOrder(4)));
    const std::pair<double, int> closest[] = {{-7, 0}, {0, 0}, {4.9, 0}, {5.1, 1}, {26, 3}, {40, 4}, {400, 4}};
    for (const auto& [position, index] : closest) EXPECT_EQ(stack->FindClosestFrame(position), index) << position;
    // Reversed, the stack shows 40 first: the same positions land on the mirrored frames.
    stack->SortImages(StackOrder(4, false));
    for (const auto& [position, index] : closest)
        EXPECT_EQ(stack->FindClosestFrame(position), 4 - index) << position << " reversed";
    stack->SortImages(StackOrder(4));
    EXPECT_TRUE(stack->IsSortable());
    EXPECT_TRUE(stack->IsValidSortOrder(StackOrder(1)));
    // No image has an acquisition number or a stage.
    EXPECT_FALSE(stack->IsValidSortOrder(StackOrder(2)));
    EXPECT_FALSE(stack->IsValidSortOrder(StackOrder(5)));
    // A blocked stack shows its frames in series order whatever it is asked.
    stack->BlockSorting();
    stack->SortImages(StackOrder(1, false));
    EXPECT_EQ(NTest::Order(*stack), (std::vector<std::string>{"2.25.11", "2.25.12", "2.25.13", "2.25.14", "2.25.15"}));
    EXPECT_EQ(stack->GetSortOrder().sortKey, 1);
}

TEST_F(ContextStacks, RebuildingFromContextsKeepsTheirState) {
    const ref_ptr<CUIContextStack> stack = Make(CUIStackDescriptor(m_series, StackOrder(1)));
    const ref_ptr<CVImageContext> kept = stack->GetImageContexts()[2];
    kept->SetInverted(true);
    EXPECT_TRUE(stack->HasChanged());
    RGR<CVImageContext> contexts;
    contexts.Add(kept.get());
    stack->SetImageContexts(contexts);
    EXPECT_EQ(stack->GetImageContexts()[2], kept);
    EXPECT_NE(stack->GetImageContexts()[1], nullptr);
    EXPECT_EQ(stack->IndexOf(kept->GetImage(), 0), 2);
    EXPECT_EQ(stack->IndexOf(kept->GetImage(), 1), -1);
    EXPECT_EQ(stack->GetRepresentativeImageContext(), stack->GetImageContexts()[1]);
    EXPECT_EQ(stack->GetStudy(), &m_study);
}

} // namespace
