// CDSetAsImage: an image that is only a view over a data set someone else
// owns, for image code run on a copied set; the set outlives the view.
#pragma once

#include "modelcore/image.h"

class CDSetAsImage : public CDImage {
public:
    explicit CDSetAsImage(NDcm::CSet* set);
    ~CDSetAsImage() override;
};
