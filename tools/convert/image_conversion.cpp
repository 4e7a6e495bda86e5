/*
 * Converts a picture for saving as PNG. ConvertImage crops it, then either reduces it to an
 * indexed palette through Quantize or makes one key colour fully transparent in a 32-bit image.
 * Quantize counts every opaque colour and keeps them all if they fit the budget; otherwise it
 * builds a palette by median cut and maps each colour to its nearest entry. The key colour is left
 * out of the count and takes the last slot of the colour table, with alpha 0. Colours are compared
 * with their alpha byte forced to full, so only red, green and blue decide a match.
 */
#include "image_conversion.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace kestivo::convert {
namespace {

// count is the number of pixels of that colour.
struct ColorCount {
    QRgb color;
    qint64 count;
};

// Channel 0 is red, 1 is green, and any other value is blue.
int Channel(QRgb c, int channel) {
    switch (channel) {
    case 0:
        return qRed(c);
    case 1:
        return qGreen(c);
    default:
        return qBlue(c);
    }
}

// The colours in [begin, end) of `colors`, one box of the median cut.
struct Box {
    std::size_t begin;
    std::size_t end;

    // The channel with the widest spread and that spread.
    std::pair<int, int> Widest(const std::vector<ColorCount>& colors) const {
        std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
        for (std::size_t i = begin; i < end; ++i)
            for (int ch = 0; ch < 3; ++ch) {
                lo[ch] = std::min(lo[ch], Channel(colors[i].color, ch));
                hi[ch] = std::max(hi[ch], Channel(colors[i].color, ch));
            }
        int best = 0;
        for (int ch = 1; ch < 3; ++ch)
            if (hi[ch] - lo[ch] > hi[best] - lo[best])
                best = ch;
        return {best, hi[best] - lo[best]};
    }

    // Mean weighted by pixel count and rounded to the nearest value: 3 pixels of red 10 and 1 of
    // red 20 give (50 + 2) / 4 = 13. Quantize calls MedianCut only with more colours than the
    // budget, so no box is empty and total is above zero.
    QRgb Mean(const std::vector<ColorCount>& colors) const {
        std::array<qint64, 3> sum{};
        qint64 total = 0;
        for (std::size_t i = begin; i < end; ++i) {
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += Channel(colors[i].color, ch) * colors[i].count;
            total += colors[i].count;
        }
        const auto mean = [&](int ch) { return static_cast<int>((sum[ch] + total / 2) / total); };
        return qRgb(mean(0), mean(1), mean(2));
    }
};

// Reorders colors in place. Returns at most size entries, and fewer when every box is down to a
// single colour.
std::vector<QRgb> MedianCut(std::vector<ColorCount>& colors, int size) {
    std::vector<Box> boxes{{0, colors.size()}};
    // Each box's widest channel and spread, kept beside it: a box changes
    // only when it is split, and working them out for every box before each
    // split took most of a screenshot's conversion.
    std::vector<std::pair<int, int>> widest{boxes.front().Widest(colors)};
    while (static_cast<int>(boxes.size()) < size) {
        // Split the box with the widest spread in any channel.
        int pick = -1, pickChannel = 0, pickSpread = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            // A box of one colour cannot be split.
            if (boxes[b].end - boxes[b].begin < 2)
                continue;
            const auto [channel, spread] = widest[b];
            if (spread > pickSpread) {
                pick = static_cast<int>(b);
                pickChannel = channel;
                pickSpread = spread;
            }
        }
        // Nothing is left to split.
        if (pick < 0)
            break;
        // box refers into boxes, so every use of it comes before boxes.push_back, which may move
        // the elements.
        Box& box = boxes[static_cast<std::size_t>(pick)];
        const auto first = colors.begin() + static_cast<std::ptrdiff_t>(box.begin);
        const auto last = colors.begin() + static_cast<std::ptrdiff_t>(box.end);
        std::sort(first, last, [&](const ColorCount& a, const ColorCount& b) {
            return Channel(a.color, pickChannel) < Channel(b.color, pickChannel);
        });
        // Split where half the pixels lie on each side, keeping both halves
        // non-empty.
        qint64 total = 0;
        for (auto it = first; it != last; ++it)
            total += it->count;
        qint64 running = 0;
        std::size_t split = box.begin + 1;
        // split ends between begin + 1 and end - 1. Example: counts 5, 1, 1, 3 (total 10) stop
        // after the first colour, since 5 * 2 >= 10, so that colour goes alone and the other three
        // form the upper box.
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            running += colors[i].count;
            split = i + 1;
            if (running * 2 >= total)
                break;
        }
        const Box upper{split, box.end};
        box.end = split;
        // Only the two changed boxes are measured again.
        widest[static_cast<std::size_t>(pick)] = box.Widest(colors);
        widest.push_back(upper.Widest(colors));
        boxes.push_back(upper);
    }
    std::vector<QRgb> palette;
    palette.reserve(boxes.size());
    for (const Box& box : boxes)
        palette.push_back(box.Mean(colors));
    return palette;
}

// Uses squared distance in RGB. Ties keep the earlier entry, and an empty palette gives 0.
int Nearest(const std::vector<QRgb>& palette, QRgb c) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = qRed(c) - qRed(palette[i]);
        if (dr * dr >= bestDistance) // no nearer, whatever green and blue
            continue;
        const int dg = qGreen(c) - qGreen(palette[i]);
        const int db = qBlue(c) - qBlue(palette[i]);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

} // namespace

QImage Quantize(const QImage& rgb32, int maxColors, std::optional<QRgb> transparent) {
    const QImage image = rgb32.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qint64> histogram;
    bool hasTransparent = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is forced to full, so the key test and the histogram compare RGB only.
            const QRgb c = line[x] | 0xFF000000u;
            if (transparent && c == (*transparent | 0xFF000000u))
                hasTransparent = true;
            else
                ++histogram[c];
        }
    }

    std::vector<ColorCount> colors;
    colors.reserve(static_cast<std::size_t>(histogram.size()));
    for (auto it = histogram.cbegin(); it != histogram.cend(); ++it)
        colors.push_back({it.key(), it.value()});
    // The hash's order changes from run to run; sorted, the same picture
    // always gives the same palette and the same PNG bytes.
    std::sort(colors.begin(), colors.end(),
              [](const ColorCount& a, const ColorCount& b) { return a.color < b.color; });
    // One slot goes to transparency when the key colour occurs, so -colors 16 leaves 15 for opaque
    // colours. The budget never drops below 1.
    const int opaqueBudget = std::max(1, maxColors - (hasTransparent ? 1 : 0));

    std::vector<QRgb> palette;
    QHash<QRgb, int> indexOf;
    // With few enough colours, each keeps its exact value and its own index.
    if (static_cast<int>(colors.size()) <= opaqueBudget) {
        for (const ColorCount& c : colors) {
            indexOf.insert(c.color, static_cast<int>(palette.size()));
            palette.push_back(c.color);
        }
    } else {
        // Each distinct colour is mapped to its nearest palette entry once, so the pixel pass
        // below needs only a hash lookup.
        palette = MedianCut(colors, opaqueBudget);
        for (const ColorCount& c : colors)
            indexOf.insert(c.color, Nearest(palette, c.color));
    }

    QList<QRgb> table(palette.begin(), palette.end());
    // The transparent entry, when present, goes after the opaque ones. With maxColors up to 256
    // the table has at most 256 entries, so each index fits a uchar.
    const int transparentIndex = static_cast<int>(table.size());
    if (hasTransparent)
        table.push_back(*transparent & 0x00FFFFFFu); // alpha 0

    QImage out(image.size(), QImage::Format_Indexed8);
    out.setColorTable(table);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* indices = out.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = in[x] | 0xFF000000u;
            const auto found = indexOf.constFind(c);
            // Only the key colour is missing from indexOf, so a miss means a transparent pixel.
            indices[x] = static_cast<uchar>(found != indexOf.cend() ? *found : transparentIndex);
        }
    }
    return out;
}

QImage ConvertImage(const QImage& source, const ConversionSettings& settings, QString* error) {
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    if (settings.crop) {
        // A crop partly outside the picture is trimmed to fit. Only one with no overlap at all
        // fails, returning a null image.
        const QRect area = settings.crop->intersected(image.rect());
        if (area.isEmpty()) {
            if (error)
                *error = QStringLiteral("the crop area lies outside the %1 x %2 picture")
                             .arg(image.width())
                             .arg(image.height());
            return {};
        }
        image = image.copy(area);
    }
    // Quantize also handles the key colour, so the keying below runs only when there is no colour
    // limit.
    if (settings.colors > 0)
        return Quantize(image, settings.colors, settings.transparent);
    if (settings.transparent) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        // Pixels of the key colour keep their RGB but get alpha 0; all others keep full alpha.
        const QRgb key = *settings.transparent | 0xFF000000u;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (line[x] == key)
                    line[x] = key & 0x00FFFFFFu;
        }
    }
    return image;
}

} // namespace kestivo::convert
