// The content records: frames made from the host's lists, display modes
// over images and frames with the events they raise, look-ups,
// highlighting, selection lists and thumbnail requests.
#include "picturefake.h"
#include "recordsfake.h"

#include "platform/ui/gdi.h"
#include "thumbsheet/localisation.h"

#include <gtest/gtest.h>

namespace {

// Tests the study, series, image and frame records without windows or a display. Each test builds
// a study, acts on its records and reads back their state, while fake areas attached with SetArea
// count the events and repaints that the records send out. A record with no area tells nobody, so
// a test attaches the fake before the calls it wants counted. The fakes are declared ahead of the
// study, because records report to their areas when they are removed. The last tests hand over
// packed DIBs and check what the frames keep or refuse.
std::vector<int> Numbers(const CPIImageRec& image) {
    std::vector<int> out;
    for (int i = 0; i < image.GetFrameCount(); ++i) out.push_back(image.GetFrame(i)->GetNumber());
    return out;
}

} // namespace

TEST(PIRecords, FramesComeFromTheListOrElseFromTheCount) {
    CPIStudyRec study(L"st", L"Study");
    study.AddSeries(L"se", L"Series");
    CPISeriesRec* series = study.FindSeries(L"se");
    // A list that is not empty wins over the count: 9 with "5,7" makes two frames, numbered 5 and
    // 7. Without a list the numbers run from 0 to count - 1, and a count of zero or less makes no
    // frame. Between commas, leading digits are the number and anything else reads as 0, so
    // "x,4,,12a" gives 0, 4, 0, 12.
    const struct {
        int count;
        const wchar_t* list;
        std::vector<int> numbers;
    } cases[] = {
        {3, L"", {0, 1, 2}}, {9, L"5,7", {5, 7}}, {0, L"", {}}, {-2, L"", {}}, {1, L"x,4,,12a", {0, 4, 0, 12}},
    };
    for (const auto& c : cases) {
        CPIImageRec* image = series->AddImage(L"im", c.count, c.list, L"caption");
        EXPECT_EQ(Numbers(*image), c.numbers) << CString(c.list).ToUtf8();
        for (int i = 0; i < image->GetFrameCount(); ++i) EXPECT_EQ(image->GetFrame(i)->GetCaption(), L"caption");
        EXPECT_EQ(image->GetFrame(-1), nullptr);
        EXPECT_EQ(image->GetFrame(image->GetFrameCount()), nullptr);
    }
    // The image of the second case, "5,7": the images pile up in the series although they share
    // one uid. FindFrame takes a frame's number and GetFrame its position, so number 7 is at
    // position 1 and there is no number 1.
    CPIImageRec* listed = series->GetImage(1);
    EXPECT_EQ(listed->FindFrame(7), listed->GetFrame(1));
    EXPECT_EQ(listed->FindFrame(1), nullptr);
}

TEST(PIRecords, DisplayModesShowTheirElementsAndEmptyListsKeepTheirMode) {
    CPIStudyRec study(L"st", L"");
    CPISeriesRec* empty = SeriesOf(&study, 0);
    // With nothing to show, these two modes leave the series at kModeAll.
    empty->SetDisplayMode(kModeFirstMiddleLast);
    empty->SetDisplayMode(kModeOne);
    EXPECT_EQ(empty->GetDisplayMode(), kModeAll);
    // One-of-n is stored even for an empty series, as the mode n + 2, so 4 reads back as 6.
    empty->SetOneOfN(4);
    EXPECT_EQ(empty->GetDisplayMode(), 6);
    empty->SetDisplayMode(kModeAll);
    EXPECT_EQ(empty->GetDisplayMode(), kModeAll);

    CPISeriesRec* series = SeriesOf(&study, 5);
    series->SetDisplayMode(kModeOne);
    EXPECT_EQ(Shown(*series), "x----");
    series->SetDisplayMode(7); // no such mode: nothing applied
    EXPECT_EQ(Shown(*series), "x----");
    EXPECT_EQ(series->GetDisplayMode(), kModeOne);
    // Every second image counted from the first: positions 0, 2 and 4 of five.
    series->SetOneOfN(2);
    EXPECT_EQ(Shown(*series), "x-x-x");
    series->SetDisplayMode(kModeAll);
    EXPECT_EQ(Shown(*series), "xxxxx");

    CPIImageRec* image = series->AddImage(L"mf", 6, L"", L"");
    // The middle is count / 2, so six frames show positions 0, 3 and 5.
    image->SetDisplayMode(kModeFirstMiddleLast);
    EXPECT_EQ(Shown(*image), "x--x-x");
    // For an image neither 0 nor 5 is taken here, and the earlier mode stays. The one-of-n modes
    // come from SetOneOfN, not from passing their number.
    image->SetDisplayMode(0);
    image->SetDisplayMode(5);
    EXPECT_EQ(image->GetDisplayMode(), kModeFirstMiddleLast);
}

TEST(PIRecords, CollapsingAndModesTellTheHostThroughTheAreaOnly) {
    CFakeSeriesArea area;
    CPIStudyRec study(L"st", L"");
    CPISeriesRec* series = SeriesOf(&study, 3);
    series->SetCollapsed(true); // no area: nothing to tell
    series->SetCollapsed(false);
    series->SetArea(&area);
    // From here the host hears of each step: 1 for this mode, 0 for collapsing, nothing for
    // collapsing again, then 1 once more as expanding reports the mode in force.
    series->SetDisplayMode(kModeOne);
    series->SetCollapsed(true);
    series->SetCollapsed(true);
    series->SetCollapsed(false);
    // Mode 0 collapses the series, and the later calls do not expand it again.
    series->SetDisplayMode(0);
    series->SetDisplayMode(9); // told as asked, though nothing applies
    // Reported and stored as 3 + 2 = 5.
    series->SetOneOfN(3);
    EXPECT_EQ(area.modes, (std::vector<int>{1, 0, 1, 0, 9, 5}));
    EXPECT_TRUE(series->IsCollapsed());
    EXPECT_EQ(series->GetDisplayMode(), 5);
    series->SetHighlighted(true);
    // Setting the same state twice repaints once. The count of 1 also shows that the mode changes
    // and collapsing above asked for no Repaint.
    series->SetHighlighted(true);
    EXPECT_EQ(area.repaints, 1);
    series->SetDescription(L"new");
    EXPECT_EQ(area.headers, 1);
    // Removing the series makes its record tell the area, which must not use the record
    // afterwards.
    study.RemoveAllSeries();
    EXPECT_TRUE(area.gone);
}

TEST(PIRecords, HighlightedFramesAreListedByPositionAndRepaintWhatShowsThem) {
    CFakeSeriesArea seriesArea; // areas outlive the records they show
    CFakeFrameArea cell;
    CPIStudyRec study(L"st", L"");
    study.AddSeries(L"se", L"");
    CPISeriesRec* series = study.FindSeries(L"se");
    series->SetArea(&seriesArea);
    CPIImageRec* image = series->AddImage(L"im", 0, L"5,7", L"");
    image->FindFrame(7)->SetArea(&cell);
    image->FindFrame(7)->SetHighlighted(true);
    image->FindFrame(7)->SetHighlighted(true);
    EXPECT_EQ(cell.repaints, 1);
    EXPECT_EQ(seriesArea.summaries, 1);
    EXPECT_EQ(seriesArea.repaints, 0); // the image shows all its frames
    // The image now hides frame 7. Between this change and the highlight below, the series area is
    // repainted once.
    image->SetDisplayMode(kModeOne);
    image->FindFrame(5)->SetHighlighted(true);
    EXPECT_EQ(seriesArea.repaints, 1);
    series->SetHighlighted(true);
    RG<CString> list;
    // A highlighted series is listed by its uid, ahead of its frames. Frames are listed as image
    // uid, slash, position, so the frame numbered 7 appears as "im/1".
    study.AppendHighlighted(&list);
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list[0], L"se");
    EXPECT_EQ(list[1], L"im/0");
    EXPECT_EQ(list[2], L"im/1");
    EXPECT_TRUE(image->HasHighlightedFrame());
    // Frames go with their image, so the area of a frame is told as well.
    series->RemoveAllImages();
    EXPECT_TRUE(cell.gone);
}

TEST(PIRecords, LookUpsFindTheFirstOfRepeatedUidsAndSeriesUidsStayUnique) {
    CPIStudyRec study(L"st", L"");
    EXPECT_TRUE(study.AddSeries(L"a", L""));
    EXPECT_TRUE(study.AddSeries(L"b", L""));
    // A series uid already in use is refused and nothing is added. Case counts, so "A" below is a
    // new series.
    EXPECT_FALSE(study.AddSeries(L"a", L"other"));
    EXPECT_TRUE(study.AddSeries(L"A", L""));
    EXPECT_EQ(study.GetSeriesCount(), 3);
    CPIImageRec* first = study.FindSeries(L"b")->AddImage(L"same", 1, L"", L"");
    CPIImageRec* second = study.FindSeries(L"b")->AddImage(L"same", 1, L"", L"");
    study.FindSeries(L"a")->AddImage(L"other", 1, L"", L"");
    EXPECT_EQ(study.FindImage(L"same"), first);
    // The index is found by the record itself, not by its uid: the first image has the same uid,
    // yet the answer is 1.
    EXPECT_EQ(study.FindSeries(L"b")->IndexOfImage(second), 1);
    EXPECT_EQ(study.FindSeries(L"a")->IndexOfImage(second), -1);
    EXPECT_EQ(study.FindImage(L"SAME"), nullptr);
    second->SetSelected(true);
    study.FindSeries(L"a")->SelectAllImages(true);
    RG<CString> selected;
    // The order is that of the series in the study, not of selecting: "other" in series a comes
    // first although it was selected last.
    study.AppendSelectedImages(&selected);
    ASSERT_EQ(selected.GetSize(), 2);
    EXPECT_EQ(selected[0], L"other");
    EXPECT_EQ(selected[1], L"same");
    EXPECT_TRUE(study.RemoveSeries(L"a"));
    EXPECT_FALSE(study.RemoveSeries(L"a"));
    EXPECT_EQ(study.FindImage(L"other"), nullptr);
}

TEST(PIRecords, EmptyDescriptionsAreTranslatedWhenTheRecordIsMade) {
    NPILocale::AttachControl();
    NPILocale::SetLocaleId(L"");
    CPIStudyRec study(L"st", L"");
    // With no translation loaded, the text is the string's own key.
    EXPECT_EQ(study.GetDescription(), L"idsStudy");
    study.AddSeries(L"se", L"");
    EXPECT_EQ(study.FindSeries(L"se")->GetDescription(), L"idsSeries");
    ASSERT_TRUE(NPILocale::LoadLocaleDb(CString::FromUtf8(LV_TEST_DATA "/thumbsheet.tmx")));
    NPILocale::SetLocaleId(L"de-de");
    // The description was fixed when the record was made, so a later change of language leaves it
    // alone. Only the new records below pick up the German text.
    EXPECT_EQ(study.GetDescription(), L"idsStudy");
    EXPECT_EQ(CPIStudyRec(L"st2", L"").GetDescription(), L"Studie");
    EXPECT_EQ(CPIStudyRec(L"st3", L"Given").GetDescription(), L"Given");
    // The locale is not part of the records and would outlast them, so it is put back for the
    // tests that follow.
    NPILocale::SetLocaleId(L"");
    NPILocale::DetachControl();
}

TEST(PIRecords, ThumbnailsAreAskedOncePerSizeAndCancelledRequestsAskAgain) {
    CFakeFrameArea cell;
    CPIStudyRec study(L"st", L"");
    CPIImageRec* image = SeriesOf(&study, 1)->GetImage(0);
    CPIFrameRec* frame = image->GetFrame(0);
    EXPECT_EQ(frame->GetThumbnail(64, 48), nullptr); // no area, no request
    frame->SetArea(&cell);
    frame->GetThumbnail(64, 48);
    // The same size is still on request, so this call adds nothing to cell.asked.
    frame->GetThumbnail(64, 48);
    EXPECT_TRUE(frame->IsRequested());
    // Cancelling clears the mark, which is why the same size is asked a second time below.
    study.CancelRequests();
    EXPECT_FALSE(frame->IsRequested());
    frame->GetThumbnail(64, 48);
    // 48 bytes: a 40-byte header and one row of 2 x 3 = 6 bytes padded to 8.
    const std::size_t bytes = Picture(2, 1)->size();
    EXPECT_TRUE(frame->SetThumbnail(Picture(2, 1)));
    EXPECT_FALSE(frame->IsRequested());
    EXPECT_EQ(frame->GetThumbnail(64, 48)->size(), bytes); // held: not asked again
    EXPECT_EQ(frame->GetThumbnail(80, 60)->size(), bytes); // a new size is asked, the old picture still shown
    // With the area refusing requests, the 10 x 10 call leaves no entry in the list checked below.
    cell.requests = false;
    study.CancelRequests();
    frame->GetThumbnail(10, 10);
    EXPECT_EQ(cell.asked, (std::vector<std::pair<int, int>>{{64, 48}, {64, 48}, {80, 60}}));
    EXPECT_EQ(cell.repaints, 1);
}

// A sheet of a large series keeps the pictures its host handed over as
// they came, not also decoded into 32 bits a pixel for each frame (a
// 500-image study held 28 MiB so): the pixels a frame's picture takes are
// read again only for the scaled copy a cell draws. What the frames hold
// is still the bytes and the size of each picture.
TEST(PIRecords, FramesKeepTheirPicturesBytesWithoutADecodedCopyOfEach) {
    constexpr int kFrames = 200, kSide = 128;
    CPIStudyRec study(L"st", L"");
    CPISeriesRec* series = SeriesOf(&study, kFrames);
    const std::unique_ptr<std::vector<BYTE>> picture = Picture(kSide, kSide);
    // Bitmaps made elsewhere may still be alive, so only the growth is compared.
    const std::size_t before = NUi::PixelMemoryInUse();
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(series->GetImage(i)->GetFrame(0)->SetThumbnail(std::make_unique<std::vector<BYTE>>(*picture)));
    // 200 x 128 x 128 x 4 = 13,107,200 bytes, so growth must stay under 1,310,720. The raw bytes,
    // 49,192 for each frame, would pass that limit too if they were counted as pixel memory.
    const std::size_t decoded = static_cast<std::size_t>(kFrames) * kSide * kSide * 4;
    EXPECT_LT(NUi::PixelMemoryInUse() - before, decoded / 10);
    for (int i = 0; i < kFrames; ++i) {
        const CPIFrameRec* frame = series->GetImage(i)->GetFrame(0);
        ASSERT_TRUE(frame->HasPicture());
        EXPECT_EQ(frame->GetPictureSize(), CSize(kSide, kSide));
        EXPECT_EQ(*frame->GetHeldThumbnail(), *picture);
        // Decodes a new bitmap that the caller owns. It is freed at the end of each round.
        const std::unique_ptr<CBitmap> read = frame->ReadPicture();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetSize(), CSize(kSide, kSide));
    }
    // Each picture taken is told apart from every other, for the cells' scaled copies.
    EXPECT_NE(series->GetImage(0)->GetFrame(0)->GetPictureNumber(), series->GetImage(1)->GetFrame(0)->GetPictureNumber());
}

// Whatever cannot be read as a picture is refused whole: the frame keeps the
// picture it had and its request stays out.
TEST(PIRecords, MalformedPicturesAreRefusedAndChangeNothing) {
    CFakeFrameArea cell;
    CPIStudyRec study(L"st", L"");
    CPIFrameRec* frame = SeriesOf(&study, 1)->GetImage(0)->GetFrame(0);
    frame->SetArea(&cell);
    ASSERT_TRUE(frame->SetThumbnail(Picture(4, 2)));
    // A copy of the 64 bytes (a 40-byte header and two rows of 12), which every case below damages
    // in one way.
    const std::vector<BYTE> good = *frame->GetHeldThumbnail();
    // Takes the array by value, so good stays whole, and writes x in four bytes, lowest first, as
    // the header stores its fields.
    const auto put = [](std::vector<BYTE> v, std::size_t at, std::uint32_t x) {
        for (int i = 0; i < 4; ++i) v[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(x >> (8 * i));
        return v;
    };
    const std::vector<BYTE> cut(good.begin(), good.end() - 1);
    // Sizes are checked against the bytes really there. A table of 256 colours needs 1,024 bytes
    // where the array has 64 in all, and the largest values would overflow a 32-bit product, so a
    // reader that multiplies first could take them for small ones.
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"no bytes", {}},
        {"a header cut short", std::vector<BYTE>(good.begin(), good.begin() + 39)},
        {"the last row cut short", cut},
        {"a colour table the array lacks", put(good, 32, 256)},
        {"a colour table beyond any size", put(good, 32, 0x7FFFFFFF)},
        {"zero width", put(good, 4, 0)},
        {"zero height", put(good, 8, 0)},
        {"a width and height beyond any array", put(put(good, 4, 1u << 20), 8, 1u << 20)},
        {"a width that overflows a row", put(good, 4, 0x7FFFFFFF)},
        {"compressed rows", put(good, 16, 1)},
        {"an unknown depth", put(good, 12, 1 | (7 << 16))},
    };
    // A size other than the one held, so a request is pending that each refusal must leave in
    // place.
    frame->GetThumbnail(80, 60); // a new request is out
    for (const auto& c : cases) {
        EXPECT_FALSE(frame->SetThumbnail(std::make_unique<std::vector<BYTE>>(c.bytes))) << c.what;
        EXPECT_EQ(*frame->GetHeldThumbnail(), good) << c.what;
        EXPECT_TRUE(frame->HasPicture()) << c.what;
        EXPECT_TRUE(frame->IsRequested()) << c.what;
    }
    EXPECT_FALSE(frame->SetThumbnail(nullptr));
    // The one repaint is from the good picture at the start.
    EXPECT_EQ(cell.repaints, 1);
}
