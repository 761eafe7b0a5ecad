// CMsgSpineLogoff: says that the PACS user has logged off. The connection
// manager sends it on its own thread when it forgets the user's
// credentials; observers attach through the class's subject.
#pragma once

#include "basecraft/messages.h"

class CMsgSpineLogoff : public TMsg<CMsgSpineLogoff> {
public:
    explicit CMsgSpineLogoff(bool value) : m_value(value) {}
    bool GetValue() const { return m_value; }

private:
    bool m_value;
};
