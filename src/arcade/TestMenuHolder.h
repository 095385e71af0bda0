#pragma once
// Where the operator's test menu plugs into the arcade system. The arcade system starts it on
// entering the Test mode, runs it every frame of that mode and deletes it when the operator
// leaves; the menu edits the configuration record it is given and saves it itself.
#include <cstdint>

class ConfigRecord;

class TestMenuHolder {
 public:
  virtual ~TestMenuHolder() = default;
  // Builds the menu over the arcade system's configuration record.
  virtual void Start(ConfigRecord& config) = 0;
  // One frame of the menu; non-zero when the operator left test mode.
  virtual int32_t Update() = 0;
  // Deletes the menu (nothing when there is none).
  virtual void Delete() = 0;
  virtual int32_t HasMenu() const = 0;
};
