// One row per control of a panel or view: the control, the frame it sits in, the parameter it is bound
// to and how, its widget number, where it stands, and the amounts a knob shows as its rings. A panel
// declares its rows once, pointing at its own members, and adds, names, lists, numbers and places its
// controls by looping over them, so each control's facts are written in one place. Module panels name
// a parameter by its suffix ("voice" + N comes from the panel), other views by the whole ID. Message
// thread.
#pragma once

#include "widgets/PanelLayout.h"
#include "widgets/QVJuce_View.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ControlRows
{
// How the panel binds a control to its parameter.
enum class Binding : std::uint8_t
{
    none,     // to nothing: a key, lamp or display the panel drives itself (it may still carry the ID)
    single,   // an attachment of its own
    grouped,  // an attachment that also moves the other modules' control in group and offset editing
    lever,    // the same in group editing only: switches never take part in offset editing
    switched, // one of several parameters, which the panel chooses at run time
};

// Widget numbers of a voice module's controls are module number x this + the control's own number.
constexpr int moduleWidgetStride = 67;

// The base a module's row numbers are added to.
constexpr int moduleWidgetBase (int moduleNumber) noexcept
{
    return moduleNumber * moduleWidgetStride;
}

struct Row
{
    explicit Row (QVJuce_View& controlToUse) noexcept : control (&controlToUse) {}

    // The section frame the control sits in (default: the panel itself).
    Row& in (juce::Component& frameToUse) noexcept
    {
        frame = &frameToUse;
        return *this;
    }
    Row& bound (Binding how, const juce::String& parameterToUse)
    {
        binding = how;
        parameter = parameterToUse;
        return *this;
    }
    Row& numbered (int number) noexcept
    {
        widgetNumber = number;
        return *this;
    }
    // Centred at fractions of the frame's width and height in the panel's size number `size`.
    Row& at (double x, double y, int size) noexcept
    {
        placeX = x;
        placeY = y;
        placeSize = size;
        return *this;
    }
    // The fractions are of this component's size instead of the frame's.
    Row& measuredBy (const juce::Component& component) noexcept
    {
        measure = &component;
        return *this;
    }
    // The knob shows this parameter's amount as its ring (a velocity amount of a module).
    Row& showsAmount (const char* amountParameter) noexcept
    {
        amountRing = amountParameter;
        return *this;
    }
    // The knob shows this pressure amount as its second ring.
    Row& showsPressure (const char* pressureParameter) noexcept
    {
        pressureRing = pressureParameter;
        return *this;
    }

    bool hasPlace() const noexcept { return placeSize >= 0; }

    QVJuce_View* control;
    // Null: the panel itself.
    juce::Component* frame = nullptr;
    Binding binding = Binding::none;
    // Empty: bound to none.
    juce::String parameter;
    // -1: unnumbered.
    int widgetNumber = -1;
    // Fractions of the measure's (else the frame's, else the panel's) width and height; a size number
    // of -1 leaves the control to the panel's own layout code.
    double placeX = 0.0, placeY = 0.0;
    int placeSize = -1;
    const juce::Component* measure = nullptr;
    // The amounts shown as the knob's rings; null: none.
    const char* amountRing = nullptr;
    const char* pressureRing = nullptr;
};

using Rows = std::vector<Row>;

// Adds each control, visible, to its frame, or to the panel.
inline void addControls (const Rows& rows, juce::Component& panel)
{
    for (const auto& row : rows)
        (row.frame != nullptr ? *row.frame : panel).addAndMakeVisible (*row.control);
}

// Gives each control with a parameter the ID that `idFor` makes of it.
template <typename IdFor> void assignParameterIds (const Rows& rows, IdFor&& idFor)
{
    for (const auto& row : rows)
        if (row.parameter.isNotEmpty())
            row.control->setParameterID (idFor (row.parameter));
}

// Numbers each control that has a number: base + its own.
inline void numberWidgets (const Rows& rows, int base)
{
    for (const auto& row : rows)
        if (row.widgetNumber >= 0)
            row.control->setWidgetNumber (base + row.widgetNumber);
}

// The controls bound one of these ways, in row order.
inline std::vector<QVJuce_View*> controlsBound (const Rows& rows, std::initializer_list<Binding> bindings)
{
    std::vector<QVJuce_View*> controls;
    for (const auto& row : rows)
        for (auto binding : bindings)
            if (row.binding == binding)
                controls.push_back (row.control);
    return controls;
}

// Places each control that has a place, its size from `sizes` (width, height) by size number. The
// frames must have their bounds already.
template <typename Sizes> void placeControls (const Rows& rows, const Sizes& sizes)
{
    for (const auto& row : rows)
    {
        if (!row.hasPlace())
            continue;
        const auto* measure = row.measure != nullptr ? row.measure
                              : row.frame != nullptr ? row.frame
                                                     : row.control->getParentComponent();
        if (measure == nullptr)
            continue;
        const auto size = sizes[static_cast<std::size_t> (row.placeSize)];
        panel_layout::centre (*row.control, size.x, size.y, panel_layout::truncated (row.placeX * measure->getWidth()),
                              panel_layout::truncated (row.placeY * measure->getHeight()));
    }
}

// The row of this control, or null.
inline const Row* findRow (const Rows& rows, const QVJuce_View& control)
{
    for (const auto& row : rows)
        if (row.control == &control)
            return &row;
    return nullptr;
}
} // namespace ControlRows
