// CDPresentationState: a grayscale softcopy presentation state of a study's
// images: which frames it applies to, and how they are shown (window/level,
// presentation LUT, rotation and flip, annotations in its sequences).
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "modelcore/imageframe.h"
#include "modelcore/nonimageiod.h"
#include "platform/xmldom.h"

#include <memory>
#include <vector>

class CDDisplayShutter;
class CDImage;
class CDLookupTable;
class CDModalityLUT;
class CDWindowLevel;

class CDPresentationState : public CDNonImageIOD {
public:
    // Takes the data set over.
    explicit CDPresentationState(std::unique_ptr<NDcm::CSet> set);
    // Read from the Part 10 file at the path when first needed.
    explicit CDPresentationState(const CString& path);
    ~CDPresentationState() override;

    // A new presentation state of a new series; null (logged) when no UID can be made.
    static std::unique_ptr<CDPresentationState> CreateInstance(int seriesNumber, int instanceNumber,
                                                               const CString& label);
    // Over the data set of a DICOM-XML "set" element; null when it holds none.
    static std::unique_ptr<CDPresentationState> CreateInstance(IXMLDOMElementPtr element);
    // A copy of the data and of what was read from them.
    std::unique_ptr<CDPresentationState> CreateCopy() const;

    bool AddToStudy(CDStudy* study) override;
    CGUID CreateInstanceUID() override;

    CString GetPresentationLabel() const;
    void SetPresentationLabel(const CString& label);
    CString GetDescription() const;
    void SetDescription(const CString& description);
    CString GetCreatorName() const;
    void SetCreatorName(const CString& name);
    // Zero when either part is missing.
    COleDateTime GetCreationDateTime() const;
    void SetCreationDateTime(const COleDateTime& value);
    // One above the highest Graphic Layer Order: the order of a new layer.
    int GetGraphicLayerOrderMac() const;

    // The Referenced Series Sequence becomes the frames' images and frames.
    // What a state must hold to show them is added where it is missing: a
    // displayed area (the whole image, scaled to fit) for each image no area
    // item applies to, the images' modality transform, and the shape of the
    // presentation LUT (INVERSE when every image is MONOCHROME1).
    // A state has one modality transform for all its images: unless it was
    // given one, the frames of images whose transforms differ from the
    // first image's go to copies of this state under new instance UIDs, one
    // per transform, returned for the caller to keep beside this one. What
    // is inserted afterwards goes into this state alone; items that name
    // only images of another state are left to that one.
    [[nodiscard]] std::vector<std::unique_ptr<CDPresentationState>>
    InsertImageReferences(const RG<CDImageFrame>& frames);
    bool RefersSeries(const CGUID& series) const;
    // frame -1: any frame.
    bool RefersImage(const CGUID& series, const CGUID& image, int frame) const;
    // The first item of the sequence that applies to the frame of the image; null for none.
    const NDcm::CSet* FindImageItem(NDcm::CTag sequence, const CDImage* image, int frame) const;
    // Every such item, in sequence order.
    void FindAllImageItems(RG<const NDcm::CSet*>* items, NDcm::CTag sequence, const CDImage* image, int frame) const;

    // A valid setting other than "Auto" becomes an item of the Softcopy VOI
    // LUT Sequence, for the frame of the image (null: every image).
    void InsertWindowLevel(const CDWindowLevel& setting, const CDImage* image, int frame);
    // Nothing is written for the identity.
    void InsertModalityLUT(const CDModalityLUT& lut);
    // Read from this object once, with the image's pixel description.
    const CDModalityLUT& GetModalityLUT(const CDImage* image) const;
    // A table (inverted when asked) or the shape IDENTITY/INVERSE; each form
    // removes the other.
    void InsertPresentationLUT(bool inverse, const CDLookupTable* table);
    ref_ptr<const CDLookupTable> GetPresentationTable() const;
    bool GetInverted() const;
    // The corners of every displayed area follow: they name what shows at
    // the top left and the bottom right once turned and flipped.
    void SetSpatialTransformation(unsigned int rotation, bool flip);
    // False without a rotation that is a multiple of 90 and a flip value;
    // rotation is set before it is checked.
    bool GetSpatialTransformation(unsigned int* rotation, bool* flip) const;

    // Appended to the sequence, made when missing; an empty item is dropped.
    void AddItemToSequence(NDcm::CTag sequence, std::unique_ptr<NDcm::CSet> item);
    // A SOP Instance UID and the modality PR (logged when not).
    bool IsValid() const;

    // The state's display shutter, read when first asked for.
    const CDDisplayShutter& GetDisplayShutter() const;

private:
    // The references of InsertImageReferences, for frames of one modality
    // transform; with dropOthers, items naming other images only go.
    void ReferFrames(const RG<CDImageFrame>& frames, bool dropOthers);
    // Drops the references to other images from the items of the state's
    // sequences, and the items left without one.
    void KeepImageItemsOf(const RG<CGUID>& images);
    // A default Displayed Area Selection item for the image, referred to as
    // in reference, its corners turned as the state turns the image.
    void InsertDisplayedArea(const CDImage& image, const NDcm::CSet& reference);
    // Rotation (0 unless a multiple of 90) and flip, without a log.
    void ReadSpatialTransformation(unsigned int* rotation, bool* flip) const;
    // The modality transform and presentation LUT shape the images call for.
    void InsertImageTransforms(const std::vector<const CDImage*>& images);
    const NDcm::CSet* FindSeriesItem(const CGUID& series) const;
    static bool IsImageFrameReferredBySet(const NDcm::CSet& item, const CGUID& image, int frame);
    void FindImageItems(RG<const NDcm::CSet*>* items, NDcm::CTag sequence, const CDImage* image, int frame,
                        bool firstOnly) const;

    // Read from the data on first use and remembered.
    mutable std::unique_ptr<CDModalityLUT> m_modalityLUT;
    mutable ref_ptr<const CDLookupTable> m_presentationTable;
    mutable std::unique_ptr<CDDisplayShutter> m_shutter;
};
