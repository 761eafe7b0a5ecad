// CDSeries: a series of the object tree: it owns its images, kept in the
// order of their instance numbers, answers lookups with the values of its
// first image, and holds the overrides that apply to all its images.
#pragma once

#include "modelcore/computedslots.h"
#include "modelcore/containert.h"

class CDDicomIOD;

class CDSeries : public CDContainerT<SeriesTraits> {
public:
    CDSeries();
    ~CDSeries() override;

    virtual int GetImageCount() const { return GetChildCount(); }
    // The index is not checked.
    virtual const CDImage* GetImage(int index) const { return GetChild(index); }
    virtual CDImage* GetImage(int index) { return GetChild(index); }
    bool IsEmpty() const { return GetImageCount() == 0; }
    // Image 0; null for a series without images.
    CDDicomIOD* GetFirstIOD() const;

    CDStudy* GetStudy() const { return GetTypedParent(); }
    void SetStudy(CDStudy* study) { SetParent(study); }
    CDPatient* GetPatient() const;
    // The series has an instance UID.
    bool IsValid() const { return GetInstanceUID().IsValid(); }

    // The first image of that SOP Instance UID; with bySource, failing
    // that, the first image made from the image of that UID.
    const CDImage* FindImage(const CGUID& uid, bool bySource) const;
    CDImage* FindImage(const CGUID& uid, bool bySource);
    int FindImageIndex(const CGUID& uid, bool bySource) const;

    // The instance numbers never decrease along the list (a missing one counts as 0).
    bool IsSorted() const;
    // Inserts the image in front of the image with the UID before, or
    // appends it when before is empty or not in the series.
    void AddImageAtEnd(std::unique_ptr<CDImage> image, const CGUID& before);
    // AddImageAtEnd, then SortImages.
    void AddImage(std::unique_ptr<CDImage> image, const CGUID& before = CGUID());
    std::unique_ptr<CDImage> RemoveImage(const CGUID& uid);
    // Removes and destroys every image whose instance UID is listed.
    void RemoveImages(const RG<CGUID>& uids);
    // By instance number, ascending; equal numbers keep their order.
    void SortImages();
    // Appends the image and leaves the sorting to SortPendingImages, so
    // that a bulk load sorts each series once instead of after every image.
    void AddImageSortLater(std::unique_ptr<CDImage> image);
    // SortImages, when AddImageSortLater added an image since the last sort.
    void SortPendingImages();
    // One more than the highest instance number (never less than 1).
    int GetNewImageNumber() const;
    bool HasRemovedItems() const { return !GetRemovedItems().IsEmpty(); }
    // Moves the source's images to the end of this series, unsorted; an
    // update source first removes the images its removed items name and
    // passes its values to the images both hold, a full source keeps its
    // duplicates (logged, 10227). Always true.
    bool Merge(CDSeries* source);

    // Appends a reference (class and instance UID) to the series' copy of
    // Referenced Performed Procedure Step Sequence (0008,1111).
    void AddReferenceToStudyComponent(const CGUID& classUID, const CGUID& instanceUID);

    // Image 0's value, else the series' own overrides.
    const NDcm::CValue* FindValue(NDcm::CTag tag) const override;
    // The values the series computes (its number of instances, its
    // folder), then what this level and those above impose.
    const NDcm::CValue* FindOverrideValue(NDcm::CTag tag, bool* absent = nullptr) const override;

    // Marks the series that presents the images of a key-object note.
    bool IsKeySeries() const { return m_keySeries; }

    CString GetModality() const;
    void SetModality(const CString& modality);
    CString GetBodyPart() const;
    void SetBodyPart(const CString& bodyPart);
    CString GetDescription() const;
    void SetDescription(const CString& description);
    CString GetProtocolName() const;
    void SetProtocolName(const CString& name);
    CString GetOperatorName() const;
    void SetOperatorName(const CString& name);
    CString GetAttendingPhysician() const;
    void SetAttendingPhysician(const CString& name);
    bool GetSeriesNumber(int* number) const;
    void SetSeriesNumber(int number);
    bool GetDateTime(COleDateTime* value) const;
    void SetDateTime(const COleDateTime& value);
    CGUID GetFrameOfReferenceUID() const;
    // Smallest and Largest Pixel Value in Series; a null output is skipped,
    // and the first one asked for that is missing gives false.
    bool GetPixelValueRange(int* smallest, int* largest) const;

protected:
    void SetKeySeries(bool keySeries) { m_keySeries = keySeries; }

private:
    bool m_keySeries = false;
    bool m_sortPending = false;
    CDComputedSlots m_computed;
};
