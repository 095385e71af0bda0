#pragma once
// What the session knows of the cabinet behind one connection: its group and whether it has
// entered for a match.
#include <cstdint>

class LanConnection;

class MatchMember {
 public:
  virtual ~MatchMember() = default;
  // The connection's name, or an empty text.
  virtual const char* GetName() const;
  virtual int32_t GetGroup() const { return group_; }
  virtual int32_t GetEntered() const { return entered_; }
  // Renames the connection.
  virtual void SetName(const char* name);
  virtual void SetGroup(int32_t group) { group_ = group; }
  virtual void SetEntered(int32_t entered) { entered_ = entered; }
  virtual void Reset() {
    group_ = 0;
    entered_ = 0;
    connection_ = nullptr;
  }
  virtual LanConnection* GetConnection() const { return connection_; }
  virtual void SetConnection(LanConnection* connection) { connection_ = connection; }
  // The connection's peer id; 0 for a free record.
  uint32_t GetPeerId() const;

 private:
  int32_t group_ = 0;
  int32_t entered_ = 0;
  LanConnection* connection_ = nullptr;
};
