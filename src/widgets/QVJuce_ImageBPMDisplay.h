// The tempo readout: a small dark screen with the tempo in glowing white digits, or "SYNC" while the
// tempo follows the host. A vertical drag changes the value (or, in click mode, a click in the upper
// or lower half steps it by one); a double-click restores the default. Its owner binds it to a
// host parameter (the global tempo) with an attachment. The caption follows every change of the value,
// whatever made it: the user, the attachment (automation, a patch, the host's tempo) or a step.
// Message thread only.
#pragma once

#include "widgets/QVJuce_View.h"

class QVJuce_ImageBPMDisplay : public QVJuce_View
{
public:
    QVJuce_ImageBPMDisplay();
    ~QVJuce_ImageBPMDisplay() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void setValue (float newValue) override;
    void setNormalisedValue (float newPosition) override;

    void setSyncMode (bool on);
    bool isInSyncMode() const noexcept { return syncMode; }
    void setDragMode (bool shouldDrag) noexcept { dragMode = shouldDrag; }
    void setMouseEnabled (bool shouldHandle) noexcept { mouseEnabled = shouldHandle; }

    const juce::Label& getCaption() const noexcept { return caption; }
    // "SYNC", or the value's integer part.
    juce::String captionText() const;

    static constexpr float pixelsPerSpan = 147.0f;

private:
    void updateCaption();
    void sendMessage (const char* head);

    bool mouseEnabled = true;
    bool dragMode = true;
    bool pressed = false;
    bool stepUp = false;
    bool syncMode = false;
    float textHeightFraction = 0.5f;
    float glowRadius = 1.0f;
    juce::Point<float> mouseDownPosition;
    juce::Image backgroundPicture;
    juce::Label caption;
    juce::GlowEffect captionGlow;
};
