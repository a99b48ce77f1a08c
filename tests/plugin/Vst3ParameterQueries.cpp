/*
 * Times a host's parameter questions on wall clock and processor clock and prints averages per
 * instance. For each pass the calling thread creates a prepared instance, may open and close its
 * editor, then starts a thread that walks the parameters and fills in its own timings. The calling
 * thread runs the message loop until that thread has ended and only then reads the timings, which
 * is why they need no lock. The sums over all passes are divided by the number of instances just
 * before printing.
 */
#include "Vst3ParameterQueries.h"

#include "Vst3TestHost.h"
#include "support/WaitLimits.h"

#include <array>
#include <ctime>
#include <iostream>

namespace vorda::plugincheck
{
namespace
{
// The values index both the timings and the printed names, so numberOfQueries has to stay last.
enum Query
{
    nameOnly, // the baseline: one call into the plug-in per parameter
    information,
    allValueStrings,
    valueText,
    valueFromText,
    currentValueText,
    numberOfQueries
};

// In the order of Query. A query added there without a name here still compiles, as std::array
// fills the gap with a null pointer.
constexpr std::array<const char*, numberOfQueries> queryNames{
    "name (baseline)", "information", "all value strings", "text of a value", "value of a text", "current value text"};

// The calling thread's processor time: what the queries computed, without their waits.
double threadSeconds()
{
    // Only the difference of two readings taken on the same thread means anything; 2 s and
    // 500,000,000 ns read as 2.5.
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1.0e-9;
}

struct Timings
{
    // Wall-clock time summed over the parameters, waits included, unlike computedSeconds below.
    std::array<double, numberOfQueries> seconds{};
    double computedSeconds = 0.0;
    int parameters = 0;
    int valueStrings = 0;
};

// Holds the instance by reference, so the instance must outlive the thread.
class QueryThread : public juce::Thread
{
public:
    QueryThread (juce::AudioPluginInstance& pluginToAsk) : juce::Thread ("parameter queries"), plugin (pluginToAsk) {}

    void run() override
    {
        juce::Array<juce::AudioProcessorParameter*> asked;
        // Without a bypass parameter the pointer is null and the comparison leaves nothing out.
        for (auto* parameter : plugin.getParameters())
            if (parameter->isAutomatable() && parameter != plugin.getBypassParameter())
                asked.add (parameter);
        timings.parameters = asked.size();

        // Runs the work at once on this thread and adds its time to the query's sum, so one call
        // per parameter builds up the total.
        const auto timed = [this] (Query query, auto&& work)
        {
            const auto start = juce::Time::getHighResolutionTicks();
            work();
            timings.seconds[(std::size_t)query] +=
                juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        };

        // The baseline is timed on the second walk: the first one pages the plug-in's tables in.
        juce::String all;
        for (auto* parameter : asked)
            all += parameter->getName (512);
        for (auto* parameter : asked)
            timed (nameOnly, [&] { all += parameter->getName (512); });

        // Read after both baseline walks, so the processor time covers the other five queries and
        // the small cost of timing them.
        const auto computingFrom = threadSeconds();
        for (auto* parameter : asked)
        {
            timed (information,
                   [&]
                   {
                       // The name is asked again here, so this figure includes the baseline's
                       // call.
                       all += parameter->getName (512);
                       all += parameter->getLabel();
                       all += juce::String (parameter->getDefaultValue()) + juce::String (parameter->getNumSteps()) +
                              juce::String ((int)parameter->isDiscrete()) + juce::String ((int)parameter->isBoolean()) +
                              juce::String ((int)parameter->isOrientationInverted()) +
                              juce::String ((int)parameter->isAutomatable()) +
                              juce::String ((int)parameter->isMetaParameter()) +
                              juce::String ((int)parameter->getCategory());
                   });
            timed (allValueStrings, [&] { timings.valueStrings += parameter->getAllValueStrings().size(); });

            // Shared by the next two queries: the text the first one gets is what the second one
            // turns back into a value, so their order matters.
            juce::String text;
            timed (valueText, [&] { text = parameter->getText (parameter->getValue(), 1024); });
            timed (valueFromText, [&] { all += juce::String (parameter->getValueForText (text)); });
            timed (currentValueText, [&] { all += parameter->getCurrentValueAsText(); });
        }
        timings.computedSeconds = threadSeconds() - computingFrom;
        answered = all.isNotEmpty();
    }

    juce::AudioPluginInstance& plugin;
    Timings timings;
    bool answered = false;
};
} // namespace

int runParameterQueries (juce::VST3PluginFormat& format, const juce::PluginDescription& description, int instances,
                         bool afterAnEditor)
{
    Timings total;
    for (int instance = 0; instance < instances; ++instance)
    {
        juce::String error;
        auto plugin = createPreparedInstance (format, description, error);
        if (plugin == nullptr)
        {
            std::cerr << "could not create an instance: " << error << std::endl;
            return 1;
        }

        if (afterAnEditor)
        {
            // As the validator's editor tests leave an instance: its editor shown in a window and
            // closed again, which hands the plug-in's message-thread work to the host's run loop.
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
            // A plug-in may give no editor; the queries then run as if none had been asked for.
            if (editor != nullptr)
            {
                editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
                editor->setVisible (true);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
                editor->removeFromDesktop();
                editor.reset();
            }
        }

        QueryThread queries (*plugin);
        queries.startThread();
        {
            // The queries' thread cannot be left behind: past the limit the check ends with a message.
            const vorda::test::WaitWatchdog answered ("the host thread's parameter queries");
            // Runs the loop in slices of 10 ms instead of blocking on the thread, so messages for
            // this thread are still handled while the queries run.
            while (queries.isThreadRunning())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        // An instance with no parameter to ask gathers no text and ends the run here.
        if (!queries.answered)
        {
            std::cerr << "the plug-in answered no query" << std::endl;
            return 1;
        }
        for (std::size_t query = 0; query < total.seconds.size(); ++query)
            total.seconds[query] += queries.timings.seconds[query];
        total.computedSeconds += queries.timings.computedSeconds;
        // Assigned, not added: the counts printed are those of the last instance, while the times
        // are sums.
        total.parameters = queries.timings.parameters;
        total.valueStrings = queries.timings.valueStrings;
        plugin->releaseResources();
    }

    std::cout << total.parameters << " automatable parameters, " << total.valueStrings
              << " value strings, per instance:" << std::endl;
    double queried = 0.0;
    for (std::size_t query = 0; query < total.seconds.size(); ++query)
    {
        const auto seconds = total.seconds[query] / instances;
        // The baseline is the divisor of the ratio below and stays out of the sum: 50 ms of
        // queries against 2 ms of names prints 25.0 times.
        if (query != nameOnly)
            queried += seconds;
        std::cout << "  " << queryNames[query] << ": " << juce::String (seconds * 1000.0, 1) << " ms" << std::endl;
    }
    // The lower bound of 1.0e-9 s keeps the ratio finite when the baseline measured as zero.
    std::cout << "  all queries: " << juce::String (queried * 1000.0, 1) << " ms, "
              << juce::String (queried / juce::jmax (1.0e-9, total.seconds[nameOnly] / instances), 1)
              << " times the baseline, of which the querying thread computed "
              << juce::String (total.computedSeconds / instances * 1000.0, 1) << " ms" << std::endl;
    return 0;
}
} // namespace vorda::plugincheck
