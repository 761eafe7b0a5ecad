// A CT image as a scanner writes it, for the benchmarks: about 80
// elements, 512x512 16-bit pixels of a head phantom (or size x size; one
// memory store per size shared by all images), the instance UID, number and
// position made from the index.
#pragma once

#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <map>
#include <memory>
#include <vector>

namespace NBench {

using namespace NDcm;

// Builds a complete CT data set in memory, with no scanner or input file needed. FillCTImage puts
// fixed texts into the caller's set first, then the values that follow from the index, then the
// description of the pixels, and last the pixels themselves. FillHeadPhantom paints those, and
// runs only for the first image of each size in the process. The values depend on each other: the
// pixel description, the rescale texts and the transfer syntax must all agree with the bytes the
// phantom writes. WriteCTMedium reads the class and instance UID back out of the filled set for
// its file header.
inline constexpr unsigned kRows = 512, kColumns = 512;

// Stored values of a head slice (rescale -1024, so 1024 is water): air
// around a skull ring, brain inside it with two darker ventricles, and a
// left-to-right ramp through the brain so that windowing shows.
inline void FillHeadPhantom(BYTE* pixels, unsigned size) {
    // The radii scale with size, so every size shows the same picture. For 512 the centre is
    // 255.5, between the two middle pixels, the skull radius about 215 and the brain radius about
    // 195.
    const double centre = (size - 1) / 2.0, skull = size * 0.42, brain = size * 0.38;
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size; ++x) {
            // r is the squared distance, compared with squared radii below to spare a root per
            // pixel. Stretching dy by 1.15 makes the head an ellipse wider than tall: at 512 the
            // skull reaches about 215 columns sideways but only 187 rows up and down.
            const double dx = x - centre, dy = (y - centre) * 1.15, r = dx * dx + dy * dy;
            unsigned value = 0;
            if (r <= brain * brain) {
                // Multiplies before the integer division, as x / size alone would always be 0. At
                // 512, column 256 gives 1024 + 20 + 20 = 1064, which is 40 after the rescale and
                // so the centre of the window set in FillCTImage.
                value = 1024 + 20 + 40 * x / size;
                for (const double side : {-1.0, 1.0}) {
                    // Dividing the squared vx by 4 makes each ventricle twice as wide as tall in
                    // these coordinates. The two overlap at the middle, which is harmless since
                    // both set the same value.
                    const double vx = dx - side * size * 0.07, vy = dy + size * 0.04;
                    if (vx * vx / 4 + vy * vy <= (size * 0.05) * (size * 0.05)) value = 1024 + 5;
                }
            } else if (r <= skull * skull) {
                value = 1024 + 1200;
            }
            // Low byte first whatever the host's byte order, to match the little endian syntax
            // given to the pixel data: skull 2224 is 0x08B0, stored as B0 08. The buffer must hold
            // size * size * 2 bytes.
            pixels[2 * (y * size + x)] = static_cast<BYTE>(value & 0xFF);
            pixels[2 * (y * size + x) + 1] = static_cast<BYTE>(value >> 8);
        }
}

// The elements of a CT image as a scanner writes them, the UIDs made per file.
inline void FillCTImage(CSet* set, int index, unsigned size = kRows) {
    // The study and series UIDs are constants here, so all images fall into one series. A double
    // backslash in the source is the single one that separates the values of a multi-valued
    // element.
    const std::pair<CTag, const wchar_t*> texts[] = {
        {CTag(0x0008, 0x0005), L"ISO_IR 100"},
        {CTag(0x0008, 0x0008), L"ORIGINAL\\PRIMARY\\AXIAL"},
        {CTag(0x0008, 0x0012), L"20240115"},
        {CTag(0x0008, 0x0013), L"101530.123"},
        {CTag(0x0008, 0x0016), L"1.2.840.10008.5.1.4.1.1.2"},
        {CTag(0x0008, 0x0020), L"20240115"},
        {CTag(0x0008, 0x0021), L"20240115"},
        {CTag(0x0008, 0x0022), L"20240115"},
        {CTag(0x0008, 0x0023), L"20240115"},
        {CTag(0x0008, 0x0030), L"101500"},
        {CTag(0x0008, 0x0031), L"101510"},
        {CTag(0x0008, 0x0032), L"101512.5"},
        {CTag(0x0008, 0x0033), L"101530"},
        {CTag(0x0008, 0x0050), L"ACC123456"},
        {CTag(0x0008, 0x0060), L"CT"},
        {CTag(0x0008, 0x0070), L"Lumivue Test Scanners"},
        {CTag(0x0008, 0x0080), L"General Hospital"},
        {CTag(0x0008, 0x0090), L"Referring^Doctor"},
        {CTag(0x0008, 0x1010), L"CT01"},
        {CTag(0x0008, 0x1030), L"CT HEAD WITHOUT CONTRAST"},
        {CTag(0x0008, 0x103E), L"Axial 5mm"},
        {CTag(0x0008, 0x1090), L"Model 64"},
        {CTag(0x0010, 0x0010), L"Doe^Jane"},
        {CTag(0x0010, 0x0020), L"PID000123"},
        {CTag(0x0010, 0x0030), L"19700101"},
        {CTag(0x0010, 0x0040), L"F"},
        {CTag(0x0010, 0x1010), L"054Y"},
        {CTag(0x0018, 0x0015), L"HEAD"},
        {CTag(0x0018, 0x0022), L"HELICAL MODE"},
        {CTag(0x0018, 0x0050), L"5.0"},
        {CTag(0x0018, 0x0060), L"120"},
        {CTag(0x0018, 0x0088), L"5.0"},
        {CTag(0x0018, 0x0090), L"500.0"},
        {CTag(0x0018, 0x1020), L"LV 1.0"},
        {CTag(0x0018, 0x1100), L"250.0"},
        {CTag(0x0018, 0x1110), L"949.0"},
        {CTag(0x0018, 0x1111), L"541.0"},
        {CTag(0x0018, 0x1120), L"0.0"},
        {CTag(0x0018, 0x1130), L"150.0"},
        {CTag(0x0018, 0x1140), L"CW"},
        {CTag(0x0018, 0x1150), L"1000"},
        {CTag(0x0018, 0x1151), L"300"},
        {CTag(0x0018, 0x1152), L"300"},
        {CTag(0x0018, 0x1160), L"BODY FILTER"},
        {CTag(0x0018, 0x1170), L"36000"},
        {CTag(0x0018, 0x1190), L"0.7"},
        {CTag(0x0018, 0x1210), L"STANDARD"},
        {CTag(0x0018, 0x5100), L"HFS"},
        {CTag(0x0020, 0x000D), L"1.2.999.31.4107.1.1"},
        {CTag(0x0020, 0x000E), L"1.2.999.31.4107.1.1.2"},
        {CTag(0x0020, 0x0010), L"STUDY1"},
        {CTag(0x0020, 0x0011), L"2"},
        {CTag(0x0020, 0x0012), L"1"},
        {CTag(0x0020, 0x0037), L"1\\0\\0\\0\\1\\0"},
        {CTag(0x0020, 0x0052), L"1.2.999.31.4107.1.1.3"},
        {CTag(0x0020, 0x1040), L"OM"},
        {CTag(0x0028, 0x0004), L"MONOCHROME2"},
        {CTag(0x0028, 0x0030), L"0.488281\\0.488281"},
        {CTag(0x0028, 0x1050), L"40"},
        {CTag(0x0028, 0x1051), L"80"},
        {CTag(0x0028, 0x1052), L"-1024"},
        {CTag(0x0028, 0x1053), L"1"},
        {CTag(0x0028, 0x1054), L"HU"},
        {CTag(0x0018, 0x0010), L"NONE"},
        {CTag(0x0018, 0x1030), L"HEAD ROUTINE"},
        {CTag(0x0020, 0x0060), L"L"},
        {CTag(0x0032, 0x1060), L"CT HEAD"},
        {CTag(0x0040, 0x0244), L"20240115"},
        {CTag(0x0040, 0x0253), L"PPS1"},
    };
    for (const auto& [tag, text] : texts) set->InsertValue(tag, text);
    // Index 3 gives a UID ending in .4, instance number 4 and a position 15 mm along the axis. The
    // step of 5 agrees with the slice thickness and spacing texts above.
    set->InsertValue(CTag(0x0008, 0x0018), FormatString(L"1.2.999.31.4107.1.1.2.%d", index + 1));
    set->InsertValue(CTag(0x0020, 0x0013), index + 1);
    set->InsertValue(CTag(0x0020, 0x0032), FormatString(L"-125\\-125\\%d", index * 5));
    set->InsertValue(CTag(0x0020, 0x1041), FormatString(L"%d", index * 5));
    // 12 bits stored with the high bit at 11 hold 0 to 4095, enough for the phantom's largest
    // value, 2224. The last entry, 0, says the pixels are unsigned.
    for (const auto& [tag, value] : std::initializer_list<std::pair<CTag, unsigned>>{{CTag(0x0028, 0x0002), 1},
                                                                                     {CTag(0x0028, 0x0010), size},
                                                                                     {CTag(0x0028, 0x0011), size},
                                                                                     {CTag(0x0028, 0x0100), 16},
                                                                                     {CTag(0x0028, 0x0101), 12},
                                                                                     {CTag(0x0028, 0x0102), 11},
                                                                                     {CTag(0x0028, 0x0103), 0}})
        set->InsertValue(tag, value);
    // The padding value equals the stored value of the air around the head.
    set->InsertValue(CTag(0x0028, 0x0120), static_cast<unsigned>(0));
    // A referenced image and its code, as many scanners add them.
    auto reference = std::make_unique<CSequence>();
    auto item = std::make_unique<CSet>();
    item->InsertValue(CTag(0x0008, 0x1150), L"1.2.840.10008.5.1.4.1.1.2");
    item->InsertValue(CTag(0x0008, 0x1155), L"1.2.999.31.4107.1.1.9.1");
    // Moving leaves item empty, so its values have to be inserted before this; the same goes for
    // reference in the next step.
    reference->InsertSet(0, std::move(item));
    set->InsertValue(tagReferencedImageSequence, std::move(reference));
    static std::map<unsigned, CFileStore> stores;
    auto store = stores.find(size);
    if (store == stores.end()) {
        // For 512 this is 524288 bytes. The new entry is painted right here, so a store found by a
        // later call already holds the picture.
        store = stores.emplace(size, CFileStore::CreateMemory(size * size * 2)).first;
        FillHeadPhantom(store->second.GetData(), size);
    }
    std::vector<std::unique_ptr<CFrame>> frames;
    frames.push_back(std::make_unique<CFrame>(store->second, true));
    auto pixelData = std::make_unique<CPixelData>();
    // The syntax named here has to fit the bytes in the store, which are plain uncompressed
    // pixels, low byte first.
    pixelData->SetFrames(&frames, uidTSExplicitLittleEndian);
    set->InsertPixelData(std::move(pixelData));
}

} // namespace NBench
