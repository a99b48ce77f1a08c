// No factory bank: for the generator, which builds the bank, and for the unit tests, whose
// processors start from the parameters' defaults.
#include "patches/FactoryPatchExtraction.h"

const std::vector<FactoryPatchFile>& FactoryPatches::getCompiledInBank()
{
    static const std::vector<FactoryPatchFile> bank;
    return bank;
}
