#include "platform/permgate/permgate.h"

IIdentity::~IIdentity() = default;
IPrincipal::~IPrincipal() = default;

CString CNoIdentity::GetName() const { return L"Anonymous"; }
CString CNoIdentity::GetInfo() const { return L"Anonymous user (no log-on)"; }

CNoPrincipal::CNoPrincipal(IIdentity* identity) : m_identity(identity) {}
