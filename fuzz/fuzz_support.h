// What the fuzz targets share: a private scratch folder and writing an input into it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A file in this process's scratch folder.
std::string fuzz_path(const std::string& name);
// Writes the bytes to that file and returns its path.
std::string fuzz_write(const std::string& name, const uint8_t* data, size_t size);
// Console output of the loaders is not wanted while fuzzing.
void fuzz_quiet();
