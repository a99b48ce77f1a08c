#!/usr/bin/env bash
# The VST3 plug-in holds none of the standalone program's own classes (application, window, holder,
# device settings, JACK device), while both hold the settings dialogue. The program is checked too,
# so that a renamed class cannot make the check pass on names that no longer exist.
set -euo pipefail
vst3="$1"
program="$2"

classes='tavrin::(PluginStandalone|StandaloneFilterWindow|StandalonePluginHolder|MainContentComponent|StandaloneDeviceManager|JackAudioIODevice|JackAudioIODeviceType|StandaloneProcessor|DeviceMidiWindow|gui::AudioMidiSettingsWindow|gui::AudioDeviceSelectorComponent|gui::AudioDeviceSettingsPanel)::'

found=$(nm -C --defined-only "$vst3" | grep -E "$classes" || true)
if [ -n "$found" ]; then
    echo "the VST3 defines standalone classes:" >&2
    echo "$found" | head -20 >&2
    exit 1
fi

# grep reads every line (no -q): leaving early would end nm with SIGPIPE, which pipefail reports as
# a failed search.
if ! nm -C --defined-only "$program" | grep -E "$classes" > /dev/null; then
    echo "none of the standalone classes is in the program either: the names above are stale" >&2
    exit 1
fi

for binary in "$vst3" "$program"; do
    if ! nm -C --defined-only "$binary" | grep 'tavrin::gui::PluginSettingsDialogue::' > /dev/null; then
        echo "$binary lacks the settings dialogue" >&2
        exit 1
    fi
done
echo "the VST3 holds the settings dialogue and none of the standalone program's classes"
