// CStudyDeleterArcheon: the RIS layer's deleter of studies, series and
// images held by the enterprise archive. Each deletion is one N-EVENT-
// REPORT of the system's study-deletion class per kind of item on an
// association opened at the first deletion and kept for the later ones;
// the client's list is told of the change afterwards.
#pragma once

#include "orderlink/studydeleter.h"

#include <memory>

class CClientArcheon;
class IDcmAssocRQ;

class CStudyDeleterArcheon : public CRStudyDeleter {
public:
    // The system's study-deletion SOP class.
    static constexpr const wchar_t* kDeletionClass = L"1.2.999.31.4107.3.1.2.3.1";

    // client: not owned; it must outlive the deleter.
    explicit CStudyDeleterArcheon(CClientArcheon* client);
    ~CStudyDeleterArcheon() override;
    CStudyDeleterArcheon(const CStudyDeleterArcheon&) = delete;
    CStudyDeleterArcheon& operator=(const CStudyDeleterArcheon&) = delete;

    // The series (items of type 10) and images (type 12) among the items,
    // or the whole study when there are none; true when every request
    // succeeded. Nothing is sent, and nobody told, without an association.
    bool Delete(const CGUID& study, const RGR<IRisBase>& items) override;

private:
    bool CreateAssociation();

    std::unique_ptr<IDcmAssocRQ> m_association;
    CClientArcheon* m_client;
};
