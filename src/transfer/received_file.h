// A received file on its way in: written to a temporary file beside the
// path it was received for, and put in place only once it has come whole.
// Whatever is at that path meanwhile stays exactly as it was, and stays so
// when the transfer fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zem {

// What becomes of a file already at the wanted path.
enum class AtTarget {
    keep,     // kept: the received file takes the first free collision name
    replace,  // replaced, as the user agreed
};

struct ReceivedFile {
    std::string wanted;     // the path the file was received for
    std::string target;     // where it goes: wanted, or the collision name taken
    std::string temporary;  // ".NAME.part" beside wanted while it is written
    AtTarget at_target = AtTarget::keep;
    std::FILE* file = nullptr;  // the temporary, for binary writing
};

// A temporary that a failed transfer of this run kept (keep_partial): the
// only kind of file a resumed transfer may continue.
struct KeptPartial {
    std::string wanted;
    std::string temporary;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

struct ReceivedFiles {
    std::vector<KeptPartial> kept;
};

extern ReceivedFiles received_files;

// Creates a new temporary for the wanted path: ".NAME.part" in its
// directory, or ".NAME.1.part", ".NAME.2.part" ... when that is taken, as
// nothing that is there already is opened or followed. The target is the
// wanted path, or with `keep` its first collision name free now. False
// (errno set) when no temporary could be made.
bool received_file_open(ReceivedFile& received, const std::string& wanted, AtTarget at_target);

// Opens again, at its end, the temporary this run kept for the wanted path
// when it is still the file that was kept and holds at most `limit` bytes.
// Its length, or -1 when there is none to continue.
std::int64_t received_file_resume(ReceivedFile& received, const std::string& wanted, AtTarget at_target,
                                  std::int64_t limit);

// Writes what is at the target into the temporary, for a file the sender
// appends to. False when it could not be read or written; the temporary is
// then removed, whatever keep_partial says.
bool received_file_copy_target(ReceivedFile& received);

// The file has come whole: written out, closed and renamed to its target
// (with `keep`, to the first collision name free at that moment). False
// when any of that failed; the temporary is then abandoned.
bool received_file_commit(ReceivedFile& received);

// The file did not come whole: the temporary is closed and removed, or kept
// under its name when keep_partial is on.
void received_file_abandon(ReceivedFile& received);

}  // namespace zem
