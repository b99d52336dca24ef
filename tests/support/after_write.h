// A far end on the mem: line written as one function, run after every write
// the terminal makes: enough for a peer that only answers what it is sent.
#pragma once

#include <cstdint>
#include <functional>

#include "comm/device_mem.h"

namespace zem::test {

class AfterWrite final : public MemPeer {
public:
    // Puts this far end on the line, or with nullptr takes it off.
    AfterWrite& operator=(std::function<void()> answer)
    {
        answer_ = std::move(answer);
        if (answer_)
            mem_line.peer = this;
        else if (mem_line.peer == this)
            mem_line.peer = nullptr;
        return *this;
    }
    const std::function<void()>& answer() const { return answer_; }

    void catch_up() override {}
    void heard(const std::uint8_t*, int) override
    {
        if (answer_)
            answer_();
    }
    void break_changed(bool) override {}
    void dtr_changed(bool) override {}
    void closed() override {}

private:
    std::function<void()> answer_;
};

inline AfterWrite after_write;

}  // namespace zem::test
