/*
 * Reads each file of the colour-table directory once, in the private constructor, and afterwards
 * only answers lookups between file names and palette objects from the map. Files added to the
 * directory later are not seen until the process restarts.
 */
#include "common/imagesettings/palettecolorlutrepository.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"

#include <memory>

CPaletteColorLUTRepository* CPaletteColorLUTRepository::Instance() {
    // The first caller reads the directory; the others wait for it.
    static std::unique_ptr<CPaletteColorLUTRepository> s_instance(new CPaletteColorLUTRepository());
    return s_instance.get();
}

CPaletteColorLUTRepository::CPaletteColorLUTRepository() {
    CGKey key;
    CString directory = L"%PROGRAMDIR%/ColorTables";
    // The built-in default contains a %PROGRAMDIR% placeholder, so it has to be expanded here when
    // there is no application key to ask.
    if (key.OpenApp(CString(), false, false)) directory = key.GetTagCString(L"ColorTableDirectory", directory, true);
    else CGKey::ExpandString(&directory);

    RG<CString> files;
    NGFileUtils::GetFileList(&files, directory + L"/*.*", false, false);
    for (int i = 0; i < files.GetSize(); ++i) {
        const CString path = directory + L"/" + files[i];
        if (ref_ptr<const CDPaletteColorLUT> lut = CDPaletteColorLUT::CreateFromFile(path)) {
            // The key is the bare file name without the directory, which is what FromString
            // expects and ToString returns. An unreadable file is logged and skipped without
            // stopping the others.
            m_luts[files[i]] = lut;
            continue;
        }
        NGEventLog::LogIf(NGEventLog::Error, 31336,
                          [&] { return NGEventLog::CMessage(L"%1: failed to read PALETTE COLOR LUT") << path; });
    }
}

CPaletteColorLUTRepository::~CPaletteColorLUTRepository() = default;

void CPaletteColorLUTRepository::GetAllColorLUTs(RGR<const CDPaletteColorLUT>* luts) const {
    luts->RemoveAll();
    for (const auto& [name, lut] : m_luts) luts->Add(lut.get());
}

ref_ptr<const CDPaletteColorLUT> CPaletteColorLUTRepository::FromString(const CString& name) const {
    const auto at = m_luts.find(name);
    return at == m_luts.end() ? ref_ptr<const CDPaletteColorLUT>() : at->second;
}

CString CPaletteColorLUTRepository::ToString(const CDPaletteColorLUT* lut) const {
    // Palettes are compared by address, so an equal palette loaded elsewhere has no name; a null
    // one gives an empty string too.
    for (const auto& [name, stored] : m_luts)
        if (lut && stored.get() == lut) return name;
    return CString();
}

ref_ptr<const CDPaletteColorLUT> CPaletteColorLUTRepository::GetDefault(const CDImage*) const {
    return ref_ptr<const CDPaletteColorLUT>();
}
