// pydicom's character-set example files (the PS3.5 annexes and pydicom's
// own): every text value, decoded through the Specific Character Set that
// its data set declares or inherits, reads as pydicom reads it; the PS3.5
// examples encode back byte for byte; every value encodes into bytes that
// decode to it again. The cases are written at build time from the
// installed pydicom by gen_charset_cases.py.
#include "tagstream/charsetinfo.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace NDcm;

namespace {

std::string Unhex(const std::string& hex) {
    std::string bytes;
    if (hex == "-") return bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string Printable(const std::string& bytes) {
    std::ostringstream os;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F)
            os << c;
        else
            os << "\\x" << std::hex << static_cast<int>(c) << std::dec;
    }
    return os.str();
}

struct CTextCase {
    std::string file;
    const CSet* set = nullptr;
    CTag tag;
    EVR vr = EVR_NONE;
    std::string raw; // as in the file, padding included
    std::string expected; // pydicom's string, UTF-8
};

// The files' data sets rebuilt as far as character sets go: each set's own
// (0008,0005) and the items that inherit it.
class PydicomCharsetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(LV_CHARSET_CASES);
        ASSERT_TRUE(in) << LV_CHARSET_CASES;
        std::string kind, file, path;
        while (in >> kind >> file >> path) {
            if (kind == "set") {
                std::string charset;
                in >> charset;
                CSet* set = MakeSet(file, path);
                if (charset != "-") {
                    ASSERT_TRUE(set->InsertValue(tagSpecificCharacterSet, CString::FromLatin1(Unhex(charset))));
                }
            } else {
                std::string tag, vr, raw, expected;
                in >> tag >> vr >> raw >> expected;
                CTextCase c;
                c.file = file;
                c.set = m_sets.at(file + path);
                c.tag = CTag(static_cast<unsigned int>(std::stoul(tag, nullptr, 16)));
                c.vr = EVR__FromString(CString::FromUtf8(vr));
                c.raw = Unhex(raw);
                c.expected = Unhex(expected);
                m_cases.push_back(c);
            }
        }
        ASSERT_GT(m_cases.size(), 100u);
    }

    // "/" is a file's own set; "/TTTTTTTT.i/" the item i of sequence T below its parent.
    CSet* MakeSet(const std::string& file, const std::string& path) {
        if (path == "/") {
            m_files.push_back(std::make_unique<CSet>());
            return m_sets[file + path] = m_files.back().get();
        }
        const std::size_t last = path.rfind('/', path.size() - 2);
        CSet* parent = m_sets.at(file + path.substr(0, last + 1));
        const std::string step = path.substr(last + 1, path.size() - last - 2);
        const CTag tag(static_cast<unsigned int>(std::stoul(step.substr(0, 8), nullptr, 16)));
        if (!parent->FindValue(tag)) parent->InsertValue(tag, std::make_unique<CSequence>());
        CSequence* sequence = parent->ToNonConst(parent->FindTag(tag))->GetSequence();
        auto item = std::make_unique<CSet>();
        CSet* raw = item.get();
        sequence->InsertSet(sequence->GetSize(), std::move(item));
        return m_sets[file + path] = raw;
    }

    // What the stream reader hands over: the bytes without trailing NULs.
    static std::string Stored(std::string raw) {
        while (!raw.empty() && raw.back() == '\0') raw.pop_back();
        return raw;
    }

    static CString Decode(const CTextCase& c) {
        const std::string bytes = Stored(c.raw);
        return c.set->GetCharsetInfo().MultiByteToWideChar(bytes.data(), static_cast<unsigned>(bytes.size()), c.vr);
    }

    static std::string Encode(const CTextCase& c, const CString& text) {
        RG<char> out;
        c.set->GetCharsetInfo().ConvertStringToMultiByte(&out, text, CCharsetInfo::GetCharsetDelimiters(c.vr),
                                                         c.vr != EVR_PN);
        return std::string(out.GetData(), static_cast<std::size_t>(out.GetSize()));
    }

    std::vector<std::unique_ptr<CSet>> m_files;
    std::map<std::string, CSet*> m_sets;
    std::vector<CTextCase> m_cases;
};

// pydicom shows a person name without empty trailing name groups.
std::string WithoutEmptyTrailingGroups(const std::string& names) {
    std::string out;
    std::stringstream in(names);
    std::string name;
    bool firstValue = true;
    while (std::getline(in, name, '\\')) {
        while (!name.empty() && name.back() == '=') name.pop_back();
        out += (firstValue ? "" : "\\") + name;
        firstValue = false;
    }
    return out;
}

TEST_F(PydicomCharsetFiles, DecodeAsPydicomDoes) {
    std::set<std::string> files;
    for (const CTextCase& c : m_cases) {
        CValue value(c.vr);
        ASSERT_TRUE(value.Set(Decode(c)));
        std::string text = value.GetString().ToUtf8();
        if (c.vr == EVR_PN) text = WithoutEmptyTrailingGroups(text);
        EXPECT_EQ(text, c.expected) << c.file << " " << c.tag.ToString().ToUtf8() << " " << Printable(c.raw);
        files.insert(c.file);
    }
    // Every example file: single-byte sets, ISO 2022 with JIS and KS X 1001,
    // UTF-8, GB18030, and items with character sets of their own.
    EXPECT_EQ(files.size(), 17u);
}

TEST_F(PydicomCharsetFiles, EncodeThePs35ExamplesByteForByte) {
    int checked = 0;
    for (const CTextCase& c : m_cases) {
        if (c.tag != tagPatientName || (c.file != "chrH31.dcm" && c.file != "chrH32.dcm" && c.file != "chrI2.dcm"))
            continue;
        CValue value(c.vr);
        ASSERT_TRUE(value.Set(CString::FromUtf8(c.expected)));
        std::string raw = c.raw;
        if (!raw.empty() && raw.back() == ' ') raw.pop_back();
        EXPECT_EQ(Printable(Encode(c, value.GetString())), Printable(raw)) << c.file;
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

TEST_F(PydicomCharsetFiles, EveryValueEncodesBackToItself) {
    for (const CTextCase& c : m_cases) {
        const CString text = Decode(c);
        const std::string bytes = Encode(c, text);
        // CR LF comes back as the LF it was read as.
        const CString again =
            c.set->GetCharsetInfo().MultiByteToWideChar(bytes.data(), static_cast<unsigned>(bytes.size()), c.vr);
        EXPECT_EQ(again.ToUtf8(), text.ToUtf8())
            << c.file << " " << c.tag.ToString().ToUtf8() << " " << Printable(bytes);
    }
}

} // namespace
