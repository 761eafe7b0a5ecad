// CDFrame: one frame of an image, the unit in which pixels are fetched:
// its encoded bytes as stored, decoded through the image's codec at a
// resolution level with a decoding state that the frame keeps, and
// normalised to the form the display reads.
#pragma once

#include "basecraft/filestore.h"
#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "platform/printing_gdi.h"

#include <memory>
#include <vector>

class CCodec;
class CCodecMetaData;
class CCodecState;
class CDImage;
class CDMetaPixelData;
class CDOverlay;
class CDPixelData;
class CFile;

namespace NDcm {
class CFrame;
}

class CDFrame {
public:
    CDFrame(CDImage* image, int index);
    CDFrame(const CDFrame&) = delete;
    CDFrame& operator=(const CDFrame&) = delete;
    ~CDFrame();

    int GetIndex() const { return m_index; }
    // Starts reading the frame ahead of use. Grey samples of a native
    // transfer syntax whose stored bits must move are normalised there too,
    // on the reading thread, for TakeNormalizedAhead.
    void PrefetchData(CFile* file) const;
    // What the read-ahead normalised, taken once, while it still fits the
    // image's description: as GetNormalizedPixelData at level 0 would make
    // it. Waits for the read-ahead and lets its bytes go; null without one.
    std::unique_ptr<CDPixelData> TakeNormalizedAhead() const;
    // The frame's bytes in little-endian order; empty, logged, without a frame.
    CFileStore ReadEncodedData() const;
    // Whether the frame has bytes to read (in memory or in its file), told
    // without reading them where one stored piece holds them.
    bool HasEncodedData() const;
    static CFileStore ReadEncodedData(const NDcm::CFrame* frame);
    // Made on first request from the image's codec over the encoded data;
    // later requests ignore their argument.
    ref_ptr<CCodecState> GetCodecState(const CFileStore& encoded) const;
    ref_ptr<const CCodecState> GetCodecState() const;
    // The decoding state's level for a display scale; size becomes the
    // image's normalised size at that level.
    int GetSuggestedLevel(double scale, CSize* size) const;
    // False, out unchanged, when the frame cannot be decoded.
    bool DecodeToLevel(CFileStore* out, CDMetaPixelData* description, int level) const;
    // Decoded pixels of the description encoded with the codec and its
    // options into out; byteData tells the frame writer whether the bytes
    // must never be swapped. False, logged, when the codec refuses.
    bool EncodeTo(CFileStore* out, bool* byteData, const CFileStore& decoded, const CCodec* codec,
                  const CString& options, const CCodecMetaData& decodedMeta) const;
    // The frame decoded at full resolution, then encoded as above.
    bool DecodeEncodeTo(CFileStore* out, bool* byteData, const CCodec* codec, const CString& options) const;
    // Decoded and normalised (pixels that cannot be normalised as decoded);
    // empty, logged, when decoding fails.
    CFileStore GetNormalizedPixelData(int level) const;
    static CDMetaPixelData NormalizeMetaPixelData(const CCodec* codec, const CDMetaPixelData& encoded);

    // The image's overlay planes that cover this frame, collected once.
    int GetOverlayCount() const;
    ref_ptr<const CDOverlay> GetOverlay(int index) const;
    // One byte per pixel of the image, 1 where any plane is set; empty
    // without planes. Made once.
    CFileStore GetOverlayData() const;
    // The frame then has no planes; one that never collected them still will.
    void RemoveOverlays();

private:
    struct SNormalizedAhead;

    const NDcm::CFrame* GetDcmFrame() const;
    void CollectOverlays() const;

    int m_index;
    CDImage* m_image;
    mutable bool m_overlaysRead = false;
    mutable std::vector<ref_ptr<const CDOverlay>> m_overlays;
    mutable CFileStore m_overlayPlane;
    mutable ref_ptr<CCodecState> m_codecState;
    mutable std::shared_ptr<SNormalizedAhead> m_normalizedAhead; // shared with the reading thread
};
