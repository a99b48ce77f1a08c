// Renders the eight voice modules a stretch of samples at a time for the voice allocator. Between the
// samples where something happens to a module (a note starting at its offset, a release falling due,
// an envelope's start delay running out) every sounding module is one lane of a vectorised kernel that
// runs the modules' per-sample steps side by side; the samples where something happens run through the
// module's own per-sample code. The pan stage follows per module, then each module's output is added to
// its group's sums in module order, as the per-sample rendering adds it. Idle modules, and modules
// silenced by another's solo, cost nothing. Construction on the processor's constructing thread;
// render on the audio thread, without heap, locks or system calls.
#pragma once

#include "engine/VoiceBlockContext.h"
#include "engine/VoiceLaneState.h"

#include <array>
#include <memory>

class vordavoice;

class VoiceLaneRenderer
{
public:
    // The kernel builds, narrowest first; perModule renders every sample through the modules' own code.
    enum class InstructionSet
    {
        perModule,
        sse2,
        avx2,
        avx512
    };

    VoiceLaneRenderer();
    ~VoiceLaneRenderer();

    VoiceLaneRenderer (const VoiceLaneRenderer&) = delete;
    VoiceLaneRenderer& operator= (const VoiceLaneRenderer&) = delete;

    // Construction: the modules in module order (null where a module is missing).
    void setModules (const std::array<vordavoice*, vorda::voice::lanes::laneCount>& modulesInOrder) noexcept;

    // The widest build this processor runs (SSE2 is part of every x86-64 processor).
    static InstructionSet widestAvailable() noexcept;

    // Tests and benchmarks choose a build; one the processor lacks falls back to the widest it has.
    void setInstructionSet (InstructionSet requested) noexcept;
    InstructionSet getInstructionSet() const noexcept { return instructionSet; }

    // Audio thread: renders samples start .. start + numSamples - 1 of the context's piece (at most
    // VoiceBlockContext::maximumSamples in all) into its group sums.
    void render (const vorda::voice::VoiceBlockContext& context, int start, int numSamples) noexcept;

private:
    struct Working;

    // Where one lane reads one noise column over a stretch: first `fromPrevious` values of what the
    // piece overwrote, then the ring from `position` on, wrapping at `ringLength`.
    struct NoiseStream
    {
        const double* previous = nullptr;
        int fromPrevious = 0;
        const double* ring = nullptr;
        int position = 0;
        int ringLength = 0;

        // Zeros, for a lane whose LFO holds no noise.
        static NoiseStream silent() noexcept
        {
            static constexpr double zeros[vorda::voice::lanes::maximumSamples]{};
            NoiseStream stream;
            stream.ring = zeros;
            stream.ringLength = vorda::voice::lanes::maximumSamples;
            return stream;
        }
    };
    static constexpr int noiseColumns = 4;

    int samplesBeforeEvent (const vordavoice& module) const noexcept;
    double renderOneSample (vordavoice& module, const vorda::voice::VoiceBlockContext& context, int sample) noexcept;
    void gatherLane (const vordavoice& module, int lane, const vorda::voice::VoiceBlockContext& context,
                     int firstSample, int numSamples) noexcept;
    void scatterLane (vordavoice& module, const vorda::voice::lanes::LaneState& state, int lane,
                      int numSamples) noexcept;
    void padLanes (int activeLanes) noexcept;
    void fillNoiseRows (int numSamples) noexcept;
    vorda::voice::lanes::KernelFunction kernelFor (int activeLanes) const noexcept;
    void panAndAdd (vordavoice& module, int moduleIndex, const vorda::voice::VoiceBlockContext& context, int start,
                    int numSamples) noexcept;

    std::array<vordavoice*, vorda::voice::lanes::laneCount> modules{};
    std::unique_ptr<Working> working;
    InstructionSet instructionSet = InstructionSet::perModule;
    vorda::voice::lanes::KernelFunction kernel = nullptr;
};
