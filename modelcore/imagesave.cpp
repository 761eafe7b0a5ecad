// CDImage: written as DICOM with its pixel data transcoded frame by frame,
// the attributes that describe the written pixels changed in a copy of the
// data set that only the writer sees.
#include "codec/codec.h"
#include "modelcore/imagedataexception.h"
#include "modelcore/imageimpl.h"
#include "modelcore/modellog.h"
#include "modelcore/setasimage.h"
#include "platform/file.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/transfersyntax.h"

namespace {

using NGEventLog::CMessage;
using NModelLog::Log;

// This element states the byte length of group 7FE0, so a stored value would no longer fit once
// the frames are coded anew.
constexpr NDcm::CTag tagPixelDataGroupLength{0x7FE0, 0x0000};

// The index is zero-based: a failure of the first frame reads "frame 0".
CString FrameFailure(int index) {
    CString text;
    text.Format(L"Failed to decode/encode frame %d", index);
    return text;
}

// Whether the image's pixel data, if any, can be written in the syntax: a
// syntax without codec would give a file that describes pixels it lacks.
bool CanWritePixelsIn(const CDImage& image, const CGUID& ts) {
    // An image without pixel data passes in any syntax, because there is nothing to convert.
    if (!image.GetPixelData() || image.CanConvertPixelData(ts)) return true;
    Log(NGEventLog::Error, 12865, [&] {
        return CMessage(L"%1") << image.GetInstanceUID().ToString() + L": no codec can write the pixel data in " +
                                      ts.ToString();
    });
    return false;
}

} // namespace

// Writes the Part 10 header and then the data set through the stream overload. False can also come
// after the header or some elements have been written, and nothing here takes those bytes back.
bool CDImage::MutableSave(const std::shared_ptr<CFile>& file, const CGUID& ts, const CString& params, bool offsetTable,
                          const CGUID& lossyUID) const {
    try {
        // Checked before the header: a refused save writes nothing at all.
        if (!CanWritePixelsIn(*this, ts)) return false;
        NDcm::CStrm strm(NDcm::CStrm::modeWrite, file);
        NDcm::PART10INFO info;
        info.m_sopClassUID = GetClassUID();
        info.m_sopInstanceUID = GetInstanceUID();
        info.m_transferSyntaxUID = ts;
        // The header names the lossy UID only when it is valid and the syntax is lossy; otherwise
        // the image keeps its own instance UID.
        if (lossyUID.IsValid() && CCodec::IsLossyX(ts)) info.m_sopInstanceUID = lossyUID;
        strm.WritePart10HeaderX(info, CString());
        // The overload called here catches both kinds of exception itself, so the handlers below
        // serve the steps before it.
        return MutableSave(&strm, ts, params, offsetTable, lossyUID);
    } catch (CException* e) {
        const CString text = NModelLog::TakeText(e);
        Log(NGEventLog::Error, 12862, [&] { return CMessage(L"%1") << text; });
        return false;
    } catch (const CGException& e) {
        Log(NGEventLog::Error, 12863, [&] { return CMessage(L"%1") << e.ToString(); });
        return false;
    }
}

// Writes the data set alone, from the stream's current position; a Part 10 header, if wanted, must
// already be there. Exceptions from coding or writing end here as a log entry and false.
bool CDImage::MutableSave(NDcm::CStrm* strm, const CGUID& ts, const CString& params, bool offsetTable,
                          const CGUID& lossyUID) const {
    try {
        return WriteElements(strm, ts, params, offsetTable, lossyUID);
    } catch (CException* e) {
        const CString text = NModelLog::TakeText(e);
        Log(NGEventLog::Error, 12864, [&] { return CMessage(L"%1") << text; });
        return false;
    } catch (const CGException& e) {
        Log(NGEventLog::Error, 12865, [&] { return CMessage(L"%1") << e.GetMessage(); });
        return false;
    }
}

// Everything that can be prepared comes first: codec, copy, coded lossy frames, changed
// attributes. Only then are the elements written in tag order: those before the pixel data, the
// frames, and those after them.
bool CDImage::WriteElements(NDcm::CStrm* strm, const CGUID& ts, const CString& params, bool offsetTable,
                            const CGUID& lossyUID) const {
    const std::unique_ptr<CCodec> target = CCodec::CreateInstance(ts);
    if (!target) return false;
    const bool hasPixels = GetPixelData() != nullptr;
    // Repeated here because a caller of the stream overload has not passed the file overload's
    // check.
    if (!CanWritePixelsIn(*this, ts)) return false;
    NDcm::CSet copy;
    CopyValuesTo(&copy);
    CDSetAsImage view(&copy);
    const CCodec* source = GetCodec();
    if (!view.DecompressEmbeddedPixelData(source)) return false;
    // A lossy step states the ratio of the bytes coded, ahead of the pixel
    // data: its frames are coded before anything is written.
    std::vector<SCodedFrame> coded;
    // Lossy frames are all held in memory until they are written. Lossless ones need no ratio, so
    // WriteFrames codes them one at a time.
    const bool codeFirst = hasPixels && !target->IsLossless();
    if (codeFirst && !MakeFrames()) return false;
    const int count = GetFrameCount();
    ULONGLONG bytes = 0;
    for (int i = 0; codeFirst && i < count; ++i) {
        coded.push_back(CodeFrame(i, target.get(), params));
        bytes += coded.back().bytes.GetLength();
    }
    // Without frames coded ahead, the byte count passed here is 0.
    const double ratio = CodedRatio(bytes);
    if (hasPixels) {
        CDMetaPixelData before;
        // Must follow the coding, which yields the ratio, and precede the first write, since the
        // attributes it changes go out ahead of the pixel data.
        if (!view.UpdateDcmMetadata(source, target.get(), params, lossyUID, ratio, &before)) return false;
        copy.RemoveValue(tagPixelDataGroupLength);
    }
    // Writes up to the pixel data and returns where it stopped; at the end of the copy there is
    // nothing left to write.
    auto it = strm->WriteElementsX(copy.begin(), NDcm::tagPixelData, copy);
    if (it == copy.end()) return true;
    if (!MakeFrames()) return false;
    const bool compressed = NDcm::IsCompressedTS(ts);
    const std::vector<SCodedFrame>* ready = codeFirst ? &coded : nullptr;
    if (compressed) {
        strm->WritePixelDataCompressedHeadX();
        if (offsetTable) {
            // The table stands before the frames, but their positions are known only after they
            // are written. Its place is therefore remembered, room for one entry per frame is
            // reserved, and the entries are filled in afterwards.
            const ULONGLONG table = strm->GetPosition();
            strm->WriteEmptyBasicOffsetTableX(count);
            RG<ULONGLONG> positions;
            WriteFrames(strm, target.get(), params, true, &positions, ready);
            strm->FillEmptyBasicOffsetTableX(table, positions);
        } else {
            // Encapsulated pixel data starts with an offset table item even when no offsets are
            // given, so an empty one is written.
            strm->WriteEmptyBasicOffsetTableX(0);
            WriteFrames(strm, target.get(), params, true, nullptr, ready);
        }
        strm->WritePixelDataCompressedTailX();
    } else {
        // The head needs the total length before any frame is written. The length field has 32
        // bits and 0xFFFFFFFF means undefined length, so 0xFFFFFFFE is the largest even length.
        // With frames of 524288 bytes, 8191 frames (4294443008 bytes) pass and 8192 (4294967296)
        // are refused.
        const LONGLONG size = GetDecodedMetaPixelData().GetByteSize() * count;
        if (size < 0 || size > 0xFFFFFFFELL) return false;
        strm->WritePixelDataUncompressedHeadX(static_cast<unsigned int>(size));
        WriteFrames(strm, target.get(), params, false, nullptr, ready);
        strm->WritePixelDataUncompressedTailX(static_cast<unsigned int>(size));
    }
    // The copy's own pixel data element is stepped over, as the frames just written take its
    // place.
    if (it->GetTag() == NDcm::tagPixelData) ++it;
    strm->WriteElementsX(it, NDcm::CTag(), copy);
    return true;
}

// Both a false result and a CException become a CDImageDataException that names the frame. The one
// thrown inside the try block is thrown by value, so the handler for CException pointers does not
// catch it.
CDImage::SCodedFrame CDImage::CodeFrame(int index, const CCodec* codec, const CString& params) const {
    SCodedFrame coded;
    try {
        if (!GetFrame(index).DecodeEncodeTo(&coded.bytes, &coded.byteData, codec, params))
            throw CDImageDataException(FrameFailure(index));
    } catch (CException* e) {
        const CString text = NModelLog::TakeText(e);
        Log(NGEventLog::Error, 12851, [&] { return CMessage(L"error writing to encoded file interface: %1") << text; });
        throw CDImageDataException(FrameFailure(index));
    }
    return coded;
}

// With a list of coded frames, that list must hold an entry for every frame of the image; without
// one, each frame is coded just before it is written.
void CDImage::WriteFrames(NDcm::CStrm* strm, const CCodec* codec, const CString& params, bool compressed,
                          RG<ULONGLONG>* positions, const std::vector<SCodedFrame>* coded) const {
    const int count = GetFrameCount();
    for (int i = 0; i < count; ++i) {
        // Taken before the frame is written, so that the offset table points at the frame's start.
        if (positions) positions->Add(strm->GetPosition());
        const SCodedFrame made = coded ? SCodedFrame() : CodeFrame(i, codec, params);
        // A reference spares copying the prepared bytes; a frame made here lives until the end of
        // this pass.
        const SCodedFrame& frame = coded ? (*coded)[static_cast<std::size_t>(i)] : made;
        try {
            const NDcm::CFrame written(frame.bytes, true);
            if (compressed)
                written.WriteCompressedToX(strm, true, true);
            else
                written.WriteUncompressedToX(strm, frame.byteData, false);
        } catch (CException* e) {
            const CString text = NModelLog::TakeText(e);
            Log(NGEventLog::Error, 12851,
                [&] { return CMessage(L"error writing to encoded file interface: %1") << text; });
            throw CDImageDataException(FrameFailure(i));
        }
    }
}
