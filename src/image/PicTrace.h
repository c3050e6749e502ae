// The library's trace file: off until a level and a file are set.
#pragma once

// Level 0 errors, 1 start of decoding, 2 format recognised and header steps, 3 details.
void PicSetTraceLog(int level, const char* path);
bool PicTraceEnabled(int level);
void PicTraceLog(int level, const char* text);
void PicTraceF(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
