#pragma once
// The last file whose open or read failed, kept for the messages of whoever waited for it (a
// scene that cannot start names the file in the debug output). Any thread may note a failure.
#include <cstdint>

void NoteFailedFile(const char* path);
// Copies the path of the most recent failure into `out` (at most size - 1 characters and the
// terminator); false, with an empty text, when no file failed since the last clear.
bool GetLastFailedFile(char* out, uint32_t size);
void ClearFailedFiles();
