/*
 * Builds colour palettes from text files or from the palette attributes of a DICOM object, looks
 * colours up in them and writes them back. CreateFromFile reads the lines once and offers them to
 * three parsers in turn; the first that returns a palette wins. ReadFrom and WriteTo both run
 * DoDataExchange, where the exchange object decides the direction and ExchangeChannel moves red,
 * green and blue one at a time. In memory a palette is one 8-bit RGB entry per index; the stored
 * form may leave out repeated ends, hold 16-bit values or pack two entries to a word, and is
 * converted on the way.
 */
#include "modelcore/palettecolorlut.h"

#include "basecraft/guidgen.h"
#include "modelcore/dataexchange.h"
#include "modelcore/dicomiod.h"
#include "modelcore/voitags.h"
#include "platform/exception.h"
#include "platform/file.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>

using namespace NVoiTags;

namespace {

bool SameColour(const RGB_VAL& a, const RGB_VAL& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// Takes 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. The casts drop whatever lies above
// the low 24 bits.
RGB_VAL FromHex(unsigned int value) {
    return RGB_VAL{static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
}

// The lines of a text file; false when it cannot be read.
bool ReadLines(const CString& path, std::vector<CString>* lines) {
    std::string bytes;
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeText)) return false;
        char buffer[4096];
        for (UINT got; (got = file.Read(buffer, sizeof buffer)) > 0;) {
            bytes.append(buffer, got);
            // A palette is a few kilobytes; anything far larger is not one.
            if (bytes.size() > (1u << 24)) return false;
        }
    } catch (CFileException* e) {
        // The exception arrives as a pointer, so the handler has to release it.
        e->Delete();
        return false;
    }
    // Splits at line feeds and drops a carriage return before them. Blank lines are kept, because
    // the header layout goes by line number; a line feed at the very end adds no extra line, and
    // an empty file gives no lines but still counts as read.
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines->push_back(CString::FromUtf8(line));
        start = end + 1;
    }
    return true;
}

// The layout is fixed by position: the ID on the first line, the name on the fourth, "ColorList:"
// on the eleventh and the colours after that. Null on a mismatch lets CreateFromFile try the next
// layout.
ref_ptr<const CDPaletteColorLUT> FromHeaderLayout(const std::vector<CString>& lines) {
    if (lines.size() < 11) return nullptr;
    // " ID: <digits and dots>" and " Name: '<name>'", each up to 256 characters.
    const auto after = [](const CString& line, const wchar_t* key) {
        CString rest = line;
        rest.TrimLeft();
        const int length = static_cast<int>(std::wcslen(key));
        if (rest.Left(length) != key) return CString();
        rest = rest.Mid(length);
        return rest.TrimLeft();
    };
    CString uid = after(lines[0], L"ID:");
    int digits = 0;
    while (digits < uid.GetLength() && digits < 256 && (std::iswdigit(uid[digits]) || uid[digits] == L'.')) ++digits;
    uid = uid.Left(digits);
    const CString quoted = after(lines[3], L"Name:");
    const int close = quoted.Find(L'\'', 1);
    // The search for the closing quote starts at 1, behind the opening one, so for 'Hot' close is
    // 4 and the name has close - 1 = 3 characters. Below 2 the quote is missing or the name empty;
    // above 257 the name exceeds 256 characters.
    if (uid.IsEmpty() || quoted.Left(1) != L"'" || close < 2 || close > 257) return nullptr;
    const CString name = quoted.Mid(1, close - 1);
    if (lines[10].Find(L"ColorList:") < 0) return nullptr;
    RG<RGB_VAL> colours;
    for (std::size_t i = 11; i < lines.size(); ++i) {
        unsigned int hex = 0;
        double position = 0;
        // Lines that do not match are skipped here, while the other two layouts reject the whole
        // file for one.
        if (std::swscanf(lines[i], L" '#%x' @ %lg", &hex, &position) == 2) colours.Add(FromHex(hex));
    }
    if (colours.GetSize() < 2) return nullptr;
    return ref_ptr<const CDPaletteColorLUT>(new CDPaletteColorLUT(CGUID(uid), name, false, colours));
}

// The first line is taken as the name whatever it says; each later line that is not blank must
// hold three numbers. A "#rrggbb" line fails both patterns, which is how a file in the hex layout
// passes on to FromHexLayout.
ref_ptr<const CDPaletteColorLUT> FromDecimalLayout(const std::vector<CString>& lines) {
    if (lines.empty()) return nullptr;
    RG<RGB_VAL> colours;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        CString line = lines[i];
        line.Trim();
        if (line.IsEmpty()) continue;
        int r = 0, g = 0, b = 0;
        if (std::swscanf(line, L"%d , %d , %d", &r, &g, &b) != 3 && std::swscanf(line, L"%d %d %d", &r, &g, &b) != 3)
            return nullptr;
        colours.Add(RGB_VAL{static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b)});
    }
    if (colours.GetSize() < 2) return nullptr;
    // This layout carries no UID, so the palette gets a generated one.
    const CGUID uid = CGUID::GenerateUID(OSTREL_UID_DATA_FILE);
    if (!uid.IsValid()) return nullptr;
    return ref_ptr<const CDPaletteColorLUT>(new CDPaletteColorLUT(uid, lines[0], true, colours));
}

ref_ptr<const CDPaletteColorLUT> FromHexLayout(const std::vector<CString>& lines, const CString& path) {
    RG<RGB_VAL> colours;
    for (CString line : lines) {
        line.Trim();
        if (line.IsEmpty()) continue;
        unsigned int hex = 0;
        if (std::swscanf(line, L"#%x", &hex) != 1) return nullptr;
        colours.Add(FromHex(hex));
    }
    if (colours.GetSize() < 2) return nullptr;
    // The palette is named after its file: "luts/hot.txt" gives "Hot". Without a separator both
    // searches return -1 and the name starts at 0.
    CString name = path.Mid(std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\')) + 1);
    const int dot = name.ReverseFind(L'.');
    if (dot >= 0) name = name.Left(dot);
    if (!name.IsEmpty()) name = name.Left(1).MakeUpper() + name.Mid(1);
    const CGUID uid = CGUID::GenerateUID(OSTREL_UID_DATA_FILE);
    if (!uid.IsValid()) return nullptr;
    return ref_ptr<const CDPaletteColorLUT>(new CDPaletteColorLUT(uid, name, true, colours));
}

} // namespace

CDPaletteColorLUT::CDPaletteColorLUT(const CGUID& uid, const CString& name, bool discrete, const RG<RGB_VAL>& colours)
    : m_instanceUID(uid), m_name(name), m_discrete(discrete), m_entries(colours.begin(), colours.end()) {}

ref_ptr<const CDPaletteColorLUT> CDPaletteColorLUT::CreateFromFile(const CString& path) {
    std::vector<CString> lines;
    if (!ReadLines(path, &lines)) return nullptr;
    if (auto palette = FromHeaderLayout(lines)) return palette;
    if (auto palette = FromDecimalLayout(lines)) return palette;
    return FromHexLayout(lines, path);
}

// Scales x by the number of entries, so that each entry covers 1/n of the range. With 4 entries x
// = 0.625 gives 2.5: a discrete palette returns entry 2, a blended one the middle of entries 2 and
// 3, so 100 and 200 give 150. An empty palette gives 0.
unsigned long CDPaletteColorLUT::GetVOILUTEntry(double x) const {
    const int n = GetSize();
    if (n == 0) return 0;
    const auto pack = [](const RGB_VAL& c) {
        return static_cast<unsigned long>(c.red) | static_cast<unsigned long>(c.green) << 8 |
               static_cast<unsigned long>(c.blue) << 16;
    };
    const double scaled = static_cast<double>(n) * x;
    if (!(scaled >= 0)) return pack(m_entries.front()); // below 0, and NaN
    // From (n - 1) / n upwards the last entry is returned, for 4 entries from 0.75. This also
    // keeps the index p + 1 below within the vector.
    if (scaled >= n - 1) return pack(m_entries.back());
    const int p = static_cast<int>(std::floor(scaled));
    const RGB_VAL& here = m_entries[static_cast<std::size_t>(p)];
    if (m_discrete) return pack(here);
    const RGB_VAL& next = m_entries[static_cast<std::size_t>(p) + 1];
    const double t = scaled - p;
    // The difference is computed as int, so a channel that falls from one entry to the next blends
    // as well; the cast cuts off the fraction.
    const auto blend = [t](BYTE a, BYTE b) { return static_cast<BYTE>((b - a) * t + a); };
    return pack(RGB_VAL{blend(here.red, next.red), blend(here.green, next.green), blend(here.blue, next.blue)});
}

bool CDPaletteColorLUT::ReadFrom(const CDDicomIOD* object) {
    CDDataExchange dx(object);
    DoDataExchange(&dx, 0);
    m_discrete = true;
    return dx.IsValid();
}

bool CDPaletteColorLUT::WriteTo(CDDicomIOD* object) const {
    CDDataExchange dx(object, false);
    // Writing only reads the fields.
    const_cast<CDPaletteColorLUT*>(this)->DoDataExchange(&dx, 0);
    return dx.IsValid();
}

// Serves both directions. UID and name are optional: they are transferred only when present, and
// on reading an absent one leaves the field as it was.
void CDPaletteColorLUT::DoDataExchange(CDDataExchange* dx, int count) {
    const CDDicomIOD* object = dx->GetDicomIOD();
    if (dx->IsReading() ? object->FindValue(tagPaletteUID) != nullptr : m_instanceUID.IsValid())
        dx->Transfer(tagPaletteUID, &m_instanceUID);
    if (dx->IsReading() ? object->FindValue(tagPrivatePaletteName) != nullptr : !m_name.IsEmpty())
        dx->Transfer(tagPrivatePaletteName, &m_name);
    CChannel channels[3];
    if (!dx->IsReading()) BuildChannels(channels);
    ExchangeChannel(dx, tagRedDescriptor, tagRedData, &channels[0]);
    ExchangeChannel(dx, tagGreenDescriptor, tagGreenData, &channels[1]);
    ExchangeChannel(dx, tagBlueDescriptor, tagBlueData, &channels[2]);
    // The entries are rebuilt only when reading; WriteTo relies on this when it casts away const.
    if (!dx->IsReading()) return;

    // Without a given count the palette reaches to the end of the longest channel: first mapped
    // index 10 and 246 entries make 256 colours.
    if (count <= 0)
        for (const CChannel& c : channels)
            count = std::max(count, c.m_firstMapped + static_cast<int>(c.m_entries.size()));
    // Entries not declared as 8-bit are reduced to their high byte, 0xAB12 to 0xAB.
    // ExchangeChannel has already unpacked 8-bit data, so here each element is one entry.
    for (CChannel& c : channels) {
        if (c.m_bits == 8) continue;
        for (std::uint32_t& e : c.m_entries) e >>= 8;
        c.m_bits = 8;
    }
    // Indices before the first mapped one get the first entry, those past the end the last: with
    // first mapped index 10, index 3 gives entry 0. An empty channel gives 0 and must be caught
    // first, as clamp needs an upper bound of at least 0.
    const auto take = [](const CChannel& c, int i) -> BYTE {
        if (c.m_entries.empty()) return 0;
        const int last = static_cast<int>(c.m_entries.size()) - 1;
        return static_cast<BYTE>(c.m_entries[static_cast<std::size_t>(std::clamp(i - c.m_firstMapped, 0, last))]);
    };
    m_entries.clear();
    m_entries.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        m_entries.push_back(RGB_VAL{take(channels[0], i), take(channels[1], i), take(channels[2], i)});
}

void CDPaletteColorLUT::BuildChannels(CChannel channels[3]) const {
    const int n = GetSize();
    if (n == 0) {
        for (int c = 0; c < 3; ++c) channels[c].m_bits = 8;
        return;
    }
    // Runs of one colour at either end are stored once.
    int a = 0;
    while (a + 1 < n && SameColour(m_entries[static_cast<std::size_t>(a) + 1], m_entries.front())) ++a;
    // For the colours A A A B C C, a stops at 2 and b at 4, so A B C is stored with first mapped
    // index 2. The bound b - 1 >= a leaves one entry when all colours are equal. Runs are judged
    // by whole colours, so the three channels share one range.
    int b = n - 1;
    while (b - 1 >= a && SameColour(m_entries[static_cast<std::size_t>(b) - 1], m_entries.back())) --b;
    for (int c = 0; c < 3; ++c) {
        channels[c].m_firstMapped = a;
        channels[c].m_bits = 8;
        for (int i = a; i <= b; ++i) {
            const RGB_VAL& colour = m_entries[static_cast<std::size_t>(i)];
            channels[c].m_entries.push_back(c == 0 ? colour.red : c == 1 ? colour.green : colour.blue);
        }
    }
}

// Moves one channel between its descriptor and data attributes and a CChannel. The descriptor
// holds the number of entries, the first mapped index and the bits per entry, in this order.
void CDPaletteColorLUT::ExchangeChannel(CDDataExchange* dx, NDcm::CTag descriptorTag, NDcm::CTag dataTag,
                                        CChannel* channel) {
    if (!dx->IsReading()) {
        const int count = static_cast<int>(channel->m_entries.size());
        RG<int> descriptor;
        // The count is a 16-bit value, so 65536 is written as 0; reading turns 0 back into 65536.
        descriptor.Add(count == 65536 ? 0 : count);
        descriptor.Add(channel->m_firstMapped);
        descriptor.Add(channel->m_bits);
        dx->Transfer(descriptorTag, &descriptor);
        RG<unsigned int> words;
        if (channel->m_bits == 8) {
            // Two entries to a word, the first in the low byte: the entries
            // lie in the file in their order.
            for (std::size_t i = 0; i < channel->m_entries.size(); i += 2) {
                // An odd count leaves the last high byte 0: entries 1, 2, 3 become the words
                // 0x0201 and 0x0003.
                const unsigned int second = i + 1 < channel->m_entries.size() ? channel->m_entries[i + 1] & 0xFF : 0;
                words.Add((channel->m_entries[i] & 0xFF) | second << 8);
            }
        } else {
            for (std::uint32_t e : channel->m_entries) words.Add(e);
        }
        dx->Transfer(dataTag, &words);
        return;
    }
    // A missing value is logged by the transfer itself.
    const CDDicomIOD* object = dx->GetDicomIOD();
    RG<int> descriptor;
    dx->Transfer(descriptorTag, &descriptor);
    std::size_t declared = 0;
    if (descriptor.GetSize() != 3) {
        if (object->FindValue(descriptorTag)) dx->Invalidate(descriptorTag);
    } else {
        channel->m_firstMapped = descriptor[1];
        channel->m_bits = descriptor[2];
        // The mask undoes a sign extension: a count that arrives as -32768 is 32768.
        const int raw = descriptor[0] & 0xFFFF;
        declared = raw == 0 ? 65536 : static_cast<std::size_t>(raw);
    }
    RG<unsigned int> words;
    dx->Transfer(dataTag, &words);
    channel->m_entries.assign(words.begin(), words.end());
    const std::size_t n = channel->m_entries.size();
    if (n == declared || !object->FindValue(dataTag)) return;
    // Half as many words as declared entries, rounded up, means two 8-bit entries to a word: 5
    // entries in 3 words. They are split low byte first, and the resize drops the padding byte of
    // an odd count.
    if (channel->m_bits == 8 && n > 0 && (declared == 2 * n || declared + 1 == 2 * n)) {
        std::vector<std::uint32_t> entries;
        entries.reserve(2 * n);
        for (unsigned int w : words) {
            entries.push_back(w & 0xFF);
            entries.push_back((w >> 8) & 0xFF);
        }
        entries.resize(declared);
        channel->m_entries.swap(entries);
        return;
    }
    // Any other mismatch marks the data as invalid, but the words stay in the channel and still go
    // into the palette.
    dx->Invalidate(dataTag);
}
