// A scripted ZMODEM far end on the "mem:" line: frames built with the frame
// layer, answers given when what ZEM sent shows a trigger, and what ZEM sent
// read back as a list of frames.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "comm/device_mem.h"
#include "support/after_write.h"
#include "transfer/zmodem_frame.h"

namespace zem::test {

inline std::string built(const std::function<void(ZmSession&)>& build, bool crc32 = false)
{
    ZmSession zs;
    zs.use_crc32 = crc32;
    build(zs);
    return std::string(reinterpret_cast<const char*>(zs.output), std::size_t(zs.output_end));
}

inline void put_pos(std::uint8_t* header, std::uint32_t pos)
{
    for (int i = 0; i < 4; ++i, pos >>= 8)
        header[i] = std::uint8_t(pos);
}

inline std::string hex_header(int type, std::uint32_t pos = 0)
{
    std::uint8_t header[4];
    put_pos(header, pos);
    return built([&](ZmSession& zs) { zshhdr(zs, type, header); });
}

// Flags as the header bytes ZF0 and ZF1 hold them.
inline std::string hex_flags(int type, std::uint8_t zf0, std::uint8_t zf1 = 0)
{
    const std::uint8_t header[4] = {0, 0, zf1, zf0};
    return built([&](ZmSession& zs) { zshhdr(zs, type, header); });
}

inline std::string binary_frame(int type, std::uint32_t pos, const std::string& data, std::uint8_t end,
                                bool crc32 = false, std::uint8_t zf0 = 0, std::uint8_t zf1 = 0)
{
    std::uint8_t header[4];
    put_pos(header, pos);
    if (zf0 || zf1) {
        header[ZF0] = zf0;
        header[ZF1] = zf1;
    }
    return built(
        [&](ZmSession& zs) {
            zsbhdr(zs, type, header);
            zsdata(zs, reinterpret_cast<const std::uint8_t*>(data.data()), int(data.size()), end);
        },
        crc32);
}

inline std::string binary_header(int type, std::uint32_t pos, bool crc32 = false)
{
    std::uint8_t header[4];
    put_pos(header, pos);
    return built([&](ZmSession& zs) { zsbhdr(zs, type, header); }, crc32);
}

// Answers ZEM's output: when the trigger shows among the bytes sent after
// the last trigger, the answer arrives.
struct ScriptStep {
    std::string trigger;
    std::string answer;
};

class ZmodemScript {
public:
    explicit ZmodemScript(std::vector<ScriptStep> steps) : steps_(std::move(steps))
    {
        after_write = [this] { look(); };
    }
    ~ZmodemScript() { after_write = nullptr; }
    ZmodemScript(const ZmodemScript&) = delete;
    ZmodemScript& operator=(const ZmodemScript&) = delete;

    // Queues bytes before anything was sent.
    void arrive(const std::string& bytes) const
    {
        mem_line.to_terminal.insert(mem_line.to_terminal.end(), bytes.begin(), bytes.end());
    }
    bool done() const { return next_ == steps_.size(); }

private:
    void look()
    {
        while (next_ < steps_.size()) {
            const std::size_t at = mem_line.from_terminal.find(steps_[next_].trigger, seen_);
            if (at == std::string::npos)
                return;
            seen_ = at + steps_[next_].trigger.size();
            arrive(steps_[next_].answer);
            ++next_;
        }
    }

    std::vector<ScriptStep> steps_;
    std::size_t next_ = 0;
    std::size_t seen_ = 0;
};

// What ZEM sent, frame by frame: "ZDATA 0" for a header and its position,
// "512 ZCRCG" for a subpacket, and the text of a ZFILE subpacket. With a
// copy, each data subpacket is also written into it where its header puts
// it, as a receiver that took every one would hold the file.
inline constexpr const char* kFrameEnds[] = {"ZCRCE", "ZCRCG", "ZCRCQ", "ZCRCW"};

inline std::vector<std::string> frames_sent(std::string* copy = nullptr)
{
    const std::string wire = mem_line.from_terminal;
    mem_line.to_terminal.assign(wire.begin(), wire.end());
    after_write = nullptr;
    mem_line.dcb.flow_replace = 0;  // every NUL as it was sent
    std::vector<std::string> frames;
    ZmSession zs;
    zs.rx_timeout = 1;
    for (;;) {
        std::uint8_t header[4];
        const int type = zgethdr(zs, header);
        if (type < 0)
            return frames;
        frames.push_back(std::string(frame_name(type)) + " " + std::to_string(zs.rx_pos));
        if (zs.rx_frame == ZHEX)
            continue;
        if (type != ZDATA && type != ZFILE && type != ZCOMMAND && type != ZSINIT)
            continue;
        for (std::size_t at = zs.rx_pos;;) {
            std::uint8_t data[4096];
            const int end = zrdata(zs, data, int(sizeof data));
            if (end < GOTCRCE || end > GOTCRCW)
                return frames;
            if (copy && type == ZDATA) {
                const std::size_t n = std::size_t(zs.rx_count);
                if (copy->size() < at + n)
                    copy->resize(at + n);
                copy->replace(at, n, reinterpret_cast<const char*>(data), n);
                at += n;
            }
            if (type == ZFILE || type == ZCOMMAND)
                frames.push_back(std::string(reinterpret_cast<const char*>(data), std::size_t(zs.rx_count)));
            else
                frames.push_back(std::to_string(zs.rx_count) + " " + kFrameEnds[end - GOTCRCE]);
            if (end == GOTCRCE || end == GOTCRCW)
                break;
        }
    }
}

}  // namespace zem::test
