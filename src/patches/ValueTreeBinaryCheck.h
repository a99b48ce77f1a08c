// Checks that a block of bytes is exactly one value tree in the framework's binary form before the
// framework reads it. The framework's reader takes a truncated block as a smaller tree and trusts
// the counts it reads (a corrupt child count reserves that many slots), so the compressed data
// files are checked here first: a truncated, corrupt or foreign file then reads as no tree at all
// instead of half a tree. The VST3 wrapper checks its private section of a host-saved state with it
// too (cmake/patches). Any thread.
#pragma once

#include <cstddef>

// True when the bytes hold one whole tree (or the framework's form of an invalid tree) and nothing
// after it, with every count and length inside the block, nested no deeper than 200 levels (trees
// and array values alike) and with no more properties than the framework's reader, which looks
// each one up among those before it, takes in well under a second.
bool isOneCompleteValueTree (const void* data, std::size_t size);
