// Test support: a 200 x 200 image of a study made by pydicom, an image
// context of it, and presentation states of that context that hold given
// annotations as a graphic annotation item on one layer (marker, text and
// probe as text objects, the others as graphic objects), saved to a file.
#pragma once

#include "basecraft/userinfo.h"
#include "basecraft/guidts.h"
#include "inkmarks/annottags.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/annot.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/psgroup.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include "testsupport/dciodvfy.h"
#include "testsupport/tempdir.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace NTest {

// An annotation's history as "name@yyyy-mm-dd hh:mm:ss;" entries; with
// resolve, markers read as the current user, as a save with a user writes them.
inline std::string History(const CVAnnot::CSettings& s, bool resolve) {
    std::string out;
    for (std::size_t i = 0; i < s.users.size(); ++i) {
        CString name = s.users[i];
        if (resolve && name == NAnnot::kModifiedMarker) name = NGUserInfo::GetUserNameW();
        const COleDateTime t = i < s.times.size() ? s.times[i] : COleDateTime();
        char when[64];
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(),
                      t.GetHour(), t.GetMinute(), t.GetSecond());
        out += name.ToUtf8() + "@" + when + ";";
    }
    return out;
}

inline const std::string kAnnotPeer = std::string(LV_PYDICOM_PYTHON) + " " + LV_ANNOT_PEER;

class CAnnotState {
public:
    // An empty error text when the image could be made.
    explicit CAnnotState(const std::string& dir) : m_dir(dir) {
        const std::string imagePath = dir + "/img.dcm";
        std::string out;
        if (Run(kAnnotPeer + " make " + imagePath + " " + kStudy + " " + kSeries + " " + kSeries + ".1 2>&1", &out)) {
            error = "numpy and pydicom are needed: " + out;
            return;
        }
        m_patient.SetPatientName(L"Annot^Test");
        m_patient.SetPatientID(L"P70");
        m_patient.InsertValue(NDcm::CTag(0x0010, 0x0030), L"19700101");
        m_patient.InsertValue(NDcm::CTag(0x0010, 0x0040), L"O");
        auto study = std::make_unique<CDStudy>();
        study->SetInstanceUID(CGUID(CString::FromUtf8(kStudy)));
        study->InsertValue(NDcm::CTag(0x0008, 0x0020), L"20261216");
        study->InsertValue(NDcm::CTag(0x0008, 0x0030), L"070000");
        study->InsertValue(NDcm::CTag(0x0008, 0x0090), L"Referrer^Rita");
        study->InsertValue(NDcm::CTag(0x0020, 0x0010), L"70");
        study->InsertValue(NDcm::CTag(0x0008, 0x0050), L"A70");
        m_study = study.get();
        m_patient.AddStudy(std::move(study));
        auto series = std::make_unique<CDSeries>();
        series->SetInstanceUID(CGUID(CString::FromUtf8(kSeries)));
        CDSeries* s = series.get();
        m_study->AddSeries(std::move(series));
        auto image = std::make_unique<CDImage>(CString::FromUtf8(imagePath));
        m_image = image.get();
        s->AddImage(std::move(image));
        context = new CVImageContext(m_image, 0, static_cast<IVContextLoader*>(nullptr));
        context->GetWindowLevel(true);
        context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime::FromCW(100, 150), WT_USER, L"user"));
    }

    // A series of five sagittal slices through the image, in the study;
    // null (error set) when they could not be made.
    CDSeries* AddSagittalSeries() {
        std::string out;
        if (Run(kAnnotPeer + " sagittal " + m_dir + " " + kStudy + " " + kSeries + "3 2>&1", &out)) {
            error = "the sagittal slices: " + out;
            return nullptr;
        }
        auto series = std::make_unique<CDSeries>();
        series->SetInstanceUID(CGUID(CString::FromUtf8(kSeries + "3")));
        CDSeries* s = series.get();
        m_study->AddSeries(std::move(series));
        for (int i = 1; i <= 5; ++i)
            s->AddImage(std::make_unique<CDImage>(CString::FromUtf8(m_dir + "/sag" + std::to_string(i) + ".dcm")));
        return s;
    }

    // The presentation state of the context with the annotations, saved
    // under the name; an error text, empty on success.
    std::string Save(const std::vector<const CVAnnot*>& annots, const std::string& name, std::string* path) {
        RGR<CVImageContext> contexts;
        contexts.Add(context.get());
        ref_ptr<CVPresentationStateGroup> group(new CVPresentationStateGroup(
            CGUID(CString::FromUtf8(kStudy)), L"MARKS", L"Annotations", L"Tester"));
        group->SetSeriesInfo(CGUID(CString::FromUtf8(kSeries + ".9")), 99, L"Marks");
        const int before = m_study->GetPresentationStateCount();
        if (!group->SaveImageContexts(contexts, false) || !group->WriteTo(m_study) ||
            m_study->GetPresentationStateCount() != before + 1)
            return "the group made no presentation state";
        CDPresentationState* state = m_study->GetPresentationState(before);

        auto annotation = std::make_unique<NDcm::CSet>();
        auto graphics = std::make_unique<NDcm::CSequence>();
        auto texts = std::make_unique<NDcm::CSequence>();
        for (const CVAnnot* annot : annots) {
            auto item = std::make_unique<NDcm::CSet>();
            annot->WriteTo(item.get(), context->GetOrient(), true);
            NDcm::CSequence* to = annot->GetType() <= NVAnnot::TYPE_PROBE ? texts.get() : graphics.get();
            to->InsertSet(to->GetSize(), std::move(item));
        }
        m_image->WriteImageFrameReferenceTo(annotation.get(), -1);
        annotation->InsertValue(NDcm::CTag(0x0070, 0x0002), L"MARKS");
        if (texts->GetSize()) annotation->InsertValue(NDcm::CTag(0x0070, 0x0008), std::move(texts));
        if (graphics->GetSize()) annotation->InsertValue(NDcm::CTag(0x0070, 0x0009), std::move(graphics));
        state->AddItemToSequence(NDcm::CTag(0x0070, 0x0001), std::move(annotation));
        auto layer = std::make_unique<NDcm::CSet>();
        layer->InsertValue(NDcm::CTag(0x0070, 0x0002), L"MARKS");
        layer->InsertValue(NDcm::CTag(0x0070, 0x0062), state->GetGraphicLayerOrderMac());
        state->AddItemToSequence(NDcm::CTag(0x0070, 0x0060), std::move(layer));
        *path = m_dir + "/" + name;
        if (!state->Save(CString::FromUtf8(*path), NDcm::uidTSExplicitLittleEndian)) return "not saved";
        return std::string();
    }

    // What dcmpschk and dciodvfy find wrong with a saved state; empty when both accept it.
    static std::string PeerComplaints(const std::string& path) {
        std::string out;
        if (Run("command -v dcmpschk >/dev/null")) return "DCMTK's dcmpschk is needed";
        std::string complaints;
        if (Run("dcmpschk " + path + " 2>&1", &out) || out.find("Error") != std::string::npos) complaints += out;
        const SIodVerdict verdict = Dciodvfy(path);
        if (!verdict.errors.empty()) complaints += verdict.ErrorText();
        return complaints;
    }

    // The graphic (0070,0009) or text (0070,0008) objects of a saved state's
    // first graphic annotation item; null when there are none.
    static const NDcm::CSequence* Objects(const CDPresentationState& state, bool text) {
        const NDcm::CSequence* items = state.GetSet()->GetSequence(NDcm::CTag(0x0070, 0x0001));
        if (!items || items->GetSize() == 0) return nullptr;
        return items->GetAt(0).GetSequence(NDcm::CTag(0x0070, text ? 0x0008 : 0x0009));
    }

    std::string error;
    ref_ptr<CVImageContext> context;

private:
    inline static const std::string kStudy = "1.2.826.0.1.3680043.70.1";
    inline static const std::string kSeries = "1.2.826.0.1.3680043.70.1.2";

    std::string m_dir;
    CDPatient m_patient;
    CDStudy* m_study = nullptr;
    CDImage* m_image = nullptr;
};

} // namespace NTest
