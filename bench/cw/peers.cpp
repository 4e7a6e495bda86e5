/*
 * Names each peer, checks that the programs it needs can be found, and runs it on one recording
 * through RunPipeline with a timeout that grows with the audio's length. Kestivo runs the decoder
 * directly, multimon-ng reads audio converted by sox, and fldigi runs through a script given the
 * recording's speed and tone.
 */
#include "peers.h"

#include <sstream>

namespace kestivo::cwbench {

namespace {
// Default stream formatting: 20 becomes "20" and 12.5 becomes "12.5".
std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}
} // namespace

// The Fldigi case breaks out so that the return after the switch also covers any value outside the
// cases.
const char* PeerName(Peer peer) {
    switch (peer) {
    case Peer::Kestivo:
        return "Kestivo";
    case Peer::Multimon:
        return "multimon-ng";
    case Peer::Fldigi:
        break;
    }
    return "fldigi";
}

const char* PeerOption(Peer peer) {
    return peer == Peer::Kestivo ? "kestivo" : PeerName(peer);
}

std::string PeerMissing(Peer peer, const PeerSetup& setup) {
    // Reports the first program in the list that cannot be found, or an empty string when all are
    // present.
    auto need = [](std::initializer_list<const char*> programs) -> std::string {
        for (const char* p : programs)
            if (FindProgram(p).empty())
                return std::string(p) + " is not installed";
        return "";
    };
    switch (peer) {
    case Peer::Kestivo:
        return FindProgram(setup.decoder).empty() ? "no kestivo-decode at " + setup.decoder : "";
    case Peer::Multimon:
        return need({"sox", "multimon-ng"});
    case Peer::Fldigi:
        break;
    }
    if (std::string missing = need({"fldigi", "Xvfb", "xdotool", "unshare", "ip"});
        !missing.empty())
        return missing;
    return FindProgram(setup.fldigiScript).empty() ? "no " + setup.fldigiScript : "";
}

RunResult RunPeer(Peer peer, const Recording& recording, const PeerSetup& setup) {
    const std::string& wav = recording.wav;
    const double audioSeconds = recording.seconds;
    RunOptions options;
    switch (peer) {
    case Peer::Kestivo:
        // A 240-second recording gets a 300-second timeout.
        options.timeoutSeconds = 60 + audioSeconds;
        return RunPipeline({{setup.decoder, "--audio", wav, "--text", "--quiet"}}, options);
    case Peer::Multimon:
        // multimon-ng reads 16-bit mono at 22,050 Hz.
        options.timeoutSeconds = 60 + audioSeconds;
        return RunPipeline(
            {{"sox", wav, "-t", "raw", "-e", "signed", "-b", "16", "-r", "22050", "-c", "1", "-"},
             {"multimon-ng", "-q", "-a", "MORSE_CW", "-t", "raw", "-"}},
            options);
    case Peer::Fldigi:
        break;
    }
    // fldigi plays the recording in real time.
    options.timeoutSeconds = 120 + audioSeconds * 1.5;
    std::vector<std::string> command{setup.fldigiScript, "--wpm", Number(recording.wpm), "--tone",
                                     Number(recording.toneHz)};
    // Only drifting recordings add --afc, before the file name.
    if (recording.drifting)
        command.push_back("--afc");
    command.push_back(wav);
    return RunPipeline({command}, options);
}

} // namespace kestivo::cwbench
