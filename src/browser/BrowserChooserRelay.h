// The chooser factory the browser hands its children at construction: it passes every dialogue on
// to the editor's factory once the editor has set it, and to the operating system's own until then.
// Message thread only.
#pragma once

#include "widgets/PresetChooser.h"

class BrowserChooserRelay : public PresetChooserFactory
{
public:
    std::unique_ptr<PresetChooser> launch (const PresetChooserRequest& request,
                                           std::function<void (const juce::File&)> onClosed) override
    {
        if (target != nullptr)
            return target->launch (request, std::move (onClosed));
        if (native == nullptr)
            native = PresetChooserFactory::createNative();
        return native->launch (request, std::move (onClosed));
    }

    // The editor's factory, not owned; null: the operating system's dialogues.
    PresetChooserFactory* target = nullptr;

private:
    std::unique_ptr<PresetChooserFactory> native;
};
