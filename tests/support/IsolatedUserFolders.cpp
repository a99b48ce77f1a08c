// Every test runs with HOME and the XDG folders pointing at temporary folders of its own, so
// nothing a test constructs (a processor writing its MIDI mappings, its settings and its patch
// library) ever touches the real user folders, and nothing one test saves reaches the next.
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Folders for the whole run, for whatever runs outside a test.
class IsolatedUserFolders : public ::testing::Environment
{
public:
    void SetUp() override { folders = std::make_unique<vorda::test::TemporaryXdgFolders>(); }
    void TearDown() override { folders.reset(); }

private:
    std::unique_ptr<vorda::test::TemporaryXdgFolders> folders;
};

// Fresh folders around each test.
class FoldersPerTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart (const ::testing::TestInfo&) override
    {
        folders = std::make_unique<vorda::test::TemporaryXdgFolders>();
    }
    void OnTestEnd (const ::testing::TestInfo&) override { folders.reset(); }

private:
    std::unique_ptr<vorda::test::TemporaryXdgFolders> folders;
};

[[maybe_unused]] auto* const isolatedUserFolders = ::testing::AddGlobalTestEnvironment (new IsolatedUserFolders());

[[maybe_unused]] const bool foldersPerTest = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append (new FoldersPerTest());
    return true;
}();
} // namespace
