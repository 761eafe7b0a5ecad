// NDcm::EDataStatus: whether a DICOM object, or a container of the object
// tree, is new, as it was loaded or stored, or changed since then. Savers
// write what is not unchanged and then mark it unchanged.
#pragma once

namespace NDcm {

enum EDataStatus {
    dataCreated = 0, // built in memory, never stored
    dataUnchanged = 1, // as loaded or last stored
    dataChanged = 2, // changed since it was loaded or stored
};

} // namespace NDcm
