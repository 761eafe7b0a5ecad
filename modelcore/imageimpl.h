// The part of CDImage that holds what is derived from its data set: the
// pixel descriptions, the codec, the frames and the cine values.
#pragma once

#include "codec/codec.h"
#include "modelcore/cine.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "modelcore/regionus.h"
#include "modelcore/windowlevel.h"

#include <memory>
#include <vector>

class CDImage::CImpl {
public:
    explicit CImpl(CDImage* owner) : m_owner(owner) {}

    // What a change of any value may alter; the frames stay.
    void DropDerived() {
        m_encoded = CDMetaPixelData();
        m_normalized = CDMetaPixelData();
        m_codec.reset();
        m_cine.reset();
        m_windows.reset();
    }

    CDImage* m_owner;
    CDMetaPixelData m_encoded;
    CDMetaPixelData m_normalized;
    std::unique_ptr<CCodec> m_codec;
    std::vector<std::unique_ptr<CDFrame>> m_frames;
    std::unique_ptr<CDCine> m_cine;
    // Kept for the image's life: callers hold references to it.
    std::unique_ptr<CDModalityLUT> m_modalityLUT;
    std::unique_ptr<std::vector<CDWindowLevel>> m_windows;
    // Kept for the image's life: callers hold references to it.
    std::unique_ptr<CDRegionsUS> m_regionsUS;
};
