#pragma once
// The files of a kmerbank or fragsim run, in one registry: the open files
// that every end of the run completes, and the identities by which no output
// is the same file as one of the run's inputs or another of its outputs
// (distinct_files.h).
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/file_identity.h"

namespace common {

/// A file of the run as the registry and the ends see it.
class run_file {
public:
    int unit() const { return unit_; }
    const std::string& path() const { return path_; }
    /// Writes what the file holds for the last time at an end of the run,
    /// which may come from any thread; false when it could not be completed.
    virtual bool complete_at_end() = 0;

protected:
    run_file(int unit, std::string path) : unit_(unit), path_(std::move(path)) {}
    virtual ~run_file() = default;

private:
    int unit_;
    std::string path_;
};

/// An earlier file of the run that a file would write over, or that would
/// write over it: the same regular file under another name, one of the two
/// an output.
struct earlier_file {
    std::string name;
    bool input;
};

/// Takes in a file once it is open (identity id; only a regular file's
/// counts), input telling how the run uses it: from now on the file is
/// completed at every end until it is closed, and counts as a file of the
/// run until it leaves (a closed output still counts: a later output must
/// not write over it). When an earlier file of the run clashes with it, the
/// file is not taken in and that earlier file is given.
[[nodiscard]] std::optional<earlier_file> register_run_file(run_file& file, std::optional<file_identity> id,
                                                            bool input);
/// The earlier file of the run that an output of this identity and name
/// would write over.
[[nodiscard]] std::optional<earlier_file> file_under_output(const file_identity& id, const std::string& name);
/// The console: completed at every end, after every other file.
void register_console(run_file& console);
/// The file is closed: no end completes it any more.
void close_run_file(run_file& file);
/// The file is destroyed.
void leave_run_file(run_file& file);

/// For an end of the run: holds the registry for as long as the returned lock
/// lives (until the process is gone; a file that another thread closes or
/// destroys meanwhile waits), completes every open file and then the
/// console, and gives in failed, in order, the files that could not be
/// completed.
std::unique_lock<std::mutex> complete_open_files(std::vector<const run_file*>& failed);

}  // namespace common
