// Test support: two icon image items compared as what they show: the same
// size, form and palette, and all but a few pixels within two grey levels
// (one step of the colour cube).
#pragma once

#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/palettecolorlut.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace NTest {

// The icon item as an image of its own.
inline std::unique_ptr<CDImage> IconAsImage(const NDcm::CSet& item) {
    // The item is copied, so the caller's set stays as it was. The copy gets a SOP class
    // (Secondary Capture) and an instance UID of its own before CDImage takes ownership of it.
    // Both icons get the same UID, so these images serve only to be compared side by side.
    auto set = std::make_unique<NDcm::CSet>();
    set->Copy(item);
    set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.7"));
    set->InsertValue(NDcm::tagSOPInstanceUID, CString(L"1.2.3.4.6"));
    return std::make_unique<CDImage>(std::move(set));
}

// The checks build on each other: equal form first, then pixel data length, then palette, and only
// then the pixels. The first that fails ends the comparison with its own message.
inline testing::AssertionResult IconsAgree(const NDcm::CSet& ours, const NDcm::CSet& theirs) {
    const auto a = IconAsImage(ours), b = IconAsImage(theirs);
    const CDMetaPixelData &ma = a->GetEncodedMetaPixelData(), &mb = b->GetEncodedMetaPixelData();
    if (ma.m_size != mb.m_size || ma.m_ePhotoInterp != mb.m_ePhotoInterp || ma.m_nBitsAllocated != 8 ||
        mb.m_nBitsAllocated != 8 || ma.m_nBitsStored != mb.m_nBitsStored || ma.m_nHighBit != mb.m_nHighBit ||
        ma.m_nSamplesPerPixel != 1 || mb.m_nSamplesPerPixel != 1)
        return testing::AssertionFailure() << "forms differ: " << ma.ToString().ToUtf8() << " against "
                                           << mb.ToString().ToUtf8();
    const int count = ma.m_size.cx * ma.m_size.cy;
    const CFileStore pa = a->GetEncodedPixelData(0), pb = b->GetEncodedPixelData(0);
    // With 8 bits and one sample per pixel, a pixel is one byte, so this length check keeps the
    // index in the pixel loop within both buffers.
    if (pa.GetLength() != static_cast<UINT>(count) || pb.GetLength() != static_cast<UINT>(count))
        return testing::AssertionFailure() << "pixel data of " << pa.GetLength() << " and " << pb.GetLength()
                                           << " bytes for " << count << " pixels";
    // Both stay null for icons without a palette; the lookup and the tolerance below depend on
    // that.
    std::unique_ptr<CDPaletteColorLUT> la, lb;
    if (ma.m_ePhotoInterp == PI_PALETTE_COLOR) {
        la = std::make_unique<CDPaletteColorLUT>();
        lb = std::make_unique<CDPaletteColorLUT>();
        if (!la->ReadFrom(a.get()) || !lb->ReadFrom(b.get()) || la->GetSize() != lb->GetSize())
            return testing::AssertionFailure() << "palettes differ";
        for (int i = 0; i < la->GetSize(); ++i) {
            const RGB_VAL x = la->GetEntry(i), y = lb->GetEntry(i);
            if (x.red != y.red || x.green != y.green || x.blue != y.blue)
                return testing::AssertionFailure() << "palette entry " << i << " differs";
        }
    }
    // Pixels are compared by the colour they show, not by palette index, since neighbouring
    // indices may hold very different colours.
    const auto colour = [](const CFileStore& pixels, const CDPaletteColorLUT* palette, int i) {
        const BYTE v = pixels.GetData()[i];
        return palette ? palette->GetEntry(v) : RGB_VAL{v, v, v};
    };
    // The limit is inclusive and holds per channel: with a palette a difference of 43 still passes
    // and 44 counts as off.
    const int tolerance = la ? 43 : 2;
    int off = 0, worst = 0;
    for (int i = 0; i < count; ++i) {
        const RGB_VAL x = colour(pa, la.get(), i), y = colour(pb, lb.get(), i);
        const int d = std::max({std::abs(x.red - y.red), std::abs(x.green - y.green), std::abs(x.blue - y.blue)});
        worst = std::max(worst, d);
        if (d > tolerance) ++off;
    }
    // Integer division: 4096 pixels allow 40 to be off, and an icon of fewer than 100 pixels
    // allows none.
    if (off > count / 100)
        return testing::AssertionFailure() << off << " of " << count << " pixels differ, by up to " << worst;
    return testing::AssertionSuccess();
}

} // namespace NTest
