/*
 * A value set by the control goes from plain to 0..1 form and on to the host, and changes come
 * back through the follower as plain values. The gesture count ties begin, end and destructor
 * together, so a gesture begun here is ended once.
 */
#include "widgets/PolledParameterAttachment.h"

PolledParameterAttachment::PolledParameterAttachment (juce::RangedAudioParameter& parameterToFollow,
                                                      std::function<void (float)> onChange,
                                                      juce::UndoManager* undoManagerToUse)
    : parameter (parameterToFollow), undoManager (undoManagerToUse), onPlainValueChanged (std::move (onChange))
{
    follower.attachToParameter (&parameter);
    follower.callback = [this]
    {
        if (onPlainValueChanged)
            onPlainValueChanged (follower.getValue());
    };
}

PolledParameterAttachment::~PolledParameterAttachment()
{
    // Cleared first, so that ending the gestures below can't reach the owner's function through
    // the follower.
    follower.callback = nullptr;

    while (openGestures > 0)
        endGesture();
}

void PolledParameterAttachment::sendInitialUpdate()
{
    if (onPlainValueChanged)
        onPlainValueChanged (parameter.convertFrom0to1 (parameter.getValue()));
}

void PolledParameterAttachment::setValueAsPartOfGesture (float plainValue)
{
    const float normalised = parameter.convertTo0to1 (plainValue);
    // Compared exactly, so a plain value that lands on the current 0..1 value notifies nobody.
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}

void PolledParameterAttachment::setValueAsCompleteGesture (float plainValue)
{
    beginGesture();
    setValueAsPartOfGesture (plainValue);
    endGesture();
}

void PolledParameterAttachment::beginGesture()
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    ++openGestures;
    parameter.beginChangeGesture();
}

void PolledParameterAttachment::endGesture()
{
    // An unmatched call does nothing: the count can't go below zero.
    if (openGestures == 0)
        return;

    --openGestures;
    parameter.endChangeGesture();
}
