// kestivo-decode --audio: decodes a recording (WAV, FLAC, Ogg Vorbis, Opus,
// MP3, through libsndfile) with the audio CW decoder and prints the text or
// the records with their UTC times.
#pragma once

#include "arguments.h"

#include <iosfwd>

namespace kestivo::decode {

// Returns the exit status: 0 when the output was written or the recording
// holds no CW (said on `err`, nothing on `out`); 1 when the output could not
// be written; 2 when the file cannot be read as audio (nothing on `out`).
// A progress line goes to standard error when it is a terminal, `err` is
// std::cerr, --quiet is not given and the recording is longer than a few
// seconds.
int RunAudio(const Options& options, std::ostream& out, std::ostream& err);

} // namespace kestivo::decode
