// Test support: a small study of Part 10 files made by DCMTK at test time
// (dump2dcm for two MR series, a basic text SR and a grayscale presentation
// state, img2dcm for a secondary capture), and objects of the object model
// read from such files, of the class their SOP class calls for.
#pragma once

#include "modeltest.h"

#include "testsupport/tempdir.h"

#include <regex>
#include <string>
#include <vector>

namespace NTest {

// A top-level value of a file as dcmdump prints it; empty when absent. The
// tag in dcmdump's form, "gggg,eeee" in lower case.
inline std::string DumpValue(const std::string& path, const std::string& tag) {
    std::string out;
    // With +p each hit is printed with the path of its enclosing sequences, and +P limits the
    // output to this tag at every depth. The exit status is ignored: error text merged in by 2>&1
    // doesn't match the pattern, so a failed run ends as an empty string. The path goes in
    // unquoted, so it must not contain blanks.
    Run("dcmdump -q +p +P " + tag + " " + path + " 2>&1", &out);
    // Nested elements come with their sequences prepended: "(0008,1115).(0020,000e)".
    static const std::regex value(R"(^\(([0-9a-f]{4},[0-9a-f]{4})\) \w\w \[([^\]]*)\])");
    for (const std::string& line : NonEmptyLines(out)) {
        std::smatch m;
        // A nested hit has a dot after its first tag where the pattern wants a blank, so it is
        // skipped. For 0020,000e in pr.dcm, "(0008,1115).(0020,000e) UI [2.25.110]" is passed over
        // and the top-level 2.25.150 is returned.
        if (std::regex_search(line, m, value) && m[1].str() == tag) return m[2].str();
    }
    // Also reached for a value that is there but printed without brackets, such as a US number, a
    // UID shown as =Name or "(no value available)".
    return std::string();
}

// The constructor does all the work and doesn't stop at a failure, so check Error() before relying
// on positions in Files(): a file that could not be made is left out and the later ones move up.
class CDcmtkStudy {
public:
    // Joins all the files into one study: Patient() writes it into each dumped file, and the
    // secondary capture takes it over from mr1-1.dcm.
    static constexpr const char* kStudyUID = "2.25.100";

    // Makes the files; Error() tells what failed.
    CDcmtkStudy() {
        // The first row's UIDs, 2.25.1001 and 2.25.110, are repeated in Pr() as the referenced
        // image and series; change them together.
        const struct {
            const char* file;
            const char* sop;
            const char* series;
            int seriesNumber;
            int instance;
        } mr[] = {{"mr1-1.dcm", "2.25.1001", "2.25.110", 1, 1},
                  {"mr1-2.dcm", "2.25.1002", "2.25.110", 1, 2},
                  {"mr2-1.dcm", "2.25.1021", "2.25.120", 2, 1}};
        for (const auto& m : mr) Dump(m.file, Mr(m.sop, m.series, m.seriesNumber, m.instance));
        Dump("sr.dcm", Sr());
        Dump("pr.dcm", Pr());
        WriteFile(m_dir / "in.bmp", Bmp());
        // Has to come after the MR dumps, because -stf reads the patient and study data from
        // mr1-1.dcm. The -k weight repeats the 70 of Patient(). The / of the directory binds
        // tighter than +, so each path is complete before it is joined to the command.
        Make("sc.dcm", "img2dcm -q -i BMP " + m_dir / "in.bmp" + " " + m_dir / "sc.dcm" + " -stf " +
                           m_dir / "mr1-1.dcm" +
                           " -k Modality=SC -k PatientWeight=70 -k SeriesNumber=3 -k InstanceNumber=1"
                           " -k SeriesInstanceUID=2.25.130 -k SOPInstanceUID=2.25.1031");
    }

    // Where something failed; empty when every file was made.
    const std::string& Error() const { return m_error; }
    // The files in the order they were made: the MR images, SR, PR, SC.
    const std::vector<std::string>& Files() const { return m_files; }
    const CTempDir& Dir() const { return m_dir; }

private:
    // The lines need not be in tag order across the helpers: the data set that dump2dcm builds
    // sorts its elements by tag, so Series() can add group 0008 after group 0020.
    static std::string Patient() {
        return "(0008,0005) CS [ISO_IR 100]\n"
               "(0008,0020) DA [20240105]\n"
               "(0008,0030) TM [101500]\n"
               "(0008,0050) SH [ACC1]\n"
               "(0008,0070) LO [DCMTK]\n"
               "(0008,0090) PN [Referring^Doc]\n"
               "(0010,0010) PN [Test^Patient]\n"
               "(0010,0020) LO [PID1]\n"
               "(0010,0030) DA [19700101]\n"
               "(0010,0040) CS [O]\n"
               "(0010,1030) DS [70]\n"
               "(0020,000d) UI [" +
               std::string(kStudyUID) +
               "]\n"
               "(0020,0010) SH [S1]\n"
               "(0020,0060) CS (no value available)\n";
    }

    static std::string Series(const char* modality, const char* series, int number, int instance) {
        return std::string("(0008,0060) CS [") + modality + "]\n(0020,000e) UI [" + series + "]\n(0020,0011) IS [" +
               std::to_string(number) + "]\n(0020,0013) IS [" + std::to_string(instance) + "]\n";
    }

    // The z position is 5 * instance, so instances 1 and 2 lie at 5 and 10, one slice thickness
    // apart. Both series share a frame of reference, and mr2-1 lies at the same place as mr1-1.
    static std::string Mr(const char* sop, const char* series, int number, int instance) {
        std::string pixels;
        // Sixteen hexadecimal words, 0000\0001\...\000f, one for each pixel of the 4 x 4 image;
        // the values 0 to 15 fit the 12 stored bits.
        for (int i = 0; i < 16; ++i) pixels += (i ? "\\" : "") + std::string("000") + "0123456789abcdef"[i];
        return Patient() + Series("MR", series, number, instance) +
               "(0008,0008) CS [ORIGINAL\\PRIMARY\\OTHER]\n"
               "(0008,0016) UI =MRImageStorage\n"
               "(0008,0018) UI [" +
               sop +
               "]\n"
               "(0018,0020) CS [SE]\n(0018,0021) CS [NONE]\n(0018,0022) CS [SP]\n(0018,0023) CS [2D]\n"
               "(0018,0050) DS [5]\n(0018,0080) DS [500]\n(0018,0081) DS [20]\n(0018,0091) IS [1]\n"
               "(0018,5100) CS [HFS]\n"
               "(0020,0032) DS [0\\0\\" +
               std::to_string(5 * instance) +
               "]\n"
               "(0020,0037) DS [1\\0\\0\\0\\1\\0]\n"
               "(0020,0052) UI [2.25.190]\n"
               "(0020,1040) LO (no value available)\n"
               "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 4\n(0028,0011) US 4\n"
               "(0028,0030) DS [1\\1]\n(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n(0028,0103) US 0\n"
               "(7fe0,0010) OW " +
               pixels + "\n";
    }

    // One text item under a code; the sequences in dcmdump's form.
    static std::string Sr() {
        // Code() is used at two levels: first for the title of the root container, then inside the
        // content item, where it is one of the four elements.
        return Patient() + Series("SR", "2.25.140", 4, 1) +
               "(0008,0016) UI =BasicTextSRStorage\n"
               "(0008,0018) UI [2.25.1041]\n"
               "(0008,0023) DA [20240106]\n(0008,0033) TM [090000]\n"
               "(0008,1111) SQ (Sequence with explicit length #=0)\n"
               "(fffe,e0dd) na (SequenceDelimitationItem)\n"
               "(0040,a040) CS [CONTAINER]\n" +
               Code("11528-7", "LN", "Radiology Report") +
               "(0040,a050) CS [SEPARATE]\n"
               "(0040,a372) SQ (Sequence with explicit length #=0)\n"
               "(fffe,e0dd) na (SequenceDelimitationItem)\n"
               "(0040,a491) CS [COMPLETE]\n(0040,a493) CS [UNVERIFIED]\n"
               "(0040,a730) SQ (Sequence with explicit length #=1)\n"
               "(fffe,e000) na (Item with explicit length #=4)\n"
               "(0040,a010) CS [CONTAINS]\n(0040,a040) CS [TEXT]\n" +
               Code("121071", "DCM", "Finding") +
               "(0040,a160) UT [No findings.]\n"
               "(fffe,e00d) na (ItemDelimitationItem)\n"
               "(fffe,e0dd) na (SequenceDelimitationItem)\n";
    }

    // Closes both its item and its sequence, so that the lines a caller appends land at the
    // caller's own level and not inside the code item.
    static std::string Code(const char* value, const char* scheme, const char* meaning) {
        return std::string("(0040,a043) SQ (Sequence with explicit length #=1)\n"
                           "(fffe,e000) na (Item with explicit length #=3)\n"
                           "(0008,0100) SH [") +
               value + "]\n(0008,0102) SH [" + scheme + "]\n(0008,0104) LO [" + meaning +
               "]\n(fffe,e00d) na (ItemDelimitationItem)\n(fffe,e0dd) na (SequenceDelimitationItem)\n";
    }

    // A state for the first MR image.
    static std::string Pr() {
        // The displayed area runs from 1\1 to 4\4, the whole 4 x 4 MR image, and has to follow
        // that image's size.
        return Patient() + Series("PR", "2.25.150", 5, 1) +
               "(0008,0016) UI =GrayscaleSoftcopyPresentationStateStorage\n"
               "(0008,0018) UI [2.25.1051]\n"
               "(0008,1115) SQ (Sequence with explicit length #=1)\n"
               "(fffe,e000) na (Item with explicit length #=2)\n"
               "(0008,1140) SQ (Sequence with explicit length #=1)\n"
               "(fffe,e000) na (Item with explicit length #=2)\n"
               "(0008,1150) UI =MRImageStorage\n(0008,1155) UI [2.25.1001]\n"
               "(fffe,e00d) na (ItemDelimitationItem)\n(fffe,e0dd) na (SequenceDelimitationItem)\n"
               "(0020,000e) UI [2.25.110]\n"
               "(fffe,e00d) na (ItemDelimitationItem)\n(fffe,e0dd) na (SequenceDelimitationItem)\n"
               "(0070,005a) SQ (Sequence with explicit length #=1)\n"
               "(fffe,e000) na (Item with explicit length #=4)\n"
               "(0070,0052) SL 1\\1\n(0070,0053) SL 4\\4\n(0070,0100) CS [SCALE TO FIT]\n(0070,0101) DS [1\\1]\n"
               "(fffe,e00d) na (ItemDelimitationItem)\n(fffe,e0dd) na (SequenceDelimitationItem)\n"
               "(0070,0080) CS [LABEL]\n(0070,0081) LO [Test state]\n(0070,0082) DA [20240106]\n"
               "(0070,0083) TM [090000]\n(0070,0084) PN [Reader^Doc]\n"
               "(2050,0020) CS [IDENTITY]\n";
    }

    // A 4 x 4 grey ramp as a 24-bit BMP.
    static std::string Bmp() {
        // Little-endian bytes, as BMP wants them, whatever the host: 102 becomes 66 00 00 00 in
        // hexadecimal.
        auto u32 = [](unsigned v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
        auto u16 = [](unsigned v) { return std::string{char(v), char(v >> 8)}; };
        std::string pixels;
        // Columns are 0, 64, 128 and 192, with blue, green and red equal. All rows are alike, so
        // BMP's bottom-up order doesn't show, and a row of 12 bytes needs no padding to a multiple
        // of four.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) pixels += std::string(3, char(x * 64));
        // The pixels start at 54, after a 14-byte file header and a 40-byte info header; with 48
        // pixel bytes the file size is 102.
        return "BM" + u32(54 + pixels.size()) + u32(0) + u32(54) + u32(40) + u32(4) + u32(4) + u16(1) + u16(24) +
               u32(0) + u32(pixels.size()) + u32(2835) + u32(2835) + u32(0) + u32(0) + pixels;
    }

    void Dump(const std::string& file, const std::string& text) {
        // The dump text stays beside its result, for example mr1-1.dcm.txt, and isn't listed in
        // Files().
        WriteFile(m_dir / (file + ".txt"), text);
        Make(file, "dump2dcm -q +te " + m_dir / (file + ".txt") + " " + m_dir / file);
    }

    void Make(const std::string& file, const std::string& command) {
        std::string output;
        // Both tests count: a tool that returns 0 without leaving its file is a failure too.
        if (Run(command + " 2>&1", &output) != 0 || !Exists(m_dir / file)) {
            // Appended, so one failure doesn't hide another; if mr1-1.dcm fails, sc.dcm, which
            // reads it, can add its own entry.
            m_error += file + ": " + output + "\n";
            return;
        }
        m_files.push_back(m_dir / file);
    }

    CTempDir m_dir;
    std::vector<std::string> m_files;
    std::string m_error;
};

// The object of the class that the file's SOP class calls for, over the
// file's data set as our reader reads it; null when it cannot be read.
inline std::unique_ptr<CDDicomIOD> ReadObject(const std::string& path) {
    std::unique_ptr<NDcm::CSet> set = ReadPart10(path);
    if (!set) return nullptr;
    // The set is handed over here, so nothing may use it after this call.
    return CDDicomIOD::CreateInstance(std::move(set), CGUID());
}

} // namespace NTest
