// The decode pass over the text that a CW decoder prints, as it arrives.
#pragma once

#include "kestivo/line_maker.h"
#include "kestivo/stream_decoder.h"
#include "kestivo/telemetry_state.h"

#include <string>
#include <string_view>

namespace kestivo {

// The line maker breaks the received text into lines, and each line is
// decoded as soon as it is done: at its break, or before it when the line
// maker tells that nothing still to come can change it (LineMaker::LineDone:
// a separator ended it, or its group's fields are all in). A group that ends
// with "=" is thus in the state when the "=" arrives, not seconds later with
// the next group. Every done line is in the state; the state ends as
// DecodeTelemetryText leaves it for HandOverLineBreaks(MakeLines(text)),
// however the text was cut.
class ReceivedTextDecoder {
public:
    // Starts a pass: the state goes back to that of program start. A
    // listener, if any, hears each telemetry line decoded.
    explicit ReceivedTextDecoder(TelemetryState& state, RecordListener* listener = nullptr)
        : decoder_(state, listener) {}

    void Feed(std::u16string_view piece);
    // The text ends: what the line maker held back and the last line are
    // decoded. Feed no more after it.
    void Finish();

private:
    LineMaker lines_;
    SourceTextDecoder decoder_;
    std::u16string made_; // the line maker's output for one piece
};

} // namespace kestivo
