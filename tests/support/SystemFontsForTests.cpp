// The system fonts the framework may draw with in a test: only DejaVu's (fonts-dejavu-core, which
// the project installs). The editor draws with its own embedded faces; the framework turns to the
// system's fonts for a face no look-and-feel gives and for characters the embedded faces lack, and
// picks DejaVu Sans for that among the fonts the project installs. Before it does, it opens every
// font file it can find, and it does so again after each test, whose framework set-up takes that
// list with it when it ends: with the hundred and seventy fonts of a desktop machine that was most
// of what an editor test's processor time went on (three quarters under AddressSanitizer), and a
// machine with other fonts installed could give a test another fallback face. Set before any test
// runs, and inherited by the programs a test starts; a folder given by the caller is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
class SystemFontsForTests : public ::testing::Environment
{
public:
    void SetUp() override
    {
        constexpr const char* dejaVuFolder = "/usr/share/fonts/truetype/dejavu";
        if (std::getenv ("JUCE_FONT_PATH") == nullptr && std::filesystem::is_directory (dejaVuFolder))
            ::setenv ("JUCE_FONT_PATH", dejaVuFolder, 0);
    }
};

[[maybe_unused]] auto* const systemFontsForTests = ::testing::AddGlobalTestEnvironment (new SystemFontsForTests());
} // namespace
