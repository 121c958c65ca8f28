#pragma once
// Numbers as text in the C locale, whatever the process locale says.
//
// Settings, configuration files and command arguments are written and read
// with a decimal point; the C library's printf and scanf follow the process
// locale (a comma under many European ones), so engine code converts
// floating-point numbers through these instead.

// sscanf(text, "%f") in the C locale: leading white space is skipped, then a
// sign, a decimal or hexadecimal number, "inf" or "nan". Answers 1 when a
// number was read into out, 0 when the text does not start with one and -1
// (EOF) when the text is null, empty or white space only; out is written
// only on 1. Numbers beyond the float range read as infinity. When end is
// given it receives the first character after the number (on 1 only), so
// callers can read a list of numbers as "%f %f %f" would.
int ScanFloat(const char* text, float& out, const char** end = nullptr);
// The same for a double.
int ScanDouble(const char* text, double& out, const char** end = nullptr);
// atof in the C locale: the number at the start of the text, 0 without one.
double TextToDouble(const char* text);

// snprintf(buffer, size, "%.*f", decimals, value) in the C locale. Answers
// the length written; the text is cut to size - 1 characters when the buffer
// is too small (size 0 writes nothing).
int FormatFixed(char* buffer, int size, double value, int decimals);

// snprintf(buffer, size, "%lld", value) and "%llu": the same cut to
// size - 1 characters. For the writers of saved files, which format
// thousands of numbers and need neither a format string nor the locale.
int FormatInt(char* buffer, int size, long long value);
int FormatUInt(char* buffer, int size, unsigned long long value);

// sscanf(text, "%d"): white space, an optional sign and decimal digits; 0
// for a null or empty text or one that does not start with a number. A
// number beyond the 32-bit range saturates.
int StringToInt(const char* text);
