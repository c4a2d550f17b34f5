// Key readers of the sound loaders over the engine's slash-key files: keys
// formatted here, numbers kept finite, texts cut to the caller's field.
#pragma once

#include <cstdarg>

// The value of the formatted key; `missing` when absent or not finite.
float BsndReadFloat(int cfg, float missing, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The first integer of the value; 0 when absent.
int BsndReadInt(int cfg, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same over an argument list, for the other loaders' readers.
float BsndReadFloatV(int cfg, float missing, const char* format, va_list args);
int BsndReadIntV(int cfg, const char* format, va_list args);
// 0 and the text cut to size; 1 and "" when absent.
int BsndReadText(int cfg, char* out, int size, const char* format, ...) __attribute__((format(printf, 4, 5)));
