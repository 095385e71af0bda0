/*
 * Keeps the one registered error callback in an atomic so any thread can report through it or
 * replace it. KitFormat turns a message into text by filling its fields with the two values in
 * order.
 */
#include "platform/audio/KitError.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

std::atomic<KitErrorCallback> g_callback{nullptr};

// Appends text to out, keeping room for the terminator.
void Append(char* out, size_t capacity, size_t& length, const char* text) {
  // Stops quietly at capacity minus one, truncating the text.
  for (; *text != '\0' && length + 1 < capacity; ++text) out[length++] = *text;
}

}  // namespace

void KitSetErrorCallback(KitErrorCallback callback) { g_callback.store(callback); }

void KitError(const char* format, KitArg a, KitArg b) {
  KitErrorCallback callback = g_callback.load();
  if (callback != nullptr) callback(format, a, b);
}

size_t KitFormat(char* out, size_t capacity, const char* format, KitArg a, KitArg b) {
  // With zero capacity nothing is written, not even the terminator.
  if (capacity == 0) return 0;
  size_t length = 0;
  const KitArg args[2] = {a, b};
  int next = 0;
  for (const char* p = format; *p != '\0' && length + 1 < capacity; ++p) {
    // A lone % at the end of the format is copied as it stands.
    if (*p != '%' || p[1] == '\0') {
      out[length++] = *p;
      continue;
    }
    ++p;
    if (*p == '%') {
      out[length++] = '%';
      continue;
    }
    // Only %d and %s appear in kit messages; the values are taken in order.
    const KitArg arg = next < 2 ? args[next] : KitArg();
    ++next;
    char number[32];
    if (*p == 's') {
      Append(out, capacity, length, arg.text != nullptr ? arg.text : "(null)");
    } else {
      std::snprintf(number, sizeof number, "%" PRId64, arg.number);
      Append(out, capacity, length, number);
    }
  }
  // The loop keeps length below capacity, so the terminator always fits.
  out[length] = '\0';
  return length;
}

}  // namespace platform
