#pragma once
// Lines of comma-separated fields in UTF-8, as the network service exchanges card profiles,
// play results and ranking lists. Integers are decimal; texts are always in double quotes with
// inner quotes doubled. The reader works on a private copy of the line because reading writes
// zero bytes over the separators it passes. The system's single-byte code page is UTF-8 here,
// so the "ANSI" conversions are those of UTF-8.
#include <cstdint>

namespace nesys {

// UTF-8 to zero-terminated UTF-16 in at most capacity units (the text is cut to fit); the
// number of units written. Bytes that are not UTF-8 become U+FFFD.
int32_t Utf8ToWide(const char* text, int32_t length, char16_t* destination, int32_t capacity);
// Zero-terminated UTF-16 to zero-terminated UTF-8 in at most capacity bytes (cut at a whole
// character); the number of bytes written.
int32_t WideToUtf8(const char16_t* text, char* destination, int32_t capacity);

class CsvReader {
 public:
  // Copies the line (length bytes; a zero byte ends it earlier).
  CsvReader(const char* line, int32_t length);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Each returns 1 when a field was read into the destination, 0 when no field is left (the
  // destination unchanged).
  int32_t ReadInt8(int8_t* value);
  int32_t ReadInt16(int16_t* value);
  int32_t ReadInt32(int32_t* value);
  int32_t ReadCount(uint32_t* value);
  // A quoted text into zero-terminated UTF-16 of at most capacity units.
  int32_t ReadText(char16_t* text, int32_t capacity);

 private:
  // The next field's text, or null when none is left; an empty field gives "".
  const char* NextIntegerField();
  char* NextToken();
  bool AtSeparator() const { return cursor_ != nullptr && *cursor_ == ','; }

  char* line_ = nullptr;
  int32_t size_ = 0;
  char* cursor_ = nullptr;  // null before the first field
};

// 1 when the double quote at position closes a text that starts at start (an odd run of
// quotes ends there), 0 when it is an escaped quote, 2 when position is before start or holds
// no double quote.
int32_t IsClosingQuote(const char* start, const char* position);

class CsvWriter {
 public:
  CsvWriter() = default;
  ~CsvWriter();
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  int32_t WriteInt8(int8_t value);
  int32_t WriteInt32(int32_t value);
  // A text (UTF-8) in double quotes, inner quotes doubled.
  int32_t WriteText(const char* text);
  // A UTF-16 text written as UTF-8 in double quotes.
  int32_t WriteWideText(const char16_t* text);

  // The line so far, zero-terminated ("" when empty or when memory ran out).
  const char* Text() const { return text_ != nullptr ? text_ : ""; }
  int32_t Length() const { return length_; }

 private:
  void Append(const char* bytes, int32_t count);
  void Separate();

  char* text_ = nullptr;
  int32_t length_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace nesys
