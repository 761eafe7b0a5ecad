/*
 * Instantiates the message template for both message classes and defines their constructors, which
 * only store what the handler reads back.
 */
#include "gatekeep/authmessages.h"

#include <utility>

// The subjects of both messages live in this library.
template class TMsg<CMsgAuthentication>;
template class TMsg<CMsgSession>;

CMsgAuthentication::CMsgAuthentication(int kind) : m_kind(kind) {}

// Only the pointer is kept, so the event must outlive the message.
CMsgAuthentication::CMsgAuthentication(int kind, CEvent* done) : m_kind(kind), m_done(done) {}

CMsgAuthentication::CMsgAuthentication(int kind, CString text) : m_kind(kind), m_text(std::move(text)) {}

CMsgSession::CMsgSession(int kind) : m_kind(kind) {}

CMsgSession::CMsgSession(int kind, bool flag, long value) : m_kind(kind), m_flag(flag), m_value(value) {}
