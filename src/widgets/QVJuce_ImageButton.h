// Buttons drawn from a two-frame picture strip (left half off, right half on): the plain image button,
// the product form over a coloured face, the global FLIP button that steps its value and sends
// "global flip,", and the zoom view's module-number buttons with their latched, lock-mode and selected
// looks. Message thread only.
#pragma once

#include "widgets/QVJuce_Button.h"

class QVJuce_ImageButton : public QVJuce_Button
{
public:
    QVJuce_ImageButton() = default;

    void paint (juce::Graphics& g) override;

    void setStripImage (const juce::Image& image);
    const juce::Image& getStripImage() const noexcept { return stripImage; }

protected:
    // Draws the off (left) or on (right) half of the strip into the area.
    void drawStripHalf (juce::Graphics& g, juce::Rectangle<int> area, bool onHalf) const;

    juce::Image stripImage;
};

class QVJuce_VORDA_ImageButton : public QVJuce_ImageButton
{
public:
    QVJuce_VORDA_ImageButton();

    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;

protected:
    void paintShadow (juce::Graphics& g) const;
    juce::Rectangle<int> innerArea() const;
    void paintCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::Font& captionFontToUse) const;
};

// The global FLIP button: each release steps the value and sends "global flip," and the value.
class QVJuce_VORDA_GlobalFlipImageButton : public QVJuce_VORDA_ImageButton
{
public:
    void mouseUp (const juce::MouseEvent& event) override;
};

// The zoom view's module-number buttons. A selected button (the module shown) cannot be set back
// from 1; a latched one shows its module locked.
class QVJuce_VORDA_ZoomImageButton : public QVJuce_VORDA_ImageButton
{
public:
    QVJuce_VORDA_ZoomImageButton();

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    // Ignored while selected and on; the position is left as it is.
    void setValue (float newValue) override;

    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }
    void setModuleNumber (int number) noexcept { moduleNumber = number; }
    int getModuleNumber() const noexcept { return moduleNumber; }
    void setLatched (bool shouldBeLatched);
    bool isLatched() const noexcept { return latched; }
    void setLockMode (bool shouldShowLocks);
    bool isInLockMode() const noexcept { return lockMode; }

    std::function<void()> onRelease;

private:
    bool latched = false;
    bool lockMode = false;
    bool selected = false;
    int moduleNumber = -1;
};
