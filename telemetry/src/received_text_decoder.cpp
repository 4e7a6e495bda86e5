/*
 * Runs received text through the LineMaker into the decoder, ending the decoder's line as soon as
 * LineDone reports it complete.
 */
#include "kestivo/received_text_decoder.h"

namespace kestivo {

void ReceivedTextDecoder::Feed(std::u16string_view piece) {
    made_.clear();
    lines_.Feed(piece, made_);
    decoder_.FeedUtf16(made_);
    if (lines_.LineDone())
        decoder_.EndLine();
}

void ReceivedTextDecoder::Finish() {
    made_.clear();
    lines_.Finish(made_);
    decoder_.FeedUtf16(made_);
    decoder_.Finish();
}

} // namespace kestivo
