// Walking trees with a visitor: the order of the steps, the first false
// ending the whole walk without the closing steps of the open levels, the
// default image step that turns image visiting off, the loaders that a
// study keeps, and the savers that save a patient's studies one by one.
#include "modeltest.h"

#include "modelcore/studyloader.h"
#include "modelcore/treevisitor.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

using NTest::MakeImage;
using NTest::MakeObject;

namespace {

// Writes every step it is given as "Step:uid" and answers false at the
// step named by stopAt. It leaves OnImage to the base.
class CTracer : public CDTreeVisitor {
public:
    // stopAt is compared with the whole event text, UID included, as in "KO:5.1". A text that no
    // event equals lets the walk run to its end.
    explicit CTracer(std::string stopAt) : m_stopAt(std::move(stopAt)) {}

    std::string m_trace;

protected:
    // Builds the event text and passes it to the one-argument overload, which does the recording
    // and the comparison. T can be any class whose GetInstanceUID gives a printable UID.
    template <class T>
    bool Step(const char* step, const T* object) {
        return Step(std::string(step) + ":" + object->GetInstanceUID().ToString().ToUtf8());
    }
    bool Step(const std::string& event) {
        // The event is recorded before it is compared, so the step that ends a walk is the last
        // entry of its trace.
        m_trace += (m_trace.empty() ? "" : " ") + event;
        return event != m_stopAt;
    }

private:
    // List and patient steps carry no UID, so two patients in one walk give the same "PrePatient"
    // text and are told apart by the study steps that follow.
    bool PreList(const RGQ<CDPatient>&) override { return Step("PreList"); }
    bool PrePatient(CDPatient*) override { return Step("PrePatient"); }
    bool PreStudy(CDStudy* study) override { return Step("PreStudy", study); }
    // Tells whether image visiting is still on when the series starts.
    bool PreSeries(CDSeries* series) override { return Step(m_bVisitImages ? "PreSeries" : "PreSeries-off", series); }
    // This step comes before the one for the object's own kind, so an object that passes both
    // appears twice in the trace, as in "NonImage:3.1 PR:3.1".
    bool OnNonImageIOD(CDNonImageIOD* object) override { return Step("NonImage", object); }
    bool OnPresentationState(CDPresentationState* state) override { return Step("PR", state); }
    bool OnStructuredReport(CDStructuredReport* report) override { return Step("SR", report); }
    bool OnKeyNote(CDKeyNote* note) override { return Step("KO", note); }
    bool OnOtherIOD(CDOtherIOD* object) override { return Step("OT", object); }
    bool PostSeries(CDSeries* series) override { return Step("PostSeries", series); }
    bool PostStudy(CDStudy* study) override { return Step("PostStudy", study); }
    bool PostPatient(CDPatient*) override { return Step("PostPatient"); }
    bool PostList(const RGQ<CDPatient>&) override { return Step("PostList"); }

    std::string m_stopAt;
};

// The same, with the images.
class CImageTracer : public CTracer {
public:
    using CTracer::CTracer;

private:
    // Overriding the step is what keeps the images coming: the base version, which a plain CTracer
    // uses, switches image visiting off at the first image.
    bool OnImage(CDImage* image) override { return Step("Image", image); }
};

// The steps of a trace that begin with one of the prefixes.
std::string Filter(const std::string& trace, std::initializer_list<const char*> prefixes) {
    // Matching is by the start of a step, so "PreStudy" keeps "PreStudy:9.1". No prefix in the
    // list may begin another one, since a step that matched both would be kept twice.
    std::string kept;
    std::string lines = trace;
    // NonEmptyLines splits at line ends, so the blanks between the steps are turned into line ends
    // first.
    for (char& ch : lines) ch = ch == ' ' ? '\n' : ch;
    for (const std::string& step : NTest::NonEmptyLines(lines))
        for (const char* prefix : prefixes)
            if (step.rfind(prefix, 0) == 0) kept += (kept.empty() ? "" : " ") + step;
    return kept;
}

// A visitor that overrides nothing but PreSeries.
class CSeriesCounter : public CDTreeVisitor {
public:
    int m_series = 0;
    // Starts as true so that a false after the walk can only come from a PreSeries call that found
    // image visiting off.
    bool m_imagesOnAtLastSeries = true;

private:
    bool PreSeries(CDSeries*) override {
        ++m_series;
        m_imagesOnAtLastSeries = m_bVisitImages;
        return true;
    }
};

// Study 9.1: series 2.1 (images 1.1 to 1.3), series 2.2 (1.4, 1.5), one
// presentation state, one report, two notes and one other object.
std::unique_ptr<CDPatient> MakeTree(const wchar_t* study = L"9.1") {
    // The study is filled while this function still holds it and is then moved into the patient.
    // Callers reach it through GetStudy(0), and that pointer lives no longer than the returned
    // patient.
    auto tree = std::make_unique<CDStudy>();
    const wchar_t* images[][3] = {{L"1.1", L"2.1", L"1"},
                                  {L"1.2", L"2.1", L"2"},
                                  {L"1.3", L"2.1", L"3"},
                                  {L"1.4", L"2.2", L"1"},
                                  {L"1.5", L"2.2", L"2"}};
    for (const auto& image : images) {
        auto made = MakeImage(image[0], image[1], image[2], study);
        // The series number is the last character of the series UID, so 2.1 gets 1 and 2.2 gets 2.
        // Numbers and UIDs thus give the same order, the one the expected traces use.
        made->InsertValue(NDcm::tagSeriesNumber, CString(image[1]).Right(1));
        tree->AddIOD(std::move(made));
    }
    // The objects from here on name series 2.3 to 2.6, yet the expected traces hold series steps
    // for 2.1 and 2.2 alone: objects without images are visited after the series, directly under
    // the study.
    tree->AddPresentationState(MakeObject<CDPresentationState>(L"3.1", L"PR", L"2.3", nullptr, study));
    tree->AddStructuredReport(MakeObject<CDStructuredReport>(L"4.1", L"SR", L"2.4", nullptr, study));
    tree->AddKeyNote(MakeObject<CDKeyNote>(L"5.1", L"KO", L"2.5", nullptr, study));
    tree->AddKeyNote(MakeObject<CDKeyNote>(L"5.2", L"KO", L"2.5", nullptr, study));
    tree->AddOtherIOD(MakeObject<CDOtherIOD>(L"6.1", L"OT", L"2.6", nullptr, study));
    auto patient = std::make_unique<CDPatient>();
    patient->AddStudy(std::move(tree));
    return patient;
}

// These pieces have no blank at either end; the cases below put one between them. A stray blank
// would break the exact comparison with the trace.
const std::string kSeries1 = "PreSeries:2.1 Image:1.1 Image:1.2 Image:1.3 PostSeries:2.1";
const std::string kSeries2 = "PreSeries:2.2 Image:1.4 Image:1.5 PostSeries:2.2";
// The kinds come in a fixed order: presentation states, reports, key notes, other objects. Within
// a kind the order of adding holds, as with notes 5.1 and 5.2.
const std::string kObjects = "NonImage:3.1 PR:3.1 NonImage:4.1 SR:4.1 NonImage:5.1 KO:5.1 NonImage:5.2 KO:5.2 "
                             "NonImage:6.1 OT:6.1";

TEST(TreeVisitor, AFalseStepEndsTheWalkWithoutTheOpenClosingSteps) {
    // The result is checked as well as the trace, because the trace alone can't tell each case
    // apart. Stopped at PostPatient, a walk leaves the same trace as one that ran through, and
    // only the false shows the difference.
    const struct {
        const char* stopAt;
        bool images;
        bool result;
        std::string trace;
    } cases[] = {
        {"", true, true,
         "PrePatient PreStudy:9.1 " + kSeries1 + " " + kSeries2 + " " + kObjects + " PostStudy:9.1 PostPatient"},
        // The base image step runs once, then no image of this or any later
        // series is visited; each series still gets its closing step.
        {"", false, true,
         "PrePatient PreStudy:9.1 PreSeries:2.1 PostSeries:2.1 PreSeries-off:2.2 "
         "PostSeries:2.2 " +
             kObjects + " PostStudy:9.1 PostPatient"},
        {"Image:1.3", true, false, "PrePatient PreStudy:9.1 PreSeries:2.1 Image:1.1 Image:1.2 Image:1.3"},
        {"PreSeries:2.2", true, false, "PrePatient PreStudy:9.1 " + kSeries1 + " PreSeries:2.2"},
        {"PostSeries:2.1", true, false, "PrePatient PreStudy:9.1 " + kSeries1},
        // An object refused by OnNonImageIOD never reaches its own step.
        {"NonImage:3.1", true, false, "PrePatient PreStudy:9.1 " + kSeries1 + " " + kSeries2 + " NonImage:3.1"},
        {"KO:5.1", true, false,
         "PrePatient PreStudy:9.1 " + kSeries1 + " " + kSeries2 +
             " NonImage:3.1 PR:3.1 NonImage:4.1 SR:4.1 NonImage:5.1 KO:5.1"},
        {"PostStudy:9.1", true, false,
         "PrePatient PreStudy:9.1 " + kSeries1 + " " + kSeries2 + " " + kObjects + " PostStudy:9.1"},
        {"PostPatient", true, false,
         "PrePatient PreStudy:9.1 " + kSeries1 + " " + kSeries2 + " " + kObjects + " PostStudy:9.1 PostPatient"},
        {"PrePatient", true, false, "PrePatient"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CDPatient> tree = MakeTree();
        // Each case needs a new visitor: the trace only grows, and image visiting, once switched
        // off, would still be off for the next case.
        std::unique_ptr<CTracer> visitor =
            c.images ? std::make_unique<CImageTracer>(c.stopAt) : std::make_unique<CTracer>(c.stopAt);
        EXPECT_EQ(visitor->VisitPatient(tree.get()), c.result) << c.stopAt;
        EXPECT_EQ(visitor->m_trace, c.trace) << c.stopAt;
    }
}

TEST(TreeVisitor, ListsOfPatients) {
    RGQ<CDPatient> patients;
    CImageTracer empty("");
    // An empty list counts as a completed walk: the answer is true and no step is taken.
    EXPECT_TRUE(empty.VisitPatients(patients));
    EXPECT_EQ(empty.m_trace, "");

    // Both trees hold the same child UIDs and differ in the study UID alone, so the study steps
    // show which patient is being walked.
    patients.Add(MakeTree(L"9.1"));
    patients.Add(MakeTree(L"9.2"));
    // Neither list step is taken; a false for the first patient leaves the second unvisited.
    const struct {
        const char* stopAt;
        bool result;
        std::string trace;
    } cases[] = {
        {"", true,
         "PrePatient PreStudy:9.1 PostStudy:9.1 PostPatient PrePatient PreStudy:9.2 PostStudy:9.2 PostPatient"},
        {"PostStudy:9.1", false, "PrePatient PreStudy:9.1 PostStudy:9.1"}};
    for (const auto& c : cases) {
        CImageTracer visitor(c.stopAt);
        EXPECT_EQ(visitor.VisitPatients(patients), c.result);
        // Series, image and object steps are filtered out to keep the outer frame. PreList and
        // PostList are in the prefixes although no case expects them; if either were taken, it
        // would stay in the text and break the match.
        EXPECT_EQ(
            Filter(visitor.m_trace, {"PreList", "PrePatient", "PreStudy", "PostStudy", "PostPatient", "PostList"}),
            c.trace)
            << c.stopAt;
    }
}

TEST(TreeVisitor, AVisitorOfSeriesOnlyReachesEverySeriesWithImagesOff) {
    std::unique_ptr<CDPatient> tree = MakeTree();
    CSeriesCounter visitor;
    // The walk can start at a study. The first PreSeries still sees images on; the base image step
    // then runs for image 1.1 and switches them off, so the second and last series sees false.
    EXPECT_TRUE(visitor.VisitStudy(tree->GetStudy(0)));
    EXPECT_EQ(visitor.m_series, 2);
    EXPECT_FALSE(visitor.m_imagesOnAtLastSeries);
    // A copy carries the flag.
    CSeriesCounter copy(visitor);
    EXPECT_TRUE(copy.VisitStudy(tree->GetStudy(0)));
    EXPECT_FALSE(copy.m_imagesOnAtLastSeries);
}

// Saves the studies it is given, failing for the UIDs listed.
class CSaver : public CDStudySaver {
public:
    explicit CSaver(std::vector<std::string> failing) : m_failing(std::move(failing)) {}
    bool Save(const CDStudy& study, CBitMaskT<NDDicomIOD::EType> kinds) override {
        const std::string uid = study.GetInstanceUID().ToString().ToUtf8();
        // The UID is noted before the answer is worked out, so a study whose save fails still
        // counts as tried.
        m_saved.push_back(uid);
        m_kinds = kinds;
        // find returns end() for a UID that is not listed, which makes the save succeed.
        return std::find(m_failing.begin(), m_failing.end(), uid) == m_failing.end();
    }
    void SetDatabaseClient(const ref_ptr<CSDB_Local_Client>&) override {}

    std::vector<std::string> m_failing;
    std::vector<std::string> m_saved;
    CBitMaskT<NDDicomIOD::EType> m_kinds;
};

TEST(StudySaver, APatientsStudiesAreAllTriedAndOneFailureFailsTheSave) {
    CDPatient patient;
    // MakeTree returns a temporary patient with one study. RemoveStudy takes the study out before
    // that patient is destroyed at the end of the statement, and it then joins the other one in a
    // single patient.
    for (const wchar_t* uid : {L"9.1", L"9.2"}) patient.AddStudy(MakeTree(uid)->RemoveStudy(CGUID(uid)));
    const auto kinds = CBitMaskT<NDDicomIOD::EType>(NDDicomIOD::typeKeyNote) | NDDicomIOD::typePresentationState;
    const struct {
        std::vector<std::string> failing;
        bool result;
    } cases[] = {{{}, true}, {{"9.1"}, false}, {{"9.2"}, false}};
    for (const auto& c : cases) {
        CSaver saver(c.failing);
        EXPECT_EQ(saver.SavePatient(patient, kinds), c.result);
        // Both UIDs are expected even when 9.1 fails, so SavePatient must not stop at the first
        // false, while its answer still has to report it.
        EXPECT_EQ(saver.m_saved, (std::vector<std::string>{"9.1", "9.2"}));
        EXPECT_EQ(saver.m_kinds, kinds);
    }
    CSaver none({});
    // A patient without studies saves successfully, and Save is not called at all.
    EXPECT_TRUE(none.SavePatient(CDPatient(), kinds));
    EXPECT_TRUE(none.m_saved.empty());
}

// Records what it was asked to load and when it goes.
class CLoader : public CDStudyLoader {
public:
    explicit CLoader(std::vector<std::string>* events) : m_events(events) {}
    // The destructor writes to the test's event list, so that list must outlive the loader. This
    // is why the test declares it outside the block that holds the study.
    ~CLoader() override { m_events->push_back("destroyed"); }

    std::unique_ptr<CDPatient> LoadAll() override { return nullptr; }
    // LoadSeries and LoadIODs are not overridden here; as the recorded events show, both end in
    // this call, one filling series and the other objects. The returned patient has no studies but
    // is not null, and both callers still answer true.
    std::unique_ptr<CDPatient> Load(const RG<CGUID>& series, const RG<CGUID>& objects) override {
        m_events->push_back("series [" + NTest::Join(series) + "] objects [" + NTest::Join(objects) + "]");
        return std::make_unique<CDPatient>();
    }
    std::unique_ptr<CDImage> RetrieveThumbnail(const CDImage*) override { return nullptr; }
    bool CanBeSavedLocally() override { return false; }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override { return nullptr; }

private:
    std::vector<std::string>* m_events;
};

TEST(StudyLoader, AStudyKeepsItsLoaderUntilAnotherComes) {
    std::vector<std::string> events;
    {
        CDStudy study;
        EXPECT_EQ(study.GetStudyLoader(), nullptr);
        study.SetStudyLoader(std::make_unique<CLoader>(&events));
        // The study keeps the ownership, so this pointer is good only until the next
        // SetStudyLoader.
        CDStudyLoader* loader = study.GetStudyLoader();
        ASSERT_TRUE(loader);
        EXPECT_TRUE(loader->IsValid());
        EXPECT_TRUE(loader->LoadSeries(RG<CGUID>{CGUID(L"2.1"), CGUID(L"2.2")}));
        EXPECT_TRUE(loader->LoadIODs(RG<CGUID>{CGUID(L"1.1")}));
        // The first loader is destroyed within this call, which puts its "destroyed" ahead of
        // "replaced" in the list.
        study.SetStudyLoader(std::make_unique<CLoader>(&events));
        EXPECT_NE(study.GetStudyLoader(), nullptr);
        events.push_back("replaced");
    }
    // The comparison waits until the block has ended, since the last "destroyed" comes from the
    // second loader going with its study.
    EXPECT_EQ(events, (std::vector<std::string>{"series [2.1 2.2] objects []", "series [] objects [1.1]", "destroyed",
                                                "replaced", "destroyed"}));
}

} // namespace
