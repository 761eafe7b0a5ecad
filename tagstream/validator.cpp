/*
 * Answers which tags belong to which level of a SOP class, for one class or merged over all of
 * them. The data comes from the IOD model, and lookups by binary search rely on its sorted level
 * lists. The merged patient and study list is kept until ResetIodModel drops it together with the
 * model.
 */
#include "tagstream/validator.h"

#include "tagstream/definitionfile.h"
#include "tagstream/dictionary.h"
#include "tagstream/iodmodel.h"

#include <algorithm>

using NDcm::CTag;

namespace NDcmValidator {

namespace {

NDcm::CProcessTable<RG<CTag>> g_patientStudy;

bool ByValue(CTag a, CTag b) { return a.GetValue() < b.GetValue(); }

} // namespace

void GetTagList(RG<CTag>* out, CGUID sopClass, CBitMaskT<ELevel> mask) {
    const NDcm::CIodDefinition* iod = NDcm::CIodModel::Instance().FindIod(sopClass);
    // An unknown class adds nothing; out is appended to, never cleared.
    if (!iod) return;
    for (const auto& [tag, level] : iod->GetLevels())
        if (mask.GetBits() & static_cast<unsigned long>(level)) out->Add(tag);
}

namespace {

bool HasTagIn(const NDcm::CIodModel& model, CGUID sopClass, CTag tag, ELevel level) {
    const NDcm::CIodDefinition* iod = model.FindIod(sopClass);
    if (!iod) return false;
    const auto& levels = iod->GetLevels();
    const std::pair<CTag, int> wanted(tag, static_cast<int>(level));
    return std::binary_search(levels.begin(), levels.end(), wanted, NDcm::CIodDefinition::LevelBefore);
}

} // namespace

bool HasTag(CGUID sopClass, CTag tag, ELevel level) {
    // Early tags are answered from their own model if there is one, otherwise from the full model
    // like the rest.
    if (NDcm::CIodModel::IsEarlyTag(tag))
        if (const NDcm::CIodModel* model = NDcm::CIodModel::OfEarlyTags())
            return HasTagIn(*model, sopClass, tag, level);
    return HasTagIn(NDcm::CIodModel::Instance(), sopClass, tag, level);
}

void GetCompositeTagList(RG<CTag>* out, CBitMaskT<ELevel> mask) {
    if (mask.IsSet(levelInstance)) {
        // The instance level is what no other level claims.
        const unsigned long others = ~mask.GetBits() & (levelPatient | levelStudy | levelSeries);
        RG<CTag> claimed;
        // Recurses only once, as others lacks the instance bit. That call ends by sorting, which
        // the binary search below needs.
        GetCompositeTagList(&claimed, CBitMaskT<ELevel>::FromBits(others));
        out->Vector().reserve(out->Vector().size() + 256);
        for (CTag tag : NDcm::GetKnownTags())
            if (!std::binary_search(claimed.begin(), claimed.end(), tag, ByValue)) out->Add(tag);
        return;
    }
    for (const auto& entry : NDcm::CIodModel::Instance().GetSopClasses()) GetTagList(out, entry.first, mask);
    // Classes share many tags, and unique removes only neighbours, so sorting comes first.
    std::sort(out->begin(), out->end(), ByValue);
    out->Vector().erase(std::unique(out->begin(), out->end()), out->end());
}

const RG<CTag>& GetTagListPatientStudy() {
    return g_patientStudy.Get([] {
        auto tags = std::make_unique<RG<CTag>>();
        GetCompositeTagList(tags.get(), CBitMaskT<ELevel>(levelPatient) | levelStudy);
        return std::unique_ptr<const RG<CTag>>(std::move(tags));
    });
}

void ResetIodModel() {
    // The cached list is derived from the model and would go stale if it stayed.
    g_patientStudy.Reset();
    NDcm::CIodModel::Reset();
}

} // namespace NDcmValidator
