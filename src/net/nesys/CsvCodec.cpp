/*
 * Converts text between UTF-8 and UTF-16, and reads and writes comma-separated lines of decimal
 * integers and double-quoted texts. CsvReader keeps a zero-terminated copy of the line and a
 * cursor into it. NextToken cuts each token by writing a zero over the comma after it, so the read
 * methods must be called in field order. A comma left at the cursor marks an empty field. ReadText
 * joins tokens back together until it finds a closing quote, then unquotes the text and converts
 * it through Utf8ToWide. CsvWriter grows one buffer, puts a comma before every field after the
 * first, and quotes texts, converting UTF-16 input through WideToUtf8.
 */
#include "net/nesys/CsvCodec.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nesys {
namespace {

// The system's base-10 parser with a 32-bit long: stops at the first character that is not
// part of the number and saturates out of range.
int64_t ParseDecimal(const char* text) {
  // With no end pointer, text without digits such as "" or "x" gives 0, and "3000000000" is
  // clamped to INT32_MAX.
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return value;
}

// "5000000000" saturates to UINT32_MAX. For "-5", strtoull negates the value without setting
// ERANGE, so it wraps to 4294967291, the same as casting -5.
uint32_t ParseUnsigned(const char* text) {
  errno = 0;
  const unsigned long long value = std::strtoull(text, nullptr, 10);
  if (errno == ERANGE || value > UINT32_MAX) {
    // A minus sign wraps as the system's parser does; only overflow saturates.
    if (errno != ERANGE && text[0] == '-') return static_cast<uint32_t>(value);
    return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

// Decodes one UTF-8 character at text; its code point, or U+FFFD for a bad sequence, and the
// bytes it took in *used.
uint32_t DecodeUtf8(const uint8_t* text, int32_t length, int32_t* used) {
  // The lead byte fixes how many continuation bytes follow: 0xC2-0xDF takes one, 0xE0-0xEF two and
  // 0xF0-0xF4 three. 0x80-0xC1 and 0xF5 and above are invalid leads (extra -1), and ASCII takes
  // none.
  const uint8_t lead = text[0];
  int32_t extra = 0;
  uint32_t code = lead;
  if (lead >= 0xF0 && lead < 0xF5) {
    extra = 3;
    code = lead & 0x07u;
  } else if (lead >= 0xE0) {
    extra = lead < 0xF0 ? 2 : -1;
    code = lead & 0x0Fu;
  } else if (lead >= 0xC2) {
    extra = 1;
    code = lead & 0x1Fu;
  } else if (lead >= 0x80) {
    extra = -1;
  }
  *used = 1;
  // A bad lead, or a sequence longer than the bytes left, takes only one byte, so decoding resumes
  // at the next byte. E2 82 at the end of the input therefore gives two U+FFFD.
  if (extra < 0 || extra >= length) return extra == 0 ? code : 0xFFFD;
  for (int32_t i = 1; i <= extra; ++i) {
    // A byte that is not of the form 10xxxxxx also consumes only the lead, so that byte is decoded
    // again as a lead.
    if ((text[i] & 0xC0u) != 0x80u) return 0xFFFD;
    code = code << 6 | (text[i] & 0x3Fu);
  }
  *used = extra + 1;
  const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values above U+10FFFF and
  // surrogate values. The whole sequence is still consumed.
  if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return 0xFFFD;
  }
  return code;
}

}  // namespace

// Stops at length, at a zero byte, or when the next character would not fit; one unit is always
// kept for the terminator. With capacity 3, "a" followed by U+1F600 gives just "a" and returns 1.
// A null text gives an empty string.
int32_t Utf8ToWide(const char* text, int32_t length, char16_t* destination, int32_t capacity) {
  if (destination == nullptr || capacity <= 0) return 0;
  int32_t written = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  int32_t at = 0;
  while (text != nullptr && at < length && bytes[at] != 0) {
    int32_t used = 1;
    const uint32_t code = DecodeUtf8(bytes + at, length - at, &used);
    at += used;
    const int32_t units = code >= 0x10000 ? 2 : 1;
    if (written + units > capacity - 1) break;
    if (units == 2) {
      // For U+1F600, 0x1F600 - 0x10000 = 0xF600, whose top ten bits 0x3D and low ten bits 0x200
      // give D83D DE00.
      destination[written++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      destination[written++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      destination[written++] = static_cast<char16_t>(code);
    }
  }
  destination[written] = 0;
  return written;
}

int32_t WideToUtf8(const char16_t* text, char* destination, int32_t capacity) {
  if (destination == nullptr || capacity <= 0) return 0;
  int32_t written = 0;
  for (int32_t i = 0; text != nullptr && text[i] != 0; ++i) {
    uint32_t code = text[i];
    // A high surrogate followed by a low one forms one code point. Reading text[i + 1] stays
    // within the string because a terminator there fails the low-surrogate test. A lone surrogate
    // of either kind becomes U+FFFD.
    if (code >= 0xD800 && code < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written as F0 9F 98 80.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    char bytes[4];
    int32_t count = 0;
    if (code < 0x80) {
      bytes[count++] = static_cast<char>(code);
    } else if (code < 0x800) {
      bytes[count++] = static_cast<char>(0xC0 | code >> 6);
      bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      bytes[count++] = static_cast<char>(0xE0 | code >> 12);
      bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
      bytes[count++] = static_cast<char>(0xF0 | code >> 18);
      bytes[count++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    // A character is written whole or not at all, and one byte always stays free for the
    // terminator.
    if (written + count > capacity - 1) break;
    std::memcpy(destination + written, bytes, static_cast<size_t>(count));
    written += count;
  }
  destination[written] = 0;
  return written;
}

CsvReader::CsvReader(const char* line, int32_t length) {
  // strnlen stops at an embedded zero. A null line, or a length of 0 or less, gives an empty copy.
  // calloc's extra byte terminates the copy, which NextToken relies on.
  const size_t size = line != nullptr && length > 0 ? strnlen(line, static_cast<size_t>(length)) : 0;
  size_ = static_cast<int32_t>(size);
  line_ = static_cast<char*>(std::calloc(size + 1, 1));
  if (line_ != nullptr && size > 0) std::memcpy(line_, line, size);
}

CsvReader::~CsvReader() { std::free(line_); }

// Skips separators, cuts the token at the next separator and leaves the cursor after it.
char* CsvReader::NextToken() {
  // Before the first read cursor_ is null, so AtSeparator is false and a leading comma is skipped
  // here rather than read as an empty field. Runs of commas are skipped, so this method alone
  // never yields an empty field.
  char* at = cursor_ != nullptr ? cursor_ : line_;
  if (at == nullptr) return nullptr;
  while (*at == ',') ++at;
  if (*at == 0) {
    cursor_ = at;
    return nullptr;
  }
  char* token = at;
  while (*at != 0 && *at != ',') ++at;
  // Overwriting the comma terminates the token in place. The cursor moves past it, so a second
  // comma right after is what AtSeparator sees next.
  if (*at == ',') *at++ = 0;
  cursor_ = at;
  return token;
}

// For "1,,3", the first call gives "1" and leaves the cursor on the second comma. The next call
// steps over that comma and gives "", which parses as 0. The third call gives "3".
const char* CsvReader::NextIntegerField() {
  if (AtSeparator()) {
    ++cursor_;
    return "";
  }
  return NextToken();
}

// Keeps only the low byte: "300" becomes 44 and "-1" stays -1. ReadInt16 likewise keeps 16 bits,
// so "70000" becomes 4464.
int32_t CsvReader::ReadInt8(int8_t* value) {
  const char* field = NextIntegerField();
  if (field == nullptr) return 0;
  *value = static_cast<int8_t>(static_cast<uint8_t>(ParseDecimal(field)));
  return 1;
}

int32_t CsvReader::ReadInt16(int16_t* value) {
  const char* field = NextIntegerField();
  if (field == nullptr) return 0;
  *value = static_cast<int16_t>(static_cast<uint16_t>(ParseDecimal(field)));
  return 1;
}

int32_t CsvReader::ReadInt32(int32_t* value) {
  const char* field = NextIntegerField();
  if (field == nullptr) return 0;
  *value = static_cast<int32_t>(ParseDecimal(field));
  return 1;
}

int32_t CsvReader::ReadCount(uint32_t* value) {
  const char* field = NextIntegerField();
  if (field == nullptr) return 0;
  *value = ParseUnsigned(field);
  return 1;
}

// Gathers tokens until the buffer ends in a closing quote: the separators inside the text were
// cut by the tokens and are put back.
int32_t CsvReader::ReadText(char16_t* text, int32_t capacity) {
  if (AtSeparator()) {
    ++cursor_;
    if (text != nullptr && capacity > 0) text[0] = 0;
    return 1;
  }
  if (line_ == nullptr) return 0;
  // Tokens and the separators put back never exceed the line and one separator more.
  char* buffer = static_cast<char*>(std::calloc(static_cast<size_t>(size_) + 4, 1));
  if (buffer == nullptr) return 0;
  size_t length = 0;
  int32_t result = 0;
  for (;;) {
    // A comma at the cursor lies inside the text next to an empty token, as in a quoted "a,,b", so
    // it is put back.
    if (AtSeparator()) {
      buffer[length++] = ',';
      ++cursor_;
      continue;
    }
    const char* token = NextToken();
    // Running out of tokens before a closing quote returns 0, leaves text untouched and parks the
    // cursor at the line's end.
    if (token == nullptr) break;
    const size_t tokenLength = std::strlen(token);
    std::memcpy(buffer + length, token, tokenLength);
    length += tokenLength;
    if (length == 0) break;
    if (length == 1) {
      buffer[length++] = ',';
      continue;
    }
    if (buffer[length - 1] == '"') {
      // The run of quotes ending at the last byte is counted without the opening quote.
      // quote-a-quote has a run of 1 and closes; quote-a-quote-quote has a run of 2 and goes on.
      const int32_t closing = IsClosingQuote(buffer + 1, buffer + length - 1);
      if (closing == 1) {
        result = 1;
        break;
      }
      if (closing == 2) break;
    }
    // The token did not close the text, so the comma NextToken cut is restored. A quoted a,b
    // arrives as two tokens and is rebuilt as one.
    buffer[length++] = ',';
  }
  if (result == 1) {
    // Drop the enclosing quotes and undouble the inner ones.
    size_t out = 0;
    // i runs over the bytes between the enclosing quotes, and a doubled quote is copied once. Four
    // quotes in a row give a single quote.
    for (size_t i = 1; i + 1 < length; ++i) {
      buffer[out++] = buffer[i];
      if (buffer[i] == '"' && i + 2 < length && buffer[i + 1] == '"') ++i;
    }
    // The buffer is not terminated at out, so out bounds the conversion, and the text is cut to
    // capacity.
    Utf8ToWide(buffer, static_cast<int32_t>(out), text, capacity);
  }
  std::free(buffer);
  return result;
}

int32_t IsClosingQuote(const char* start, const char* position) {
  if (position < start || *position != '"') return 2;
  int32_t run = 0;
  while (position >= start && *position == '"') {
    ++run;
    if (position == start) break;
    --position;
  }
  return run % 2 == 1 ? 1 : 0;
}

CsvWriter::~CsvWriter() { std::free(text_); }

// Capacity starts at 64 and doubles until the bytes and a terminator fit. If realloc fails, the
// bytes are dropped and the line stays as it was.
void CsvWriter::Append(const char* bytes, int32_t count) {
  if (length_ + count + 1 > capacity_) {
    int32_t capacity = capacity_ > 0 ? capacity_ * 2 : 64;
    while (capacity < length_ + count + 1) capacity *= 2;
    char* grown = static_cast<char*>(std::realloc(text_, static_cast<size_t>(capacity)));
    if (grown == nullptr) return;
    text_ = grown;
    capacity_ = capacity;
  }
  std::memcpy(text_ + length_, bytes, static_cast<size_t>(count));
  length_ += count;
  text_[length_] = 0;
}

// Only a line that already has content gets a comma, so the first field has none.
void CsvWriter::Separate() {
  if (length_ > 0) Append(",", 1);
}

int32_t CsvWriter::WriteInt8(int8_t value) { return WriteInt32(value); }

int32_t CsvWriter::WriteInt32(int32_t value) {
  Separate();
  char digits[32];
  const int count = std::snprintf(digits, sizeof(digits), "%d", value);
  Append(digits, count);
  return 1;
}

int32_t CsvWriter::WriteText(const char* text) {
  Separate();
  Append("\"", 1);
  // A null text writes an empty quoted field. Each inner quote is written twice.
  for (const char* c = text != nullptr ? text : ""; *c != 0; ++c) {
    if (*c == '"') Append("\"", 1);
    Append(c, 1);
  }
  Append("\"", 1);
  return 1;
}

int32_t CsvWriter::WriteWideText(const char16_t* text) {
  int32_t units = 0;
  while (text != nullptr && text[units] != 0) ++units;
  // A UTF-16 unit yields at most three UTF-8 bytes, and a surrogate pair yields four from two
  // units, so WideToUtf8 never cuts here.
  const int32_t capacity = units * 3 + 1;
  char* utf8 = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
  if (utf8 == nullptr) return WriteText("");
  WideToUtf8(text, utf8, capacity);
  WriteText(utf8);
  std::free(utf8);
  return 1;
}

}  // namespace nesys
