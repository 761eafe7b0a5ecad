// NDcm::EQueryLevel: the level of a DICOMDIR record or a query: patient,
// study, series or image (every record below a series), 0 for the records
// of no level (the root).
#pragma once

namespace NDcm {

enum EQueryLevel : int {
    QueryLevelNone = 0,
    QueryLevelPatient = 1,
    QueryLevelStudy = 2,
    QueryLevelSeries = 3,
    QueryLevelImage = 4,
};

} // namespace NDcm
