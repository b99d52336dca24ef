/*
 * Takes a received file from its first byte to its final name. Opening creates a hidden temporary
 * beside the wanted path, or resuming reopens one recorded in received_files; the caller then
 * writes through the stream in ReceivedFile. Commit flushes, closes and renames it, while abandon
 * removes it or records it for a later resume. Between these steps errno carries the decision:
 * EEXIST means try another name, and other errors end the search.
 */
#include "transfer/received_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "config/settings.h"
#include "transfer/received_name.h"

namespace zem {

ReceivedFiles received_files;

namespace {

// Stale temporaries (a crash, another program, keep_partial) passed over
// before giving up.
constexpr int kTemporaryNames = 100;
constexpr std::size_t kCopyBlock = 65536;

// The directory part (with its '/') and the last component of a path.
std::pair<std::string, std::string> split_path(const std::string& path)
{
    const std::size_t cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return {std::string(), path};
    // The '/' stays with the directory, so "/a.txt" splits into "/" and "a.txt" and the root is
    // not mistaken for the current directory.
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

// For "a.txt", n = 0 gives ".a.txt.part" and n = 2 gives ".a.txt.2.part".
std::string temporary_name(const std::string& name, int n)
{
    return "." + name + (n == 0 ? std::string() : "." + std::to_string(n)) + ".part";
}

std::FILE* create_new(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        // close and unlink may overwrite errno, and the caller's loop decides by it whether to try
        // another name.
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        errno = error;
    }
    return file;
}

// Nothing, not even a dangling link, has the name.
bool is_free(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        // take_received_path goes on to its next candidate only on EEXIST, and a successful lstat
        // sets no error itself.
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT;
}

// With keep the target is only provisional, since nothing reserves the name; put_in_place chooses
// again when the file is complete.
bool choose_target(ReceivedFile& received)
{
    const auto [directory, name] = split_path(received.wanted);
    if (received.at_target == AtTarget::keep)
        return take_received_path(directory, name, received.target, is_free);
    received.target = received.wanted;
    if (name.empty()) {
        errno = EINVAL;
        return false;
    }
    return true;
}

// Onto a name nothing has, atomically; a file system without the no-replace
// rename gets a link and an unlink, as safe for what is there but leaving
// both names after a crash between the two.
bool rename_new(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EEXIST must come back from here unchanged, so that take_received_path moves on to the next
    // collision name.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

bool put_in_place(ReceivedFile& received)
{
    if (received.at_target == AtTarget::replace)
        return std::rename(received.temporary.c_str(), received.target.c_str()) == 0;
    const auto [directory, name] = split_path(received.wanted);
    // The rename itself is the test for a free name, leaving no gap between check and use. If
    // "log.txt" is taken, "lo0.txt" is tried next, then "lo1.txt".
    return take_received_path(directory, name, received.target,
                              [&](const std::string& path) { return rename_new(received.temporary, path); });
}

void remember_kept(const ReceivedFile& received, const struct stat& st)
{
    std::vector<KeptPartial>& kept = received_files.kept;
    // One entry for each wanted path, the latest: an older temporary stays on disk but can no
    // longer be resumed.
    std::erase_if(kept, [&](const KeptPartial& k) { return k.wanted == received.wanted; });
    kept.push_back({received.wanted, received.temporary, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)});
}

}  // namespace

bool received_file_open(ReceivedFile& received, const std::string& wanted, AtTarget at_target)
{
    received = {wanted, wanted, std::string(), at_target, nullptr};
    if (!choose_target(received))
        return false;
    const auto [directory, name] = split_path(wanted);
    for (int n = 0; n < kTemporaryNames; ++n) {
        const std::string path = received_path(directory, temporary_name(name, n));
        received.file = create_new(path);
        if (received.file) {
            received.temporary = path;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

std::int64_t received_file_resume(ReceivedFile& received, const std::string& wanted, AtTarget at_target,
                                  std::int64_t limit)
{
    std::vector<KeptPartial>& kept = received_files.kept;
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const KeptPartial& k) { return k.wanted == wanted; });
    if (found == kept.end())
        return -1;
    // O_NONBLOCK: a pipe put there since must not hold the transfer.
    const int fd = open(found->temporary.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st;
    // Checked on the open descriptor, not the path, so the file compared is the very one that will
    // be written to.
    const bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_dev) == found->device &&
                      std::uint64_t(st.st_ino) == found->inode;
    std::FILE* file = same && st.st_size <= limit ? fdopen(fd, "ab") : nullptr;
    if (!file) {
        close(fd);
        return -1;
    }
    received = {wanted, wanted, found->temporary, at_target, file};
    if (!choose_target(received)) {
        std::fclose(file);
        received.file = nullptr;
        return -1;
    }
    // The temporary is in use again; should this transfer fail too, received_file_abandon records
    // it anew. A refusal above leaves the entry in place.
    kept.erase(found);
    return st.st_size;
}

bool received_file_copy_target(ReceivedFile& received)
{
    const int fd = open(received.target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::vector<char> block(kCopyBlock);
    ssize_t n = 0;
    while (ok && (n = read(fd, block.data(), block.size())) > 0)
        ok = std::fwrite(block.data(), 1, std::size_t(n), received.file) == std::size_t(n);
    if (fd >= 0)
        close(fd);
    // n is 0 only at end of file, so an empty target succeeds, while a read error leaves -1.
    if (ok && n == 0)
        return true;
    // Half a copy of the old file is nothing to keep.
    std::fclose(received.file);
    received.file = nullptr;
    unlink(received.temporary.c_str());
    received.temporary.clear();
    return false;
}

bool received_file_commit(ReceivedFile& received)
{
    // On disk before the name moves: a crash must not leave an empty file
    // where the old one was.
    bool ok = std::fflush(received.file) == 0 && fsync(fileno(received.file)) == 0;
    // fclose stands first so that the stream is closed even when the flush or fsync failed.
    ok = std::fclose(received.file) == 0 && ok;
    received.file = nullptr;
    if (!ok || !put_in_place(received)) {
        // The stream is already closed and null here, so received_file_abandon takes the size from
        // the path.
        received_file_abandon(received);
        return false;
    }
    received.temporary.clear();
    return true;
}

void received_file_abandon(ReceivedFile& received)
{
    struct stat st {};
    bool known = false;
    if (received.file) {
        // Buffered bytes must reach the file first, or fstat could report 0 for a short one and it
        // would be removed.
        std::fflush(received.file);
        known = fstat(fileno(received.file), &st) == 0;
        std::fclose(received.file);
        received.file = nullptr;
    } else if (!received.temporary.empty()) {
        known = lstat(received.temporary.c_str(), &st) == 0;
    }
    // Empty after a commit or a failed copy, which makes a further call harmless.
    if (received.temporary.empty())
        return;
    // An empty temporary holds nothing worth keeping.
    if (settings.keep_partial && known && st.st_size > 0)
        remember_kept(received, st);
    else
        unlink(received.temporary.c_str());
    received.temporary.clear();
}

}  // namespace zem
