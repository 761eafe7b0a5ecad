/*
 * Builds the thumbnail item of an archive file from an image and stores it in the image's own set.
 * The constructor does all the work: it scales the image down, swaps the icon's pixels for their
 * JPEG bytes, adds attributes of the source image and private values, and puts the item into a
 * sequence. CreateAndInsertNorvixThumbnailSequence then takes that sequence out and inserts it.
 */
#include "archlink/archivefile/pacsicon.h"

#include "archlink/archivefile/pacsfileexceptions.h"
#include "archlink/archivefile/pacstags.h"
#include "basecraft/filestore.h"
#include "basecraft/guidts.h"
#include "modelcore/image.h"
#include "modelcore/setasimage.h"
#include "pixelops/pixelops.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

namespace {

constexpr int kIconCompressionId = 26;
constexpr int kIconSide = 128;

// The image attributes that the icon item repeats, each when the image has it.
const RG<NDcm::CTag>& IconImageTags() {
    // Built once, on the first call, and shared by later ones.
    static const RG<NDcm::CTag> tags = [] {
        RG<NDcm::CTag> list;
        list.Add(NDcm::CTag(0x0028, 0x0006)); // Planar Configuration
        list.Add(NDcm::CTag(0x0028, 0x0107)); // Largest Image Pixel Value
        list.Add(NDcm::CTag(0x0028, 0x0120)); // Pixel Padding Value
        list.Add(NDcm::CTag(0x0028, 0x1050)); // Window Center
        list.Add(NDcm::CTag(0x0028, 0x1051)); // Window Width
        list.Add(NDcm::CTag(0x0028, 0x1052)); // Rescale Intercept
        list.Add(NDcm::CTag(0x0028, 0x1053)); // Rescale Slope
        return list;
    }();
    return tags;
}

void InsertInteger(NDcm::CSet* set, NDcm::CTag tag, int number) {
    NDcm::CValue value(NDcm::EVR_SL);
    value.Set(number);
    NPacs::InsertWithoutCreator(set, tag, value);
}

} // namespace

CSequencePacsIcon::CSequencePacsIcon(const CDImage& image)
    : m_image(image), m_sequence(std::make_unique<NDcm::CSequence>()) {
    // The item is completed before it is moved into the sequence, as the local pointer is empty
    // afterwards. These steps read the image through a reference, so it must outlive them.
    std::unique_ptr<NDcm::CSet> item = CreateIconItem();
    CopyImageAttributes(item.get());
    AddPrivateAttributes(item.get());
    m_sequence->InsertSet(m_sequence->GetSize(), std::move(item));
}

CSequencePacsIcon::~CSequencePacsIcon() = default;

// Can be used once: it leaves m_sequence null, and GetSequence must not be called after it.
std::unique_ptr<NDcm::CSequence> CSequencePacsIcon::TakeSequence() { return std::move(m_sequence); }

std::unique_ptr<NDcm::CSet> CSequencePacsIcon::CreateIconItem() const {
    std::unique_ptr<NDcm::CSet> icon =
        NPixelOps::CreateIconImageSet(&m_image, CSize(kIconSide, kIconSide), false, true);
    if (!icon) throw CSequencePacsIconException(L"failed to create thumbnail");
    // The compression runs on a copy, so the icon set keeps the attributes of its uncompressed
    // form and only receives the JPEG bytes as its pixel data.
    auto copy = std::make_unique<NDcm::CSet>();
    copy->Copy(*icon);
    CDImage encoded(std::move(copy));
    if (!encoded.ConvertPixelData(NDcm::uidTSJPEG8BitDefault, L"80", false, CString()))
        throw CSequencePacsIconException(L"failed to compress thumbnail");
    const CFileStore bytes = encoded.GetEncodedPixelData(0);
    std::vector<std::unique_ptr<NDcm::CFrame>> frames;
    frames.push_back(std::make_unique<NDcm::CFrame>(bytes, true));
    auto pixelData = std::make_unique<NDcm::CPixelData>();
    NDcm::CValue value(NDcm::EVR_OB, true);
    // An empty stream is refused before anything is stored. The frames must be set before the
    // value takes over pixelData.
    if (bytes.GetLength() == 0 || !pixelData->SetFrames(&frames, NDcm::uidTSExplicitLittleEndian) ||
        !value.Set(std::move(pixelData)))
        throw CSequencePacsIconException(L"failed to set thumbnail for pacs file");
    icon->InsertValueImpl(NDcm::tagPixelData, &value);
    return icon;
}

void CSequencePacsIcon::CopyImageAttributes(NDcm::CSet* item) const { m_image.CopyValuesTo(item, IconImageTags()); }

void CSequencePacsIcon::AddPrivateAttributes(NDcm::CSet* item) const {
    InsertInteger(item, NPacs::tagNorvixCompressionId, kIconCompressionId);
    InsertInteger(item, NDcm::CTag(0x0029, 0x1010), 0);
    InsertInteger(item, NDcm::CTag(0x0029, 0x1012), 0);
    // The frame number comes from the source image, not from the icon, which has a single frame.
    InsertInteger(item, NDcm::CTag(0x0029, 0x1014), m_image.GetRepresentativeFrame());
}

void NPacs::CreateAndInsertNorvixThumbnailSequence(NDcm::CSet* set) {
    // The image reads from the same set that receives the result, so the insertion comes last.
    const CDSetAsImage image(set);
    CSequencePacsIcon icon(image);
    NDcm::CValue value(NDcm::EVR_SQ);
    value.Set(icon.TakeSequence());
    InsertWithoutCreator(set, tagNorvixThumbnailSequence, value);
}
