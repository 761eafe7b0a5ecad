// Loading a presentation state with many graphic objects: a state of one
// CT image (512 x 512) whose one Graphic Annotation item holds N POLYLINE
// objects of four points as another program writes them (no private
// attributes), saved once per N into a temporary folder.
//  - Lumivue: the file read and the image given a context through a
//    presentation-state group, which makes an annotation of every object.
//  - LumivueCopy: that context copied with its annotations, as a pinned
//    viewport, the magnifier, a copied series area or a secondary capture
//    copies it.
//  - Dcmtk: DCMTK's DcmPresentationState (libdcmtk-dev) reading the same
//    file into its graphic objects, in the same run.
// The complexity lines fit the times to N: all should be linear; compare
// Lumivue and Dcmtk rows of the same N.
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "inkmarks/annotfactory.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/psgroup.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include "ctimage.h"

#include <benchmark/benchmark.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmpstat/dcmpstat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

const NDcm::CTag kGraphicAnnotations{0x0070, 0x0001}, kGraphicLayer{0x0070, 0x0002},
    kGraphicObjects{0x0070, 0x0009}, kGraphicLayers{0x0070, 0x0060}, kGraphicLayerOrder{0x0070, 0x0062};

std::unique_ptr<NDcm::CSet> Polyline(int i) {
    auto item = std::make_unique<NDcm::CSet>();
    const double x = i % 500, y = (i / 500) % 500;
    item->InsertValue(NDcm::CTag(0x0070, 0x0005), L"PIXEL");
    item->InsertValue(NDcm::CTag(0x0070, 0x0020), 2);
    item->InsertValue(NDcm::CTag(0x0070, 0x0021), 4);
    item->InsertValue(NDcm::CTag(0x0070, 0x0022), RG<double>{x, y, x + 10, y, x + 10, y + 10, x, y + 10});
    item->InsertValue(NDcm::CTag(0x0070, 0x0023), L"POLYLINE");
    item->InsertValue(NDcm::CTag(0x0070, 0x0024), L"N");
    return item;
}

// The study of one CT image and, per object count, the file of a state
// for it, made once per process in a temporary folder.
class CStates {
public:
    static CStates& Get() {
        static CStates states;
        return states;
    }
    ~CStates() { std::filesystem::remove_all(m_folder); }

    CDImage* Image() const { return m_image; }
    const std::string& Path(int objects) {
        std::string& path = m_paths[objects];
        if (path.empty()) path = Make(objects);
        return path;
    }

private:
    CStates() {
        char folder[] = "/tmp/lvbench.XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        m_folder = folder;
        RegisterAnnotFactory();
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"185");
        auto set = std::make_unique<NDcm::CSet>();
        NBench::FillCTImage(set.get(), 0);
        auto image = std::make_unique<CDImage>(std::move(set));
        m_image = image.get();
        m_patient.SetPatientName(L"Doe^Jane");
        m_patient.SetPatientID(L"PID000123");
        auto study = std::make_unique<CDStudy>();
        study->SetInstanceUID(CGUID(image->GetString(NDcm::tagStudyInstanceUID)));
        auto series = std::make_unique<CDSeries>();
        series->SetInstanceUID(CGUID(image->GetString(NDcm::tagSeriesInstanceUID)));
        series->AddImage(std::move(image));
        study->AddSeries(std::move(series));
        m_study = study.get();
        m_patient.AddStudy(std::move(study));
    }

    std::string Make(int objects) {
        ref_ptr<CVPresentationStateGroup> group(
            new CVPresentationStateGroup(m_study->GetInstanceUID(), L"MANY", L"Many objects", L"Bench"));
        group->SetSeriesInfo(CGUID::GenerateUID(OSTREL_UID_DATA_SERIES), 90, L"Objects");
        std::unique_ptr<CDPresentationState> state = group->CreatePresentationState();
        if (!state) std::abort();
        RG<CDImageFrame> frames;
        frames.Add(CDImageFrame(m_image, -1));
        // One image, one transform: no state beside this one.
        if (!state->InsertImageReferences(frames).empty()) std::abort();
        auto layer = std::make_unique<NDcm::CSet>();
        layer->InsertValue(kGraphicLayer, L"PEER");
        layer->InsertValue(kGraphicLayerOrder, 1);
        state->AddItemToSequence(kGraphicLayers, std::move(layer));
        auto annotation = std::make_unique<NDcm::CSet>();
        m_image->WriteImageFrameReferenceTo(annotation.get(), -1);
        annotation->InsertValue(kGraphicLayer, L"PEER");
        auto items = std::make_unique<NDcm::CSequence>();
        for (int i = 0; i < objects; ++i) items->InsertSet(i, Polyline(i));
        annotation->InsertValue(kGraphicObjects, std::move(items));
        state->AddItemToSequence(kGraphicAnnotations, std::move(annotation));
        // In the study, the state takes the patient and study attributes when saved.
        CDPresentationState* held = state.get();
        if (!m_study->AddPresentationState(std::move(state))) std::abort();
        const std::string path = m_folder + "/ps" + std::to_string(objects) + ".dcm";
        if (!held->Save(CString::FromUtf8(path), NDcm::uidTSExplicitLittleEndian)) std::abort();
        return path;
    }

    std::string m_folder;
    CDPatient m_patient;
    CDStudy* m_study = nullptr;
    CDImage* m_image = nullptr;
    std::map<int, std::string> m_paths;
};

void Lumivue(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const CString path = CString::FromUtf8(CStates::Get().Path(objects));
    CDImage* image = CStates::Get().Image();
    int loaded = 0;
    for (auto _ : state) {
        CDPresentationState stored(path);
        if (!stored.Load()) state.SkipWithError("not read");
        ref_ptr<CVPresentationStateGroup> group(new CVPresentationStateGroup(&stored));
        group->AddPresentationState(&stored);
        ref_ptr<CVImageContext> context(new CVImageContext(image, 0, group.get()));
        loaded = context->GetImageAnnots().GetSize();
        benchmark::DoNotOptimize(loaded);
    }
    if (loaded != objects) state.SkipWithError("objects lost");
    state.SetComplexityN(objects);
}

// DCMTK's state, counting the objects it read on the layer for the image.
class CDcmtkState : public DcmPresentationState {
public:
    size_t Objects(const char* image) { return graphicAnnotationList.getNumberOfGraphicObjects("PEER", image, 1); }
};

void LumivueCopy(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    CDPresentationState stored(CString::FromUtf8(CStates::Get().Path(objects)));
    if (!stored.Load()) state.SkipWithError("not read");
    ref_ptr<CVPresentationStateGroup> group(new CVPresentationStateGroup(&stored));
    group->AddPresentationState(&stored);
    ref_ptr<CVImageContext> context(new CVImageContext(CStates::Get().Image(), 0, group.get()));
    int copied = 0;
    for (auto _ : state) {
        ref_ptr<CVImageContext> copy = context->CreateCopy(true);
        copied = copy->GetImageAnnots().GetSize();
        benchmark::DoNotOptimize(copied);
    }
    if (copied != objects) state.SkipWithError("objects lost");
    state.SetComplexityN(objects);
}

void Dcmtk(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const std::string path = CStates::Get().Path(objects);
    const std::string image = CStates::Get().Image()->GetInstanceUID().ToString().ToUtf8();
    size_t loaded = 0;
    for (auto _ : state) {
        DcmFileFormat file;
        if (file.loadFile(path.c_str()).bad()) state.SkipWithError("DCMTK failed to read");
        CDcmtkState presentation;
        if (presentation.read(*file.getDataset()).bad()) state.SkipWithError("DCMTK refused the state");
        loaded = presentation.Objects(image.c_str());
        benchmark::DoNotOptimize(loaded);
    }
    if (loaded != static_cast<size_t>(objects)) state.SkipWithError("DCMTK lost objects");
    state.SetComplexityN(objects);
}

} // namespace

BENCHMARK(Lumivue)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(LumivueCopy)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(Dcmtk)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
