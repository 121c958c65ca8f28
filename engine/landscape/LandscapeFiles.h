#pragma once
// The landscape's whole-file reads through the data sources.
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>
#include <vector>

// Opens name through the data sources and reads it whole into bytes;
// false (bytes empty) when it does not open or reads short.
bool ReadLevelFile(const CStr& name, std::vector<uint8_t, KernelAllocator<uint8_t>>& bytes);
