// Image geometry and timing: the dicomdirtests images against pydicom, the
// validity rules of spacing, aspect, orientation and frame rate as tables,
// frame references, and the attributes read and written by name.
#include "basecraft/guidgen.h"
#include "basecraft/vecmath.h"
#include "filetest.h"
#include "modelcore/image.h"
#include "modelcore/palettecolorlut.h"
#include "modelcore/setasimage.h"
#include "modeltest.h"
#include "platform/oledatetime.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Splits a backslash-separated field into doubles, so "0.5\0.7" becomes {0.5, 0.7}. A lone "-"
// gives an empty vector, which lets callers use size() to tell whether the peer found the
// attribute. std::stod throws on a component that is empty or not a number.
std::vector<double> Numbers(const std::string& field) {
    std::vector<double> values;
    if (field == "-") return values;
    std::istringstream in(field);
    for (std::string v; std::getline(in, v, '\\');) values.push_back(std::stod(v));
    return values;
}

// Takes pydicom as the reference: an external script prints one tab-separated line per image, and
// the same file is then opened as a CDImage and compared field by field. Presence is compared as
// well as value, since a getter must return true exactly when the peer listed the full number of
// components.
TEST(ImageGeometry, DicomdirImagesAgreeWithPydicom) {
    const std::string root = NTest::kPydicomFiles + "dicomdirtests/";
    std::string out;
    // DICOMDIR files are left out because they are directories of the other files and hold no
    // image geometry. On a non-zero exit status the captured output becomes the failure message.
    ASSERT_EQ(NTest::Run("find '" + root + "' -type f ! -name DICOMDIR | sort | xargs " + LV_PYDICOM_PYTHON + " " +
                             LV_PIXEL_PEER + " geometry",
                         &out),
              0)
        << out;
    int images = 0;
    for (const std::string& line : NTest::NonEmptyLines(out)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        // getline yields nothing after a final tab, so an empty last field would leave six entries
        // and stop at the next check. An absent attribute therefore has to arrive as "-".
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        ASSERT_EQ(f.size(), 7u) << line;
        SCOPED_TRACE(f[0]);
        CDImage image{CString::FromUtf8(f[0])};
        // The peer gives rows before columns, while CSize takes width before height, hence index 2
        // before index 1.
        EXPECT_EQ(image.GetSize(), CSize(std::stoi(f[2]), std::stoi(f[1])));
        const std::vector<double> spacing = Numbers(f[3]), aspect = Numbers(f[4]), position = Numbers(f[5]),
                                  orientation = Numbers(f[6]);
        double x = 0, y = 0;
        ASSERT_EQ(image.GetPixelSpacing(&x, &y), spacing.size() == 2);
        if (spacing.size() == 2) {
            // DICOM stores the spacing between rows first, which is the vertical distance, so x is
            // the second value and y the first.
            EXPECT_DOUBLE_EQ(x, spacing[1]);
            EXPECT_DOUBLE_EQ(y, spacing[0]);
        }
        CSize ratio;
        // Only the presence of the ratio is compared here; the order of its two numbers is checked
        // in the rules test below.
        ASSERT_EQ(image.GetPixelAspectRatio(&ratio), aspect.size() == 2);
        CVector p;
        ASSERT_EQ(image.GetPosition(&p), position.size() == 3);
        for (std::size_t i = 0; i < position.size(); ++i) EXPECT_DOUBLE_EQ(p[static_cast<int>(i)], position[i]);
        CVector row, column;
        ASSERT_EQ(image.GetImageOrientation(&row, &column), orientation.size() == 6);
        if (orientation.size() == 6) {
            // GetImageOrientation returns unit vectors, so the file's raw direction cosines are
            // normalised before comparing. The small tolerance absorbs rounding from the two
            // separate normalisations.
            CVector r(orientation[0], orientation[1], orientation[2]),
                c(orientation[3], orientation[4], orientation[5]);
            r.Normalize();
            c.Normalize();
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(row[i], r[i], 1e-12);
                EXPECT_NEAR(column[i], c[i], 1e-12);
            }
        }
        ++images;
    }
    // Without this count, an empty listing would skip the loop and the test would pass having
    // compared nothing.
    EXPECT_EQ(images, 31);
}

// Builds a test image and adds the given attributes as text. A null text skips the insertion and
// leaves that attribute as MakeImage made it, which lets the case tables below use nullptr for
// "not given".
std::unique_ptr<CDImage> ImageWith(std::initializer_list<NTest::CTagText> values) {
    auto image = NTest::MakeImage(L"1.2.3.4.5", L"1.2.3.4");
    for (const auto& [tag, text] : values)
        if (text) image->InsertValue(tag, CString(text));
    return image;
}

constexpr NDcm::CTag tagPixelSpacing{0x0028, 0x0030};
constexpr NDcm::CTag tagAspect{0x0028, 0x0034};
constexpr NDcm::CTag tagOrientation{0x0020, 0x0037};
constexpr NDcm::CTag tagFrames{0x0028, 0x0008};

TEST(ImageGeometry, SpacingAspectAndOrientationRules) {
    struct SSpacing {
        const wchar_t* text;
        bool ok;
        double x, y;
    };
    // In the accepted case "0.5\0.7" gives x = 0.7 and y = 0.5. A zero or negative spacing is
    // refused, and so is any count other than two.
    for (const SSpacing& c :
         {SSpacing{L"0.5\\0.7", true, 0.7, 0.5}, SSpacing{L"0\\0.7", false, 0, 0}, SSpacing{L"0.5", false, 0, 0},
          SSpacing{L"0.5\\0.7\\0.9", false, 0, 0}, SSpacing{L"-0.5\\0.0000001", false, 0, 0}}) {
        double x = 0, y = 0;
        EXPECT_EQ(ImageWith({{tagPixelSpacing, c.text}})->GetPixelSpacing(&x, &y), c.ok) << CString(c.text).ToUtf8();
        if (c.ok) {
            EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x, c.y));
        }
    }
    struct SAspect {
        const wchar_t* text;
        bool ok;
    };
    // The vertical part comes first in the attribute, so "4\3" reads as CSize(3, 4). A zero part
    // or a missing second value makes the getter return false.
    for (const SAspect& c : {SAspect{L"4\\3", true}, SAspect{L"0\\1", false}, SAspect{L"4", false}}) {
        CSize ratio;
        EXPECT_EQ(ImageWith({{tagAspect, c.text}})->GetPixelAspectRatio(&ratio), c.ok) << CString(c.text).ToUtf8();
        if (c.ok) {
            EXPECT_EQ(ratio, CSize(3, 4));
        }
    }
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    struct SOrientation {
        const wchar_t* text;
        bool ok;
        // Expected per case and not as a running total: the log is shared by all four cases, yet
        // the third refusal still expects 1.
        int warnings;
    };
    // Row and column must be close to perpendicular. For (1,0,0) and (0.02,1,0) the cosine is
    // about 0.02 and passes; with 0.03 it is refused, so the limit lies between them. A
    // zero-length row has no direction, and five numbers do not make two vectors.
    for (const SOrientation& c :
         {SOrientation{L"1\\0\\0\\0.02\\1\\0", true, 0}, SOrientation{L"1\\0\\0\\0.03\\1\\0", false, 1},
          SOrientation{L"0\\0\\0\\0\\1\\0", false, 1}, SOrientation{L"1\\0\\0\\0\\1", false, 1}}) {
        CVector row, column;
        EXPECT_EQ(ImageWith({{tagOrientation, c.text}})->GetImageOrientation(&row, &column), c.ok)
            << CString(c.text).ToUtf8();
        EXPECT_EQ(static_cast<int>(NTest::LoggedIn(dir / "log.txt", 13208).size()), c.warnings);
    }
    // Written the way they are read.
    auto image = ImageWith({});
    // The setter takes x before y but must store y first, so 0.25 and 0.75 end up as "0.75\0.25".
    image->SetPixelSpacing(0.25, 0.75);
    image->SetPixelAspectRatio(CSize(3, 4));
    double x = 0, y = 0;
    CSize ratio;
    EXPECT_TRUE(image->GetPixelSpacing(&x, &y) && x == 0.25 && y == 0.75);
    EXPECT_EQ(NTest::Text(image->FindValue(tagPixelSpacing)), "0.75\\0.25");
    EXPECT_TRUE(image->GetPixelAspectRatio(&ratio) && ratio == CSize(3, 4));
}

TEST(ImageGeometry, RecommendedFrameRate) {
    // Ten values for ten frames: a leading zero, then nine intervals of 40 ms. That is 360 ms over
    // nine steps, or 1000 / 40 = 25 frames per second.
    const wchar_t* nineFortys = L"0\\40\\40\\40\\40\\40\\40\\40\\40\\40";
    struct SCase {
        const wchar_t *frames, *recommended, *pointer, *vector, *frameTime, *cine;
        bool ok;
        double rate;
        int logged; // the message expected, 0 for none
        int alsoLogged = 0;
    };
    // The rows follow the order of sources. A single frame has no rate, even with a cine rate. A
    // recommended rate is used without any pointer. Otherwise the pointer selects the time vector
    // or the frame time, and a bad value there (nine entries for ten frames, all zeros, a zero
    // time) fails without falling back to the cine rate of 15. The cine rate serves only when the
    // pointer is absent or names another attribute, and then a message is logged.
    const SCase cases[] = {
        {L"1", nullptr, nullptr, nullptr, nullptr, L"15", false, 0, 0},
        {L"10", L"12", nullptr, nullptr, nullptr, nullptr, true, 12, 0},
        {L"10", nullptr, L"00181065", nineFortys, nullptr, L"15", true, 25, 0},
        {L"10", nullptr, L"00181065", L"0\\40\\40\\40\\40\\40\\40\\40\\40", nullptr, L"15", false, 0, 12855},
        {L"10", nullptr, L"00181065", L"0\\0\\0\\0\\0\\0\\0\\0\\0\\0", nullptr, L"15", false, 0, 12855},
        {L"10", nullptr, L"00181063", nullptr, L"33.3", nullptr, true, 1000 / 33.3, 0},
        {L"10", nullptr, L"00181063", nullptr, L"0", L"15", false, 0, 12856},
        {L"10", nullptr, L"3004000C", nullptr, nullptr, L"15", true, 15, 12857},
        {L"10", nullptr, nullptr, nullptr, nullptr, L"15", true, 15, 12858},
        {L"10", nullptr, nullptr, nullptr, nullptr, nullptr, false, 0, 12858, 12859},
    };
    // Every id is checked in each case, so an unexpected message fails the test just as a missing
    // one does.
    const int ids[] = {12855, 12856, 12857, 12858, 12859};
    for (const SCase& c : cases) {
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        auto image = ImageWith({{tagFrames, c.frames},
                                {NDcm::CTag(0x0008, 0x2144), c.recommended},
                                {NDcm::CTag(0x0018, 0x1065), c.vector},
                                {NDcm::CTag(0x0018, 0x1063), c.frameTime},
                                {NDcm::CTag(0x0018, 0x0040), c.cine}});
        // The value of this attribute is itself a tag, so it cannot go through ImageWith as text.
        // The hexadecimal string "00181065" becomes group 0018, element 1065.
        if (c.pointer) image->InsertValue(NDcm::CTag(0x0028, 0x0009), NDcm::CTag(std::stoul(c.pointer, nullptr, 16)));
        double rate = 0;
        SCOPED_TRACE(std::string(c.pointer ? CString(c.pointer).ToUtf8() : "no pointer"));
        EXPECT_EQ(image->GetRecommendedFrameRate(&rate), c.ok);
        if (c.ok) {
            EXPECT_NEAR(rate, c.rate, 1e-9);
        }
        for (int id : ids)
            EXPECT_EQ(NTest::LoggedIn(dir / "log.txt", id).size(), id == c.logged || id == c.alsoLogged ? 1u : 0u)
                << id;
    }
}

TEST(ImageGeometry, RtDoseFramesAreTimedByItsCineRateOnlyAfterAWarning) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CDImage image{CString::FromUtf8(NTest::kPydicomFiles + "rtdose.dcm")};
    image.GetFrame(0);
    // A single-frame image is refused without a message, as the first row of the table above
    // shows, so the checks below mean something only with several frames.
    EXPECT_GT(image.GetFrameCount(), 1);
    double rate = 0;
    // Its Frame Increment Pointer names Grid Frame Offset Vector, and it has no cine rate.
    EXPECT_FALSE(image.GetRecommendedFrameRate(&rate));
    EXPECT_EQ(NTest::LoggedIn(dir / "log.txt", 12857).size(), 1u);
    EXPECT_EQ(NTest::LoggedIn(dir / "log.txt", 12859).size(), 1u);
}

// Frames are counted from 0 in the call but from 1 in the written reference, so frame 2 is stored
// as "3". No frame number is written for a single-frame image or for frame -1; the reference then
// covers the image as a whole.
TEST(ImageGeometry, FrameReferences) {
    for (const auto& [frames, frame, expected] : {std::tuple{L"1", 0, "<null>"}, std::tuple{L"3", 0, "1"},
                                                  std::tuple{L"3", 2, "3"}, std::tuple{L"3", -1, "<null>"}}) {
        auto image = ImageWith({{tagFrames, frames}});
        NDcm::CSet target;
        // The sequence is put in place empty beforehand, and the call is expected to add exactly
        // one item to it.
        target.InsertValue(NDcm::tagReferencedImageSequence, std::make_unique<NDcm::CSequence>());
        image->WriteImageFrameReferenceTo(&target, frame);
        const NDcm::CSequence* sequence = target.GetSequence(NDcm::tagReferencedImageSequence);
        ASSERT_TRUE(sequence && sequence->GetSize() == 1);
        const NDcm::CSet& item = sequence->GetAt(0);
        EXPECT_EQ(item.GetUID(NDcm::tagReferencedSOPInstanceUID).ToString().ToUtf8(), "1.2.3.4.5");
        EXPECT_EQ(item.GetUID(NDcm::tagReferencedSOPClassUID).ToString().ToUtf8(), "1.2.840.10008.5.1.4.1.1.4");
        EXPECT_EQ(NTest::Text(item.FindValue(NDcm::CTag(0x0008, 0x1160))), expected);
    }
}

TEST(ImageAttributes, ReadAndWrittenByName) {
    auto image = ImageWith({{NDcm::CTag(0x0028, 0x0107), L"4095"}, {NDcm::CTag(0x0028, 0x0120), L"-2000"}});
    // Filled beforehand to show that a failed read empties the list and does not leave old entries
    // behind.
    RG<CString> types{CString(L"OLD")};
    EXPECT_FALSE(image->GetImageType(&types));
    EXPECT_TRUE(types.IsEmpty());
    image->SetImageType(RG<CString>{CString(L"DERIVED"), CString(L"SECONDARY")});
    EXPECT_TRUE(image->GetImageType(&types));
    EXPECT_EQ(types.GetSize(), 2);

    int largest = 0, smallest = 0;
    // A null pointer means that bound is not wanted. Only the largest value is set on this image,
    // so the call succeeds here and fails below, where the smallest is asked for too.
    EXPECT_TRUE(image->GetPixelValueRange(nullptr, &largest));
    EXPECT_EQ(largest, 4095);
    EXPECT_FALSE(image->GetPixelValueRange(&smallest, &largest));
    const CPixelPadding padding = image->GetPixelPadding();
    EXPECT_TRUE(padding.m_bDefined);
    // The cast recovers the sign: as an unsigned 16-bit word, -2000 reads as 63536.
    EXPECT_EQ(static_cast<short>(padding.m_wValue), -2000);
    EXPECT_FALSE(ImageWith({})->GetPixelPadding().m_bDefined);

    EXPECT_FALSE(image->IsSecondaryCapture());
    // This class UID is a multi-frame member of the secondary capture family, below the plain
    // ...1.1.7, so the check has to accept more than that one UID.
    image->InsertValue(NDcm::tagSOPClassUID, CGUID(L"1.2.840.10008.5.1.4.1.1.7.4"));
    EXPECT_TRUE(image->IsSecondaryCapture());

    EXPECT_EQ(image->GetIconImageSet(), nullptr);
    image->SetIconImageSet(NTest::MakeSet({{NDcm::tagRows, L"64"}}));
    ASSERT_NE(image->GetIconImageSet(), nullptr);
    NDcm::CSequence* icons = image->GetWritableSequence(NDcm::CTag(0x0088, 0x0200));
    // With a second item the icon is ambiguous, and GetIconImageSet returns null instead of
    // picking the first.
    icons->InsertSet(1, NTest::MakeSet({{NDcm::tagRows, L"32"}}));
    EXPECT_EQ(image->GetIconImageSet(), nullptr);

    int number = 0;
    image->SetImageNumber(7);
    EXPECT_TRUE(image->GetImageNumber(&number) && number == 7);
}

TEST(ImageAttributes, CompareByImageThenAcquisitionNumber) {
    struct SCase {
        const wchar_t *a, *acqA, *b, *acqB;
        int expected;
    };
    // The result is a difference, not just a sign: 3 against 5 gives -2, and equal image numbers
    // fall through to the acquisition numbers, where 4 against 1 gives 3. A missing image number
    // gives -1, even when both lack one, while a missing acquisition number counts as a tie.
    const SCase cases[] = {{nullptr, nullptr, nullptr, nullptr, -1},
                           {L"3", nullptr, nullptr, nullptr, -1},
                           {L"3", nullptr, L"5", nullptr, -2},
                           {L"5", L"1", L"5", nullptr, 0},
                           {L"5", L"4", L"5", L"1", 3}};
    for (const SCase& c : cases) {
        auto a = ImageWith({{NDcm::tagInstanceNumber, c.a}, {NDcm::CTag(0x0020, 0x0012), c.acqA}});
        auto b = ImageWith({{NDcm::tagInstanceNumber, c.b}, {NDcm::CTag(0x0020, 0x0012), c.acqB}});
        EXPECT_EQ(a->Compare(*b), c.expected);
    }
}

TEST(ImageAttributes, CreatedImagesAndValidity) {
    // Comes first because CreateInstance has to give the new image an instance UID of its own.
    ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"34"));
    auto image = CDImage::CreateInstance(CGUID(L"1.2.840.10008.5.1.4.1.1.2"));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->GetInstanceUID().IsValid());
    EXPECT_TRUE(image->IsValid());
    // This is a structured report class, which has no pixels, so the object is created but does
    // not count as a valid image.
    auto report = CDImage::CreateInstance(CGUID(L"1.2.840.10008.5.1.4.1.1.88.11"));
    EXPECT_FALSE(report->IsValid());
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    EXPECT_FALSE(ImageWith({{NDcm::tagSOPInstanceUID, nullptr}})->IsValid() &&
                 !NTest::LoggedIn(dir / "log.txt", 10189).empty());
}

} // namespace

namespace {

// The view works directly on a set it does not own. It is destroyed at the end of the inner block,
// and reading the number from the set afterwards shows both that the write reached the set and
// that the set outlived the view.
TEST(ImageAttributes, ViewsOverASetLeaveItToItsOwner) {
    auto set = NTest::MakeSet({{NDcm::tagSOPInstanceUID, L"1.2.3.9"}, {NDcm::tagRows, L"4"}, {NDcm::tagColumns, L"2"}});
    {
        CDSetAsImage view(set.get());
        EXPECT_EQ(view.GetSize(), CSize(2, 4));
        view.SetImageNumber(3);
    }
    EXPECT_EQ(NTest::Text(set->FindValue(NDcm::tagInstanceNumber)), "3");
}

// An empty name is never returned: GetName answers "image specific" for a new palette and again
// once the name is set back to empty.
TEST(ImageAttributes, APaletteWithoutANameIsTheImagesOwn) {
    ref_ptr<CDPaletteColorLUT> palette(new CDPaletteColorLUT());
    EXPECT_EQ(palette->GetName().ToUtf8(), "image specific");
    palette->SetName(L"Hot Iron");
    EXPECT_EQ(palette->GetName().ToUtf8(), "Hot Iron");
    palette->SetName(CString());
    EXPECT_EQ(palette->GetName().ToUtf8(), "image specific");
    EXPECT_EQ(palette->GetSize(), 0);
}

} // namespace
