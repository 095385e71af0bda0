// Backup files as the store reads them: the input is the plain content of one generation (it is
// encrypted before it is served, so short runs reach the header and payload checks), served from
// memory as the only file of a record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/backup/BackupStore.h"
#include "platform/crypto/PassPhrase.h"
#include "platform/system/DataDrive.h"

namespace {

class MemoryDrive : public platform::DataDrive {
 public:
  std::vector<uint8_t> file;
  bool FreeBytes(const char*, uint64_t* bytes) override {
    *bytes = 0;
    return true;
  }
  int Create(const char*) override { return platform::kNoDriveFile; }
  int64_t Write(int, const void*, uint32_t) override { return -1; }
  bool Flush(int) override { return false; }
  void Close(int) override {}
  bool Replace(const char*, const char*) override { return false; }
  bool Remove(const char*) override { return true; }
  int OpenRead(const char*) override { return 3; }
  int64_t Size(int) override { return static_cast<int64_t>(file.size()); }
  int64_t Read(int, void* buffer, uint32_t size, uint64_t offset) override {
    if (offset >= file.size()) return 0;
    const size_t n = std::min<size_t>(size, file.size() - offset);
    std::memcpy(buffer, file.data() + offset, n);
    return static_cast<int64_t>(n);
  }
  bool Search(const char*, Visitor visit, void* context) override {
    visit(context, "fz_20000101000000.dat");
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryDrive drive;
  drive.file.assign(data, data + size);
  platform::Rc4Cipher cipher = platform::BackupCipher();
  cipher.Crypt(drive.file.data(), drive.file.size());
  platform::SetDataDrive(&drive);
  uint8_t buffer[256];
  uint32_t length = 0;
  BackupGenerations generations;
  BackupStore::ReadNewest(u"dat", buffer, generations, u"fz", sizeof(buffer), &length, nullptr);
  platform::SetDataDrive(nullptr);
  return 0;
}
