// The checks of a data set: its top-level elements against the dictionary,
// and the set against the attributes the IOD of its SOP class requires.
#include "tagstream/validator.h"

#include "basecraft/eventlog.h"
#include "tagstream/dictionary.h"
#include "tagstream/iodmodel.h"
#include "tagstream/set.h"
#include "tagstream/status.h"
#include "tagstream/tags.h"

namespace NDcmValidator {

namespace {

using NDcm::CTag;
using NDcm::EVR;

using NGEventLog::LogIf;

bool IsPaletteColorData(CTag tag) {
    return tag == CTag(0x0028, 0x1201) || tag == CTag(0x0028, 0x1202) || tag == CTag(0x0028, 0x1203);
}

// A private element is checked against the dictionary only when the
// dictionary knows its creator. The creator of the last block seen is kept,
// so that a block without creator is reported once, not for every element.
class CPrivateBlocks {
public:
    explicit CPrivateBlocks(const NDcm::CSet& set) : m_set(set) {}

    // Whether the element is to be checked further; *passed receives the
    // result when it is not.
    bool NeedsDictionaryCheck(const NDcm::CElement& element, bool* passed) {
        const CTag tag = element.GetTag();
        if (tag.IsPrivateCreator()) {
            *passed = element.GetVR() == NDcm::EVR_LO;
            return false;
        }
        const CTag creatorTag = tag.GetCreatorTag();
        if (creatorTag != m_creatorTag) {
            m_creatorTag = creatorTag;
            m_creator = m_set.GetBlockIDForPrivateTag(tag);
            if (m_creator.IsEmpty()) {
                LogIf(NGEventLog::Error, 10379, [&] {
                    return NGEventLog::CMessage(L"%1: Private Creator ID not found") << creatorTag.ToString();
                });
            }
        }
        if (m_creator.IsEmpty()) {
            *passed = false;
            return false;
        }
        if (!NDcm::IsKnownCreatorID(tag.GetGroup(), m_creator)) {
            *passed = true;
            return false;
        }
        return true;
    }

private:
    const NDcm::CSet& m_set;
    CTag m_creatorTag;
    CString m_creator;
};

bool CheckElement(const NDcm::CSet& set, const NDcm::CElement& element) {
    const CTag tag = element.GetTag();
    const EVR found = element.GetVR();
    if (tag == NDcm::tagPixelData) {
        if (found == NDcm::EVR_OW || found == NDcm::EVR_OB) return true;
        LogIf(NGEventLog::Warning, 10382, [&] {
            return NGEventLog::CMessage(L"%1: VR for pixeldata must be OW or OB, found %2")
                   << tag.ToString() << NDcm::EVR__ToString(found);
        });
        return false;
    }
    const EVR expected = NDcm::GetVR(tag, false, &set);
    if (expected == NDcm::EVR_UN) {
        LogIf(NGEventLog::Warning, 10380,
              [&] { return NGEventLog::CMessage(L"%1: tag not present in dictionary") << tag.ToString(); });
        return false;
    }
    if (found == expected) return true;
    // The palette data may carry the word type of the pixels instead of OW.
    if (IsPaletteColorData(tag) && found == (set.IsSigned() ? NDcm::EVR_SS : NDcm::EVR_US)) return true;
    LogIf(NGEventLog::Warning, 10381, [&] {
        return NGEventLog::CMessage(L"%1: VR conflicts with dictionary, found %2, expected %3")
               << tag.ToString() << NDcm::EVR__ToString(found) << NDcm::EVR__ToString(expected);
    });
    return false;
}

// Sequence items are not visited; every element is checked, also after a failure.
bool CheckElements(const NDcm::CSet& set) {
    bool passed = true;
    CPrivateBlocks blocks(set);
    for (const NDcm::CElement& element : set) {
        bool result = true;
        if (!element.GetTag().IsPrivate() || blocks.NeedsDictionaryCheck(element, &result))
            result = CheckElement(set, element);
        passed = passed && result;
    }
    return passed;
}

bool CheckAgainstIod(const NDcm::CSet& set) {
    const CGUID sopClass = set.GetUID(NDcm::tagSOPClassUID);
    if (!sopClass.IsValid()) {
        LogIf(NGEventLog::Error, 10390, [] {
            return NGEventLog::CMessage(L"%1: element missing or invalid in set") << NDcm::tagSOPClassUID.ToString();
        });
        return false;
    }
    const NDcm::CIodDefinition* iod = NDcm::CIodModel::Instance().FindIod(sopClass);
    if (!iod) {
        LogIf(NGEventLog::Error, 10391,
              [&] { return NGEventLog::CMessage(L"%1: unrecognized SOP class") << sopClass.ToString(); });
        return false;
    }
    // Attributes beyond the IOD's are allowed; what is missing is logged.
    NDcm::CStatus status;
    return set.IsValid(&status, iod->GetRequiredList(), true, nullptr, nullptr);
}

} // namespace

bool CheckIOD(const NDcm::CSet& set, CBitMaskT<ECheck> checks) {
    bool passed = true;
    if (checks.IsSet(checkElements)) passed = CheckElements(set) && passed;
    if (checks.IsSet(checkIOD)) passed = CheckAgainstIod(set) && passed;
    return passed;
}

} // namespace NDcmValidator
