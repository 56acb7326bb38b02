// What the fuzz targets share: a private scratch folder, writing an input into it, and the check
// that a refused load said why.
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
// A load that was refused must have said why (cart_load_failure, cleared before the load): one
// without a reason aborts, so the fuzzer reports it as a crash.
void fuzz_check_refusal(uint8_t loaded);
