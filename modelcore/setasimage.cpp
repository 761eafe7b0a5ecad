#include "modelcore/setasimage.h"

#include "tagstream/set.h"

CDSetAsImage::CDSetAsImage(NDcm::CSet* set) : CDImage(std::unique_ptr<NDcm::CSet>(set)) {}

// The set goes back to its owner before the image lets go of its data.
CDSetAsImage::~CDSetAsImage() { (void)ReleaseSet(); }
