// The generator builds the factory bank, so it runs without one: its processors start empty.
#include "patches/FactoryPatchExtraction.h"

const std::vector<FactoryPatchFile>& FactoryPatches::getCompiledInBank()
{
    static const std::vector<FactoryPatchFile> bank;
    return bank;
}
