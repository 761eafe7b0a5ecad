// The image context over loader, annotation and surface doubles: the order
// of the initial load, window/level resolution, the caches that belong to a
// loader, pixel spacing and calipers, annotations, shutter and copies.
#include "modelcore/imagestack.h"
#include "modelcore/modalitylut.h"
#include "modelcore/study.h"
#include "pixelvane/desktop.h"
#include "pixelvane/annotviewport.h"
#include "pixelvane/imagecontext.h"
#include "tagstream/tags.h"

#include "doubles.h"
#include "pixeltest.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using NTest::CFakeAnnot;
using NTest::CFakeLoader;

// The context gets a bare image pointer and the test keeps the owning one, so each test declares
// its image (or the study holding it) before the context and the context goes first. The frame is
// 0 throughout.
ref_ptr<CVImageContext> Context(CDImage* image, IVContextLoader* loader) {
    return ref_ptr<CVImageContext>(new CVImageContext(image, 0, loader));
}

// A loader whose state differs from a context's default in every part.
ref_ptr<CFakeLoader> StateLoader() {
    ref_ptr<CFakeLoader> loader(new CFakeLoader);
    loader->m_orient = CVOrient(1, true);
    loader->m_inverted = true;
    loader->m_annotCount = 2;
    // The loader keeps a reference to this object, so a test can compare the context's shutter
    // with it by pointer.
    loader->m_shutter = new CFakeAnnot;
    return loader;
}

TEST(ImageContext, InitialLoadTakesTheLoadersState) {
    auto image = NTest::GreyImage({0, 100, 200, 4095}, 12);
    ref_ptr<CFakeLoader> loader = StateLoader();
    loader->m_modality = CDModalityLUT(-1024, 1);
    // Construction with a loader is enough to run the load; the checks that follow make no further
    // call to start it.
    ref_ptr<CVImageContext> context = Context(image.get(), loader.get());
    EXPECT_EQ(context->GetContextLoaderInitial(), loader.get());
    EXPECT_EQ(context->GetOrient(), CVOrient(1, true));
    EXPECT_TRUE(context->GetInverted());
    EXPECT_EQ(context->GetImageAnnots().GetSize(), 2);
    // Loaded annotations are not merely listed: each is attached, with a pointer back to the
    // context that took it.
    EXPECT_EQ(context->GetImageAnnots()[0]->GetImageContext(), context.get());
    EXPECT_EQ(context->GetShutter(), loader->m_shutter.get());
    EXPECT_EQ(context->GetShutterState(), NVAnnot::SHUTTER_ACTIVATE);
    // State taken over from a loader is the base line for the modified flag, so an inverted and
    // turned image with two annotations still counts as unmodified.
    EXPECT_FALSE(context->IsModified());
    // The modality LUT is asked once and kept until another loader comes.
    EXPECT_EQ(context->GetModalityLUT().GetIntercept(), -1024);
    // The result is dropped on purpose. This second read only shows that the count of modality
    // loads stays at 1.
    context->GetModalityLUT();
    EXPECT_EQ(loader->m_modalityLoads, 1);
    // Setting a loader always starts a new load, even when it is the one already in use. The kept
    // LUT is dropped, and both counters reach 2: one from construction, one from here.
    context->SetContextLoader(loader.get());
    context->GetModalityLUT();
    EXPECT_EQ(loader->m_modalityLoads, 2);
    EXPECT_EQ(loader->m_renderLoads, 2);

    // No loader: the default one, and no initial loader.
    ref_ptr<CVImageContext> plain(new CVImageContext(image.get(), 0, static_cast<CVRenderContext*>(nullptr)));
    EXPECT_EQ(plain->GetContextLoaderInitial(), nullptr);
    EXPECT_EQ(plain->GetContextLoader(), IVContextLoader::GetDefault().get());
}

// A context whose load is put off asks its loader nothing until its state
// is first used or changed, whatever the first use is; then it holds what
// an eager context holds, a change made by that first use included.
TEST(ImageContext, APutOffLoadRunsAtTheFirstUse) {
    auto image = NTest::GreyImage({0, 100, 200, 4095}, 12);
    ref_ptr<CFakeLoader> loader = StateLoader();
    const struct {
        const char* name;
        // The one call made on a context that has not loaded yet. It stands for the first use, so
        // it must reach the state in a single step.
        std::function<void(CVImageContext*)> use;
        // Annotations after the use: the loader's two, or three when the use itself added one.
        int annots;
        // True just for the uses that change something. The load that they start must not set the
        // flag by itself.
        bool modified;
    } cases[] = {
        {"orientation read", [](CVImageContext* c) { c->GetOrient(); }, 2, false},
        {"render context", [](CVImageContext* c) { c->GetRenderContext(); }, 2, false},
        {"annotations read", [](CVImageContext* c) { c->GetImageAnnots(); }, 2, false},
        {"annotation added", [](CVImageContext* c) { c->AddImageAnnot(new CFakeAnnot); }, 3, true},
        {"zoom set", [](CVImageContext* c) { c->SetZoom(CVZoom(CVZoom::ABSOLUTE, 2)); }, 2, true},
        {"shutter read", [](CVImageContext* c) { c->GetShutter(); }, 2, false},
        {"window read", [](CVImageContext* c) { c->GetWindowLevel(false); }, 2, false},
        {"surface attached", [](CVImageContext* c) { NTest::CFakeSurface().SetImageContext(c); }, 2, false},
        {"copied", [](CVImageContext* c) { c->CreateCopy(true); }, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One loader serves all the cases, so its counter starts again from zero for each.
        loader->m_renderLoads = 0;
        ref_ptr<CVImageContext> context = CVImageContext::CreateDeferred(image.get(), 0, loader.get());
        // The image, the initial loader and the modified flag can be read without starting the
        // load; the counter is still 0 after all three.
        EXPECT_EQ(context->GetImage(), image.get());
        EXPECT_EQ(context->GetContextLoaderInitial(), loader.get());
        EXPECT_FALSE(context->IsModified());
        EXPECT_EQ(loader->m_renderLoads, 0);
        c.use(context.get());
        // Exactly one load, also for the uses that change the context. The load has to come before
        // the change: two loaded annotations and the added one make 3, and the zoom is a change
        // against the loaded state.
        EXPECT_EQ(loader->m_renderLoads, 1);
        EXPECT_EQ(context->GetOrient(), CVOrient(1, true));
        EXPECT_TRUE(context->GetInverted());
        EXPECT_EQ(context->GetImageAnnots().GetSize(), c.annots);
        EXPECT_EQ(context->GetShutter(), loader->m_shutter.get());
        EXPECT_EQ(context->IsModified(), c.modified);
        // The reads above found the state already loaded and did not ask the loader again.
        EXPECT_EQ(loader->m_renderLoads, 1);
    }
    // Another loader before the first use: the first is never asked.
    ref_ptr<CFakeLoader> other(new CFakeLoader);
    loader->m_renderLoads = 0;
    ref_ptr<CVImageContext> context = CVImageContext::CreateDeferred(image.get(), 0, loader.get());
    context->SetContextLoader(other.get());
    EXPECT_EQ(loader->m_renderLoads, 0);
    EXPECT_EQ(other->m_renderLoads, 1);
    // The first loader would have answered true here, so a false shows that the state came from
    // the second one.
    EXPECT_FALSE(context->GetInverted());
    // The initial loader is the one given at creation. Replacing it before it was ever asked does
    // not change that.
    EXPECT_EQ(context->GetContextLoaderInitial(), loader.get());
}

TEST(ImageContext, WindowLevelResolvesAndResets) {
    auto image = NTest::GreyImage({10, 100, 200, 1000}, 12);
    ref_ptr<CFakeLoader> loader(new CFakeLoader);
    // Width is max prime minus min, so 0 to 400 gives the 400 expected below. The samples run from
    // 10 to 1000, which keeps this window apart from an automatic one.
    loader->m_window = CDWindowLevel(CDMinMaxPrime(0, 400), WT_DICOM, L"DATA");
    ref_ptr<CVImageContext> context = Context(image.get(), loader.get());
    EXPECT_EQ(context->GetWindowLevel(true).GetWidth(), 400) << "the loader's";
    EXPECT_FALSE(context->IsModified());

    // Automatic loses its numbers; resolved only when asked to compute.
    context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime(5, 6), WT_AUTO, L"Auto"));
    // The 5 and 6 given with the automatic type are thrown away. Passing false returns the window
    // as it stands, unresolved, with its type still telling how to resolve it.
    EXPECT_FALSE(context->GetWindowLevel(false).IsValid());
    EXPECT_EQ(context->GetWindowLevel(false).GetType(), WT_AUTO);
    const CDWindowLevel& automatic = context->GetWindowLevel(true);
    // Resolving takes the range of the samples: the lowest is 10, the highest 1000, and max prime
    // lies one above the highest, at 1001.
    EXPECT_EQ(automatic.GetMin(), 10);
    EXPECT_EQ(automatic.GetMaxPrime(), 1001);
    EXPECT_TRUE(context->IsModified()) << "the window differs from the first one shown";
    // The reset goes back to the loader's window and takes the modified flag with it, so the flag
    // follows a comparison with the first window and does not stay set once raised.
    context->ResetWindowLevel();
    EXPECT_FALSE(context->IsModified());
    EXPECT_EQ(context->GetWindowLevel(true).GetWidth(), 400);

    // This window is given by type alone. Its numbers come from the 12 stored bits, 0 to 4096, and
    // not from the samples, which end at 1000.
    context->SetWindowLevel(CDWindowLevel(WT_FULL_RANGE));
    EXPECT_EQ(context->GetWindowLevel(true).GetMin(), 0);
    EXPECT_EQ(context->GetWindowLevel(true).GetMaxPrime(), 4096);

    // Nothing valid from the loader: automatic.
    loader->m_window = CDWindowLevel(WT_NONE);
    // The context holds the window from its last load, so the loader has to be set again before
    // the changed one counts.
    context->SetContextLoader(loader.get());
    EXPECT_EQ(context->GetWindowLevel(true).GetType(), WT_AUTO);
    EXPECT_EQ(context->GetWindowLevel(true).GetMin(), 10);
}

// The caliper switched on for CT at the full level only, in a private
// configuration.
class ImageContextCaliper : public NTest::CRegistryTest {
protected:
    // The order matters: the base fixture comes first because MachineKey relies on it, and
    // settings left from earlier are reset before new ones are read. The viewport settings are
    // static and outlive a single test.
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        CVAnnotViewport::ResetSettings();
        for (const auto& [level, on] : {std::pair{L"Full", 1}, std::pair{L"Basic", 0}}) {
            CGKey key = MachineKey(CString(L"ViewportAnnotations\\CT\\") + level);
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no caliper check
            // runs against half-written settings.
            ASSERT_TRUE(key.SetTagDWORD(L"Caliper", static_cast<DWORD>(on)));
        }
        // The settings are read here, once both levels are written; a key written after this call
        // would need another one.
        CVAnnotViewport::InitSettings(MachineKey());
    }
    // SetUp in reverse: the settings read from the private configuration are dropped before the
    // base fixture takes that configuration down.
    void TearDown() override {
        CVAnnotViewport::ResetSettings();
        NTest::CRegistryTest::TearDown();
    }
};

TEST_F(ImageContextCaliper, PixelSpacingAndCalipers) {
    struct Case {
        const char* name;
        const wchar_t* sopClass;
        // The two spacings that the loader double reports: one set by the user, one of its own. A
        // zero in both parts means that there is none.
        NVTransform::CSizeImg user, loader;
        bool known;
        // The expected horizontal spacing, 0 wherever the spacing is not known.
        double x;
    } cases[] = {
        {"user spacing wins", nullptr, {0.3, 0.3}, {0.5, 0.5}, true, 0.3},
        {"else the loader's", nullptr, {0, 0}, {0.5, 0.25}, true, 0.5},
        {"XA: modality calibration not allowed", L"1.2.840.10008.5.1.4.1.1.12.1", {0, 0}, {0.5, 0.5}, false, 0},
        {"half a spacing is no spacing", nullptr, {0, 0.5}, {0.5, 0.5}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = NTest::GreyImage({0, 1}, 8, false, PI_MONOCHROME2, c.sopClass);
        ref_ptr<CFakeLoader> loader(new CFakeLoader);
        // The user spacing is looked at first. With {0, 0.5} the search ends there: the loader's
        // complete {0.5, 0.5} is not used in its place, and the spacing counts as unknown.
        loader->m_userSpacing = c.user;
        loader->m_spacing = c.loader;
        ref_ptr<CVImageContext> context = Context(image.get(), loader.get());
        double x = 0, y = 0;
        EXPECT_EQ(context->GetPixelSpacing(&x, &y), c.known);
        EXPECT_EQ(x, c.x);
        // A caliper needs two things, a known spacing and the setting of the level. Full is
        // switched on in the fixture, so here the answer follows the spacing alone.
        EXPECT_EQ(context->GetShowCaliper(ANNOT_LEVEL_FULL), c.known);
        EXPECT_FALSE(context->GetShowCaliper(ANNOT_LEVEL_BASIC)) << "not enabled for the basic level";
    }
    // (0, 0.5) is kept: the loader is not asked again.
    auto image = NTest::GreyImage({0, 1}, 8);
    ref_ptr<CFakeLoader> loader(new CFakeLoader);
    loader->m_spacing = {0, 0.5};
    ref_ptr<CVImageContext> context = Context(image.get(), loader.get());
    double x = 0, y = 0;
    EXPECT_FALSE(context->GetPixelSpacing(&x, &y));
    EXPECT_FALSE(context->GetPixelSpacing(&x, &y));
    // Two reads, one question: an answer that is of no use is remembered just like a good one.
    EXPECT_EQ(loader->m_spacingAsked, 1);
    // Imager Pixel Spacing is the third answer.
    image->InsertValue(NDcm::CTag(0x0018, 0x1164), CString(L"0.2\\0.4"));
    bool imager = false;
    // The attribute was added after the loader's half spacing had been kept, and it is still
    // found. The kept answer must not block this last source.
    EXPECT_TRUE(context->GetPixelSpacing(&x, &y, &imager));
    // The optional third argument tells the caller that the value is Imager Pixel Spacing, which
    // is measured at the detector and not in the patient.
    EXPECT_TRUE(imager);
    EXPECT_EQ(y, 0.4);
    // The aspect ratio follows the spacing, else the loader's ratio.
    context->SetPixelSpacing(0.2, 0.1);
    EXPECT_TRUE(context->IsModified());
    // The first spacing divided by the second: 0.2 / 0.1 = 2.
    EXPECT_EQ(context->GetPixelAspectRatio(), 2.0);
    // With the loader's spacing cleared and the one set above dropped by the new load, the ratio
    // falls back to 4:3. The image still carries Imager Pixel Spacing, which has no say in the
    // ratio.
    loader->m_spacing = {};
    loader->m_aspect = CSize(4, 3);
    context->SetContextLoader(loader.get());
    EXPECT_DOUBLE_EQ(context->GetPixelAspectRatio(), 4.0 / 3);
}

TEST(ImageContext, AnnotationsShutterAndCopies) {
    auto image = NTest::GreyImage({0, 1}, 8);
    ref_ptr<CFakeLoader> loader(new CFakeLoader);
    loader->m_presentation = nullptr;
    ref_ptr<CVImageContext> context = Context(image.get(), loader.get());
    NTest::CFakeSurface surface;
    // The call on the surface links both sides: the context learns its surface from it and needs
    // no call of its own.
    surface.SetImageContext(context.get());
    EXPECT_EQ(context->GetSurface(), &surface);

    // The test holds its own references, so the annotations can still be examined after the
    // context has let go of them.
    ref_ptr<CFakeAnnot> a(new CFakeAnnot), b(new CFakeAnnot), stranger(new CFakeAnnot);
    context->AddImageAnnot(a.get());
    // The number is changed while the annotation is already in the context, and the next one added
    // must take the new value into account: 7 gives 8.
    a->SetLabelNumber(7);
    context->AddImageAnnot(b.get());
    EXPECT_EQ(b->GetLabelNumber(), 8) << "one above the highest";
    EXPECT_TRUE(context->IsModified());

    // The surface's count of invalidations serves as the probe for whether a removal had any
    // effect.
    const int before = surface.GetInvalidateCount();
    context->RemoveImageAnnot(ref_ptr<CVAnnot>(stranger.get()));
    EXPECT_EQ(surface.GetInvalidateCount(), before) << "not in the list: nothing happens";
    context->RemoveImageAnnot(ref_ptr<CVAnnot>(a.get()));
    // Removal also clears the pointer back to the context, which would otherwise dangle once the
    // context is gone.
    EXPECT_EQ(a->GetImageContext(), nullptr);
    EXPECT_EQ(context->GetImageAnnots().GetSize(), 1);

    // The context's own list given back re-attaches and marks the context.
    context->SetContextLoader(loader.get());
    context->AddImageAnnot(a.get());
    context->SetContextLoader(loader.get()); // clears the modified flag, drops the annotations
    RGR<CVAnnot> mine;
    mine.Add(a.get());
    context->SetImageAnnots(&mine);
    // The contents move over to the context and the caller's list is left empty, so it must not be
    // relied on after the call.
    EXPECT_TRUE(mine.IsEmpty());
    EXPECT_EQ(a->GetImageContext(), context.get());
    EXPECT_TRUE(context->IsModified());

    // The same shutter again changes nothing.
    ref_ptr<CFakeAnnot> shutter(new CFakeAnnot);
    context->SetShutter(shutter.get());
    // The annotation list put in above left the context modified. This load clears the flag, so
    // the checks that follow concern the shutter alone.
    context->SetContextLoader(loader.get());
    context->SetShutter(shutter.get());
    EXPECT_FALSE(context->IsModified()) << "a new shutter where none was loaded";
    context->SetShutter(shutter.get());
    EXPECT_FALSE(context->IsModified());

    // A copy without annotations keeps settings, loader and tables.
    context->AddImageAnnot(b.get());
    context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 3));
    ref_ptr<CVImageContext> copy = context->CreateCopy(false);
    EXPECT_TRUE(copy->GetImageAnnots().IsEmpty());
    // Leaving out the annotations leaves out the shutter as well.
    EXPECT_EQ(copy->GetShutter(), nullptr);
    EXPECT_EQ(copy->GetZoom(), CVZoom(CVZoom::ABSOLUTE, 3));
    EXPECT_EQ(copy->GetContextLoader(), loader.get());
    EXPECT_EQ(copy->GetContextLoaderInitial(), loader.get());
    // The source is modified at this point, by an added annotation and a new zoom. The copy takes
    // the zoom but starts with a clear flag.
    EXPECT_FALSE(copy->IsModified());
    ref_ptr<CVImageContext> full = context->CreateCopy(true);
    // Just b: the last load dropped a, and b was added after it.
    EXPECT_EQ(full->GetImageAnnots().GetSize(), 1);
    EXPECT_NE(full->GetShutter(), nullptr);
    // The copy gets a shutter object of its own, so a change to one context's shutter does not
    // reach the other's.
    EXPECT_NE(full->GetShutter(), shutter.get());

    // Added together, annotations are numbered as added one by one: above
    // the highest so far, a number of their own kept.
    ref_ptr<CFakeAnnot> c(new CFakeAnnot), d(new CFakeAnnot), e(new CFakeAnnot);
    d->SetLabelNumber(20);
    RGR<CVAnnot> more;
    // The casts give the elements one common type, which the braced list needs. The null among
    // them is deliberate.
    for (CVAnnot* annot : {static_cast<CVAnnot*>(c.get()), static_cast<CVAnnot*>(nullptr),
                           static_cast<CVAnnot*>(d.get()), static_cast<CVAnnot*>(e.get())})
        more.Add(annot);
    full->AddImageAnnots(more);
    EXPECT_EQ(full->GetImageAnnots().GetSize(), 4) << "a missing one skipped";
    EXPECT_EQ(c->GetLabelNumber(), full->GetImageAnnots()[0]->GetLabelNumber() + 1);
    EXPECT_EQ(d->GetLabelNumber(), 20);
    // The numbers are worked out in list order: d brings its own 20, which is then the highest, so
    // e gets 21 although c, before d, was numbered just above the copied annotation.
    EXPECT_EQ(e->GetLabelNumber(), 21);
    EXPECT_EQ(e->GetImageContext(), full.get());

    // A surface shows one context at a time.
    surface.SetImageContext(copy.get());
    // Moving the surface to the copy also clears the pointer of the context it leaves, without a
    // release being called first.
    EXPECT_EQ(context->GetSurface(), nullptr);
    EXPECT_EQ(copy->GetSurface(), &surface);
    surface.ReleaseImageContext();
    EXPECT_EQ(copy->GetSurface(), nullptr);
}

// A slice 64 x 32 of a series, at height z, in one frame of reference.
CDImage* AddSlice(CDStudy* study, const wchar_t* uid, const wchar_t* series, const wchar_t* z,
                  const wchar_t* orientation = L"1\\0\\0\\0\\1\\0") {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.2"));
    set->InsertValue(NDcm::tagSOPInstanceUID, CString(uid));
    set->InsertValue(NDcm::tagSeriesInstanceUID, CString(series));
    set->InsertValue(NDcm::tagModality, CString(L"CT"));
    set->InsertValue(NDcm::tagImageType, CString(L"ORIGINAL\\PRIMARY\\AXIAL"));
    // All the slices share this Frame of Reference UID. Without it, positions from two series
    // could not be compared and no cutline could be placed.
    set->InsertValue(NDcm::CTag(0x0020, 0x0052), CString(L"2.25.70"));
    set->InsertValue(NDcm::tagColumns, CString(L"64"));
    set->InsertValue(NDcm::tagRows, CString(L"32"));
    // The distance between rows comes first, then that between columns. The slice is therefore 64
    // x 0.25 = 16 mm wide and 32 x 0.5 = 16 mm high.
    set->InsertValue(NDcm::CTag(0x0028, 0x0030), CString(L"0.5\\0.25"));
    set->InsertValue(NDcm::CTag(0x0020, 0x0037), CString(orientation));
    set->InsertValue(NDcm::CTag(0x0020, 0x0032), CString(L"-8\\-4\\") + z);
    auto* image = new CDImage(std::move(set));
    EXPECT_TRUE(image->AddToStudy(study));
    return image;
}

class CShowingDesktop : public CVDesktop {
public:
    // Every image counts as shown, whatever its UID, so the tests do not depend on a real screen
    // layout. The flag behind the pointer is left untouched.
    bool IsImageShown(bool*, const CGUID&) const override { return true; }
};

// Two axial slices of series 2.25.50, which CAxialStacks stacks, and a
// sagittal image of another series that they cut.
CDImage* AddAxialPairAndASagittal(CDStudy* study) {
    AddSlice(study, L"2.25.1", L"2.25.50", L"-2");
    AddSlice(study, L"2.25.2", L"2.25.50", L"2");
    // Rows run along patient y and columns down along z from the corner (-8, -4, 10). The image
    // thus lies in the plane x = -8 and covers z from 10 to about -6, which takes in the axial
    // slices at -2 and 2.
    return AddSlice(study, L"2.25.9", L"2.25.60", L"10", L"0\\1\\0\\0\\0\\-1");
}

// The axial series "2.25.50" is the study's one stack.
class CAxialStacks : public CDImageStack::CFactory {
public:
    void CreateImageStacks(RGR<CDImageStack>* stacks, const CDStudy* study) override {
        // A study without this series simply gets no stack.
        if (const CDSeries* series = study->FindSeries(CGUID(CString(L"2.25.50"))))
            stacks->Add(new CDImageStack(series, true));
    }
};

// The next number comes from the annotations present at the moment of adding, not from a running
// counter. With 1, 2, 3 in place, lowering the 3 to 0 leaves 2 as the highest and gives 3 again,
// and an emptied list starts over at 1.
TEST(ImageContext, AnAnnotationAddedAloneIsNumberedOneAboveTheHighestNumberNow) {
    auto image = NTest::GreyImage({0, 1}, 8);
    ref_ptr<CFakeLoader> loader(new CFakeLoader);
    loader->m_presentation = nullptr;
    using CAnnots = std::vector<ref_ptr<CFakeAnnot>>;
    struct SCase {
        const char* what;
        // Changes the context's annotations (the three added first, numbered 1 to 3).
        std::function<void(CVImageContext*, CAnnots&)> change;
        int next; // the number of an annotation added then
    } const cases[] = {
        {"one after the other", [](CVImageContext*, CAnnots&) {}, 4},
        {"one numbered already", [](CVImageContext* c, CAnnots&) {
             ref_ptr<CFakeAnnot> numbered(new CFakeAnnot);
             numbered->SetLabelNumber(10);
             c->AddImageAnnot(numbered.get());
         }, 11},
        {"a number raised in place", [](CVImageContext*, CAnnots& a) { a[0]->SetLabelNumber(20); }, 21},
        {"a number lowered in place", [](CVImageContext*, CAnnots& a) { a[2]->SetLabelNumber(0); }, 3},
        {"the highest removed", [](CVImageContext* c, CAnnots& a) { c->RemoveImageAnnot(ref_ptr<CVAnnot>(a[2].get())); },
         3},
        {"all removed", [](CVImageContext* c, CAnnots&) { c->RemoveAllImageAnnots(); }, 1},
        {"another list put in", [](CVImageContext* c, CAnnots&) {
             // The new list replaces the numbers 1 to 3 altogether, so just its 5 counts and the
             // next is 6.
             ref_ptr<CFakeAnnot> other(new CFakeAnnot);
             other->SetLabelNumber(5);
             RGR<CVAnnot> list;
             list.Add(other.get());
             c->SetImageAnnots(&list);
         }, 6},
        {"a batch", [](CVImageContext* c, CAnnots&) {
             RGR<CVAnnot> batch;
             // The batch takes 4, 5 and 6, so a single one added after it gets 7.
             for (int i = 0; i < 3; ++i) batch.Add(new CFakeAnnot);
             c->AddImageAnnots(batch);
         }, 7},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a context of its own so that the numbering begins at 1; the image and
        // the loader can be shared.
        ref_ptr<CVImageContext> context = Context(image.get(), loader.get());
        CAnnots first;
        for (int i = 0; i < 3; ++i) {
            first.emplace_back(new CFakeAnnot);
            context->AddImageAnnot(first.back().get());
            EXPECT_EQ(first.back()->GetLabelNumber(), i + 1);
        }
        c.change(context.get(), first);
        ref_ptr<CFakeAnnot> added(new CFakeAnnot);
        context->AddImageAnnot(added.get());
        EXPECT_EQ(added->GetLabelNumber(), c.next);
    }
}

TEST(ImageContext, CutlineSetsForTheStudysStacks) {
    // The switch sits in one shared object. It has to be on before the cutline sets are first
    // asked for, since they are made then, and the test turns it off at its end.
    NTest::CSwitchedFactory::Get().m_on = true;
    // Nothing below names this object, but it has to stay in scope: it supplies the study's stacks
    // when they are computed.
    CAxialStacks factory;
    CDStudy study;
    CDImage* sagittal = AddAxialPairAndASagittal(&study);
    // Checked first because the cutlines come from the stacks; with none, the failure would show
    // up later and look like a cutline fault.
    ASSERT_FALSE(study.GetImageStacks().IsEmpty());
    ref_ptr<CVImageContext> context = Context(sagittal, new CFakeLoader);
    const RGR<CVAnnotCLS>& sets = context->GetCutlineSets();
    ASSERT_EQ(sets.GetSize(), 1) << "the axial stack cuts the sagittal image";
    // The cast holds because the switch above makes the sets come from the doubles.
    auto* set = static_cast<NTest::CFakeCLS*>(sets[0]);
    EXPECT_EQ(set->GetImageContext(), context.get());
    context->ToggleShowCutlineSet(0);
    // There is one set, so index 5 is out of range and must be ignored. The set was visible, the
    // first toggle hid it, and it has to stay hidden.
    context->ToggleShowCutlineSet(5);
    EXPECT_FALSE(set->GetVisibleFlag());

    // The desktop reaches the sets once cutlines are shown.
    CShowingDesktop desktop;
    context->SetDesktop(&desktop);
    EXPECT_EQ(set->m_desktop, nullptr) << "no cutlines shown by default";
    // No second SetDesktop is needed: the context remembered the desktop and passes it on when
    // cutlines are switched on.
    context->SetCutlinesShow(CUTLINES_ALL);
    EXPECT_EQ(set->m_desktop, &desktop);
    EXPECT_TRUE(context->IsModified());

    ref_ptr<CVImageContext> copy = context->CreateCopy(true);
    ASSERT_EQ(copy->GetCutlineSets().GetSize(), 1);
    EXPECT_NE(copy->GetCutlineSets()[0], set);
    EXPECT_FALSE(copy->GetCutlineSets()[0]->GetVisibleFlag()) << "the copy keeps the visible flags";
    NTest::CSwitchedFactory::Get().m_on = false;
}

// Showing a context binds it to the desktop before its first paint: the
// stacks, which read every slice's geometry, wait for the cutlines' first
// use; cutlines cut before a merge are cut again from the new stacks.
TEST(ImageContext, ADesktopLeavesTheStacksToTheCutlinesFirstUseAndAMergeCutsThemAgain) {
    NTest::CSwitchedFactory::Get().m_on = true;
    CAxialStacks factory;
    CDStudy study;
    CDImage* sagittal = AddAxialPairAndASagittal(&study);
    ref_ptr<CVImageContext> context = Context(sagittal, new CFakeLoader);
    CShowingDesktop desktop;
    context->SetDesktop(&desktop);
    EXPECT_FALSE(study.AreImageStacksComputed()) << "not for the binding";
    // This first request computes the stacks as a side effect, which the next check confirms.
    ASSERT_EQ(context->GetCutlineSets().GetSize(), 1);
    EXPECT_TRUE(study.AreImageStacksComputed());
    // Held, so that a set made anew cannot take its place in memory.
    const ref_ptr<CVAnnotCLS> first(context->GetCutlineSets()[0]);
    context->SetDesktop(&desktop);
    ASSERT_EQ(context->GetCutlineSets().GetSize(), 1);
    EXPECT_EQ(context->GetCutlineSets()[0], first.get()) << "the same stacks: the same cutlines";

    // A third axial slice merged in: new stacks, new cutlines.
    CDStudy more;
    // The merge is meant for two parts of one study, so both must carry the same Study Instance
    // UID.
    more.SetInstanceUID(study.GetInstanceUID());
    // The same series at another height, so the slice joins the existing stack and does not form a
    // second one.
    AddSlice(&more, L"2.25.3", L"2.25.50", L"6");
    ASSERT_TRUE(study.Merge(&more));
    // The merge discards the computed stacks but does not build new ones; that is again left to
    // the first use.
    EXPECT_FALSE(study.AreImageStacksComputed());
    context->SetDesktop(&desktop);
    EXPECT_FALSE(study.AreImageStacksComputed());
    ASSERT_EQ(context->GetCutlineSets().GetSize(), 1);
    // The old set is still held, so a different address proves that a new set was made.
    EXPECT_NE(context->GetCutlineSets()[0], first.get());
    EXPECT_EQ(study.GetImageStacks()[0]->GetImageCount(), 3);
    NTest::CSwitchedFactory::Get().m_on = false;
}

class CSubtraction : public CVFilter {
public:
    CSubtraction() : CVFilter(L"DSA", L"Subtraction") {}

private:
    // The answer that sets this filter apart from an ordinary one. It is private here and reached
    // through the base class.
    bool IsDigitalSubtraction() const override { return true; }
    // No pixels are touched, since the test below asks for the LUT and renders nothing.
    bool DoProcessFilter(void*, const void*, const CCodecMetaData&) const override { return true; }
};

TEST(ImageContext, SubtractionOfLogarithmicDataBypassesTheModalityLUT) {
    auto image = NTest::GreyImage({0, 1}, 8);
    ref_ptr<CFakeLoader> loader(new CFakeLoader);
    loader->m_modality = CDModalityLUT(5, 2);
    ref_ptr<CVImageContext> context = Context(image.get(), loader.get());
    context->SetFilter(new CSubtraction);
    EXPECT_EQ(context->GetModalityLUT().GetSlope(), 2) << "linear data keep theirs";
    // Pixel Intensity Relationship is changed on the live image after the LUT has already been
    // read. The bypass must therefore be decided at each request and not be kept with the LUT.
    image->InsertValue(NDcm::CTag(0x0028, 0x1040), CString(L"log"));
    EXPECT_TRUE(context->GetModalityLUT().IsIdentity());
    // Logarithmic data alone do not cause the bypass: with the filter gone, the loader's slope of
    // 2 is back.
    context->SetFilter(nullptr);
    EXPECT_EQ(context->GetModalityLUT().GetSlope(), 2);
}

} // namespace
