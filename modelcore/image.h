// CDImage: one image instance of the object tree, over its data set,
// owned by the series that holds it.
#pragma once

#include "basecraft/filestore.h"
#include "basecraft/pixelpadding.h"
#include "basecraft/refobject.h"
#include "modelcore/dicomiod.h"
#include "platform/printing_gdi.h"

#include <vector>

class CCodec;
class CFile;
class CGKey;
class CDCine;
class CDFrame;
class CDMetaPixelData;
class CDModalityLUT;
class CDWindowLevel;
class CDOverlay;
class CDPatient;
class CDPixelData;
class CDRegionsUS;
class CDSeries;
class CVector;

namespace NDcm {
class CFrame;
class CPixelData;
class CSequence;
class CStrm;
} // namespace NDcm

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
    // Read on demand from the Part 10 file at the path.
    explicit CDImage(const CString& path);
    ~CDImage() override;

    // A new image holding only its SOP Class UID and a new SOP Instance
    // UID; null when no UID can be made.
    static std::unique_ptr<CDImage> CreateInstance(const CGUID& classUID);
    // Invalid (logged) when no UID can be made.
    static CGUID GenerateInstanceUID();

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
    // Marks the image changed and drops what was derived from its data;
    // the frames stay.
    void OnDcmSetChanged(NDcm::CTag tag) override;
    const NDcm::CValue* FindParentOverride(NDcm::CTag tag, bool* found) const override;
    void ApplyParentOverrides(NDcm::CSet* set) const override;
    void AddRemovedItemToParent(const CGUID& uid) const override;

    // A SOP Instance UID and an image SOP class.
    bool IsValid() const;
    // By Instance Number, then Acquisition Number; -1 when either image
    // has no Instance Number.
    int Compare(const CDImage& other) const;

    // The transfer syntax set for the image, else that of its pixel data,
    // then kept; empty (not kept) without pixel data.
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

    // The codec of the transfer syntax, made once; a syntax that no codec
    // serves gets one that refuses to decode.
    const CCodec* GetCodec() const;
    const CDCine& GetCine() const;
    // Drops what was derived from the data set, the frames included.
    void InvalidateCache();
    // Pixel data inside sequence items stay as they are: the image is read
    // whole, and the answer is whether that worked.
    bool DecompressEmbeddedPixelData(const CCodec* codec);

    // Pixel data and frames.
    // Number of Frames, 1 when absent; the frame list's size once it is made.
    int GetFrameCount() const;
    bool IsMultiFrame() const { return GetFrameCount() > 1; }
    // GetFrameCount into count when it needs no read of the file (the
    // frames are made, or Number of Frames is at hand: a DICOMDIR record's
    // value, a header read before); false, count untouched, when only the
    // file can tell.
    bool GetFrameCountAtHand(int* count) const;
    bool IsColor() const;
    int GetRepresentativeFrame() const;
    // A frame without data (shared by all images) for an index outside
    // the frames or pixel data that do not match Number of Frames.
    const CDFrame& GetFrame(int index) const;
    CDFrame& GetFrame(int index);
    void PrefetchFrame(int index) const;
    const CDMetaPixelData& GetEncodedMetaPixelData() const;
    CDMetaPixelData GetDecodedMetaPixelData() const;
    const CDMetaPixelData& GetNormalizedMetaPixelData() const;
    const NDcm::CPixelData* GetPixelData() const;
    std::unique_ptr<CDPixelData> GetPixelData(int frame) const;
    // Null removes the pixel data.
    void SetPixelData(std::unique_ptr<NDcm::CPixelData> pixelData);
    CFileStore GetEncodedPixelData(int frame) const;
    bool GetDecodedPixelData(CFileStore* out, int frame) const;
    void GetNormalizedPixelData(RG<CFileStore>* out) const;
    // All pixel data become the frames, encoded in the syntax; the
    // description goes into the image pixel module.
    void SetEncodedPixelData(const CDMetaPixelData& meta, const RG<CFileStore>& frames, const CGUID& ts);
    void SetEncodedPixelData(const CDMetaPixelData& meta, const CFileStore& frame, const CGUID& ts);
    // One frame's encoded data; false without pixel data or that frame.
    bool SetEncodedPixelData(const CFileStore& frame, int index);
    bool AppendPixelData(int index, const CFileStore& more);

    // Conversion into another transfer syntax. The frames are encoded into
    // new pixel data that takes the old one's place only when every frame
    // succeeded; the attributes then describe the new encoding and a lossy
    // step (with changeUID, under a new instance UID that refers to the old).
    // A temporary folder holds the encoded frames instead of memory.
    bool CanConvertPixelData(const CGUID& ts) const;
    bool ConvertPixelData(const CGUID& ts, const CString& params, bool changeUID, const CString& tempFolder);
    // The attributes for a change of codec, the pixel data not touched;
    // codedRatio is the ratio of the decoded bytes to those the codec wrote
    // (used for a lossy codec only). out receives the description the
    // image had before.
    bool UpdateDcmMetadata(const CCodec* from, const CCodec* to, const CString& params, const CGUID& lossyUID,
                           double codedRatio, CDMetaPixelData* out);
    // Image Type DERIVED\SECONDARY, the derivation text and, when given, the
    // source images. Always true.
    bool MarkDerivedImage(const CString& description, const RG<const CDImage*>* sources);
    void InsertImageSequence(NDcm::CTag tag, const RG<const CDImage*>& images);
    // The image as a Part 10 file (or the data set into a stream whose
    // header is written) with its pixel data transcoded frame by frame to
    // ts; the image itself is not changed. False, nothing written, when no
    // codec can encode the image in ts.
    bool MutableSave(NDcm::CStrm* strm, const CGUID& ts, const CString& params, bool offsetTable,
                     const CGUID& lossyUID) const;
    bool MutableSave(const std::shared_ptr<CFile>& file, const CGUID& ts, const CString& params, bool offsetTable,
                     const CGUID& lossyUID) const;

    // Geometry and timing.
    CSize GetSize() const;
    bool GetPixelSpacing(double* x, double* y) const;
    void SetPixelSpacing(double x, double y);
    bool GetPixelAspectRatio(CSize* ratio) const;
    void SetPixelAspectRatio(const CSize& ratio);
    bool GetPosition(CVector* position) const;
    bool GetImageOrientation(CVector* row, CVector* column) const;
    bool GetRecommendedFrameRate(double* rate) const;
    // The calibrated regions of an ultrasound image, read on first use and
    // kept for the image's life; empty for other images.
    const CDRegionsUS& GetRegionsUS() const;
    // A Referenced Image Sequence of one item to this image (and the
    // frame of a multi-frame image; -1 for none) replaces the target's.
    void WriteImageFrameReferenceTo(NDcm::CSet* target, int frame) const;

    // Attributes.
    bool GetImageType(RG<CString>* values) const;
    void SetImageType(const RG<CString>& values);
    // Instance Number; false when it has none.
    bool GetImageNumber(int* number) const;
    void SetImageNumber(int number);
    bool GetAcquisitionNumber(int* number) const;
    bool GetAcquisitionDateTime(COleDateTime* value) const;
    void SetCaptureDateTime(const COleDateTime& value);
    CString GetDerivationDescription() const;
    bool GetSliceThickness(double* value) const;
    bool GetSliceLocation(double* value) const;
    // Either pointer may be null; false when a value asked for is missing.
    bool GetPixelValueRange(int* smallest, int* largest) const;
    CPixelPadding GetPixelPadding() const;
    bool IsSecondaryCapture() const;
    // The one item of the Icon Image Sequence; null for none or several.
    const NDcm::CSet* GetIconImageSet() const;
    void SetIconImageSet(std::unique_ptr<NDcm::CSet> icon);

    // The system's own state in its private blocks: the annotation
    // sequence (null when absent), the image transform and the image
    // context, removed element by element.
    const NDcm::CSequence* GetAnnotSequence() const;
    void ResetImageTransform();
    void ResetImageContext();
    // The marker of version 5.1 with at least one of its state elements;
    // tested once, the answer kept for the image's life.
    bool HasOstrel51PrivateTags() const;
    // The sub-key of parent whose values (named by tags, "00080060") all
    // equal the image's values, the one with most such values winning and
    // the first listed on a tie; an empty key when none does.
    CGKey SelectKeyFromDICOMElements(const CGKey& parent) const;

    // Presentation values. The modality transform is read on first use and
    // read again in place whenever a value it depends on changes.
    const CDModalityLUT& GetModalityLUT() const;
    // Through Rescale Slope (0 or none: 1) and Intercept, read on every call.
    double MapPixelValue(double x) const;
    double UnmapPixelValue(double y) const;
    // The stored window settings: the VOI LUTs, then the center/width pairs.
    int GetWindowLevelCount() const;
    // The index must be below the count.
    const CDWindowLevel& GetWindowLevel(int index) const;
    // The list, changed, is written back into the data set, from which it
    // is read again.
    void InsertWindowLevel(int index, std::unique_ptr<CDWindowLevel> setting);
    void RemoveWindowLevel(int index);

    // Overlay planes: groups 6000 to 601E, read once; an embedded plane
    // becomes one plane per frame.
    bool HasOverlays() const;
    int GetOverlayCount() const;
    ref_ptr<const CDOverlay> GetOverlay(int index) const;
    // The planes that cover the frame, in list order.
    void ReadOverlaysForFrame(std::vector<ref_ptr<const CDOverlay>>* out, int frame) const;
    // Every element of the groups 6000 to 60FF goes.
    void RemoveAllOverlays();

protected:
    // The derived values that a change of the data may alter.
    void DropDerived();

private:
    class CImpl;
    bool GetSpacing(double* x, double* y, NDcm::CTag tag) const;
    // Makes the frame list when it is empty; false, logged, when it cannot.
    bool MakeFrames() const;
    void ReadOverlays() const;
    void RemovePresentValues(const NDcm::CTag* tags, std::size_t count);
    const std::vector<CDWindowLevel>& WindowLevels() const;
    void WriteWindowLevels(const std::vector<CDWindowLevel>& settings);
    // Reads the modality transform again after a change of a value it uses.
    void RefreshModalityLUT(NDcm::CTag tag);
    // Encodes every frame with the codec into new frames, in the file when
    // given; false (logged) at the first frame that fails.
    bool CompressFrames(const CCodec* codec, const CString& params, const std::shared_ptr<CFile>& file,
                        std::vector<std::unique_ptr<NDcm::CFrame>>* frames);
    bool ConvertInMemory(const CCodec* from, const CCodec* to, const CString& params, const CString& tempFolder);
    // The lossy attributes, derivation and new UID, with the ratio of the
    // decoded bytes to the coded ones, appended to earlier steps' ratios.
    bool RecordLossyStep(const CCodec* from, const CCodec* to, const CString& params, const CGUID& lossyUID,
                         double ratio);
    // The decoded bytes of the frames over the bytes coded (without item
    // heads); 1 without coded bytes.
    double CodedRatio(ULONGLONG coded) const;
    bool MarkDerivation(const CCodec* codec, const CString& params, const CGUID& lossyUID, double ratio);
    bool WriteElements(NDcm::CStrm* strm, const CGUID& ts, const CString& params, bool offsetTable,
                       const CGUID& lossyUID) const;
    // One frame as the codec writes it, and whether its bytes are never swapped.
    struct SCodedFrame {
        CFileStore bytes;
        bool byteData = false;
    };
    // Throws CDImageDataException at a frame that fails.
    SCodedFrame CodeFrame(int index, const CCodec* codec, const CString& params) const;
    // Each frame coded as it is written, or, when given, the frames coded before.
    void WriteFrames(NDcm::CStrm* strm, const CCodec* codec, const CString& params, bool compressed,
                     RG<ULONGLONG>* positions, const std::vector<SCodedFrame>* coded) const;
    // The pixel data and description take the place of the old ones.
    void ReplacePixelData(std::unique_ptr<NDcm::CPixelData> pixelData, const CDMetaPixelData& meta);

    std::unique_ptr<CImpl> m_impl;
    mutable CGUID m_transferSyntax;
    mutable bool m_overlaysRead = false;
    mutable std::vector<ref_ptr<const CDOverlay>> m_overlays;
    CDSeries* m_series = nullptr;
    mutable bool m_version51Tested = false;
    mutable bool m_version51 = false;
    // Declared last: let go first when the image is destroyed.
    ref_ptr<CUserData> m_userData;
};
