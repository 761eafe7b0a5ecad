// A baseline JPEG file as a data set: the image pixel attributes from its
// frame header and one encapsulated frame that refers to the whole file.
// The file comes from outside: every length is checked against what is
// left of it, and a walk that does not reach a frame header ends.
#include "basecraft/crashhandler.h"
#include "basecraft/filestore.h"
#include "basecraft/guidts.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "tagstream/dcmutils.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/strmimpl.h"
#include "tagstream/tags.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace NDcmUtils {

namespace {

using NDcm::CTag;
using NGEventLog::LogIf;

constexpr unsigned int kStartOfImage = 0xFFD8;
constexpr unsigned int kEndOfImage = 0xFFD9;
constexpr unsigned int kBaselineFrame = 0xFFC0;
constexpr unsigned int kJfifMarker = 0xFFE0; // APP0
constexpr unsigned int kAdobeMarker = 0xFFEE; // APP14
constexpr unsigned int kMaxJpegComponents = 4;

struct SFrameHeader {
    unsigned int precision = 0;
    unsigned int lines = 0;
    unsigned int samplesPerLine = 0;
    unsigned int components = 0;
    unsigned int ids[kMaxJpegComponents] = {};
    unsigned int sampling[kMaxJpegComponents] = {}; // horizontal factor << 4 | vertical factor
    bool jfif = false; // a JFIF APP0 segment came before the frame
    std::optional<unsigned int> adobeTransform; // the colour transform of an Adobe APP14 segment
};

// Big-endian numbers read one after the other from the start of a file.
class CReader {
public:
    explicit CReader(CFile* file) : m_file(file), m_length(file->GetLength()) {}

    ULONGLONG GetLength() const { return m_length; }
    std::optional<unsigned int> Read(int bytes) {
        BYTE buffer[2] = {};
        if (bytes > 2 || m_position + static_cast<ULONGLONG>(bytes) > m_length ||
            m_file->ReadAt(m_position, buffer, static_cast<UINT>(bytes)) != static_cast<UINT>(bytes))
            return std::nullopt;
        m_position += static_cast<ULONGLONG>(bytes);
        return bytes == 1 ? buffer[0] : static_cast<unsigned int>(buffer[0] << 8 | buffer[1]);
    }
    // Up to sizeof buffer bytes of a segment of the given length, which
    // is then skipped whole.
    bool ReadSegment(unsigned int length, BYTE* buffer, UINT size, UINT* read) {
        *read = std::min<UINT>(size, length);
        if (m_position + length > m_length || m_file->ReadAt(m_position, buffer, *read) != *read) return false;
        m_position += length;
        return true;
    }
    bool Skip(unsigned int bytes) {
        if (m_position + bytes > m_length) return false;
        m_position += bytes;
        return true;
    }

private:
    CFile* m_file;
    ULONGLONG m_length;
    ULONGLONG m_position = 0;
};

void LogInvalidHeader(int id) {
    LogIf(NGEventLog::Error, id, [] { return NGEventLog::CMessage(L"Invalid JFIF header"); });
}

// Notes what an application segment says of the colours: a JFIF file
// holds YCbCr, an Adobe segment names its transform.
bool ReadApplicationSegment(CReader* reader, unsigned int marker, unsigned int length, SFrameHeader* header) {
    // Segments shorter than the decoders read are not taken as theirs.
    BYTE data[14] = {};
    UINT read = 0;
    if (!reader->ReadSegment(length, data, sizeof data, &read)) return false;
    if (marker == kJfifMarker && read >= 14 && std::memcmp(data, "JFIF", 5) == 0) header->jfif = true;
    if (marker == kAdobeMarker && read >= 12 && std::memcmp(data, "Adobe", 5) == 0) header->adobeTransform = data[11];
    return true;
}

bool ReadFrame(CReader* reader, SFrameHeader* header) {
    const auto precision = reader->Read(1), lines = reader->Read(2), samples = reader->Read(2),
               components = reader->Read(1);
    if (!components) return false;
    header->precision = *precision;
    header->lines = *lines;
    header->samplesPerLine = *samples;
    header->components = *components;
    for (unsigned int c = 0; c < std::min(header->components, kMaxJpegComponents); ++c) {
        const auto id = reader->Read(1), sampling = reader->Read(1), table = reader->Read(1);
        if (!table) return false;
        header->ids[c] = *id;
        header->sampling[c] = *sampling;
    }
    return true;
}

// The baseline frame header, found by walking the segments after the start
// of image; nothing (logged) when the walk ends before one.
std::optional<SFrameHeader> FindFrameHeader(CReader* reader) {
    if (reader->Read(2) != kStartOfImage) {
        LogInvalidHeader(12877);
        return std::nullopt;
    }
    SFrameHeader header;
    for (;;) {
        const std::optional<unsigned int> marker = reader->Read(2);
        const std::optional<unsigned int> length = marker && marker != kEndOfImage ? reader->Read(2) : std::nullopt;
        // A segment length counts its own two bytes: one below that, or a
        // file that ends first, ends the walk.
        if (!length || *length < 2) break;
        if (marker == kBaselineFrame) {
            if (!ReadFrame(reader, &header)) break;
            return header;
        }
        if (marker == kJfifMarker || marker == kAdobeMarker) {
            if (!ReadApplicationSegment(reader, *marker, *length - 2, &header)) break;
        } else if (!reader->Skip(*length - 2)) {
            break;
        }
    }
    LogInvalidHeader(12878);
    return std::nullopt;
}

// Whether three components are coded without a colour transform, by the
// rules every JPEG decoder follows: JFIF means YCbCr, then an Adobe
// segment's transform decides, then component ids 'R', 'G', 'B'.
bool IsRgbCoded(const SFrameHeader& header) {
    if (header.jfif) return false;
    if (header.adobeTransform) return *header.adobeTransform == 0;
    return header.ids[0] == 'R' && header.ids[1] == 'G' && header.ids[2] == 'B';
}

// The interpretation of the codestream's own samples: RGB when no colour
// transform was applied, YBR_FULL for YCbCr with every component at full
// resolution, YBR_FULL_422 when the chrominance is subsampled.
CString Interpretation(const SFrameHeader& header) {
    if (header.components != 3) return L"MONOCHROME2";
    if (IsRgbCoded(header)) return L"RGB";
    const bool subsampled = header.sampling[1] != header.sampling[0] || header.sampling[2] != header.sampling[0];
    return subsampled ? L"YBR_FULL_422" : L"YBR_FULL";
}

std::unique_ptr<NDcm::CSet> MakeSet(const SFrameHeader& header, const std::shared_ptr<CFile>& file, UINT length) {
    auto set = std::make_unique<NDcm::CSet>();
    const bool colour = header.components == 3;
    set->InsertValue(NDcm::tagBitsAllocated, header.precision <= 8 ? 8u : 16u);
    set->InsertValue(CTag(0x0028, 0x0101), header.precision);
    set->InsertValue(CTag(0x0028, 0x0102), header.precision - 1);
    set->InsertValue(CTag(0x0028, 0x0010), header.lines);
    set->InsertValue(CTag(0x0028, 0x0011), header.samplesPerLine);
    set->InsertValue(CTag(0x0028, 0x0002), header.components);
    set->InsertValue(CTag(0x0028, 0x0004), Interpretation(header));
    if (colour) set->InsertValue(CTag(0x0028, 0x0006), 0u);
    set->InsertValue(CTag(0x0028, 0x0103), 0u);
    set->InsertValue(CTag(0x0028, 0x2110), CString(L"01"));
    set->InsertValue(CTag(0x0028, 0x2114), CString(L"ISO_10918_1"));
    // The plain pixels' size over the file's, to two decimals.
    const double plain =
        double(header.lines) * header.samplesPerLine * header.components * (header.precision <= 8 ? 1 : 2);
    if (length > 0 && plain > 0) set->InsertValue(CTag(0x0028, 0x2112), std::round(plain / length * 100) / 100);

    std::vector<std::unique_ptr<NDcm::CFrame>> frames;
    frames.push_back(std::make_unique<NDcm::CFrame>(CFileStore(file, 0, length), true));
    auto pixelData = std::make_unique<NDcm::CPixelData>();
    pixelData->SetFrames(&frames, NDcm::uidTSJPEG8BitDefault);
    if (!set->InsertPixelData(std::move(pixelData))) return nullptr;
    return set;
}

} // namespace

std::unique_ptr<NDcm::CSet> ReadPixelDataFromJpegFile(const CString& path) {
    try {
        auto file = std::make_shared<CFile>();
        if (!file->Open(path, CFile::modeRead | CFile::shareDenyNone)) {
            LogIf(NGEventLog::Error, 12879,
                  [&] { return NGEventLog::CMessage(L"Could not open pixel data file %1") << path; });
            return nullptr;
        }
        CReader reader(file.get());
        const std::optional<SFrameHeader> header = FindFrameHeader(&reader);
        if (!header) return nullptr;
        // One fragment holds the whole file: its length must fit an item's
        // 32-bit length, which the undefined length takes the last value of.
        if ((header->components != 1 && header->components != 3) || header->precision == 0 ||
            reader.GetLength() >= 0xFFFFFFFEull) {
            LogInvalidHeader(12878);
            return nullptr;
        }
        return MakeSet(*header, file, static_cast<UINT>(reader.GetLength()));
    } catch (CException* e) {
        e->Delete();
        NGException::DumpCatchAll(L"ReadPixelDataFromFile", L"jpegfile.cpp", __LINE__);
    } catch (...) {
        NGException::DumpCatchAll(L"ReadPixelDataFromFile", L"jpegfile.cpp", __LINE__);
    }
    return nullptr;
}

} // namespace NDcmUtils
