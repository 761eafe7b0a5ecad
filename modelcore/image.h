// CDImage: one image instance of the object tree, over its data set,
// owned by the series that holds it.
#pragma once

#include "basecraft/refobject.h"
#include "modelcore/dicomiod.h"

class CDPatient;
class CDSeries;

class CDImage : public CDDicomIOD {
public:
    // Data that display code attaches to an image: reference-counted, the
    // image holding one reference.
    class CUserData : public CRefObject {
    protected:
        ~CUserData() override = default;
    };

    // Takes the data set over.
    explicit CDImage(std::unique_ptr<NDcm::CSet> set);
    // A stored image whose data the loader reads on demand.
    explicit CDImage(std::unique_ptr<CDLoadIOD> loader);
    ~CDImage() override;

    // The series that holds the image (a link, not owned); null outside the tree.
    void SetParent(CDSeries* series) { m_series = series; }
    void SetSeries(CDSeries* series) { SetParent(series); }
    CDSeries* GetSeries() const { return m_series; }
    CDStudy* GetStudy() const override;
    CDPatient* GetPatient() const;

    // The series of the image's Series Instance UID takes the image, made
    // when the study has none; without a series UID the image is destroyed
    // (message 13343) and the answer is false.
    bool AddToStudy(CDStudy* study) override;
    bool HasChanged() const override;
    void OnDcmSetChanged(NDcm::CTag tag) override;
    const NDcm::CValue* FindParentOverride(NDcm::CTag tag, bool* found) const override;
    void ApplyParentOverrides(NDcm::CSet* set) const override;
    void AddRemovedItemToParent(const CGUID& uid) const override;

    // Instance Number; false when it has none.
    bool GetImageNumber(int* number) const;
    // The transfer syntax set for the image, else that of its pixel data;
    // empty without pixel data.
    CGUID GetTransferSyntax() const;
    void SetTransferSyntax(const CGUID& transferSyntax) { m_transferSyntax = transferSyntax; }
    // Lossy Image Compression says so, or the pixel data's transfer syntax
    // has no lossless codec.
    bool IsLossyCompressed() const;
    // For a lossy image made from exactly one other, that image's SOP
    // Instance UID; empty otherwise.
    CGUID GetSourceImageUID() const;

    // The image takes a reference to the new data and lets the old one go; null clears it.
    void SetUserData(CUserData* data);
    // Without a new reference; null when none is attached.
    CUserData* GetUserData() const { return m_userData.get(); }

private:
    CGUID m_transferSyntax;
    CDSeries* m_series = nullptr;
    // Declared last: let go first when the image is destroyed.
    ref_ptr<CUserData> m_userData;
};
