// Kermit file attributes: what an A packet says of the file that follows
// its header (its type, length and date), both ways.
#pragma once

#include <cstdint>
#include <string>

namespace zem {

struct KermitAttributes {
    int binary = -1;           // 1 binary, 0 text, -1 not said
    std::int64_t length = -1;  // bytes; -1 not said
    std::int64_t date = 0;     // modification time, seconds since 1970; 0 not said
};

// Writes the attributes that fit in `capacity` bytes; the data's length.
int kermit_put_attributes(const KermitAttributes& attributes, std::uint8_t* buffer, int capacity);
// Reads an A packet's data; what it does not say, or says in a form not
// known here, is left unsaid.
KermitAttributes kermit_read_attributes(const std::uint8_t* data, int length);

// The file's modification time (0 when it cannot be read), and setting it.
std::int64_t kermit_file_date(const std::string& path);
bool kermit_set_file_date(const std::string& path, std::int64_t date);

}  // namespace zem
