// The orders of real series (pydicom's DICOMDIR test files) as context
// stacks show them, against pydicom's own sort of the same files; a
// secondary capture made by dcmodify; and a 12,000-image series whose
// numbers pass 9999 and start below zero.
#include "viewing_fixture.h"

#include "paneforge/viewing/contextpool.h"
#include "paneforge/viewing/sortorder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Paths below the dicomdirtests folder of pydicom's test files; Files puts the rest of the path in
// front.
const char* const kFolders[] = {"77654033/CT2", "98892001/CT5N", "98892003/MR2", "98892003/MR700"};

// The descriptor joins the series with the order, so the stack comes back already sorted and can
// be compared at once.
ref_ptr<CUIContextStack> SeriesStack(CDSeries* series, const CSortOrder& order) {
    CImageContextPool pool(nullptr);
    return ref_ptr<CUIContextStack>(new CUIContextStack(CUIStackDescriptor(series, order), &pool));
}

// pydicom's order of the series' files as one line of UIDs; "all" keys:
// one line per key, ascending then descending.
std::vector<std::string> PeerOrder(const CDSeries& series, const std::string& key, bool ascending, bool scAtEnd) {
    // The request reads "order", the key, 0 for ascending or 1 for descending, 1 when captures go
    // last, then the paths. With "all" the answer holds both directions, so the direction sent
    // does not choose between them.
    return NTest::Peer("order " + key + (ascending ? " 0" : " 1") + (scAtEnd ? " 1 " : " 0 ") +
                       NTest::Join(NTest::Paths(series)));
}

std::vector<std::string> Files(const std::string& folder) {
    std::string out;
    // The listing gives bare names, one to a line, so each is joined to its folder again below.
    NTest::Run("ls -1 " + NTest::kPydicomFiles + "dicomdirtests/" + folder, &out);
    std::vector<std::string> files;
    for (const std::string& name : NTest::NonEmptyLines(out))
        files.push_back(NTest::kPydicomFiles + "dicomdirtests/" + folder + "/" + name);
    return files;
}

class SortPeer : public NTest::CViewingTest {};

TEST_F(SortPeer, EveryKeyBothWaysOrdersRealSeriesAsPydicomDoes) {
    for (const char* folder : kFolders) {
        NTest::CStudies studies;
        for (const std::string& file : Files(folder)) studies.Add(file);
        // A folder may hold several studies and series. Each series is compared by itself, with a
        // peer answer made from its own files.
        for (CDStudy* study : studies.Get())
            for (int s = 0; s < study->GetSeriesCount(); ++s) {
                CDSeries* series = study->GetSeries(s);
                // One request fetches all the orders of the series, which saves a run of the peer
                // for each of them: 7 keys in 2 directions make 14 lines.
                const std::vector<std::string> peer = PeerOrder(*series, "all", true, false);
                ASSERT_EQ(peer.size(), 14u);
                for (int key = 0; key <= 6; ++key)
                    for (bool ascending : {true, false}) {
                        SCOPED_TRACE(std::string(folder) + " series " + std::to_string(s) + " key " +
                                     std::to_string(key) + (ascending ? " ascending" : " descending"));
                        const CSortOrder order{key, ascending, false, false, false};
                        EXPECT_EQ(NTest::Join(NTest::Order(*SeriesStack(series, order))),
                                  peer[static_cast<std::size_t>(key * 2 + (ascending ? 0 : 1))]);
                    }
            }
    }
}

TEST_F(SortPeer, SliceLocationOrderFollowsThePositionsAlongTheNormal) {
    NTest::CStudies studies;
    for (const std::string& file : Files("98892001/CT5N")) studies.Add(file);
    ASSERT_EQ(studies.Get().size(), 1u);
    CDSeries* series = studies.Get()[0]->GetSeries(0);
    ASSERT_EQ(series->GetImageCount(), 5);
    for (bool ascending : {true, false}) {
        // Key 4 is the slice location. The test does not compare these values with each other but
        // with the geometry, which the peer works out from the same files.
        const ref_ptr<CUIContextStack> stack = SeriesStack(series, CSortOrder{4, ascending, false, false, false});
        std::vector<std::string> paths;
        for (const ref_ptr<CVImageContext>& context : stack->GetImageContexts())
            paths.push_back(context->GetImage()->GetURL().ToUtf8());
        // The peer answers with one number for each path in the order given, so neighbours in the
        // answer are neighbours in the stack.
        const std::vector<std::string> along = NTest::Peer("normal " + NTest::Join(paths));
        ASSERT_EQ(along.size(), 5u);
        // Five images give four steps. Two images at the same position add to neither count, so a
        // tie fails the test just as a turn does. Either direction is accepted, because slice
        // locations may grow with or against the normal.
        int rising = 0, falling = 0;
        for (std::size_t i = 1; i < along.size(); ++i) {
            const double step = std::atof(along[i].c_str()) - std::atof(along[i - 1].c_str());
            rising += step > 0;
            falling += step < 0;
        }
        // One direction throughout.
        EXPECT_TRUE(rising == 4 || falling == 4) << NTest::Join(along);
    }
}

TEST_F(SortPeer, ASecondaryCaptureMadeByDcmodifyGoesLastBothWays) {
    NTest::CStudies studies;
    for (const std::string& file : Files("98892001/CT5N")) studies.Add(file);
    CDStudy* study = studies.Get()[0];
    const std::string capture = m_dir / "capture.dcm";
    // The copy is given the UIDs of the loaded study and series, so that it joins them instead of
    // starting its own.
    const std::string series = study->GetSeries(0)->GetInstanceUID().ToString().ToUtf8();
    const std::string studyUid = study->GetInstanceUID().ToString().ToUtf8();
    // Instance number 1 and the earliest date: it would come first without the flag.
    ASSERT_EQ(NTest::Run("cp " + NTest::kPydicomFiles + "CT_small.dcm " + capture + " && dcmodify -nb -m " +
                         "'(0008,0016)=1.2.840.10008.5.1.4.1.1.7' -m '(0008,0018)=2.25.8686' -m '(0020,000d)=" +
                         studyUid + "' -m '(0020,000e)=" + series + "' -m '(0020,0013)=1' -m '(0020,1041)=-500' " +
                         capture),
              0);
    // Getting the same study back shows that the capture joined it. The two checks below show that
    // it also joined the one series, as its sixth image.
    ASSERT_EQ(studies.Add(capture), study);
    ASSERT_EQ(study->GetSeriesCount(), 1);
    CDSeries* all = study->GetSeries(0);
    ASSERT_EQ(all->GetImageCount(), 6);

    CGKey key = NTest::UserKey(L"Modules\\Common\\Modalities\\CT");
    // Here the peer is asked to put captures last. The answer holds all 14 orders, so one request
    // serves every round of the loops.
    const std::vector<std::string> peer = PeerOrder(*all, "all", true, true);
    ASSERT_EQ(peer.size(), 14u);
    ASSERT_TRUE(key.SetTagBool(L"SecondaryCapturesAtEndOfSeries", true));
    // The orders are set as configuration text and read back through GetModalitySortOrder, so the
    // path from the user's settings to the stack is tested along with the sort.
    for (const wchar_t* text : {L"Image Number", L"Slice Location", L"Acquisition DateTime"})
        for (bool reverse : {false, true}) {
            ASSERT_TRUE(key.SetTagCString(L"SortingOrder", text));
            ASSERT_TRUE(key.SetTagBool(L"ReverseSorting", reverse));
            const CSortOrder order = GetModalitySortOrder(L"CT");
            SCOPED_TRACE(CString(text).ToUtf8() + (reverse ? " reversed" : ""));
            const std::vector<std::string> shown = NTest::Order(*SeriesStack(all, order));
            ASSERT_EQ(shown.size(), 6u);
            // The capture is last in the reversed rounds too. Simply turning the ascending list
            // round would bring it to the front.
            EXPECT_EQ(shown.back(), "2.25.8686");
            EXPECT_EQ(NTest::Join(shown), peer[static_cast<std::size_t>(order.sortKey * 2 + (reverse ? 1 : 0))]);
        }
}

TEST_F(SortPeer, TwelveThousandImagesFromMinusFiveOrderNumerically) {
    const std::string folder = m_dir / "series";
    // The peer writes 12,000 files numbered from -5 up, so the last number is -5 + 12000 - 1 =
    // 11994.
    NTest::Peer("series " + folder + " 12000 -5");
    std::string listing;
    NTest::Run("ls -1 " + folder, &listing);
    NTest::CStudies studies;
    {
        // The block ends the batch, and with it the wait for sorting, before the series is looked
        // at below.
        const std::vector<std::string> names = NTest::NonEmptyLines(listing);
        ASSERT_EQ(names.size(), 12000u);
        // Each series is sorted once, after the last image joined.
        std::unique_ptr<CDStudy::CImageBatch> batch;
        for (const std::string& name : names) {
            CDStudy* added = studies.Add(folder + "/" + name);
            // A batch needs a study, and there is none until the first image has been added. It is
            // therefore made inside the loop, once, and kept for the rest of the images.
            if (!batch) batch = std::make_unique<CDStudy::CImageBatch>(added);
        }
    }
    ASSERT_EQ(studies.Get().size(), 1u);
    ASSERT_EQ(studies.Get()[0]->GetSeriesCount(), 1);
    CDSeries* series = studies.Get()[0]->GetSeries(0);
    ASSERT_EQ(series->GetImageCount(), 12000);
    // One stack re-sorted: the contexts are made once.
    const ref_ptr<CUIContextStack> stack = SeriesStack(series, CSortOrder{0, true, false, false, false});
    ASSERT_EQ(stack->GetCount(), 12000);
    for (int key : {0, 1})
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(std::to_string(key) + (ascending ? " ascending" : " descending"));
            stack->SortImages(CSortOrder{key, ascending, false, false, false});
            // Starts one step outside the range, so the first image is checked like the others: -6
            // + 1 = -5 ascending, 11995 - 1 = 11994 descending.
            int previous = ascending ? -6 : 11995;
            int wrong = 0;
            for (const ref_ptr<CVImageContext>& context : stack->GetImageContexts()) {
                int number = 0;
                context->GetImage()->GetImageNumber(&number);
                // Each number must be exactly one step from the one before, which finds gaps and
                // duplicates as well as a wrong order. Sorted as plain text, 10000 would come
                // before 9999.
                if (ascending ? number != previous + 1 : number != previous - 1) ++wrong;
                // Going on from the number found, not the one expected, keeps one misplaced image
                // from making all the later ones count as wrong.
                previous = number;
            }
            // Counting first gives one failure for each order instead of up to 12,000.
            EXPECT_EQ(wrong, 0);
        }
}

} // namespace
