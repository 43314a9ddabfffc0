#pragma once
// No output of a kmerbank or fragsim run is the same file as one of its
// inputs or another of its outputs: a name that is a symbolic or a hard link
// to another file of the run would otherwise have the run write over that
// file. Files are told apart by device and inode, links followed; only
// regular files are compared, so devices such as /dev/null may stand for any
// number of names.
#include <compare>
#include <map>
#include <optional>
#include <string>

#include "common/file_identity.h"
#include "common/run_files.h"

namespace common {

/// Called once the file is open (identity id) and before anything is read or
/// written; input tells how the run uses it. When id is a regular file that
/// a file of the run under another name already is, and either of the two is
/// an output, the run stops: one console line naming both files, exit status
/// 1, neither file touched. Otherwise the file becomes a file of the run
/// (run_files.h).
void enter_run_file(run_file& file, std::optional<file_identity> id, bool input);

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
