/*
 * Forwards a member's name and peer id to its connection, giving an empty name or id 0 while none
 * is set.
 */
#include "net/lan/MatchMember.h"

#include "net/lan/LanConnection.h"

const char* MatchMember::GetName() const {
  return connection_ != nullptr ? connection_->GetName() : "";
}

void MatchMember::SetName(const char* name) {
  if (connection_ != nullptr) connection_->SetName(name);
}

uint32_t MatchMember::GetPeerId() const {
  return connection_ != nullptr ? *connection_->GetId() : 0;
}
