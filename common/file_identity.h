#pragma once
// Files told apart by device and inode, links followed: two names are the
// same file when their identities are equal, whatever the names say.
#include <sys/types.h>

#include <compare>
#include <optional>

namespace common {

struct file_identity {
    dev_t device;
    ino_t inode;
    bool regular;  // a regular file (not a device, pipe or directory)
    auto operator<=>(const file_identity&) const = default;
};

/// The identity of the file a name leads to; none when it does not exist or
/// cannot be looked at.
std::optional<file_identity> identity_of(const char* path);
/// The identity of an open descriptor's file.
std::optional<file_identity> identity_of(int fd);

}  // namespace common
