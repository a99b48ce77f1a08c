// What a voice module needs from the processor that owns it: the changed-parameter queue, the
// module-activity events for the editor, the solo bookkeeping of the voice allocator, the
// reference tone, the list of sibling modules and the random generator they share. The
// processor implements it; tests stand in.
#pragma once

#include "engine/LockFreeQueue.h"
#include "engine/RuntimeRandom.h"

class SimpleParam;
class vordavoice;

class VoiceModuleHost
{
public:
    virtual ~VoiceModuleHost() = default;

    // The queue whose entries the audio thread drains at each block start, running the queued
    // parameters' change actions. Lives as long as the modules.
    virtual LockFreeQueue<SimpleParam*>& getChangedParameterQueue() noexcept = 0;

    // Audio thread: a module started or stopped sounding (module index 0..7).
    virtual void postModuleActivity (int moduleIndex, bool active) noexcept = 0;

    // True while a patch or state is being loaded; activity changes are not reported then.
    virtual bool isStateLoading() const noexcept = 0;

    // Audio thread: the "Solo" action of module moduleIndex (0..7).
    virtual void setModuleSolo (int moduleIndex, bool soloed) noexcept = 0;

    // Audio thread: the "Global Tune" action retunes the processor's reference tone.
    virtual void setReferenceToneTuning (float tuningHz) noexcept = 0;

    // Construction thread: module 1..8, or null when it does not exist (yet).
    virtual vordavoice* getVoiceModule (int moduleNumber) noexcept = 0;

    // The one generator every module draws its random values from (offsets at construction, in
    // construction order; phases at reset and glide lengths on the audio thread), as from the C
    // runtime's one rand(). Lives as long as the modules.
    virtual RuntimeRandom& getRuntimeRandom() noexcept = 0;
};
