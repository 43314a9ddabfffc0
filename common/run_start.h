#pragma once
// What every run of kmerbank, fragsim and genocall makes sure of before it
// opens any file or writes anything.
#include <span>
#include <string_view>

namespace common {

/// Descriptors 0, 1 and 2 are open: one that the caller closed is opened on
/// /dev/null for reading only, so that no file of the run can take its number
/// (console text would land in it) and a write to it still fails as a write
/// to a closed console does. SIGXFSZ is ignored: a write past the file-size
/// limit (ulimit -f) fails with EFBIG and is reported as any failed write,
/// instead of ending the process without a word in the middle of a record.
/// Called first thing in each main.
void prepare_process();

/// A file that the run reads or writes: its path, and what the run calls it
/// in a message ("input file", "--vcf_output_filename").
struct run_file_name {
    std::string_view role;
    std::string_view path;
};

/// True when standard output or standard error is a regular file: only then
/// can a file of the run be one of them.
bool console_on_regular_file();

/// Called right after prepare_process, before the run reads, opens or writes
/// anything: when standard output or standard error is a regular file that
/// one of files is (device and inode, links followed), console text would
/// damage an input or mix into an output. The run then stops with status 1,
/// the file untouched, after one message on the other stream: lead,
/// "standard output is the same file as " (or "standard error ..."), the
/// file's role, a blank, its path, and tail. When both streams are files of
/// the run no stream is left for it, and the status alone tells. Terminals,
/// pipes and devices such as /dev/null are never refused.
void refuse_console_on_run_files(std::span<const run_file_name> files, std::string_view lead, std::string_view tail);

}  // namespace common
