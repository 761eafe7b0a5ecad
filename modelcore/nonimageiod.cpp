#include "modelcore/nonimageiod.h"

#include "basecraft/eventlog.h"
#include "modelcore/loadiod.h"
#include "modelcore/study.h"
#include "platform/exception.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/set.h"
#include "tagstream/validator.h"

CDNonImageIOD::CDNonImageIOD(NDDicomIOD::EType type, std::unique_ptr<NDcm::CSet> set)
    : CDDicomIOD(type, std::move(set)) {}

CDNonImageIOD::CDNonImageIOD(NDDicomIOD::EType type, std::unique_ptr<CDLoadIOD> loader)
    : CDDicomIOD(type, std::move(loader)) {}

CDNonImageIOD::~CDNonImageIOD() = default;

bool CDNonImageIOD::HasChanged() const {
    return GetDataStatus() == NDcm::dataChanged || (m_study && m_study->HaveOverridesChanged());
}

void CDNonImageIOD::OnDcmSetChanged(NDcm::CTag) {
    if (GetDataStatus() != NDcm::dataCreated) MarkChanged(true);
}

const NDcm::CValue* CDNonImageIOD::FindParentOverride(NDcm::CTag tag, bool* found) const {
    if (m_study) return m_study->FindOverrideValue(tag, found);
    if (found) *found = false;
    return nullptr;
}

void CDNonImageIOD::ApplyParentOverrides(NDcm::CSet* set) const {
    if (!m_study) return;
    m_study->ApplyOverrides(set);
    // A state, note or report made here knows nothing of its patient and
    // study: it takes what the tree holds for the attributes its class keeps
    // at those levels, wherever it has none of its own. The values go in as
    // text, to be written in the character set the object's save chooses.
    RG<NDcm::CTag> tags;
    try {
        NDcmValidator::GetTagList(&tags, GetClassUID(),
                                  CBitMaskT<NDcmValidator::ELevel>(NDcmValidator::levelPatient) | NDcmValidator::levelStudy);
    } catch (CException* e) {
        // Without the IOD model nothing is known to be missing.
        e->Delete();
        return;
    }
    bool copied = false;
    for (const NDcm::CTag tag : tags) {
        if (tag == NDcm::tagSpecificCharacterSet || tag.IsPrivate() || set->FindValue(tag)) continue;
        if (const NDcm::CValue* value = m_study->FindValue(tag)) {
            set->InsertValueFromSet(tag, *value, nullptr);
            copied = true;
        }
    }
    // Names copied from the study are written as its objects write them:
    // in their character set, or in UTF-8 where that cannot hold a text of
    // this object's own.
    if (!copied) return;
    NDcm::CCharsetInfo source, charsets;
    source.FromString(m_study->GetString(NDcm::tagSpecificCharacterSet));
    if (NDcmValidator::FitCharsetInfo(&charsets, *set, source)) set->SetCharsetInfo(charsets);
}

void CDNonImageIOD::AddRemovedItemToParent(const CGUID& uid) const {
    if (uid.IsValid() && m_study) m_study->AddRemovedItem(uid);
}

CGUID CDNonImageIOD::CreateInstanceUIDOfKind(const wchar_t* kind, int messageId, const wchar_t* message) {
    const CGUID uid = CGUID::GenerateUID(kind);
    if (uid.IsValid())
        SetInstanceUID(uid);
    else if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, messageId, NGEventLog::CMessage(message));
    return uid;
}
