// The annotation base: keywords of stored annotations, labels and user
// information, the modified flag of window regions, callbacks and their
// copies, the factory registry, cutline styles, and which annotation a
// click takes (strict grab for annotations, inclusive for the shutter,
// ties by last access across the tick clock's wrap).
#include "pixelvane/annotcls.h"
#include "pixelvane/annotgrab.h"
#include "pixelvane/imagecontext.h"
#include "widgetry/digo.h"

#include "doubles.h"
#include "pixeltest.h"

#include <gtest/gtest.h>

namespace {

using NTest::CFakeAnnot;
using namespace NVAnnot;

TEST(AnnotKeywords, TypesAndRoles) {
    struct CCase {
        EType type;
        EROIType role;
        const wchar_t* keyword;
        EType readType;
        EROIType readRole;
    };
    const CCase cases[] = {
        {TYPE_MARKER, ROI_NONE, L"MARKER", TYPE_MARKER, ROI_NONE},
        {TYPE_COBB, ROI_MEASURE, L"COBB", TYPE_COBB, ROI_NONE},
        {TYPE_SPINELABEL, ROI_NONE, L"SPINELABEL", TYPE_SPINELABEL, ROI_NONE},
        {TYPE_CUTLINESET, ROI_NONE, L"CUTLINESET", TYPE_CUTLINESET, ROI_NONE},
        {TYPE_ELLIPSE, ROI_NONE, L"ELLIPSE", TYPE_ELLIPSE, ROI_NONE},
        {TYPE_RECTANGLE, ROI_MEASURE, L"ROI", TYPE_RECTANGLE, ROI_MEASURE},
        {TYPE_RECTANGLE, ROI_SHUTTER, L"SHUTTER", TYPE_RECTANGLE, ROI_SHUTTER},
        {TYPE_POLYGON, ROI_INV_WINDOW, L"INV_WIN_POLYGON", TYPE_POLYGON, ROI_INV_WINDOW},
        {TYPE_FREEHAND, ROI_SHUTTER, L"SHUTTER_FREEHAND", TYPE_FREEHAND, ROI_SHUTTER},
        {TYPE_ELLIPSE_REGION, ROI_MEASURE, L"ROI_ELLIPSE", TYPE_ELLIPSE_REGION, ROI_MEASURE},
        // Ordinary, window and locator regions share a prefix nobody reads back.
        {TYPE_RECTANGLE, ROI_NONE, L"WINDOW", TYPE_UNKNOWN, ROI_NONE},
        {TYPE_ELLIPSE_REGION, ROI_WINDOW, L"WINDOW_ELLIPSE", TYPE_UNKNOWN, ROI_NONE},
        {TYPE_FREEHAND, ROI_LOCATOR, L"WINDOW_FREEHAND", TYPE_UNKNOWN, ROI_NONE},
        // The old polyline number and anything unknown write the polyline.
        {TYPE_POLYLINE_OLD, ROI_SHUTTER, L"POLYLINE", TYPE_POLYLINE, ROI_NONE},
        {static_cast<EType>(19), ROI_NONE, L"POLYLINE", TYPE_POLYLINE, ROI_NONE},
        {static_cast<EType>(-1), ROI_NONE, L"POLYLINE", TYPE_POLYLINE, ROI_NONE},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(CString(c.keyword).ToUtf8());
        EXPECT_EQ(TypeToString(c.type, c.role), c.keyword);
        EXPECT_EQ(TypeFromString(c.keyword), std::make_pair(c.readType, c.readRole));
    }
    EXPECT_EQ(TypeFromString(L"marker").first, TYPE_UNKNOWN) << "keywords are case-sensitive";
    EXPECT_EQ(TypeFromString(L"").first, TYPE_UNKNOWN);
}

TEST(AnnotKeywords, JustificationLineStylesAndSpineLabels) {
    EXPECT_EQ(JustifyToString(JUSTIFY_CENTER), L"CENTER");
    EXPECT_EQ(JustifyToString(static_cast<EJustify>(7)), L"LEFT");
    EXPECT_EQ(JustifyFromString(L"RIGHT"), JUSTIFY_RIGHT);
    EXPECT_EQ(JustifyFromString(L"Center"), JUSTIFY_LEFT);
    const wchar_t* styles[] = {L"SOLID", L"DASH", L"DOT", L"DASH DOT", L"DASH DOT DOT"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(LineStyleToString(i), styles[i]);
        EXPECT_EQ(LineStyleFromString(styles[i]), i);
    }
    EXPECT_EQ(LineStyleToString(7), L"SOLID");
    EXPECT_EQ(LineStyleToString(-1), L"SOLID");
    EXPECT_EQ(LineStyleFromString(L"Dash"), 0);

    bool second = false;
    CString label = L"untouched";
    EXPECT_TRUE(IsSpineLabel(L"L4:~:0:~:x:~:y", &second, &label));
    EXPECT_TRUE(second);
    EXPECT_EQ(label, L"L4");
    EXPECT_TRUE(IsSpineLabel(L"L5:~:1:~::~:", &second, &label));
    EXPECT_FALSE(second);
    EXPECT_EQ(label, L"L5");
    for (const wchar_t* text : {L"L4:~:0:~:x", L"L4:~:0:~:x:~:y:~:z", L"L4"}) {
        second = true;
        label = L"untouched";
        EXPECT_FALSE(IsSpineLabel(text, &second, &label)) << CString(text).ToUtf8();
        EXPECT_TRUE(second);
        EXPECT_EQ(label, L"untouched");
    }
    EXPECT_TRUE(IsSpineLabel(L"a:~:b:~:c:~:d", nullptr, nullptr));
}

TEST(AnnotBase, LabelsAndUserInformation) {
    ref_ptr<CFakeAnnot> a(new CFakeAnnot);
    EXPECT_EQ(a->GetUniqueLabel(), L"");
    CVAnnot::CSettings& s = const_cast<CVAnnot::CSettings&>(a->GetSettings());
    s.labelPrefix = L"R";
    a->InitUserInfo(3);
    a->InitUserInfo(9);
    EXPECT_EQ(a->GetLabelNumber(), 3) << "a number once given stays";
    EXPECT_EQ(a->GetUniqueLabel(), L"3") << "the prefix only with its flag";
    s.displayFlags = CVAnnot::DISPLAY_LABEL_PREFIX;
    EXPECT_EQ(a->GetUniqueLabel(), L"R3");

    // Creator and modifier lines by flags 4, 8, 16 and 32.
    const COleDateTime zero(0.0);
    s.users = {L"alice", L"$MODIFIED$"};
    s.times = {COleDateTime(2024, 3, 1, 10, 0, 0), COleDateTime(2024, 3, 2, 11, 0, 0)};
    s.displayFlags = CVAnnot::DISPLAY_CREATOR | CVAnnot::DISPLAY_MODIFIER;
    EXPECT_EQ(a->GetUserInfo(), L"alice\r\n-") << "a nameless modification of two entries shows no one";
    s.users = {L"alice", L"bob", L"$MODIFIED$"};
    s.times.push_back(zero);
    EXPECT_EQ(a->GetUserInfo(), L"alice\r\nbob") << "the modifier before the nameless one";
    s.users = {L"$MODIFIED$"};
    s.times = {COleDateTime(2024, 3, 1, 10, 0, 0)};
    s.displayFlags = CVAnnot::DISPLAY_CREATOR | CVAnnot::DISPLAY_CREATION_TIME;
    EXPECT_EQ(a->GetUserInfo(), L"- (-)") << "nameless creator, zero time";
    s.displayFlags = CVAnnot::DISPLAY_MODIFICATION_TIME;
    EXPECT_EQ(a->GetUserInfo(), L"-") << "no creator line, so no line break";
    s.users.clear();
    s.times.clear();
    s.displayFlags = 0;
    EXPECT_EQ(a->GetUserInfo(), L"");
    s.users = {L"alice"};
    s.times = {COleDateTime(2024, 3, 1, 10, 0, 0)};
    s.displayFlags = CVAnnot::DISPLAY_CREATOR | CVAnnot::DISPLAY_CREATION_TIME;
    const CString line = a->GetUserInfo();
    EXPECT_EQ(line.Left(7), L"alice (");
    EXPECT_EQ(line.Right(1), L")");
    EXPECT_NE(line.Find(L"10:00"), -1) << line.ToUtf8();
}

TEST(AnnotBase, WindowRegionsAreNeverModified) {
    ref_ptr<CFakeAnnot> window(new CFakeAnnot(ROI_WINDOW)), plain(new CFakeAnnot);
    EXPECT_FALSE(window->IsPersistable());
    window->SetColor(0x123456, true);
    EXPECT_EQ(window->GetColor(), 0x123456u);
    EXPECT_FALSE(window->IsModified());
    window->SetLineStyle(2);
    EXPECT_FALSE(window->IsModified());

    plain->SetColor(0x123456, false);
    EXPECT_FALSE(plain->IsModified());
    EXPECT_EQ(plain->m_invalidated, 1);
    plain->SetColor(0x123456, true);
    EXPECT_FALSE(plain->IsModified()) << "the same colour changes nothing";
    plain->SetLineStyle(3);
    EXPECT_TRUE(plain->IsModified());
    EXPECT_EQ(plain->m_invalidated, 3) << "old and new place";
    CCtlFontInfo font(L"Arial", 200, 0x123456);
    plain->SetFontInfo(font);
    EXPECT_EQ(plain->GetFontInfo().GetSize(), 200u);
    EXPECT_EQ(plain->m_drawn, 1) << "laid out again in the new font";

    EXPECT_TRUE(CFakeAnnot(ROI_SHUTTER).IsShutter());
    EXPECT_TRUE(CFakeAnnot(ROI_INV_WINDOW).IsShutter());
    EXPECT_FALSE(CFakeAnnot(ROI_MEASURE).IsShutter());
    EXPECT_FALSE(CFakeAnnot().IsROI());
    EXPECT_EQ(CFakeAnnot().GetJustify(), JUSTIFY_RIGHT);
    EXPECT_EQ(CFakeAnnot().GetFontInfo().GetFaceName(), L"Arial");
}

// Records what happens to it and how it was made.
class CRecordingCallback : public CVAnnot::ICallback {
public:
    explicit CRecordingCallback(int* deleted, bool copies) : m_deleted(deleted), m_copies(copies) {}
    ~CRecordingCallback() override { ++*m_deleted; }
    std::unique_ptr<ICallback> CreateCopy() override {
        return m_copies ? std::make_unique<CRecordingCallback>(m_deleted, true) : nullptr;
    }
    void OnMove(CVAnnot*, const CVAnnot::CVertexList&) override {}
    void OnMoveCompleted(CVAnnot*, const CVAnnot::CVertexList&) override {}
    void OnCreatePopupMenu(CVAnnot*, CMenu*) override {}
    void OnSetImageContext(CVAnnot*, CVImageContext* context) override { m_contexts.push_back(context); }
    int* m_deleted;
    bool m_copies;
    std::vector<CVImageContext*> m_contexts;
};

class CCopyable : public CFakeAnnot {
public:
    CCopyable() = default;
    CCopyable(const CCopyable& other) : CFakeAnnot(other) {}
    ref_ptr<CVAnnot> CreateCopy() override { return new CCopyable(*this); }
};

TEST(AnnotBase, CallbacksAndCopies) {
    int deleted = 0;
    auto image = NTest::GreyImage({0, 1, 2, 3}, 8);
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, new NTest::CFakeLoader));
    ref_ptr<CCopyable> a(new CCopyable);
    EXPECT_EQ(a->GetCallback(), nullptr);
    auto owned = std::make_unique<CRecordingCallback>(&deleted, false);
    CRecordingCallback* callback = owned.get();
    a->SetCallback(std::move(owned));
    EXPECT_EQ(a->GetCallback(), callback);
    a->BindAsBase(context.get());
    a->BindAsBase(context.get());
    EXPECT_EQ(callback->m_contexts, std::vector<CVImageContext*>{context.get()}) << "the same context is no change";
    EXPECT_EQ(a->m_invalidated, 2);
    EXPECT_EQ(a->m_drawn, 1);

    a->InitUserInfo(4);
    const ref_ptr<CVAnnot> copy = a->CreateCopy();
    EXPECT_EQ(copy->GetCallback(), nullptr) << "a callback that copies to null leaves the shared empty one";
    EXPECT_EQ(copy->GetImageContext(), nullptr);
    EXPECT_FALSE(copy->HasLabelNumber());
    static_cast<CCopyable*>(copy.get())->BindAsBase(context.get());
    EXPECT_EQ(callback->m_contexts.size(), 1u) << "the copy notifies nobody";

    a->SetCallback(std::make_unique<CRecordingCallback>(&deleted, true));
    EXPECT_EQ(deleted, 1) << "the replaced callback is deleted";
    const ref_ptr<CVAnnot> second = a->CreateCopy();
    ASSERT_NE(second->GetCallback(), nullptr);
    EXPECT_NE(second->GetCallback(), a->GetCallback());
    a->SetCallback(nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(a->GetCallback(), nullptr);
    a = nullptr;
    EXPECT_EQ(deleted, 2) << "the shared empty callback is never deleted";
    static_cast<CCopyable*>(second.get())->SetCallback(nullptr);
    EXPECT_EQ(deleted, 3);
}

TEST(AnnotBase, FactoriesAnswerInOrder) {
    NTest::CSwitchedFactory& factory = NTest::CSwitchedFactory::Get();
    factory.m_on = false;
    EXPECT_EQ(CVAnnot::CreateInstance(TYPE_DISTANCE, ROI_NONE), nullptr) << "no factory answers";
    EXPECT_EQ(CVAnnot::CreateShutterFrom(nullptr), nullptr);
    EXPECT_EQ(CVAnnotCLS::CreateInstance(nullptr), nullptr);
    RGR<CVAnnot> annots;
    annots.Add(new CFakeAnnot);
    annots.Add(new CFakeAnnot);
    const int asked = factory.m_legacyAsked;
    EXPECT_FALSE(CFactory::CreateAnnotsFromLegacy(nullptr, 0, &annots));
    EXPECT_EQ(factory.m_legacyAsked, asked + 1);
    EXPECT_EQ(annots.GetSize(), 1) << "emptied before the factory, then what it left";

    factory.m_on = true;
    const ref_ptr<CVAnnot> made = CVAnnot::CreateInstance(TYPE_DISTANCE, ROI_MEASURE);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetROIType(), ROI_MEASURE);
    EXPECT_EQ(CVAnnot::CreateShutterFrom(nullptr)->GetROIType(), ROI_SHUTTER);
    EXPECT_NE(CVAnnotCLS::CreateInstance(nullptr), nullptr);
    EXPECT_TRUE(CFactory::CreateAnnotsFromLegacy(nullptr, 0, &annots));
    factory.m_on = false;
}

TEST(AnnotBase, TypeNamesAndCutlineStyles) {
    EXPECT_EQ(CVAnnot::GetTypeName(TYPE_DISTANCE, ROI_NONE), L"Distance");
    EXPECT_EQ(CVAnnot::GetTypeName(TYPE_SPINELABEL, ROI_NONE), L"Spine label");
    EXPECT_EQ(CVAnnot::GetTypeName(TYPE_POINT, ROI_NONE), L"");
    EXPECT_EQ(CVAnnot::GetTypeName(TYPE_RECTANGLE, ROI_MEASURE), L"ROI");
    EXPECT_EQ(CVAnnot::GetTypeName(TYPE_DISTANCE, ROI_SHUTTER), L"Only for shutters");
    EXPECT_EQ(CVAnnot::GetTypeName(TYPE_DISTANCE, ROI_INV_WINDOW), L"Only for InvWindowROIs");
    EXPECT_EQ(CVAnnot::GetTypeName(TYPE_DISTANCE, ROI_LOCATOR), L"");

    EXPECT_EQ(CVAnnotCLS::GetColorStyle(CVAnnotCLS::CUTLINE_FIRST_LAST).color, NCtlDigo::COLOR_WHITE);
    EXPECT_EQ(CVAnnotCLS::GetColorStyle(CVAnnotCLS::CUTLINE_FIRST_LAST).lineStyle, 2);
    EXPECT_EQ(CVAnnotCLS::GetColorStyle(CVAnnotCLS::CUTLINE_ACTIVE).color, NCtlDigo::COLOR_RED);
    EXPECT_TRUE(CVAnnotCLS::ShowCutlineLabels());
    NTest::CFakeCLS set;
    EXPECT_EQ(set.GetDescription(), L"");
    EXPECT_EQ(set.GetSeriesUID(), CGUID(CString()));
}

// A context showing two annotations, a cutline set and a shutter.
struct CGrabScene {
    CGrabScene() : image(NTest::GreyImage({0, 1, 2, 3}, 8)), context(new CVImageContext(image.get(), 0, new NTest::CFakeLoader)) {
        context->AddImageAnnot(lower.get());
        context->AddImageAnnot(upper.get());
        context->SetShutter(shutter.get());
    }
    RG<CVAnnotDistance> Grab(UINT grab) const {
        RG<CVAnnotDistance> out;
        NVAnnot::GetAnnotsWithinGrab(context.get(), &out, CPoint(5, 5), grab);
        return out;
    }
    std::unique_ptr<CDImage> image;
    ref_ptr<CVImageContext> context;
    ref_ptr<CFakeAnnot> lower{new CFakeAnnot}, upper{new CFakeAnnot}, shutter{new CFakeAnnot(ROI_SHUTTER)};
};

TEST(AnnotGrab, AnnotationsStrictlyWithinTheShutterAtTheDistance) {
    CGrabScene scene;
    scene.lower->m_distance = 30;
    scene.upper->m_distance = 64;
    scene.shutter->m_distance = 64;
    RG<CVAnnotDistance> found = scene.Grab(64);
    ASSERT_EQ(found.GetSize(), 1) << "an annotation at exactly the grab distance is not found";
    EXPECT_EQ(found[0].annot.get(), static_cast<CVAnnot*>(scene.lower.get()));
    EXPECT_EQ(found[0].distance, 30u);

    scene.lower->m_distance = 100;
    found = scene.Grab(64);
    ASSERT_EQ(found.GetSize(), 1);
    EXPECT_EQ(found[0].annot.get(), static_cast<CVAnnot*>(scene.shutter.get())) << "the shutter at exactly the grab distance is";
    EXPECT_EQ(NVAnnot::GetClosestAnnot(found).get(), static_cast<CVAnnot*>(scene.shutter.get()));
    scene.shutter->SetVisibleFlag(false);
    EXPECT_TRUE(scene.Grab(64).IsEmpty());
    scene.shutter->m_distance = 65;
    scene.shutter->SetVisibleFlag(true);
    EXPECT_TRUE(scene.Grab(64).IsEmpty());

    // Topmost first; hidden ones and hidden annotation layers are passed over.
    scene.lower->m_distance = 10;
    scene.upper->m_distance = 10;
    found = scene.Grab(64);
    ASSERT_EQ(found.GetSize(), 2);
    EXPECT_EQ(found[0].annot.get(), static_cast<CVAnnot*>(scene.upper.get()));
    scene.upper->SetVisibleFlag(false);
    EXPECT_EQ(scene.Grab(64).GetSize(), 1);
    scene.shutter->m_distance = 64;
    scene.context->SetShowImageAnnots(false);
    found = scene.Grab(64);
    ASSERT_EQ(found.GetSize(), 1);
    EXPECT_EQ(found[0].annot.get(), static_cast<CVAnnot*>(scene.shutter.get())) << "with annotations hidden the shutter remains";
    EXPECT_EQ(NVAnnot::GetClosestAnnot(RG<CVAnnotDistance>()).get(), nullptr);
    RG<CVAnnotDistance> none;
    NVAnnot::GetAnnotsWithinGrab(nullptr, &none, CPoint(), 64);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(AnnotGrab, TiesGoToTheLastAccessedAcrossTheTickWrap) {
    ref_ptr<CFakeAnnot> a(new CFakeAnnot), b(new CFakeAnnot), far(new CFakeAnnot);
    struct CCase {
        std::uint32_t a, b;
        const char* winner;
    };
    const CCase cases[] = {
        {1000, 2000, "b"},
        {2000, 1000, "a"},
        {0xFFFFFF00u, 0x00000100u, "b"}, // b after the clock wrapped
        {0x00000100u, 0xFFFFFF00u, "a"},
        {0x7FFFFFF0u, 0x80000010u, "b"}, // across the sign of a signed tick
        {500, 500, "a"},                 // complete equality: the earlier entry
    };
    for (const CCase& c : cases) {
        a->Touch(COstrelTick(c.a));
        b->Touch(COstrelTick(c.b));
        far->Touch(COstrelTick(c.b + 1));
        RG<CVAnnotDistance> found;
        found.Add({ref_ptr<CVAnnot>(a.get()), 9});
        found.Add({ref_ptr<CVAnnot>(b.get()), 9});
        found.Add({ref_ptr<CVAnnot>(far.get()), 10});
        const ref_ptr<CVAnnot> closest = NVAnnot::GetClosestAnnot(found);
        EXPECT_EQ(closest.get(), static_cast<CVAnnot*>(std::string(c.winner) == "a" ? a.get() : b.get())) << std::hex << c.a << " " << c.b;
    }
    far->Touch(COstrelTick(std::uint32_t{0}));
    RG<CVAnnotDistance> two;
    two.Add({ref_ptr<CVAnnot>(a.get()), 9});
    two.Add({ref_ptr<CVAnnot>(far.get()), 4});
    EXPECT_EQ(NVAnnot::GetClosestAnnot(two).get(), static_cast<CVAnnot*>(far.get())) << "nearer beats newer";
}

} // namespace
