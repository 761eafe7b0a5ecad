// CDConvertPixelDataVisitor: walks a tree and rewrites the pixel data of
// every image stored in one of the PACS private compressions as Explicit
// VR Little Endian, keeping its SOP class. An image whose conversion fails
// stays as it was; the walk goes on and the visitor lists it.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "modelcore/treevisitor.h"
#include "platform/cstring.h"

class CDConvertPixelDataVisitor : public CDTreeVisitor {
public:
    // Encoded frames wait in files of the work directory, made when
    // missing; without one (or when it cannot be made) they stay in memory.
    explicit CDConvertPixelDataVisitor(const CString& workDirectory);
    CDConvertPixelDataVisitor(const CDConvertPixelDataVisitor&) = default;
    CDConvertPixelDataVisitor& operator=(const CDConvertPixelDataVisitor&) = default;
    ~CDConvertPixelDataVisitor() override;

    const CString& GetWorkDirectory() const { return m_workDirectory; }
    // The SOP Instance UIDs of the images whose conversion failed, in the
    // order they were met.
    const RG<CGUID>& GetFailedImages() const { return m_failed; }

private:
    bool OnImage(CDImage* image) override;

    CString m_workDirectory;
    RG<CGUID> m_failed;
};
