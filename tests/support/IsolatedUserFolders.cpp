// Every test runs with HOME and the XDG folders pointing at a temporary folder, so nothing a test
// constructs (a processor writing its MIDI mappings, say) ever touches the real user folders.
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class IsolatedUserFolders : public ::testing::Environment
{
public:
    void SetUp() override { folders = std::make_unique<vorda::test::TemporaryXdgFolders>(); }
    void TearDown() override { folders.reset(); }

private:
    std::unique_ptr<vorda::test::TemporaryXdgFolders> folders;
};

[[maybe_unused]] auto* const isolatedUserFolders = ::testing::AddGlobalTestEnvironment (new IsolatedUserFolders());
} // namespace
