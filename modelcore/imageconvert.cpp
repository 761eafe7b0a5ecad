// CDImage: its pixel data converted into another transfer syntax, and the
// attributes that tell what a lossy step did to the image.
#include "basecraft/fileutils.h"
#include "basecraft/ostreltick.h"
#include "codec/codec.h"
#include "modelcore/imageimpl.h"
#include "modelcore/modellog.h"
#include "platform/file.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/transfersyntax.h"
#include "tagstream/value.h"

#include <cmath>
#include <cwchar>
#include <sstream>

namespace {

using NGEventLog::CMessage;
using NModelLog::Log;

// Moves the image's pixel data from its current transfer syntax to another and notes in the data
// set what a lossy step did to it. ConvertPixelData checks both codecs first, has ConvertInMemory
// encode the frames into a separate list and swap them in, then hands the measured ratio to
// RecordLossyStep. The ratio comes from the new frames, so it can be taken only after the swap.
// UpdateDcmMetadata does the attribute part alone, for a caller that brings its own ratio. Encoded
// frames may lie in one temporary file, which they share and keep open.
constexpr NDcm::CTag tagDerivationDescription{0x0008, 0x2111};
constexpr NDcm::CTag tagLossyImageCompressionRatio{0x0028, 0x2112};
constexpr NDcm::CTag tagLossyImageCompressionMethod{0x0028, 0x2114};

// The codec of the syntax: the nil codec for one that no module serves;
// null, logged, when not even that can be had.
std::unique_ptr<CCodec> CodecFor(const CGUID& ts) {
    std::unique_ptr<CCodec> codec = CCodec::CreateInstance(ts);
    if (!codec)
        Log(NGEventLog::Error, 12860,
            [&] { return CMessage(L"%1: failed to create codec for transfer syntax") << ts.ToString(); });
    return codec;
}

// "JPEG8 12:1", "Identity 9.96:1" with one decimal below 10.
CString RatioText(const CString& name, double ratio) {
    // The format is chosen by the unrounded ratio: 9.5 gives "9.5:1" and 12.3 gives "12:1", but
    // 9.96 is still below 10 and prints as "10.0:1".
    wchar_t number[64];
    std::swprintf(number, 64, ratio < 10 ? L"%.1f:1" : L"%.0f:1", ratio);
    return name + L" " + number;
}

} // namespace

bool CDImage::CanConvertPixelData(const CGUID& ts) const {
    const std::unique_ptr<CCodec> from = CodecFor(GetTransferSyntax());
    const CDMetaPixelData& encoded = GetEncodedMetaPixelData();
    if (!from || !from->CanEncodeImage(encoded)) return false;
    const std::unique_ptr<CCodec> to = CodecFor(ts);
    if (!to) return false;
    // The target codec has to judge the decoded form, since that is what it will be given to
    // encode. Without a valid description it is asked about an empty one, so the answer is then
    // its own.
    const CCodecMetaData decoded = encoded.IsValid() ? from->GetDecodedMetaData(encoded) : CCodecMetaData();
    return to->CanEncodePixelData(decoded);
}

bool CDImage::ConvertPixelData(const CGUID& ts, const CString& params, bool changeUID, const CString& tempFolder) {
    if (!CanConvertPixelData(ts)) return false;
    // Comes after the check above, so even a request for the syntax the image already has fails
    // when its codec does not accept the image.
    if (GetTransferSyntax() == ts) return true;
    const std::unique_ptr<CCodec> from = CodecFor(GetTransferSyntax());
    const std::unique_ptr<CCodec> to = CodecFor(ts);
    if (!from || !to) return false;
    if (!ConvertInMemory(from.get(), to.get(), params, tempFolder)) return false;
    // Stays invalid unless a new UID was asked for and the target codec is lossy; MarkDerivation
    // reads an invalid UID as "keep the present one".
    CGUID lossyUID;
    if (changeUID && to->IsLossy()) {
        lossyUID = GenerateInstanceUID();
        if (!lossyUID.IsValid()) return false;
    }
    const NDcm::CPixelData* pixels = GetPixelData();
    ULONGLONG coded = 0;
    // Without pixel data the loop does not run and the sum stays 0, which CodedRatio turns into a
    // ratio of 1.
    for (int i = 0; pixels && i < pixels->GetFrameCount(); ++i) coded += pixels->GetFrame(i).GetLength();
    return RecordLossyStep(from.get(), to.get(), params, lossyUID, CodedRatio(coded));
}

double CDImage::CodedRatio(ULONGLONG coded) const {
    // Nothing coded tells nothing of a ratio: 1 then.
    if (coded == 0) return 1.0;
    // The decoded size is multiplied by the frame count, so coded must be the sum over all frames.
    // With 524288 bytes a frame, 10 frames and 524288 bytes coded the ratio is 10. The cast comes
    // first so that the product is formed in floating point and cannot overflow an integer.
    return static_cast<double>(GetDecodedMetaPixelData().GetByteSize()) * GetFrameCount() / static_cast<double>(coded);
}

bool CDImage::ConvertInMemory(const CCodec* from, const CCodec* to, const CString& params, const CString& tempFolder) {
    // Between two identity codecs there is nothing to encode, so only the transfer syntax changes.
    if (from->IsIdentity() && to->IsIdentity()) {
        SetTransferSyntax(to->GetTransferSyntax());
        return true;
    }
    if (!DecompressEmbeddedPixelData(from)) return false;
    const NDcm::CPixelData* current = GetPixelData();
    // An image without pixel data still takes the new syntax; what was derived under the old one
    // is dropped first, the cached codec included.
    if (!current) {
        DropDerived();
        SetTransferSyntax(to->GetTransferSyntax());
        return true;
    }
    // Stays null when no folder is given or the file cannot be made, and CompressFrames then keeps
    // each encoded frame in memory. A missing temporary file is therefore a warning, not a
    // failure.
    std::shared_ptr<CFile> file;
    if (!tempFolder.IsEmpty()) {
        CGTempFileName name;
        auto opened = std::make_shared<CFile>();
        if (name.Create(tempFolder, L"pix", CString()) &&
            opened->Open(name.GetName(), CFile::modeReadWrite | CFile::shareDenyWrite | CFile::modeNoFollow))
            file = opened;
        else
            Log(NGEventLog::Warning, 10194, [] {
                return CMessage(L"failed to create temporary file for (de)compression - keeping data in memory");
            });
        // The name goes now; the open file lives as long as the frames in it.
    }
    // The frames gather here, apart from the image, so that a failure halfway leaves the image's
    // own pixel data in place.
    std::vector<std::unique_ptr<NDcm::CFrame>> frames;
    if (!CompressFrames(to, params, file, &frames)) return false;
    // Worked out while the image still describes its old encoding: decoded by the old codec, then
    // encoded by the new one. After ReplacePixelData the source description would be gone.
    const CDMetaPixelData meta(to->GetEncodedMetaData(from->GetDecodedMetaData(GetEncodedMetaPixelData())));
    auto pixelData = std::make_unique<NDcm::CPixelData>();
    // Starts as a copy of the present pixel data; SetFrames then puts in the new frames together
    // with their syntax.
    pixelData->Copy(*current);
    if (!pixelData->SetFrames(&frames, to->GetTransferSyntax())) return false;
    ReplacePixelData(std::move(pixelData), meta);
    return true;
}

bool CDImage::CompressFrames(const CCodec* codec, const CString& params, const std::shared_ptr<CFile>& file,
                             std::vector<std::unique_ptr<NDcm::CFrame>>* frames) {
    const COstrelTick start = COstrelTick::GetCurrent();
    if (!MakeFrames()) return false;
    // Byte order follows the target syntax, since the frames hold what the target codec wrote.
    const bool littleEndian = NDcm::IsLittleEndianTS(codec->GetTransferSyntax());
    const int count = GetFrameCount();
    for (int i = 0; i < count; ++i) {
        CFileStore encoded;
        bool ok = GetFrame(i).DecodeEncodeTo(&encoded, nullptr, codec, params);
        if (ok && file) {
            try {
                // Frames are appended one after another, and the offset taken before the write is
                // where this frame begins. The store is then replaced by one that refers to that
                // range of the file, so the encoded bytes need not stay in memory for every frame
                // at once.
                const ULONGLONG at = file->SeekToEnd();
                file->Write(encoded.GetData(), encoded.GetLength());
                encoded = CFileStore(file, at, encoded.GetLength());
            } catch (CException* e) {
                const CString text = NModelLog::TakeText(e);
                Log(NGEventLog::Error, 10179,
                    [&] { return CMessage(L"error writing to encoded file interface: %1") << text; });
                ok = false;
            }
        }
        if (!ok) {
            // The image keeps its pixel data: the frames encoded so far go.
            Log(NGEventLog::Error, 10196, [&] {
                std::wostringstream name;
                name << *codec;
                return CMessage(L"%1: failed to compress frame #%2") << CString(name.str().c_str()) << i;
            });
            return false;
        }
        frames->push_back(std::make_unique<NDcm::CFrame>(encoded, littleEndian));
    }
    const COstrelTick took = start.Elapsed();
    Log(NGEventLog::Information, 10197, [&] {
        return CMessage(L"%1: compress time: %2 ms")
               << GetInstanceUID().ToString() << (took.IsInfinite() ? -1 : took.GetValue());
    });
    return true;
}

bool CDImage::RecordLossyStep(const CCodec* from, const CCodec* to, const CString& params, const CGUID& lossyUID,
                              double ratio) {
    // The flag is set even when only the source was lossy: a lossless target cannot bring back
    // what was lost earlier. Ratio, method and derivation are added only for a target that is not
    // lossless.
    if (from->IsLossy() || to->IsLossy()) InsertValue(NDcm::tagLossyImageCompression, CString(L"01"));
    if (to->IsLossless()) return true;
    if (!MarkDerivation(to, params, lossyUID, ratio)) return false;
    // Stays empty when the image has no ratio yet; this step then starts the list.
    RG<double> ratios;
    GetValue(tagLossyImageCompressionRatio, &ratios);
    const CString method = to->GetLossyMethod();
    if (!method.IsEmpty()) {
        // The methods go with the ratios value by value: a step before that
        // named none keeps an empty value, as DCMTK's dcmcjpeg writes.
        RG<CString> methods;
        // Padding is measured against the ratios before this step adds its own. With ratios {10}
        // and no methods, the methods become an empty value and the new name, and the ratios then
        // grow to two as well.
        GetValue(tagLossyImageCompressionMethod, &methods);
        while (methods.GetSize() < ratios.GetSize()) methods.Add(CString());
        methods.Add(method);
        InsertValue(tagLossyImageCompressionMethod, methods);
    }
    // As measured, to the hundredth: a ratio rounded to a whole number
    // would be off by a tenth at a ratio of 5.
    ratios.Add(std::round(ratio * 100) / 100);
    InsertValue(tagLossyImageCompressionRatio, ratios);
    return true;
}

bool CDImage::MarkDerivation(const CCodec* codec, const CString& params, const CGUID& lossyUID, double ratio) {
    // The newest step goes first and older text follows after a backslash, the separator of DICOM
    // values, so earlier derivations are kept.
    const CString old = GetDerivationDescription();
    CString text = RatioText(codec->GetInfo().GetName(), ratio);
    const CString quality = codec->GetQualityString(params);
    if (!quality.IsEmpty()) text += L" " + quality;
    if (codec->IsLossy()) text += L" (lossy)";
    if (!old.IsEmpty()) text += L"\\" + old;
    if (!lossyUID.IsValid()) {
        MarkDerivedImage(text, nullptr);
        Log(NGEventLog::Information, 10191,
            [] { return CMessage(L"Lossy compression, image UID change was NOT requested"); });
        return true;
    }
    // Tested before anything is marked, so a refused UID leaves image type, derivation description
    // and instance UID as they were.
    if (!CGUID::IsValidDicomUID(lossyUID)) {
        Log(NGEventLog::Error, 12868,
            [&] { return CMessage(L"Cannot use new lossy uid, it is invalid: %1") << lossyUID.ToString(); });
        return false;
    }
    const CGUID oldUID = GetInstanceUID();
    const RG<const CDImage*> self{this};
    // Must come before SetInstanceUID: the source sequence reads the UID from this same image, and
    // has to name the old instance, not the new one.
    MarkDerivedImage(text, &self);
    SetInstanceUID(lossyUID);
    Log(NGEventLog::Information, 10190, [&] {
        return CMessage(L"Lossy compression, image UID changed from %1 to %2")
               << oldUID.ToString() << lossyUID.ToString();
    });
    return true;
}

bool CDImage::UpdateDcmMetadata(const CCodec* from, const CCodec* to, const CString& params, const CGUID& lossyUID,
                                double codedRatio, CDMetaPixelData* out) {
    *out = GetEncodedMetaPixelData();
    // Uses the copy in out, which keeps the description from before the change for the caller;
    // WriteTo and DropDerived below alter the image and its cached description.
    const CDMetaPixelData meta(to->GetEncodedMetaData(from->GetDecodedMetaData(*out)));
    if (!meta.WriteTo(this)) return false;
    if (!RecordLossyStep(from, to, params, lossyUID, codedRatio)) return false;
    DropDerived();
    return true;
}

bool CDImage::MarkDerivedImage(const CString& description, const RG<const CDImage*>* sources) {
    // Only the first two values are replaced and later ones are kept: ORIGINAL, PRIMARY, AXIAL
    // becomes DERIVED, SECONDARY, AXIAL. A missing or shorter type is first filled up to two
    // values.
    RG<CString> type;
    GetValue(NDcm::tagImageType, &type);
    while (type.GetSize() < 2) type.Add(CString());
    type[0] = L"DERIVED";
    type[1] = L"SECONDARY";
    InsertValue(NDcm::tagImageType, type);
    InsertValue(tagDerivationDescription, description);
    // With null sources, a source sequence already in the image is not touched.
    if (sources) InsertImageSequence(NDcm::tagSourceImageSequence, *sources);
    return true;
}

// Writes one item per image, in list order, with the class and instance UID the image has at this
// moment. The pointers are used unchecked, so none may be null.
void CDImage::InsertImageSequence(NDcm::CTag tag, const RG<const CDImage*>& images) {
    auto sequence = std::make_unique<NDcm::CSequence>();
    for (int i = 0; i < images.GetSize(); ++i) {
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(NDcm::tagReferencedSOPClassUID, images[i]->GetClassUID());
        item->InsertValue(NDcm::tagReferencedSOPInstanceUID, images[i]->GetInstanceUID());
        sequence->InsertSet(sequence->GetSize(), std::move(item));
    }
    InsertValue(tag, std::move(sequence));
}
