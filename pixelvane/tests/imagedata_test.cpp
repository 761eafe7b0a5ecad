// The per-image display cache: automatic windows beside numpy over pydicom's
// files (padding left out), frames that give no window at all (all padding,
// not decodable) and what is cached of them, full ranges, the image texts;
// the graphic layer's attributes and the image manager's notifications.
#include "basecraft/guid.h"
#include "modelcore/frame.h"
#include "modelcore/modalitylut.h"
#include "modelcore/pixeldata.h"
#include "pixelvane/graphiclayer.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/imagedata.h"
#include "pixelvane/imagemgr.h"
#include "tagstream/set.h"

#include "pixeltest.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

// "min maxPrime" of a window, or "type N" when it is unresolved.
std::string WindowText(const CDWindowLevel& w) {
    // The type number lets one string comparison check both that a window is unresolved and of
    // which type it is.
    if (!w.IsValid()) return "type " + std::to_string(w.GetType());
    char text[64];
    // The format matches the one in the Python script below, so both sides print whole numbers
    // alike and can be compared as text.
    std::snprintf(text, sizeof text, "%g %g", w.GetMin(), w.GetMaxPrime());
    return text;
}

TEST(ImageData, AutomaticWindowIsTheFramesRangeAsNumpyFindsIt) {
    NTest::CTempDir dir;
    std::string out;
    // The peer script writes the sample files into the directory. Its error output is joined to
    // the rest, so a failure shows the reason.
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_DISPLAY_PEER + " '" + dir.Path() + "' 2>&1", &out),
              0)
        << out;
    // A padded copy whose padding is the largest value, and one of padding only.
    const std::string script =
        "import sys, numpy, pydicom\n"
        "d = sys.argv[1]\n"
        "ds = pydicom.dcmread(d + '/grey16.dcm')\n"
        "ds.add_new(0x00280120, 'US', int(ds.pixel_array.max()))\n"
        "ds.save_as(d + '/padded.dcm')\n"
        "a = ds.pixel_array.copy(); a[:] = 7\n"
        "ds.PixelPaddingValue = 7; ds.PixelData = a.tobytes(); ds.save_as(d + '/allpad.dcm')\n"
        "for name in ('grey8', 'grey8s', 'grey12m1', 'grey16', 'padded', 'frames'):\n"
        "    ds = pydicom.dcmread(d + '/' + name + '.dcm')\n"
        "    s = float(ds.get('RescaleSlope', 1)); b = float(ds.get('RescaleIntercept', 0))\n"
        "    frames = ds.pixel_array if int(ds.get('NumberOfFrames', 1)) > 1 else [ds.pixel_array]\n"
        "    for i, f in enumerate(frames):\n"
        "        v = f[f != ds.PixelPaddingValue] if 'PixelPaddingValue' in ds else f\n"
        "        print(name, i, '%g %g' % (v.min() * s + b, v.max() * s + b + 1))\n";
    // The script travels inside double quotes on a shell command line, which is why its Python
    // strings use single quotes throughout.
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " -c \"" + script + "\" '" + dir.Path() + "' 2>&1", &out), 0)
        << out;
    std::istringstream lines(out);
    std::string name;
    int frame = 0, checked = 0;
    // Each line holds a name, a frame, the minimum and the max prime. The loop ends quietly at the
    // first line that does not parse, for instance an error message.
    while (lines >> name >> frame) {
        std::string lo, hi;
        lines >> lo >> hi;
        SCOPED_TRACE(name + " frame " + std::to_string(frame));
        CDImage image{CString::FromUtf8(dir / (name + ".dcm"))};
        // The image's own modality LUT is applied, as the script applies slope and intercept, so
        // both ranges are in modality units.
        EXPECT_EQ(WindowText(CVImageData::Get(&image)->GetAutoWindowLevel(frame, image.GetModalityLUT())),
                  lo + " " + hi);
        ++checked;
    }
    // The count keeps empty or shortened script output from passing as success.
    EXPECT_EQ(checked, 8) << out;

    // Colour: the whole 8-bit range. Padding only: no window, not the
    // largest and smallest int mapped into one.
    CDImage rgb{CString::FromUtf8(dir / "rgb.dcm")};
    // A fixed range for colour: 256 is one above the largest 8-bit value, whatever the samples
    // hold.
    EXPECT_EQ(WindowText(CVImageData::Get(&rgb)->GetAutoWindowLevel(0, rgb.GetModalityLUT())), "0 256");
    CDImage allPadding{CString::FromUtf8(dir / "allpad.dcm")};
    EXPECT_EQ(WindowText(CVImageData::Get(&allPadding)->GetAutoWindowLevel(0, allPadding.GetModalityLUT())), "type 0");
}

TEST(ImageData, AFrameWithoutRangeGivesNoWindowAndNothingIsCached) {
    // Pixel data shorter than the frame cannot be decoded.
    auto image = NTest::GreyImage({5, 6, 7, 8}, 12);
    CDMetaPixelData meta = image->GetEncodedMetaPixelData();
    // A 12-bit frame of this size needs 64 x 64 x 2 = 8192 bytes, and the store set below has 10.
    meta.m_size = CSize(64, 64);
    image->SetEncodedPixelData(meta, CFileStore::CreateMemory(10), NDcm::uidTSExplicitLittleEndian);
    CVImageData* data = CVImageData::Get(image.get());
    const CDModalityLUT identity;
    std::pair<double, double> range;
    EXPECT_FALSE(data->ComputeMinMaxPixelValue(0, identity, &range));
    EXPECT_EQ(WindowText(data->GetAutoWindowLevel(0, identity)), "type 0");
    // Once the frame decodes, its window is there: nothing was kept.
    CFileStore store = CFileStore::CreateMemory(64 * 64 * 2);
    // Just the low byte of each little-endian pair is written, so the samples are 20, 21 and 22
    // and the window runs from 20 to 23.
    for (int i = 0; i < 64 * 64; ++i) store.GetData()[2 * i] = static_cast<BYTE>(20 + i % 3);
    image->SetEncodedPixelData(meta, store, NDcm::uidTSExplicitLittleEndian);
    // The same cache object is asked again without an Invalidate between. Had the failure been
    // kept, this would still give the unresolved window.
    EXPECT_EQ(WindowText(data->GetAutoWindowLevel(0, identity)), "20 23");

    // An image context answers alike.
    auto padded = NTest::GreyImage({9, 9, 9, 9}, 12);
    // The padding value equals every sample, so nothing is left to take a range from.
    padded->InsertValue(NDcm::CTag(0x0028, 0x0120), 9);
    // The cast chooses the constructor that takes a render context; another one takes a loader,
    // and a bare nullptr would not tell them apart.
    ref_ptr<CVImageContext> context(new CVImageContext(padded.get(), 0, static_cast<CVRenderContext*>(nullptr)));
    EXPECT_EQ(WindowText(context->GetAutoWindowLevel()), "type 0");
}

TEST(ImageData, TheRangeOfALentFrameIsReadFromTheLentSamples) {
    // A display lends the samples it decoded for its frame; another frame,
    // or none lent, is decoded from the image. A null loan is a frame that
    // cannot be decoded. The loan ends with its scope.
    auto image = NTest::GreyImage({5, 6, 7, 8}, 12, false, PI_MONOCHROME2, nullptr, 2);
    EXPECT_TRUE(image->GetFrame(0).HasEncodedData());
    EXPECT_FALSE(image->GetFrame(1).HasEncodedData());
    CVImageData* data = CVImageData::Get(image.get());
    const CDModalityLUT identity;
    // Lent samples of 1 to 900 against the image's own 5 to 8, so each range tells where it was
    // read.
    auto lent = NTest::GreyImage({1, 2, 3, 900}, 12, false, PI_MONOCHROME2, nullptr, 2);
    std::unique_ptr<CDPixelData> decoded = lent->GetPixelData(0);
    // Decoding has to come before normalizing, and a failure of the first skips the second.
    ASSERT_TRUE(decoded->Decode(0) && decoded->Normalize());
    // The range is asked for directly and not through the automatic window, so every call shows
    // which samples are in force at that moment.
    const auto range = [&](int frame) {
        std::pair<double, double> r;
        return data->ComputeMinMaxPixelValue(frame, identity, &r) ? std::to_string(r.first) + " " + std::to_string(r.second)
                                                                  : std::string("none");
    };
    int fetched = 0;
    {
        // The loan takes a function and not the samples, so nothing is fetched until a range is
        // needed.
        CVImageData::CLentSamples loan(image.get(), 0, [&]() -> const CDPixelData* {
            ++fetched;
            return decoded.get();
        });
        EXPECT_EQ(range(0), "1.000000 900.000000");
        {
            CVImageData::CLentSamples other(image.get(), 1, [&]() -> const CDPixelData* { return decoded.get(); });
            // The newest loan alone is looked at. It is for frame 1, so frame 0 is decoded from
            // the image, even though an outer loan would have served it.
            EXPECT_EQ(range(0), "5.000000 8.000000");
        }
        // The inner loan has ended with its block and the outer one is in force again.
        EXPECT_EQ(range(0), "1.000000 900.000000");
        CVImageData::CLentSamples none(image.get(), 0, [] { return static_cast<const CDPixelData*>(nullptr); });
        // The image could supply 5 to 8 here, but a null loan is taken as the answer and there is
        // no second attempt at decoding.
        EXPECT_EQ(range(0), "none");
    }
    // One fetch for each of the two ranges that this loan served. The samples are not kept between
    // calls, and a loan that is hidden by another is not asked.
    EXPECT_EQ(fetched, 2);
    // No loan is left, so the range comes from the image again and nothing of the lent frame has
    // stayed behind.
    EXPECT_EQ(range(0), "5.000000 8.000000");
}

TEST(ImageData, WindowsOfTheStoredBitsAndOfConstantFrames) {
    struct Case {
        std::vector<int> samples;
        int bits;
        bool isSigned;
        CDModalityLUT lut;
        const char* automatic;
        const char* full;
    };
    // Worked through for 300 with intercept -1024 and slope 2: 300 x 2 - 1024 = -424, so max prime
    // is -423; the full range ends at 4095 x 2 - 1024 + 1 = 7167. With slope -1, samples 10 and 20
    // become -10 and -20, and the ends swap places.
    const Case cases[] = {
        {{0, 100, 4095}, 12, false, CDModalityLUT(), "0 4096", "0 4096"},
        {{-2048, 0, 2047}, 12, true, CDModalityLUT(), "-2048 2048", "-2048 2048"},
        {{300, 300}, 12, false, CDModalityLUT(), "300 301", "0 4096"},
        // Max prime is one modality unit above the top, not one stored step.
        {{300, 300}, 12, false, CDModalityLUT(-1024, 2), "-424 -423", "-1024 7167"},
        // A falling transform still opens its window upwards.
        {{10, 20}, 12, false, CDModalityLUT(0, -1), "-20 -9", "-4095 1"},
        {{0, 255}, 8, false, CDModalityLUT(), "0 256", "0 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.automatic);
        auto image = NTest::GreyImage(c.samples, c.bits, c.isSigned);
        CVImageData* data = CVImageData::Get(image.get());
        EXPECT_EQ(WindowText(data->GetAutoWindowLevel(0, c.lut)), c.automatic);
        // No frame is passed: the full range depends on the stored bits, their sign and the LUT,
        // never on the samples. That is why the constant frames still give the whole range.
        const CDWindowLevel full = data->GetWindowLevelFullRange(c.lut);
        EXPECT_EQ(WindowText(full), c.full);
        EXPECT_EQ(full.GetType(), WT_FULL_RANGE);
    }
    // No image: unresolved of the kind asked for.
    EXPECT_EQ(CVImageData::Get(static_cast<CDImage*>(nullptr))->GetAutoWindowLevel(0, CDModalityLUT()).GetType(),
              WT_AUTO);
    // Even a null image gives a usable object, so callers need no check of their own before
    // asking.
    EXPECT_EQ(CVImageData::Get(static_cast<CDImage*>(nullptr))->GetWindowLevelFullRange(CDModalityLUT()).GetType(),
              WT_FULL_RANGE);
}

TEST(ImageData, SharedByTheImagesContextsWithItsTextsAndPresets) {
    auto image = NTest::GreyImage({1, 2}, 12);
    ref_ptr<CVImageContext> a(new CVImageContext(image.get(), 0, static_cast<CVRenderContext*>(nullptr)));
    ref_ptr<CVImageContext> b(new CVImageContext(image.get(), 0, static_cast<CVRenderContext*>(nullptr)));
    CVImageData* data = CVImageData::Get(a->GetImage());
    // The const overload, reached through a reference, must find the same object as the one taking
    // a pointer.
    EXPECT_EQ(data, CVImageData::Get(static_cast<const CDImage&>(*b->GetImage())));
    // The cache hangs on the image itself, so it is shared by all contexts of that image and by
    // none of another.
    EXPECT_EQ(image->GetUserData(), data);
    // All requests without an image get one common object.
    EXPECT_EQ(CVImageData::Get(static_cast<CDImage*>(nullptr)), CVImageData::Get(static_cast<CDImage*>(nullptr)));

    EXPECT_EQ(data->GetUserAnnotText(), L"");
    data->SetUserAnnotText(L"first\nsecond\nthird");
    // Line breaks are turned into separators, since the text is shown on one line.
    EXPECT_EQ(data->GetUserAnnotText(), L"first | second | third");

    // The permanent text: derivation, then the kind in brackets.
    struct Case {
        const wchar_t* modality;
        const wchar_t* derivation;
        const wchar_t* imageType;
        const wchar_t* expected;
    };
    // The derivation is trimmed, and a first image type value of ORIGINAL adds no kind. For
    // mammography, recognised in lower case too, a fixed warning takes the place of the derivation
    // text.
    const Case cases[] = {
        {L"CT", L"", L"ORIGINAL\\PRIMARY", L""},
        {L"CT", L"  resampled ", L"ORIGINAL", L"resampled"},
        {L"CT", L"resampled", L"DERIVED\\SECONDARY", L"resampled (Derived)"},
        {L"CT", L"", L"DERIVED", L"Derived"},
        {L"mg", L"resampled", L"DERIVED", L"Not intended for diagnostic use with Mammography images (Derived)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.expected).ToUtf8());
        auto shown = NTest::GreyImage({1}, 8);
        shown->InsertValue(NDcm::CTag(0x0008, 0x0060), c.modality);
        // An empty derivation is tested as a missing attribute, not as one present without a
        // value.
        if (*c.derivation) shown->InsertValue(NDcm::CTag(0x0008, 0x2111), c.derivation);
        shown->InsertValue(NDcm::CTag(0x0008, 0x0008), c.imageType);
        EXPECT_EQ(CVImageData::Get(shown.get())->GetPermanentAnnotText().ToUtf8(), CString(c.expected).ToUtf8());
    }

    // Invalidate forgets the permanent text and presets, keeps the user's text.
    data->SetPermanentAnnotText(L"kept\nuntil invalidated");
    // A text that has been set stands in for the one derived from the attributes until the cache
    // is invalidated.
    EXPECT_EQ(data->GetPermanentAnnotText(), L"kept | until invalidated");
    image->InsertWindowLevel(0, std::make_unique<CDWindowLevel>(CDMinMaxPrime(0, 100), WT_DICOM, L"SOFT"));
    RGQ<CDWindowLevel> presets;
    // The presets are appended to the list that is passed in, so whatever it already holds stays.
    data->AccumulateWindowLevelPresets(&presets);
    ASSERT_EQ(presets.GetSize(), 1);
    EXPECT_EQ(presets[0]->GetWidth(), 100);
    image->InsertWindowLevel(1, std::make_unique<CDWindowLevel>(CDMinMaxPrime(0, 50), WT_DICOM, L"BONE"));
    data->AccumulateWindowLevelPresets(&presets);
    // One from the first call and the same cached one appended again. A fresh reading of the image
    // would have added both SOFT and BONE and made 3.
    EXPECT_EQ(presets.GetSize(), 2) << "the cached copies";
    data->Invalidate();
    // Emptied because the call appends. The 2 found after it are SOFT and BONE, read anew from the
    // image.
    presets.RemoveAll();
    data->AccumulateWindowLevelPresets(&presets);
    EXPECT_EQ(presets.GetSize(), 2);
    EXPECT_EQ(data->GetPermanentAnnotText(), L"");
    EXPECT_EQ(data->GetUserAnnotText(), L"first | second | third");
}

TEST(GraphicLayer, WritesTheValuesItHas) {
    ref_ptr<CVGraphicLayer> layer(new CVGraphicLayer);
    layer->Init(L"MEASURE", 3, L"");
    NDcm::CSet plain;
    EXPECT_TRUE(layer->WriteTo(&plain));
    EXPECT_EQ(plain.GetString(NDcm::CTag(0x0070, 0x0002)), L"MEASURE");
    EXPECT_EQ(plain.GetString(NDcm::CTag(0x0070, 0x0062)), L"3");
    // Just the name and the order are written; values that were never set, and an empty
    // description, leave no attribute behind.
    EXPECT_EQ(plain.GetSize(), 2) << "no grey, colour or description";
    layer->SetGreyValue(200);
    layer->SetColor(RG<int>{255, 0, 64});
    // Calling Init again changes the description but must keep the grey value and colour set just
    // before.
    layer->Init(L"MEASURE", 3, L"lines");
    NDcm::CSet full;
    layer->WriteTo(&full);
    int grey = 0;
    RG<int> colour;
    EXPECT_TRUE(full.GetValue(NDcm::CTag(0x0070, 0x0066), &grey));
    EXPECT_EQ(grey, 200);
    ASSERT_TRUE(full.GetValue(NDcm::CTag(0x0070, 0x0067), &colour));
    EXPECT_EQ(std::vector<int>(colour.begin(), colour.end()), (std::vector<int>{255, 0, 64}));
    EXPECT_EQ(full.GetString(NDcm::CTag(0x0070, 0x0068)), L"lines");
}

struct CShownLog : TIObserver<CVMsgImageShown>, TIObserver<CVMsgImageActive> {
    std::string log;
    // When set, the log leaves this manager in the middle of a notification, which tests that the
    // list of observers can change while it is being walked.
    CVImageMgr* detachOnShow = nullptr;
    void OnNotify(const CVMsgImageShown& m) override {
        log += m.shown ? "shown;" : "hidden;";
        // The cast is needed because the log observes two kinds of message and must name the one
        // it gives up. It stays attached for the other.
        if (detachOnShow) detachOnShow->DetachObserver(static_cast<TIObserver<CVMsgImageShown>*>(this));
    }
    void OnNotify(const CVMsgImageActive& m) override {
        log += (m.active ? "active " : "inactive ") + std::to_string(m.frame) + ";";
    }
};

TEST(ImageMgr, NotifiesInOrderAndFollowsTheActiveImage) {
    auto image = NTest::GreyImage({1, 2}, 12);
    auto other = NTest::GreyImage({1, 2}, 12);
    // A SOP Instance UID of its own, because the manager tells images apart by it.
    other->InsertValue(NDcm::CTag(0x0008, 0x0018), CString(L"1.2.3.4.6"));
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, static_cast<CVRenderContext*>(nullptr)));
    ref_ptr<CVImageContext> second(new CVImageContext(other.get(), 0, static_cast<CVRenderContext*>(nullptr)));
    CVImageMgr mgr;
    CShownLog first, last;
    mgr.AttachObserver(static_cast<TIObserver<CVMsgImageShown>*>(&first));
    mgr.AttachObserver(static_cast<TIObserver<CVMsgImageShown>*>(&last));
    mgr.AttachObserver(static_cast<TIObserver<CVMsgImageActive>*>(&first));
    first.detachOnShow = &mgr; // leaves while being told; the other still hears it
    mgr.NotifyShowImage(context, true);
    mgr.NotifyShowImage(context, false);
    mgr.NotifyShowImage(nullptr, true);
    // One entry: the log detached itself during the first notification, so it missed the hiding.
    // The call with a null context reached nobody.
    EXPECT_EQ(first.log, "shown;");
    EXPECT_EQ(last.log, "shown;hidden;");

    EXPECT_FALSE(mgr.IsActive(CGUID(L"1.2.3.4.5")));
    mgr.NotifyActivateImage(context, true);
    EXPECT_TRUE(mgr.IsActive(CGUID(L"1.2.3.4.5")));
    // Without a frame any frame of the image will do; with one, it has to be the active frame.
    EXPECT_TRUE(mgr.IsActive(CGUID(L"1.2.3.4.5"), 0));
    EXPECT_FALSE(mgr.IsActive(CGUID(L"1.2.3.4.5"), 1));
    // Another image going inactive still clears the active one.
    mgr.NotifyActivateImage(second, false);
    // Which image goes inactive is not compared with the active one, so nothing is active
    // afterwards and the frame goes back to -1.
    EXPECT_EQ(mgr.GetActiveImage(), nullptr);
    EXPECT_EQ(mgr.GetActiveFrame(), -1);
    EXPECT_FALSE(mgr.IsActive(CGUID(L"1.2.3.4.5")));
    mgr.NotifyActivateImage(nullptr, true);
    // The last activation, with a null context, added nothing to the log.
    EXPECT_EQ(first.log, "shown;active 0;inactive 0;");
    mgr.DetachObserver(static_cast<TIObserver<CVMsgImageActive>*>(&first));
    mgr.DetachObserver(static_cast<TIObserver<CVMsgImageShown>*>(&last));
    // The first log left by itself while being told, the last one just now. The call names its
    // base because the manager keeps separate observers for each kind of message.
    EXPECT_FALSE(mgr.TSubject<CVMsgImageShown>::HasObservers());
}

} // namespace
