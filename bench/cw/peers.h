// The CW decoders the benchmark compares, each run as a program on a
// recording: Kestivo's own (kestivo-decode --audio), multimon-ng and fldigi.
#pragma once

#include "process.h"

#include <array>
#include <string>

namespace kestivo::cwbench {

enum class Peer { Kestivo, Multimon, Fldigi };
inline constexpr std::array<Peer, 3> kAllPeers{Peer::Kestivo, Peer::Multimon, Peer::Fldigi};

// The column heading: "Kestivo", "multimon-ng", "fldigi".
const char* PeerName(Peer peer);
// The name for --peers: "kestivo", "multimon-ng", "fldigi".
const char* PeerOption(Peer peer);

struct PeerSetup {
    std::string decoder;      // kestivo-decode
    std::string fldigiScript; // fldigi_decode.sh
};

// Why a peer cannot run on this machine, or empty when it can.
std::string PeerMissing(Peer peer, const PeerSetup& setup);

// What a peer is told about the recording: fldigi is set to the speed and
// tone sent, with AFC for a drifting tone (its best settings); the others
// find them themselves.
struct Recording {
    std::string wav;
    double seconds;
    double wpm;
    double toneHz;
    bool drifting; // fldigi's AFC on
};

// Decodes the recording with the peer: its standard output is the received
// text.
RunResult RunPeer(Peer peer, const Recording& recording, const PeerSetup& setup);

} // namespace kestivo::cwbench
