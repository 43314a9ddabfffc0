#pragma once
// Shared set-up of the fuzz targets: the ends of kmerbank's and fragsim's
// runs become an exception the target catches (genocall's readers give their
// results back), the console goes to /dev/null, and each input is written to
// a file of the working directory (a private temporary directory).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz_support {

struct run_ended {
    int status;
};

/// Once per process: private working directory, quiet console.
void init();

/// Writes the bytes to name in the working directory.
void write_input(const std::string& name, const uint8_t* data, size_t size);
void write_input(const std::string& name, std::string_view data);

/// Removes name from the working directory, if present.
void remove_input(const std::string& name);

/// Stops the campaign with a crash when a file descriptor opened since
/// init() is still open: a reader that gives its result back must have let
/// go of its files.
void expect_no_new_descriptors();

}  // namespace fuzz_support
