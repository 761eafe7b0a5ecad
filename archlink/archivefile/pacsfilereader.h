// CPacsFileReader: reads a PACS archive image file (a Part 10 file in
// Explicit VR Big Endian with the PACS's private compression id, frame
// offset table and thumbnail sequence) into a data set whose frames stay in
// the file until they are used.
#pragma once

#include "basecraft/rg.h"
#include "finepack/ceutil.h"

#include <memory>

class CFile;

namespace NDcm {
class CSet;
class CStrm;
} // namespace NDcm

class CPacsFileReader {
public:
    enum ERepair : unsigned {
        eRepairNone = 0,
        // Drops (7FD1,1010) and (7FD1,1020) from the read set.
        eRepairCompressionTags = 1,
        // Drops (0009,1010).
        eRepairThumbnailSequence = 2,
    };

    // length: most bytes of the data set read when image is false (all
    // ones: no limit). image: frames as file references, else every element
    // as an ordinary value.
    CPacsFileReader(std::shared_ptr<CFile> file, unsigned length, ERepair repair, bool image);
    CPacsFileReader(const CPacsFileReader&) = default;
    CPacsFileReader& operator=(const CPacsFileReader&) = default;

    std::unique_ptr<NDcm::CSet> Read();
    // After an exception the set holds what was read before it.
    void Read(NDcm::CSet* set);

    static void Repair(NDcm::CSet* set, unsigned bits);
    static void RemoveNorvixCompressionTags(NDcm::CSet* set);
    static void RemoveNorvixThumbnailSequence(NDcm::CSet* set);
    // (7FD1,1010) as a signed 32-bit number; 0, logged, when it is missing.
    static cr_ex_type GetNorvixCompressionId(NDcm::CSet* set);

private:
    void ReadSet(NDcm::CStrm* strm, NDcm::CSet* set);
    void ReadImage(NDcm::CStrm* strm, NDcm::CSet* set);
    static void ReadMpeg2PixelData(NDcm::CStrm* strm, NDcm::CSet* set);
    static void ReadSingleFramePixelData(NDcm::CStrm* strm, cr_ex_type id, NDcm::CSet* set);
    static void ReadMultiFramePixelData(NDcm::CStrm* strm, cr_ex_type id, int frames, NDcm::CSet* set,
                                        bool encapsulated);
    static void ReadPixelData(NDcm::CStrm* strm, cr_ex_type id, RG<unsigned>* offsets, NDcm::CSet* set,
                              bool encapsulated);
    static int GetBitsAllocated(NDcm::CSet* set);

    std::shared_ptr<CFile> m_file;
    unsigned m_length;
    ERepair m_repair;
    bool m_image;
};
