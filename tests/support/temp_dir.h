// Fixture for cases that make files: each runs in a fresh temporary directory.
#pragma once

#include <optional>
#include <string>

#include "support/scratch_dir.h"
#include "support/zem_test.h"

namespace zem::test {

class TempDirTest : public ZemTest {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        scratch_.emplace();
    }
    void TearDown() override
    {
        ZemTest::TearDown();
        scratch_.reset();
    }

    // Full path of a file in the case's directory.
    std::string path(const std::string& name) const { return scratch_->path(name); }

private:
    std::optional<ScratchDir> scratch_;
};

}  // namespace zem::test
