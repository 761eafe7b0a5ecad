// Test support for the display engine: grey images made in a line, with
// their pixel data in memory.
#pragma once

#include "basecraft/guidts.h"
#include "modelcore/image.h"
#include "modelcore/lookuptable.h"
#include "modelcore/metapixeldata.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <cstring>
#include <memory>
#include <vector>

namespace NTest {

// One frame of 16-bit (or 8-bit) grey samples, stored little-endian, in
// rows of the given width (0: one row).
inline std::unique_ptr<CDImage> GreyImage(const std::vector<int>& samples, int bitsStored, bool isSigned = false,
                                          EPhotoInterp pi = PI_MONOCHROME2, const wchar_t* sopClass = nullptr,
                                          int columns = 0) {
    auto set = std::make_unique<NDcm::CSet>();
    // Without a class of its own the image is a CT image, in keeping with the modality set below.
    set->InsertValue(NDcm::tagSOPClassUID, CString(sopClass ? sopClass : L"1.2.840.10008.5.1.4.1.1.2"));
    // A fixed UID: a test that puts several images into one series has to give each its own.
    set->InsertValue(NDcm::tagSOPInstanceUID, CString(L"1.2.3.4.5"));
    set->InsertValue(NDcm::tagModality, CString(L"CT"));
    auto image = std::make_unique<CDImage>(std::move(set));
    CDMetaPixelData meta;
    meta.m_ePhotoInterp = pi;
    const int count = static_cast<int>(samples.size());
    // The rows follow from the count, 384 samples in 24 columns making 16. The division drops a
    // remainder, so the count should be a multiple of the width.
    meta.m_size = columns > 0 ? CSize(columns, count / columns) : CSize(count, 1);
    meta.m_nSamplesPerPixel = 1;
    meta.m_nBitsAllocated = bitsStored > 8 ? 16 : 8;
    meta.m_nBitsStored = bitsStored;
    meta.m_nHighBit = bitsStored - 1;
    meta.m_bSigned = isSigned;
    const int bytes = meta.m_nBitsAllocated / 8;
    CFileStore store = CFileStore::CreateMemory(static_cast<UINT>(samples.size() * bytes));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The mask keeps the low bitsStored bits, which is two's complement for negative samples:
        // -1 in 12 bits becomes 0xFFF, stored as FF 0F.
        const unsigned v = static_cast<unsigned>(samples[i]) & ((1u << bitsStored) - 1);
        store.GetData()[i * bytes] = static_cast<BYTE>(v);
        if (bytes == 2) store.GetData()[i * bytes + 1] = static_cast<BYTE>(v >> 8);
    }
    // The syntax named here must match the bytes written above: uncompressed, low byte first.
    image->SetEncodedPixelData(meta, store, NDcm::uidTSExplicitLittleEndian);
    return image;
}

// A presentation LUT item: 12-bit entries from input 0.
inline ref_ptr<const CDLookupTable> PresentationTable(const std::vector<unsigned>& entries) {
    NDcm::CSet item;
    NDcm::CValue descriptor(NDcm::EVR_US);
    // The descriptor holds the number of entries, the first input value mapped and the bits per
    // entry, so four entries give 4\0\12.
    descriptor.Set(RG<int>{static_cast<int>(entries.size()), 0, 12});
    item.InsertValueImpl(NDcm::CTag(0x0028, 0x3002), &descriptor);
    RG<unsigned int> data;
    for (unsigned e : entries) data.Add(e);
    // The LUT data; its length has to equal the first number of the descriptor, and both come from
    // entries.
    item.InsertValue(NDcm::CTag(0x0028, 0x3006), data);
    return CDLookupTable::ReadFrom(item, false, false, true);
}

} // namespace NTest
