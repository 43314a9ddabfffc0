#pragma once
// The files of a kmerbank or fragsim run, in one registry: the open files
// that every end of the run completes, and the identities by which no output
// is the same file as one of the run's inputs or another of its outputs (a
// name that is a symbolic or a hard link to another file of the run would
// otherwise have the run write over that file). Files are told apart by
// device and inode, links followed; only regular files are compared, so
// devices such as /dev/null may stand for any number of names.
#include <map>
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
    ~run_file() = default;

private:
    int unit_;
    std::string path_;
};

/// Called once the file is open (identity id) and before anything is read or
/// written; input tells how the run uses it. When id is a regular file that
/// a file of the run under another name already is, and either of the two is
/// an output, the run stops: one console line naming both files, exit status
/// 1, neither file touched. Otherwise the file is completed at every end
/// until it is closed, and counts as a file of the run until it leaves (a
/// closed output still counts: a later output must not write over it).
void enter_run_file(run_file& file, std::optional<file_identity> id, bool input);
/// The console: completed at every end, after every other file.
void enter_console(run_file& console);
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

/// Where a file that does not exist yet would be made: the directory that
/// would hold it, by device and inode, and its name there.
struct file_place {
    dev_t device;
    ino_t inode;
    std::string name;
    auto operator<=>(const file_place&) const = default;
};

/// Outputs that a run empties by name before it opens them (fragsim's read
/// files of every source, emptied before the first source starts).
class output_claims {
public:
    /// Before the output of this name is emptied: stops the run as
    /// enter_run_file does when the name is the same regular file as a file
    /// of the run or as an output claimed here before under another name.
    /// A name that does not exist yet is told apart by the place where its
    /// opening would make it, symbolic links followed to their end, so two
    /// links that lead to one missing file are one output too. A name whose
    /// links lead nowhere a file could be made is passed over: its opening
    /// meets the error.
    void claim(const std::string& name);

private:
    std::map<file_identity, std::string> claimed_;
    std::map<file_place, std::string> places_;
};

}  // namespace common
