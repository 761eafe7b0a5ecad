// CFinePack: the codec of the multi-resolution lossless stream (PACS
// compression id 27) for 16-bit grey images, and CCodecStateClarivo, its
// progressive decoding state: a reduced image from the first part of a
// stream, refined as more arrives, and the bytes that a region still needs.
#pragma once

#include "basecraft/exceptions.h"
#include "codec/codec.h"
#include "codec/codecstate.h"
#include "finepack/engines/ceimagedesc.h"

#include <memory>

class Korvex_Clari_Vo;

// A progressive state asked for what it cannot answer.
class CCodecStateException : public CGException {
public:
    explicit CCodecStateException(const CString& message) : CGException(message) {}
    CCodecStateException(const CCodecStateException&) = default;
    CGException* CreateCopy() const override;
};

class CFinePack : public CCodec {
public:
    // The one parameter string besides the empty one: tiles, so that regions
    // can be fetched alone.
    static const wchar_t* const kEnableROISupport;

    explicit CFinePack(const CCodecInfo& info) : CCodec(info) {}

    std::unique_ptr<CCodec> Clone() const override { return std::unique_ptr<CCodec>(new CFinePack(*this)); }
    // Never throws for a bad stream: the state then has no engine.
    ref_ptr<CCodecState> CreateState(const CCodecMetaData& encoded, const CFileStore& encodedData) const override;
    bool CanEncodePixelData(const CCodecMetaData& meta) const override;
    bool CanEncodeImage(const CCodecMetaData& meta) const override;

protected:
    CFinePack(const CFinePack&) = default;
    CFileStore EncodeImpl(const CFileStore& plain, const CCodecMetaData& meta, CPixelPadding padding,
                          CString params) const override;
    // Decodes at the state's level (full resolution without one).
    void DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta,
                    CCodecState* state) const override;

private:
    bool Refuse(int id, const wchar_t* text) const;
};

class CCodecStateClarivo : public CCodecState {
public:
    // Starts the engine on the first bytes of the stream; a stream that
    // cannot start leaves the state without an engine.
    CCodecStateClarivo(const CCodecMetaData& meta, const CFileStore& encoded);

    int GetSuggestedLevel(double scale, CSize* size) const override;
    // The image at the current level, from what has arrived, into a buffer of
    // the level's size by the image description.
    bool RefreshToLevel(void* destination) const override;
    bool AppendData(CFileStore moreEncoded) override;
    // The first stretch of the stream that the region still needs down to
    // the level; empty when it needs nothing.
    CBufferFragment TranslateROIToFragment(int level, const CRect& region) const override;
    CCodecMetaData GetDecodedMetaData(const CCodec* codec, const CCodecMetaData& encoded) const override;

    bool HasEngine() const { return m_engine != nullptr; }
    // As RefreshToLevel into a destination of `capacity` bytes; false when
    // the level needs more.
    bool RefreshInto(void* destination, std::size_t capacity) const;
    // Bytes of the image at the current level by the image description.
    std::size_t LevelBytes() const;

protected:
    ~CCodecStateClarivo() override;

private:
    CCodecMetaData m_meta;
    CEImageDesc m_desc;
    std::unique_ptr<Korvex_Clari_Vo> m_engine;
};

namespace NFinePack {

// A size reduced to a level: each side (side + 1) / 2, level times.
CSize HalveToLevel(CSize size, int level);

} // namespace NFinePack
