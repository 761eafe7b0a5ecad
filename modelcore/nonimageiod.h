// CDNonImageIOD: the base of every DICOM object that is not an image
// (presentation states, reports, key-object notes, other objects): it
// belongs to a study directly and takes the study's overrides.
#pragma once

#include "modelcore/dicomiod.h"

class CDNonImageIOD : public CDDicomIOD {
public:
    ~CDNonImageIOD() override;

    CDStudy* GetStudy() const override { return m_study; }
    // Sets the link only; the study's lists own the object.
    void SetStudy(CDStudy* study) { m_study = study; }

    // Changed itself, or the study's overrides changed since they were stored.
    bool HasChanged() const override;
    // A new object stays new; any other becomes changed.
    void OnDcmSetChanged(NDcm::CTag tag) override;
    const NDcm::CValue* FindParentOverride(NDcm::CTag tag, bool* found) const override;
    void ApplyParentOverrides(NDcm::CSet* set) const override;
    void AddRemovedItemToParent(const CGUID& uid) const override;
    // Gives the object a new SOP Instance UID and returns it (invalid when
    // none could be made; the object is then unchanged).
    virtual CGUID CreateInstanceUID() = 0;

protected:
    CDNonImageIOD(NDDicomIOD::EType type, std::unique_ptr<NDcm::CSet> set);
    CDNonImageIOD(NDDicomIOD::EType type, std::unique_ptr<CDLoadIOD> loader);
    // A new UID of the data kind becomes the SOP Instance UID; when none can
    // be made, message id and text are logged as an error.
    CGUID CreateInstanceUIDOfKind(const wchar_t* kind, int messageId, const wchar_t* message);

private:
    CDStudy* m_study = nullptr;
};
