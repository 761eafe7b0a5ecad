// CCodecState: the progressive decoding state of one encoded image, shared
// through ref_ptr: the resolution level (0 full, each higher level half the
// size of the one below). The base decodes nothing progressively; the
// multi-resolution codecs derive their states from it. And CBufferFragment,
// a byte range of an encoded stream.
#pragma once

#include "basecraft/filestore.h"
#include "basecraft/refobject.h"
#include "codec/codecmetadata.h"
#include "platform/printing_gdi.h"
#include "platform/types.h"

class CCodec;

struct CBufferFragment {
    DWORD m_length = 0;
    ULONGLONG m_offset = 0;
};

class CCodecState : public CRefObject {
public:
    CCodecState() = default;

    // The level that suits a display scale; the base answers 0 and leaves
    // the size as it is.
    virtual int GetSuggestedLevel(double scale, CSize* size) const;
    // Decodes the current level into the destination; the base writes
    // nothing and answers true.
    virtual bool RefreshToLevel(void* destination) const;
    // Takes more encoded bytes; the base drops them and answers true.
    virtual bool AppendData(CFileStore moreEncoded);
    // The bytes of the stream that hold a region at a level; the base
    // answers the empty fragment.
    virtual CBufferFragment TranslateROIToFragment(int level, const CRect& region) const;
    // What decoding yields; the base asks the codec.
    virtual CCodecMetaData GetDecodedMetaData(const CCodec* codec, const CCodecMetaData& encoded) const;

    void SetLevel(int level) { m_nLevel = level; }
    int GetLevel() const { return m_nLevel; }

protected:
    ~CCodecState() override = default;

private:
    int m_nLevel = 0;
};
