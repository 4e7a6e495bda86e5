/*
 * A plain-text layout that lets only the currently edited long block cache its shaped layout and
 * switches the cache off for the block that held it before.
 */
#include "input_layout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace kestivo::ui {
namespace {

// Lines shorter than this lay out in a moment; they keep nothing.
constexpr int kLongLine = 4096;

} // namespace

void InputDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    const QTextBlock edited = document()->findBlock(from);
    // QTextBlock::length counts the block's separator too; a short or invalid block yields -1, so
    // no block keeps its cache.
    const int number = edited.isValid() && edited.length() >= kLongLine ? edited.blockNumber() : -1;
    if (number != keptBlock_) {
        const QTextBlock kept = document()->findBlockByNumber(keptBlock_);
        if (kept.isValid())
            kept.layout()->setCacheEnabled(false);
        if (number >= 0)
            edited.layout()->setCacheEnabled(true);
        keptBlock_ = number;
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
}

} // namespace kestivo::ui
