// Orientation letters: from the geometry of pydicom fixtures against numpy's
// directions, from label pairs, and turned and mirrored for display.
#include "modelcore/image.h"
#include "pixelvane/patorient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using NVAnnotViewport::EDGE_BOTTOM;
using NVAnnotViewport::EDGE_LEFT;
using NVAnnotViewport::EDGE_RIGHT;
using NVAnnotViewport::EDGE_TOP;

// Only shortens the conversions, so that gtest compares and prints plain text.
std::string Utf8(const CString& s) { return s.ToUtf8(); }

// right, left, bottom, top as one text.
std::string Edges(const CPatientOrientation& o, CVOrient orient = CVOrient()) {
    // For an image with row direction L and column direction P this gives "L,R,P,A": the row
    // points to the right edge, the column to the bottom, and the other two edges show the
    // opposites.
    return Utf8(o.GetPatOrient(EDGE_RIGHT, orient)) + "," + Utf8(o.GetPatOrient(EDGE_LEFT, orient)) + "," +
           Utf8(o.GetPatOrient(EDGE_BOTTOM, orient)) + "," + Utf8(o.GetPatOrient(EDGE_TOP, orient));
}

class PatientOrientationPeer : public ::testing::Test {
protected:
    // The Python peer runs once for the suite and writes cases.txt and the images it names into
    // s_dir. Its output is captured so that a failure can show it.
    static void SetUpTestSuite() {
        std::string out;
        ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_PATORIENT_PEER + " " + s_dir->Path() + " 2>&1",
                             &out),
                  0)
            << out;
    }
    // Made during static initialization, so the directory exists before SetUpTestSuite hands its
    // path to the peer.
    static inline std::unique_ptr<NTest::CTempDir> s_dir = std::make_unique<NTest::CTempDir>();
};

TEST_F(PatientOrientationPeer, LettersAndDirectionsOfImagesEqualNumpys) {
    std::ifstream cases(s_dir->Path() + "/cases.txt");
    ASSERT_TRUE(cases) << "the peer wrote no cases";
    int count = 0;
    std::string line;
    // One image per line: file name, row letters, column letters, a 0 or 1, then six numbers, the
    // row direction before the column direction.
    while (std::getline(cases, line)) {
        SCOPED_TRACE(line);
        std::istringstream in(line);
        std::string name, row, column;
        int known = 0;
        double v[6] = {};
        in >> name >> row >> column >> known;
        for (double& x : v) in >> x;
        // A dash stands for no letters, because >> skips blanks and could not read an empty field.
        if (row == "-") row.clear();
        if (column == "-") column.clear();
        CDImage image(CString::FromUtf8(s_dir->Path() + "/" + name + ".dcm"));
        CPatientOrientation o;
        // Init succeeds for every image listed, also for those whose flag is 0; that flag is what
        // GetVectors has to return.
        ASSERT_TRUE(o.Init(&image));
        EXPECT_EQ(Utf8(o.GetPatOrient(EDGE_RIGHT, CVOrient())), row);
        EXPECT_EQ(Utf8(o.GetPatOrient(EDGE_BOTTOM, CVOrient())), column);
        // The left and top edges are not in the file. They follow from the right and bottom ones,
        // as GetOpposite turns LP into RA.
        EXPECT_EQ(o.GetPatOrient(EDGE_LEFT, CVOrient()), CPatientOrientation::GetOpposite(CString::FromUtf8(row)));
        EXPECT_EQ(o.GetPatOrient(EDGE_TOP, CVOrient()), CPatientOrientation::GetOpposite(CString::FromUtf8(column)));
        CVector r, c;
        EXPECT_EQ(o.GetVectors(&r, &c, false), known != 0);
        // Compared whatever the flag says, so the peer's numbers must also hold where GetVectors
        // returns false.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(r[i], v[i], 1e-12);
            EXPECT_NEAR(c[i], v[3 + i], 1e-12);
        }
        ++count;
    }
    // An empty or shortened case file would pass the loop without a check, so the number of lines
    // is fixed.
    EXPECT_EQ(count, 12);
}

TEST(PatientOrientation, LabelsTurnAndMirrorWithTheDisplay) {
    CPatientOrientation o;
    // The row runs to L and the column to P, so the unturned edges are L, R, P, A from right to
    // top.
    ASSERT_TRUE(o.Init(CString(L"L"), CString(L"P")));
    struct CCase {
        int turns;
        bool mirror;
        const char* expected; // right, left, bottom, top
    } const cases[] = {
        {0, false, "L,R,P,A"}, {1, false, "A,P,L,R"}, {2, false, "R,L,A,P"},
        {3, false, "P,A,R,L"}, {0, true, "R,L,P,A"},  {1, true, "P,A,L,R"},
    };
    // One clockwise turn brings the right letter to the bottom and the top letter to the right:
    // L,R,P,A becomes A,P,L,R. The mirror comes after the turn and swaps right and left, which
    // gives P,A,L,R.
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.turns << (c.mirror ? " mirrored" : ""));
        EXPECT_EQ(Edges(o, CVOrient(c.turns, c.mirror)), c.expected);
    }
    // The same object is initialized again, which replaces the earlier labels. Turned once, the
    // right edge shows the former top, H as the opposite of F, and LP moves to the bottom.
    ASSERT_TRUE(o.Init(CString(L"LP"), CString(L"F")));
    EXPECT_EQ(Edges(o, CVOrient(1, false)), "H,F,LP,RA");
}

TEST(PatientOrientation, LabelPairs) {
    struct CCase {
        const wchar_t* row;
        const wchar_t* column;
        // Whether Init accepts the pair. An empty label fails, and so does an unknown first or
        // second letter; a third one, as in LPX, is let through and shows as ? on the opposite
        // edge.
        bool parses;
        // The first letter counts 1 and the second 0.1, with L, P and H as the positive axes. LP
        // is (1, 0.1, 0), and Hf is 1 - 0.1 = 0.9 along the last axis.
        CVector rowVector, columnVector;
        const char* edges;
    } const cases[] = {
        {L"L", L"P", true, CVector(1, 0, 0), CVector(0, 1, 0), "L,R,P,A"},
        {L"LP", L"F", true, CVector(1, 0.1, 0), CVector(0, 0, -1), "LP,RA,F,H"},
        {L"h", L"a", true, CVector(0, 0, 1), CVector(0, -1, 0), "h,f,a,p"},
        {L"Hf", L"a", true, CVector(0, 0, 0.9), CVector(0, -1, 0), "Hf,Fh,a,p"},
        {L"LX", L"P", false, {}, {}, ""},
        {L"", L"P", false, {}, {}, ""},
        {L"Q", L"P", false, {}, {}, ""},
        {L"LPX", L"F", true, CVector(1, 0.1, 0), CVector(0, 0, -1), "LPX,RA?,F,H"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.row).ToUtf8() << "\\" << CString(c.column).ToUtf8());
        CPatientOrientation o;
        // Starts from a known pair, R and H, so that a failed Init can be seen to leave it in
        // place.
        ASSERT_TRUE(o.Init(CString(L"R"), CString(L"H")));
        EXPECT_EQ(o.Init(CString(c.row), CString(c.column)), c.parses);
        CVector r, col;
        o.GetVectors(&r, &col, false);
        if (!c.parses) {
            EXPECT_EQ(Edges(o), "R,L,H,F") << "a failed parse changes nothing";
            continue;
        }
        // Compared with a tolerance, as 0.1 and 0.9 have no exact binary form.
        EXPECT_TRUE(IsEqualAbsoluteEps(r, c.rowVector));
        EXPECT_TRUE(IsEqualAbsoluteEps(col, c.columnVector));
        EXPECT_EQ(Edges(o), c.edges);
    }
}

TEST(PatientOrientation, SnappedVectorsAndMatrices) {
    CPatientOrientation o;
    ASSERT_TRUE(o.Init(CString(L"LP"), CString(L"F")));
    CVector r, c;
    // The last argument asks for snapped vectors. The call still returns true when the row cannot
    // be snapped and comes back as the zero vector.
    EXPECT_TRUE(o.GetVectors(&r, &c, true));
    EXPECT_EQ(r, CVector()) << "(1, 0.1, 0) is not a unit vector";
    EXPECT_EQ(c, CVector(0, 0, -1));
    ASSERT_TRUE(o.Init(CString(L"A"), CString(L"H")));
    EXPECT_TRUE(o.GetVectors(&r, &c, true));
    EXPECT_EQ(r, CVector(0, -1, 0));

    CMatrix turn;
    turn.SetupZRotation(90); // right (1,0,0) lands on bottom (0,1,0)
    // The right edge lands on the bottom, where the column's H is. The top (0,-1,0) lands on
    // (1,0,0), the right edge, and so takes the row's A.
    EXPECT_EQ(Utf8(o.GetPatOrient(EDGE_RIGHT, turn)), "H");
    EXPECT_EQ(Utf8(o.GetPatOrient(EDGE_TOP, turn)), "A");
    CMatrix slant;
    // At 30 degrees the right edge points to about (0.87, 0.5, 0), between two axes, and gets no
    // letter.
    slant.SetupZRotation(30);
    EXPECT_EQ(Utf8(o.GetPatOrient(EDGE_RIGHT, slant)), "") << "no edge lands on an axis";
    CMatrix identity;
    identity.SetupIdentity();
    EXPECT_EQ(Utf8(o.GetPatOrient(EDGE_LEFT, identity)), "P");
    EXPECT_EQ(Utf8(o.GetPatOrient(static_cast<NVAnnotViewport::EEdge>(0), identity)), "F") << "any other edge is the top";
}

TEST(PatientOrientation, ImagesWithoutGeometryTakeTheirLabels) {
    struct CCase {
        const wchar_t* given; // Patient Orientation, or null
        bool result;
        CVector row, column;
    } const cases[] = {
        {L"L\\P", true, CVector(1, 0, 0), CVector(0, 1, 0)},
        {L"LP\\F", true, CVector(1, 0.1, 0), CVector(0, 0, -1)},
        {nullptr, false, CVector(), CVector()},
        {L"L", false, CVector(), CVector()},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.given ? CString(c.given).ToUtf8() : "none");
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.7"));
        // Tag (0020,0020) is Patient Orientation. The backslash separates its two values, row and
        // column, so the lone L in the last case lacks a column and fails.
        if (c.given) set->InsertValue(NDcm::CTag(0x0020, 0x0020), CString(c.given));
        CDImage image(std::move(set));
        CPatientOrientation o;
        EXPECT_EQ(o.Init(&image), c.result);
        // After a failed Init the vectors are zero and GetVectors returns false as well.
        CVector r, col;
        EXPECT_EQ(o.GetVectors(&r, &col, false), c.result);
        EXPECT_TRUE(IsEqualAbsoluteEps(r, c.row));
        EXPECT_TRUE(IsEqualAbsoluteEps(col, c.column));
    }
}

} // namespace
