#include "widgets/PicturesAtDrawnSize.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// Beyond this many pixels of copies (8 MB) the least recently drawn are let go: a window resized
// through many sizes leaves no trail. One window size needs a few hundred thousand.
constexpr std::int64_t pixelBudget = 2 * 1024 * 1024;
// Halvings of more pixels than this are made on the way to a copy and not kept.
constexpr std::int64_t largestKeptHalving = 256 * 256;

const juce::Identifier lastingKeyProperty ("lastingPictureKey");

// What a copy is a copy of: a picture's lasting key where it has one, else its pixels.
struct Identity
{
    juce::int64 value;
    bool lasting;

    bool operator== (const Identity& other) const noexcept { return value == other.value && lasting == other.lasting; }
};

Identity identityOf (const juce::Image& picture)
{
    if (const auto* properties = picture.getProperties())
        if (const auto* key = properties->getVarPointer (lastingKeyProperty))
            return {static_cast<juce::int64> (*key), true};
    return {static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (picture.getPixelData())), false};
}

class CopyStore : private juce::ImagePixelData::Listener
{
public:
    CopyStore() = default;

    ~CopyStore() override
    {
        for (auto* picture : watched)
            picture->listeners.remove (this);
    }

    // The copy of `source` of `picture` at `size` pixels: halved while it is twice the size or more,
    // each pixel the mean of the four it covers, then brought to the size by the framework's
    // interpolation. Every pixel of the picture counts, where drawing it straight into a place fifty
    // times smaller takes a few of its pixels and misses thin lines depending on where the place lies.
    // The smaller halvings are kept as copies too, so another size starts from the nearest.
    juce::Image copyFor (const juce::Image& picture, juce::Rectangle<int> source, juce::Point<int> size)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto identity = identityOf (picture);
        if (auto* copy = find (identity, source, size))
        {
            copy->lastDrawn = ++drawCount;
            return copy->image;
        }

        auto* data = picture.getPixelData();
        if (!identity.lasting && std::find (watched.begin(), watched.end(), data) == watched.end())
        {
            data->listeners.add (this);
            watched.push_back (data);
        }

        std::vector<juce::Point<int>> halvings;
        for (juce::Point<int> level (source.getWidth(), source.getHeight());
             level.x >= 2 * size.x && level.y >= 2 * size.y;)
        {
            level = {level.x / 2, level.y / 2};
            halvings.push_back (level);
        }

        // From the smallest halving kept, else from the picture itself.
        auto from = picture;
        auto fromArea = source;
        std::size_t next = 0;
        for (auto level = halvings.size(); level-- > 0;)
            if (auto* kept = find (identity, source, halvings[level]))
            {
                kept->lastDrawn = ++drawCount;
                from = kept->image;
                fromArea = from.getBounds();
                next = level + 1;
                break;
            }

        for (; next < halvings.size(); ++next)
        {
            from = halved (from, fromArea);
            fromArea = from.getBounds();
            // The largest halvings hold most of the pixels and serve only sizes not drawn yet.
            if (static_cast<std::int64_t> (from.getWidth()) * from.getHeight() <= largestKeptHalving)
                keep (identity, source, halvings[next], from);
        }
        return keep (identity, source, size, scaled (from, fromArea, size));
    }

    bool holds (const juce::Image& picture, juce::Rectangle<int> source, juce::Point<int> size)
    {
        return find (identityOf (picture), source, size) != nullptr;
    }

    int size() const noexcept { return static_cast<int> (copies.size()); }

private:
    struct Copy
    {
        Identity picture;
        juce::Rectangle<int> source;
        juce::Point<int> size;
        juce::Image image;
        std::uint64_t lastDrawn;
    };

    juce::Image keep (Identity picture, juce::Rectangle<int> source, juce::Point<int> size, const juce::Image& image)
    {
        copies.push_back ({picture, source, size, image, ++drawCount});
        letLeastRecentGo();
        return image;
    }

    // Each pixel the mean of the four it covers, channel by channel (with premultiplied alpha, as
    // the colours should be averaged); an odd last column or row is left out.
    static juce::Image halved (const juce::Image& from, juce::Rectangle<int> area)
    {
        const int width = area.getWidth() / 2, height = area.getHeight() / 2;
        juce::Image to (from.getFormat(), width, height, false);
        const juce::Image::BitmapData source (from, area.getX(), area.getY(), 2 * width, 2 * height);
        juce::Image::BitmapData target (to, juce::Image::BitmapData::writeOnly);
        const int stride = source.pixelStride;

        for (int y = 0; y < height; ++y)
        {
            const auto* upper = source.getLinePointer (2 * y);
            const auto* lower = source.getLinePointer (2 * y + 1);
            auto* line = target.getLinePointer (y);
            for (int x = 0; x < width; ++x)
                for (int channel = 0; channel < stride; ++channel)
                {
                    const int left = 2 * x * stride + channel, right = left + stride;
                    line[x * stride + channel] =
                        static_cast<juce::uint8> ((upper[left] + upper[right] + lower[left] + lower[right] + 2) >> 2);
                }
        }
        return to;
    }

    static juce::Image scaled (const juce::Image& from, juce::Rectangle<int> area, juce::Point<int> size)
    {
        juce::Image to (from.getFormat(), size.x, size.y, true);
        juce::Graphics g (to);
        g.drawImage (from, 0, 0, size.x, size.y, area.getX(), area.getY(), area.getWidth(), area.getHeight());
        return to;
    }

    Copy* find (Identity picture, juce::Rectangle<int> source, juce::Point<int> size)
    {
        for (auto& copy : copies)
            if (copy.picture == picture && copy.source == source && copy.size == size)
                return &copy;
        return nullptr;
    }

    void letLeastRecentGo()
    {
        const auto pixels = [] (const Copy& copy) { return static_cast<std::int64_t> (copy.size.x) * copy.size.y; };
        std::int64_t total = 0;
        for (const auto& copy : copies)
            total += pixels (copy);

        // The newest copy, at the back, always stays.
        while (total > pixelBudget && copies.size() > 1)
        {
            const auto oldest =
                std::min_element (copies.begin(), copies.end() - 1,
                                  [] (const Copy& a, const Copy& b) { return a.lastDrawn < b.lastDrawn; });
            total -= pixels (*oldest);
            copies.erase (oldest);
        }
    }

    void forget (juce::ImagePixelData* picture)
    {
        const Identity identity{static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (picture)), false};
        copies.erase (std::remove_if (copies.begin(), copies.end(),
                                      [identity] (const Copy& copy) { return copy.picture == identity; }),
                      copies.end());
    }

    // A picture drawn into, or going: its copies are no longer its.
    void imageDataChanged (juce::ImagePixelData* picture) override { forget (picture); }

    void imageDataBeingDeleted (juce::ImagePixelData* picture) override
    {
        forget (picture);
        picture->listeners.remove (this);
        watched.erase (std::remove (watched.begin(), watched.end(), picture), watched.end());
    }

    std::vector<Copy> copies;
    std::vector<juce::ImagePixelData*> watched;
    std::uint64_t drawCount = 0;
};

CopyStore& store()
{
    static CopyStore copies;
    return copies;
}
} // namespace

namespace PicturesAtDrawnSize
{
void setLastingKey (juce::Image& picture, juce::int64 key)
{
    if (picture.isValid())
        picture.getProperties()->set (lastingKeyProperty, key);
}

void draw (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> source, juce::Rectangle<float> area,
           bool fillAlphaWithCurrentBrush)
{
    source = source.getIntersection (picture.getBounds());
    if (!picture.isValid() || source.isEmpty() || area.isEmpty())
        return;

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Point<int> size (juce::roundToInt (area.getWidth() * scale),
                                 juce::roundToInt (area.getHeight() * scale));
    const bool smaller = size.x > 0 && size.y > 0 && size.x < source.getWidth() && size.y < source.getHeight();
    const auto drawn = smaller ? store().copyFor (picture, source, size) : picture.getClippedImage (source);

    g.drawImageTransformed (drawn,
                            juce::AffineTransform::scale (area.getWidth() / static_cast<float> (drawn.getWidth()),
                                                          area.getHeight() / static_cast<float> (drawn.getHeight()))
                                .translated (area.getX(), area.getY()),
                            fillAlphaWithCurrentBrush);
}

void draw (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area, bool fillAlphaWithCurrentBrush)
{
    draw (g, picture, picture.getBounds(), area, fillAlphaWithCurrentBrush);
}

bool holdsCopy (const juce::Image& picture, juce::Rectangle<int> source, juce::Point<int> pixelSize)
{
    return store().holds (picture, source, pixelSize);
}

int numCopies()
{
    return store().size();
}
} // namespace PicturesAtDrawnSize
