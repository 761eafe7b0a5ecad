// The four filters beside numpy on pydicom images: every case of
// filter_peer.py is loaded, filtered through the factory and compared with
// numpy's result sample by sample, borders included.
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "pixelvane/filterfactory.h"

#include "testsupport/filestorebytes.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace filterpeer_test {

// A Python script writes images, expected results and a list of cases into a temporary directory,
// and the test runs each case through the product's filters. Each line of the list becomes a
// CPeerCase, MakeFilter turns that into a filter, and Sample reads both results in the image's own
// format. The script must have succeeded before the list is read.
struct CPeerCase {
    std::string name, image, expected, type;
    int rows = 0, columns = 0;
    std::vector<std::string> coefficients;
};

ref_ptr<const CVFilter> MakeFilter(const CPeerCase& c) {
    CVFilterFactory* factory = CVFilterFactory::Instance();
    if (c.type == "KERNEL") {
        RG<int> k;
        for (const std::string& v : c.coefficients) k.Add(std::stoi(v));
        return factory->CreateKernelFilter(CString::FromUtf8(c.name), c.rows, c.columns, k);
    }
    // Real coefficients are passed as a bare pointer without a length, so the case must list rows
    // times columns of them.
    if (c.type == "REAL") {
        std::vector<double> k;
        for (const std::string& v : c.coefficients) k.push_back(std::stod(v));
        return factory->CreateKernelFilter(CString::FromUtf8(c.name), c.rows, c.columns, k.data());
    }
    return factory->CreateFilter(CString::FromUtf8(c.type), CString::FromUtf8(c.name));
}

// Sample i of a little-endian buffer in the format's own type.
int Sample(const std::string& bytes, std::size_t i, const CCodecMetaData& format) {
    if (format.m_nBitsAllocated == 8)
        return format.m_bSigned ? static_cast<int8_t>(bytes[i]) : static_cast<uint8_t>(bytes[i]);
    // The low byte comes first: B8 FB gives FBB8, or 64440, which a signed format reads as -1096.
    // The casts to unsigned bytes keep a negative char from spreading its sign into the upper
    // bits.
    const unsigned v = static_cast<uint8_t>(bytes[2 * i]) | static_cast<unsigned>(static_cast<uint8_t>(bytes[2 * i + 1])) << 8;
    return format.m_bSigned ? static_cast<int16_t>(v) : static_cast<int>(v);
}

TEST(FilterPeer, EveryFilterEqualsNumpyOnPydicomImages) {
    NTest::CTempDir dir;
    std::string out;
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_FILTER_PEER + " " + dir.Path() + " 2>&1", &out), 0)
        << "numpy and pydicom are needed (" << LV_PYDICOM_PYTHON << "): " << out;
    std::vector<CPeerCase> cases;
    for (const std::string& line : NTest::ReadLines(dir / "cases.txt")) {
        std::istringstream in(line);
        CPeerCase c;
        in >> c.name >> c.image >> c.expected >> c.type >> c.rows >> c.columns;
        for (std::string v; in >> v;) c.coefficients.push_back(v);
        if (!c.name.empty()) cases.push_back(c);
    }
    // Without a fixed count, a short or empty list would let the test pass with little or nothing
    // compared.
    ASSERT_EQ(cases.size(), 16u);

    for (const CPeerCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDImage image{CString::FromUtf8(dir / c.image)};
        const CCodecMetaData& format = image.GetNormalizedMetaPixelData();
        const ref_ptr<const CVFilter> filter = MakeFilter(c);
        ASSERT_TRUE(filter);
        const CFileStore result = filter->Process(image.GetFrame(0).GetNormalizedPixelData(0), format);
        const std::string ours = NTest::Bytes(result);
        const std::string numpy = NTest::ReadFile(dir / c.expected);
        // Both buffers are indexed alike below, so their sizes must agree first.
        ASSERT_EQ(ours.size(), numpy.size());
        const int w = format.m_size.cx;
        int differing = 0;
        // With 16 bits allocated, 50 bytes give samples 0 to 24.
        for (std::size_t i = 0; i * format.m_nBitsAllocated / 8 < ours.size(); ++i) {
            const int a = Sample(ours, i, format), b = Sample(numpy, i, format);
            // Every difference is counted, but only the first three are reported with their
            // position.
            if (a != b && ++differing <= 3)
                ADD_FAILURE() << "at (" << i % w << ", " << i / w << "): ours " << a << ", numpy " << b;
        }
        EXPECT_EQ(differing, 0);
        if (c.name == "sobel12s") {
            // Index w + 1 is the pixel at (1, 1), the first one off the border. Its value is fixed
            // here, independently of numpy's result.
            EXPECT_EQ(Sample(ours, static_cast<std::size_t>(w) + 1, format), -1096);
        }
    }
}

} // namespace filterpeer_test
