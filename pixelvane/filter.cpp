#include "pixelvane/filter.h"

#include "basecraft/eventlog.h"
#include "basecraft/filestore.h"
#include "basecraft/gkey.h"

CVFilter::CVFilter(const CString& type, const CString& name) : m_name(name), m_type(type) {}

bool CVFilter::IsEqual(const CVFilter* other) const {
    return other && other->m_type.CompareNoCase(m_type) == 0 && other->m_name.CompareNoCase(m_name) == 0;
}

bool CVFilter::SaveToRegistry(CGKey* key) const {
    return key->SetTagCString(L"Name", m_name) && key->SetTagCString(L"Type", m_type);
}

void CVFilter::ProcessMetaData(CCodecMetaData*) const {}

void CVFilter::LogUnhandledFormat(const CCodecMetaData& format) {
    NGEventLog::LogIf(NGEventLog::Error, 11621, [&] {
        return NGEventLog::CMessage(L"%1: cannot handle pixel format for filtering") << format;
    });
}

CFileStore CVFilter::Process(CFileStore source, const CCodecMetaData& format) const {
    const UINT length = source.GetLength();
    const BYTE* in = source.GetData();
    if (!in) return CFileStore();
    // Every filter reads whole planes: a buffer shorter than its format says
    // is refused rather than read past its end.
    const LONGLONG frameBytes = format.GetByteSize();
    if (frameBytes <= 0 || static_cast<ULONGLONG>(frameBytes) > length) return CFileStore();

    if (format.m_bPerPlane || format.m_nSamplesPerPixel == 1) {
        CFileStore out = CFileStore::CreateMemory(length);
        if (!DoProcessFilter(out.GetData(), in, format)) return CFileStore();
        return out;
    }
    if (format.m_ePhotoInterp != PI_RGB || format.m_nSamplesPerPixel != 3) return CFileStore();
    if (format.m_nBitsAllocated != 8) {
        // Moving 16-bit samples byte by byte would mix their halves.
        LogUnhandledFormat(format);
        return CFileStore();
    }
    const std::size_t pixels = static_cast<std::size_t>(format.m_size.cx) * static_cast<std::size_t>(format.m_size.cy);
    CFileStore planes = CFileStore::CreateMemory(length);
    BYTE* p = planes.GetData();
    for (std::size_t i = 0; i < pixels; ++i)
        for (std::size_t s = 0; s < 3; ++s) p[s * pixels + i] = in[i * 3 + s];
    CCodecMetaData planar = format;
    planar.m_bPerPlane = true;
    CFileStore filtered = CFileStore::CreateMemory(length);
    if (!DoProcessFilter(filtered.GetData(), p, planar)) return CFileStore();
    CFileStore out = CFileStore::CreateMemory(length);
    const BYTE* f = filtered.GetData();
    BYTE* o = out.GetData();
    for (std::size_t i = 0; i < pixels; ++i)
        for (std::size_t s = 0; s < 3; ++s) o[i * 3 + s] = f[s * pixels + i];
    return out;
}
