/*
 * Runs a save's write step at once or from the answer to an alert, so a caller cannot take the
 * file as written on return.
 */
#include "widgets/ReplaceQuestion.h"

#include "patches/MessageNames.h"

void writeAskingBeforeReplacing (AlertManager& alerts, const juce::File& target, const juce::File& chosen,
                                 std::function<void()> write, QVJuce_UPB_LookAndFeel* look)
{
    if (target == chosen || !target.exists())
    {
        write();
        return;
    }

    // The callback owns write, so the answer does not depend on this call's parameter.
    alerts.showAlert (
        [write = std::move (write)] (int answer)
        {
            if (answer == 0)
                write();
        },
        "WARNING", MessageNames::quoted (target.getFileName()) + " already exists.\nDo you want to replace it?", look,
        "Replace", "Cancel");
}
