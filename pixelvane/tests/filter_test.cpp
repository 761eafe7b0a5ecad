// The filter factory and its configuration keys, the filters' pixel formats,
// and the formats they refuse.
#include "pixelvane/filterfactory.h"
#include "pixelvane/filterkernel.h"

#include "registry_fixture.h"
#include "testsupport/filestorebytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace filter_test {

// The tests build filters through the one factory, by type name, from coefficients in code or from
// a registry key, and check what comes out. Small helpers unpack a filter's coefficients and fill
// in a pixel format, so that each case states only what matters to it. The first two tests work in
// memory: identity and equality of filters, the output format, small planes and interleaved
// colour. The FilterKeys tests need the registry fixture, since they write keys, read them back
// both through the factory and through the sqlite3 program, and collect logged errors.
CVFilterFactory& Factory() { return *CVFilterFactory::Instance(); }

// Gives null both for an empty reference and for a filter that is not a kernel. The pointer is
// borrowed, so the filter must stay referenced while it is used.
const CVFilterKernel* Kernel(const ref_ptr<const CVFilter>& filter) {
    return dynamic_cast<const CVFilterKernel*>(filter.get());
}

// An empty vector means the filter is no kernel, so a comparison with expected coefficients fails
// instead of reading through null. The coefficients come row after row.
std::vector<int> Coefficients(const ref_ptr<const CVFilter>& filter) {
    const CVFilterKernel* k = Kernel(filter);
    return k ? k->GetKernel().Vector() : std::vector<int>();
}

// The samples sit at the low end of their allocation: 12 stored bits give high bit 11. The size is
// given as width, then height.
CCodecMetaData Format(EPhotoInterp pi, int allocated, int stored, int samples, bool planar, int w, int h,
                      bool isSigned = false) {
    CCodecMetaData f;
    f.m_ePhotoInterp = pi;
    f.m_nBitsAllocated = allocated;
    f.m_nBitsStored = stored;
    f.m_nHighBit = stored - 1;
    f.m_bSigned = isSigned;
    f.m_size = CSize(w, h);
    f.m_nSamplesPerPixel = samples;
    f.m_bPerPlane = planar;
    return f;
}

TEST(FilterFactory, TypesNamesRealKernelsAndFormats) {
    // Type names given in code match by exact case. The next line shows that a kernel cannot be
    // made from type and name alone, as there would be no coefficients.
    EXPECT_FALSE(Factory().CreateFilter(L"median", L"m"));
    EXPECT_FALSE(Factory().CreateFilter(L"KERNEL", L"k"));
    const auto median = Factory().CreateFilter(L"MEDIAN", L"Smooth");
    ASSERT_TRUE(median);
    EXPECT_EQ(median->GetFilterType(), L"MEDIAN");
    EXPECT_EQ(median->GetFilterName(), L"Smooth");
    EXPECT_EQ(Factory().CreateFilter(L"MINIMUM", L"")->GetFilterType(), L"MINIMUM");
    EXPECT_EQ(Factory().CreateFilter(L"MAXIMUM", L"")->GetFilterType(), L"MAXIMUM");
    // Names compare without regard to case, but the type has to match too.
    EXPECT_TRUE(median->IsEqual(Factory().CreateFilter(L"MEDIAN", L"SMOOTH").get()));
    EXPECT_FALSE(median->IsEqual(Factory().CreateFilter(L"MAXIMUM", L"Smooth").get()));
    EXPECT_FALSE(median->IsEqual(nullptr));

    const double ninth[9] = {1 / 9., 1 / 9., 1 / 9., 1 / 9., 1 / 9., 1 / 9., 1 / 9., 1 / 9., 1 / 9.};
    const auto real = Factory().CreateKernelFilter(L"Mean", 3, 3, ninth);
    // 65536 / 9 is 7281.8, so the expected 7282 shows that real coefficients are scaled and
    // rounded; cutting off the fraction would give 7281.
    EXPECT_EQ(Coefficients(real), std::vector<int>(9, 7282));
    // A kernel read from a key behaves differently: there even sizes grow by one, as the
    // FilterKeys test checks.
    const auto even = Factory().CreateKernelFilter(L"Even", 2, 4, RG<int>{1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(Kernel(even)->GetKernelRowCount(), 2) << "sizes given in code are kept";
    EXPECT_EQ(Kernel(even)->GetKernelColumnCount(), 4);
    // Kernels are equal by name, type, size and every coefficient.
    EXPECT_TRUE(even->IsEqual(Factory().CreateKernelFilter(L"EVEN", 2, 4, RG<int>{1, 2, 3, 4, 5, 6, 7, 8}).get()));
    // The same eight coefficients with rows and columns swapped: the size alone makes the kernels
    // differ.
    EXPECT_FALSE(even->IsEqual(Factory().CreateKernelFilter(L"Even", 4, 2, RG<int>{1, 2, 3, 4, 5, 6, 7, 8}).get()));
    EXPECT_FALSE(even->IsEqual(Factory().CreateKernelFilter(L"Even", 2, 4, RG<int>{1, 2, 3, 4, 5, 6, 7, 9}).get()));

    EXPECT_TRUE(CVFilterKernel::IsSymmetric(nullptr, CSize(0, 0)));
    // The rows of sym are 1 2 1, 3 4 3 and 1 2 1, which mirror left to right and top to bottom.
    // Swapping rows with columns would change them (2 against 3), so that is not what symmetric
    // asks for. In lop only the last corner differs.
    const int sym[] = {1, 2, 1, 3, 4, 3, 1, 2, 1}, lop[] = {1, 2, 1, 3, 4, 3, 1, 2, 2};
    EXPECT_TRUE(CVFilterKernel::IsSymmetric(sym, CSize(3, 3)));
    EXPECT_FALSE(CVFilterKernel::IsSymmetric(lop, CSize(3, 3)));

    // A kernel's output fills the allocation; rank filters keep the format.
    CCodecMetaData f = Format(PI_MONOCHROME2, 16, 12, 1, false, 4, 4);
    real->ProcessMetaData(&f);
    EXPECT_EQ(f.m_nBitsAllocated, 16);
    EXPECT_EQ(f.m_nBitsStored, 16);
    EXPECT_EQ(f.m_nHighBit, 15);
    // ProcessMetaData changes the format in place, so the median needs its own copy of the 12-bit
    // format to show that it keeps 12 bits.
    CCodecMetaData g = Format(PI_MONOCHROME2, 16, 12, 1, false, 4, 4);
    median->ProcessMetaData(&g);
    EXPECT_EQ(g, Format(PI_MONOCHROME2, 16, 12, 1, false, 4, 4));
}

TEST(FilterFactory, SmallPlanesAndInterleavedColour) {
    // Too small for the border: unchanged.
    const std::string narrow = {1, 9, 2, 8, 3, 7, 4, 6};
    // Both shapes hold the same 8 bytes, first with a width of 2, then with a height of 2, so each
    // dimension is checked by itself.
    for (const CSize& size : {CSize(2, 4), CSize(4, 2)}) {
        const auto out = Factory().CreateFilter(L"MEDIAN", L"")->Process(
            NTest::Store(narrow), Format(PI_MONOCHROME2, 8, 8, 1, false, size.cx, size.cy));
        EXPECT_EQ(NTest::Bytes(out), narrow);
    }
    // Interleaved 8-bit RGB: each colour plane is filtered on its own.
    std::string rgb, planes[3];
    for (int i = 0; i < 25; ++i)
        for (int s = 0; s < 3; ++s) {
            // The remainder keeps values within 0 to 250, so they fit a byte: pixel 5 of plane 1
            // gives 185 + 91 = 276, stored as 25. The same sample goes to the interleaved buffer
            // and to its own plane.
            const char v = static_cast<char>((i * 37 + s * 91) % 251);
            rgb += v;
            planes[s] += v;
        }
    const auto max = Factory().CreateFilter(L"MAXIMUM", L"");
    const std::string filtered = NTest::Bytes(max->Process(NTest::Store(rgb), Format(PI_RGB, 8, 8, 3, false, 5, 5)));
    // The loop below indexes the filtered bytes, so a wrong size has to stop the test here.
    ASSERT_EQ(filtered.size(), rgb.size());
    for (int s = 0; s < 3; ++s) {
        const std::string plane =
            NTest::Bytes(max->Process(NTest::Store(planes[s]), Format(PI_MONOCHROME2, 8, 8, 1, false, 5, 5)));
        // Sample s of pixel i lies at i * 3 + s; for pixel 7 and plane 1 that is byte 22.
        for (int i = 0; i < 25; ++i) EXPECT_EQ(filtered[static_cast<std::size_t>(i * 3 + s)], plane[static_cast<std::size_t>(i)]);
    }
    // Other interleaved colour: nothing.
    EXPECT_FALSE(max->Process(NTest::Store(rgb), Format(PI_YBR_FULL, 8, 8, 3, false, 5, 5)).HasFile());
    // The 25 extra bytes bring the buffer to 100, the full 5 x 5 x 4, so the refusal is due to the
    // format and not to a short buffer.
    EXPECT_FALSE(max->Process(NTest::Store(rgb + std::string(25, 0)), Format(PI_ARGB, 8, 8, 4, false, 5, 5)).HasFile());
    // A buffer shorter than its format: refused, not read past its end.
    EXPECT_FALSE(max->Process(NTest::Store(std::string(20, 1)), Format(PI_MONOCHROME2, 8, 8, 1, false, 5, 5)).HasFile());
}

class FilterKeys : public NTest::CRegistryTest {};

TEST_F(FilterKeys, KernelsReadAndWrittenAsTheFilterSetsKeepThem) {
    CGKey key = MachineKey(L"Filters\\Edge");
    const auto four = Factory().CreateKernelFilter(L"Four", 4, 4, RG<int>{1, -2, 3, 40, 5, 6, 7, 8, 9, 10, 11, 12,
                                                                          13, 14, 15, -160});
    ASSERT_TRUE(four->SaveToRegistry(&key));
    // The multi-string's lines are separated by NULs, which the shell
    // would cut: read it in hexadecimal.
    std::string out;
    // Standard error is joined to the output so that a failure message shows why sqlite3 did not
    // run.
    ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() +
                             "' \"SELECT name, hex(data) FROM vals WHERE name IN "
                             "('Name','Type','KernelRows','KernelColumns','KernelCoef') ORDER BY id\" 2>&1",
                         &out),
              0)
        << "sqlite3 is needed: " << out;
    std::string values;
    for (std::size_t at = 0; at < out.size();) {
        // The last line may lack a newline, and its end is then the end of the output. A line
        // without a bar ends the loop.
        const std::size_t bar = out.find('|', at), end = std::min(out.find('\n', at), out.size());
        if (bar == std::string::npos || bar > end) break;
        values += out.substr(at, bar - at) + "=";
        // Two hexadecimal digits make one character: Type|4B45524E454C becomes Type=KERNEL; and a
        // NUL between lines becomes a bar.
        for (std::size_t i = bar + 1; i + 1 < end; i += 2) {
            const char c = static_cast<char>(std::stoi(out.substr(i, 2), nullptr, 16));
            values += c ? c : '|';
        }
        values += ";";
        at = end + 1;
    }
    EXPECT_EQ(values, "Name=Four;Type=KERNEL;KernelRows=4;KernelColumns=4;"
                      "KernelCoef=1 -2 3 40|5 6 7 8|9 10 11 12|13 14 15 -160|;")
        << out;
    const auto back = Factory().CreateFilter(key);
    ASSERT_TRUE(Kernel(back));
    EXPECT_EQ(back->GetFilterName(), L"Four");
    // The 4 x 4 kernel comes back as 5 x 5: each row gains a zero at its end and a row of zeros
    // follows, 25 coefficients in all.
    EXPECT_EQ(Coefficients(back), (std::vector<int>{1, -2, 3, 40, 0, 5, 6, 7, 8, 0, 9, 10, 11, 12, 0, 13, 14, 15,
                                                    -160, 0, 0, 0, 0, 0, 0}));

    // Sizes, separators and surplus rows, as the filter sets' keys hold them.
    const struct {
        DWORD rows, columns;
        std::vector<const wchar_t*> lines;
        // Even sizes go up to the next odd one, so 4 x 2 becomes 5 x 3, while 1, 3 and 5 stay.
        int wantRows, wantColumns;
        // Missing numbers and rows read as zero, and surplus ones are dropped. Several spaces
        // separate like one, but a tab does not: 1, tab, 2 gives only the 1. In " -7 +8 x9 5" the
        // third entry is no number and counts as 0, and the 5 lies beyond the three columns.
        std::vector<int> want;
    } cases[] = {
        {4, 2, {L"1 2", L"3 4"}, 5, 3, {1, 2, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1, 3, {L"1  2"}, 1, 3, {1, 2, 0}},
        {1, 3, {L"1\t2"}, 1, 3, {1, 0, 0}},
        {1, 3, {L" -7 +8 x9 5"}, 1, 3, {-7, 8, 0}},
        {1, 1, {L"5", L"6", L"7", L"8", L"9", L"10"}, 1, 1, {5}},
        {5, 1, {L"1", L"2", L"3", L"4", L"5", L"6"}, 5, 1, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        // The 4 x 2 case shows as 42; the three 1 x 3 cases share 13, so the coefficients in the
        // message tell them apart.
        SCOPED_TRACE(c.rows * 10 + c.columns);
        // Every round overwrites the sizes and coefficients in the same key; name and type remain
        // from the first save.
        ASSERT_TRUE(key.SetTagDWORD(L"KernelRows", c.rows));
        ASSERT_TRUE(key.SetTagDWORD(L"KernelColumns", c.columns));
        RG<CString> lines;
        for (const wchar_t* l : c.lines) lines.Add(l);
        ASSERT_TRUE(key.SetTagRGCString(L"KernelCoef", lines));
        const auto k = Factory().CreateKernelFilter(key);
        ASSERT_TRUE(Kernel(k));
        EXPECT_EQ(Kernel(k)->GetKernelRowCount(), c.wantRows);
        EXPECT_EQ(Kernel(k)->GetKernelColumnCount(), c.wantColumns);
        EXPECT_EQ(Coefficients(k), c.want);
    }
    // Sizes are held within 1 to 255: 0 rows become 1 and 300 columns become 255.
    ASSERT_TRUE(key.SetTagDWORD(L"KernelRows", 0));
    ASSERT_TRUE(key.SetTagDWORD(L"KernelColumns", 300));
    const auto clamped = Factory().CreateKernelFilter(key);
    EXPECT_EQ(Kernel(clamped)->GetKernelRowCount(), 1);
    EXPECT_EQ(Kernel(clamped)->GetKernelColumnCount(), 255);

    // The type decides: "kernel" in any case, other types exactly.
    ASSERT_TRUE(key.SetTagCString(L"Type", L"kernel"));
    EXPECT_TRUE(Kernel(Factory().CreateFilter(key)));
    ASSERT_TRUE(key.SetTagCString(L"Type", L"median"));
    EXPECT_FALSE(Factory().CreateFilter(key));
    ASSERT_TRUE(key.SetTagCString(L"Type", L"MEDIAN"));
    // The name is still the one saved with the kernel, since only the type was rewritten.
    EXPECT_EQ(Factory().CreateFilter(key)->GetFilterName(), L"Four");
    ASSERT_TRUE(key.DeleteTag(L"Type"));
    EXPECT_FALSE(Factory().CreateFilter(key));
    ASSERT_TRUE(key.DeleteTag(L"KernelCoef"));
    EXPECT_FALSE(Factory().CreateKernelFilter(key));
}

TEST_F(FilterKeys, FormatsTheFiltersCannotHandleFailTheFrameWithOneError) {
    NTest::CLogCapture log(m_dir / "log.txt");
    // 50 bytes are exactly 5 x 5 samples of 16 bits, so the buffer is long enough and only the
    // format can be refused.
    const std::string bytes(2 * 5 * 5, '\x11');
    const ref_ptr<const CVFilter> filters[] = {
        Factory().CreateFilter(L"MEDIAN", L""), Factory().CreateFilter(L"MINIMUM", L""),
        Factory().CreateFilter(L"MAXIMUM", L""), Factory().CreateKernelFilter(L"k", 3, 3, RG<int>{1, 1, 1, 1, 1, 1, 1, 1, 1})};
    for (const auto& filter : filters) {
        SCOPED_TRACE(filter->GetFilterType().ToUtf8());
        // Not shown black: no pixels, so the viewport reports the failure.
        EXPECT_FALSE(filter->Process(NTest::Store(bytes), Format(PI_PALETTE_COLOR, 16, 16, 1, false, 5, 5)).HasFile());
    }
    // The kernel filter is at index 3. Three times the bytes fill a 5 x 5 image of three 16-bit
    // samples, so again the length is right.
    EXPECT_FALSE(filters[3]->Process(NTest::Store(bytes + bytes + bytes), Format(PI_RGB, 16, 16, 3, false, 5, 5))
                     .HasFile());
    const auto errors = log.Logged(11621);
    // Four palette refusals and one for RGB, each logged once. Stopping here on another count also
    // protects the indexing below, which relies on the order of the calls.
    ASSERT_EQ(errors.size(), 5u) << log.Text();
    EXPECT_NE(errors[0].find("PALETTE COLOR"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("cannot handle pixel format for filtering"), std::string::npos) << errors[0];
    EXPECT_NE(errors[4].find("RGB"), std::string::npos) << errors[4];
}

} // namespace filter_test
