#pragma once
// The audio kit's error channel. Every kit call reports an error word (0 success, -1 request
// refused, -2 missing manager or null argument, -3 out of memory) and may report a message
// through the one registered callback: a format text with a code, a colon and the text, and two
// values that fill its %d and %s fields.
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int32_t kKitOk = 0;
constexpr int32_t kKitRefused = -1;
constexpr int32_t kKitMissing = -2;
constexpr int32_t kKitNoMemory = -3;

// One value of a kit message: a number for %d, a text for %s.
struct KitArg {
  KitArg() = default;
  KitArg(int64_t value) : number(value) {}
  KitArg(int32_t value) : number(value) {}
  KitArg(uint32_t value) : number(value) {}
  KitArg(const char* value) : text(value) {}
  int64_t number = 0;
  const char* text = nullptr;
};

using KitErrorCallback = void (*)(const char* format, KitArg a, KitArg b);

void KitSetErrorCallback(KitErrorCallback callback);
// Sends a message to the registered callback; without one the message is dropped.
void KitError(const char* format, KitArg a = {}, KitArg b = {});
// Writes the message with its values into out (always terminated); returns the text length.
size_t KitFormat(char* out, size_t capacity, const char* format, KitArg a, KitArg b);

}  // namespace platform
