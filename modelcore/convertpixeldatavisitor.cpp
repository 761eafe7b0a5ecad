/*
 * Converts the pixel data of images in one of seven private transfer syntaxes while a tree is
 * walked; images in other syntaxes are left alone. The constructor settles where the conversion
 * may put its files, and OnImage then works image by image. Failures are logged and gathered in a
 * list for the caller to read after the walk.
 */
#include "modelcore/convertpixeldatavisitor.h"

#include "basecraft/fileutils.h"
#include "basecraft/guidts.h"
#include "modelcore/image.h"
#include "modelcore/modellog.h"

namespace {

using NGEventLog::CMessage;

bool IsPrivateCompression(const CGUID& ts) {
    for (const CGUID* syntax :
         {&NDcm::uidTSOstrelPressivo20, &NDcm::uidTSOstrelPressivo21, &NDcm::uidTSOstrelPressivo22,
          &NDcm::uidTSOstrelPressivo23, &NDcm::uidTSOstrelPressivo29, &NDcm::uidTSOstrelClarivo, &NDcm::uidTSPressivo})
        if (ts == *syntax) return true;
    return false;
}

} // namespace

CDConvertPixelDataVisitor::CDConvertPixelDataVisitor(const CString& workDirectory) {
    if (workDirectory.IsEmpty()) return;
    if (NGFileUtils::CreateDirectoryW(workDirectory)) {
        // Set only once the directory exists; an empty m_workDirectory is what selects conversion
        // in memory.
        m_workDirectory = workDirectory;
        return;
    }
    NModelLog::Log(NGEventLog::Error, 13647, [&] {
        return CMessage(L"failed to create work directory (%1) for pixeldata conversion. Proceeding with in-memory "
                        L"conversion")
               << workDirectory;
    });
}

CDConvertPixelDataVisitor::~CDConvertPixelDataVisitor() = default;

bool CDConvertPixelDataVisitor::OnImage(CDImage* image) {
    // Read before the conversion, which may change the SOP class, so that it can be put back
    // below.
    const CGUID sopClass = image->GetUID(NDcm::tagSOPClassUID);
    if (!IsPrivateCompression(image->GetTransferSyntax())) return true;
    if (!image->ConvertPixelData(NDcm::uidTSExplicitLittleEndian, CString(), true, m_workDirectory)) {
        m_failed.Add(image->GetInstanceUID());
        NModelLog::Log(NGEventLog::Error, 13650, [&] {
            return CMessage(L"%1: pixel data conversion to explicit little endian failed, image left unchanged")
                   << image->GetInstanceUID().ToString();
        });
    }
    if (!(image->GetUID(NDcm::tagSOPClassUID) == sopClass)) image->InsertValue(NDcm::tagSOPClassUID, sopClass);
    return true;
}
