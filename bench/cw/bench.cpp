/*
 * Measures CW decoding accuracy. For each shown condition row and each pass it generates a random
 * beacon pass and records it as audio, either keyed here or keyed by ebook2cw and degraded here.
 * It runs every wanted peer decoder on the WAV and scores the lines it matched. Bench keeps a grid
 * of outcomes by row and pass; Run fills it from worker threads, each writing only its own cell,
 * and reads it for printing only after all threads have joined. The output is a markdown table,
 * then optionally the missed lines and a timing section.
 */
#include "bench.h"

#include "conditions.h"
#include "misses.h"
#include "peers.h"
#include "process.h"

#include "kestivo/cwgen/beacon_pass.h"
#include "kestivo/cwgen/generate.h"
#include "kestivo/cwgen/score.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kestivo::cwbench {

namespace {

namespace fs = std::filesystem;
using cwgen::MatchedLines;
using cwgen::ReceivedLines;

// What one pass gave each peer.
struct PeerOutcome {
    // ran is set before the peer's command runs; a failed run leaves matched at 0 and keeps the
    // command's failure text.
    bool ran = false;
    bool failed = false;
    std::string failure;
    int matched = 0;
};

struct PassOutcome {
    // The number of lines keyed in the pass; Cell sums it as the denominator of each share.
    int truthLines = 0;
    // Holds only the peers that Wanted admitted for this pass.
    std::map<Peer, PeerOutcome> peers;
    std::vector<Miss> misses; // Kestivo's, with --show-misses
};

// One unit of work for a thread: a condition row and a pass number within it.
struct Task {
    std::size_t row;
    int pass;
};

class Bench {
public:
    // Each peer that was not requested, or whose program PeerMissing reports unusable, gets a
    // reason in missing_; such peers never run and show n/a.
    Bench(Options options, fs::path work) : o_(std::move(options)), work_(std::move(work)) {
        setup_.decoder = o_.decoder;
        setup_.fldigiScript = FldigiScript();
        for (Peer p : kAllPeers) {
            if (!o_.peers.contains(p))
                missing_[p] = std::string("not asked for (--peers ... ") + PeerOption(p) + ")";
            else if (std::string why = PeerMissing(p, setup_); !why.empty())
                missing_[p] = why;
        }
        // A missing ebook2cw makes the constructor throw before any task starts, not inside a
        // worker thread.
        if (o_.ebookShare > 0 && FindProgram("ebook2cw").empty())
            throw std::runtime_error("ebook2cw is not installed (apt-get install ebook2cw), or "
                                     "give --ebook2cw-share 0");
    }

    int Run() {
        const auto conditions = Conditions();
        std::vector<Task> tasks;
        // Unshown rows get no tasks, because Shown is part of the inner loop's condition.
        for (std::size_t row = 0; row < conditions.size(); ++row)
            for (int pass = 0; pass < o_.passes && Shown(row); ++pass)
                tasks.push_back({row, pass});
        // The grid is sized for every row and pass before any thread starts, so workers write into
        // fixed slots and nothing reallocates under them; untouched slots keep zero truth lines
        // and no peers.
        outcomes_.assign(conditions.size(), std::vector<PassOutcome>(std::size_t(o_.passes)));

        // next hands out task indices, each increment giving a distinct one, so a task runs at
        // most once; failed stops workers from taking new tasks after the first exception.
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::string failure;
        std::mutex failureMutex;
        auto worker = [&] {
            // failed is checked before an index is taken, so tasks already running finish; if
            // several throw, the last message written under the mutex is kept.
            for (std::size_t i; !failed && (i = next++) < tasks.size();) {
                try {
                    RunTask(tasks[i]);
                } catch (const std::exception& e) {
                    std::lock_guard lock(failureMutex);
                    failure = e.what();
                    failed = true;
                }
            }
        };
        std::vector<std::thread> threads;
        // With jobs at 0 no thread runs, and every cell then reads n/a for lack of runs.
        for (int j = 0; j < o_.jobs; ++j)
            threads.emplace_back(worker);
        for (auto& t : threads)
            t.join();
        // A worker's exception crosses the threads only as its message and is thrown again here,
        // after every thread has joined.
        if (failed)
            throw std::runtime_error(failure);

        // The table is printed first because it also reports whether Kestivo fell short of a
        // target.
        const bool missed = PrintTable();
        if (o_.showMisses)
            PrintMisses();
        // Without an explicit speed choice, the timing section runs unless the run is quick.
        if (o_.speed.value_or(!o_.quick))
            PrintSpeed();
        std::cout.flush();
        if (!std::cout)
            throw std::runtime_error("cannot write the table");
        // Exit code 3 only when target checking is on and Kestivo missed a target on some shown
        // row.
        return o_.checkTargets && missed ? 3 : 0;
    }

private:
    // fldigi_decode.sh is looked for beside the running executable, found through /proc/self/exe;
    // if that link cannot be read, the bare name is used.
    static std::string FldigiScript() {
        std::error_code error;
        const fs::path self = fs::read_symlink("/proc/self/exe", error);
        return error ? "fldigi_decode.sh" : (self.parent_path() / "fldigi_decode.sh").string();
    }

    // An empty row set means every row is shown.
    bool Shown(std::size_t row) const { return o_.rows.empty() || o_.rows.contains(row); }

    // fldigi runs only on the first fldigiPasses passes of each row.
    bool Wanted(Peer p, int pass) const {
        return !missing_.contains(p) && (p != Peer::Fldigi || pass < o_.fldigiPasses);
    }

    // A recording of the pass: keyed here, or by ebook2cw and degraded here.
    std::vector<float> Record(const cwgen::BeaconPass& pass, const Condition& c, bool ebook,
                              std::uint64_t channelSeed, const std::string& name) const {
        const cwgen::KeyerOptions keyer = KeyerFor(c);
        if (!ebook)
            return cwgen::KeyAndDegrade(pass.text, keyer, ChannelFor(c), channelSeed);
        // The ebook2cw path writes the text to a file in the work folder, keys it there and reads
        // the result back.
        const fs::path text = work_ / (name + ".txt");
        {
            std::string stream = pass.text;
            // Line breaks become spaces so that ebook2cw keys one continuous stream.
            std::replace(stream.begin(), stream.end(), '\n', ' ');
            // ebook2cw keys a space before the end of its text as a break
            // ("="), which the beacon never sends.
            while (!stream.empty() && stream.back() == ' ')
                stream.pop_back();
            std::ofstream out(text);
            out << stream << '\n';
            if (!out.flush())
                throw std::runtime_error("cannot write " + text.string());
        }
        // ebook2cw writes <name>0000.ogg; its first start copies a
        // configuration into $HOME, kept in the work folder.
        RunOptions run;
        // HOME points into the work folder, so the configuration ebook2cw copies on its first
        // start lands there.
        run.workDir = work_.string();
        run.environment = {"HOME=" + (work_ / "home").string()};
        std::ostringstream wpm, tone;
        wpm << c.wpm;
        tone << c.toneHz;
        // ebook2cw keys at the condition's speed and tone, at 8000 samples per second.
        const RunResult keyed = RunPipeline({{"ebook2cw", "-O", "-w", wpm.str(), "-f", tone.str(),
                                              "-s", "8000", "-o", name, text.string()}},
                                            run);
        const fs::path ogg = work_ / (name + "0000.ogg");
        if (!keyed.Ok() || !fs::exists(ogg))
            throw std::runtime_error("ebook2cw failed: " + keyed.Failure());
        // The lead added next is leadSeconds times the file's rate in zero samples; 3 s at 8000 Hz
        // would be 24,000.
        cwgen::Audio clean = cwgen::ReadAudio(ogg.string());
        // The same lead before the keying as the keyer's own recordings get.
        clean.samples.insert(clean.samples.begin(),
                             static_cast<std::size_t>(keyer.leadSeconds * clean.sampleRate), 0.0f);
        fs::remove(ogg);
        fs::remove(text);
        // The channel effects come from the same seed the keyed path would use.
        return cwgen::DegradeRecording(clean, keyer, ChannelFor(c), channelSeed);
    }

    void RunTask(const Task& task) {
        const Condition& c = Conditions()[task.row];
        // The text's seed depends only on the pass number, so every row decodes the same texts for
        // a given pass.
        const cwgen::BeaconPass pass = cwgen::RandomBeaconPass(
            cwgen::SeedStream(o_.seed, static_cast<std::uint64_t>(task.pass)), o_.minLines,
            o_.maxLines);
        // With a share of 4, passes 3, 7, 11 and so on are keyed by ebook2cw: the pass index
        // modulo the share equals share - 1.
        const bool ebook = o_.ebookShare > 0 && task.pass % o_.ebookShare == o_.ebookShare - 1;
        const std::string name = "row" + std::to_string(task.row) + "_pass" +
                                 std::to_string(task.pass) + (ebook ? "_ebook2cw" : "_cwgen");
        // The channel's seed mixes in the row, so the noise differs between rows; row 2, pass 5
        // takes stream 1,020,005.
        const std::uint64_t channelSeed =
            cwgen::SeedStream(o_.seed, 1000000 + task.row * 10000 + std::uint64_t(task.pass));
        const std::vector<float> samples = Record(pass, c, ebook, channelSeed, name);
        // The length in seconds assumes 8000 samples per second, the rate the WAV is written at.
        const double seconds = static_cast<double>(samples.size()) / 8000;
        const double endHz = cwgen::ToneAtEnd(KeyerFor(c), ChannelFor(c), seconds);
        // A tone that ends outside 50–3900 Hz throws and fails the whole run; that band stays
        // below the 4 kHz limit at 8000 Hz.
        if (endHz < 50 || endHz > 3900)
            throw std::runtime_error(std::string(c.name) + ": the tone drifts out of the band");
        const std::string wav = (work_ / (name + ".wav")).string();
        cwgen::WriteAudio(wav, samples, 8000);
        if (!o_.work.empty()) // what was keyed, beside the recording
            std::ofstream((work_ / (name + ".truth.txt")).string()) << pass.text;

        PassOutcome outcome;
        outcome.truthLines = static_cast<int>(pass.truth.size());
        for (Peer p : kAllPeers) {
            if (!Wanted(p, task.pass))
                continue;
            // operator[] creates the entry, and ran is set before the command runs, so a failed
            // run still counts in Cell.
            PeerOutcome& po = outcome.peers[p];
            po.ran = true;
            const RunResult r =
                RunPeer(p, {wav, seconds, c.wpm, c.toneHz, c.driftHzPerS != 0}, setup_);
            if (!r.Ok()) {
                po.failed = true;
                po.failure = r.Failure();
                continue;
            }
            const std::vector<std::string> received = ReceivedLines(r.out);
            po.matched = MatchedLines(pass.truth, received);
            // Misses are classified only for Kestivo, and only when they will be shown.
            if (p == Peer::Kestivo && o_.showMisses)
                outcome.misses = ClassifyMisses(pass.truth, received);
            if (!o_.work.empty()) {
                std::ofstream((work_ / (name + "." + PeerOption(p) + ".txt")).string()) << r.out;
            }
        }
        // Without a work folder the WAV is deleted once every peer has read it.
        if (o_.work.empty())
            fs::remove(wav);
        // Every task owns a distinct [row][pass] slot, so the grid is written without a lock.
        outcomes_[task.row][std::size_t(task.pass)] = std::move(outcome);
    }

    // One cell: the share of lines copied, or n/a with a note why.
    std::string Cell(std::size_t row, Peer p, std::vector<std::string>& notes, double* share) {
        // Repeated notes are skipped, so a peer missing for every row is noted once.
        if (missing_.contains(p)) {
            const std::string note = std::string(PeerName(p)) + ": n/a, " + missing_[p];
            if (std::find(notes.begin(), notes.end(), note) == notes.end())
                notes.push_back(note);
            return "n/a";
        }
        int truth = 0, matched = 0, ran = 0, failed = 0;
        std::string failure;
        // Only passes where the peer ran are summed, so fldigi's share covers just its own passes;
        // failed runs add truth lines but no matches.
        for (const PassOutcome& pass : outcomes_[row]) {
            const auto it = pass.peers.find(p);
            if (it == pass.peers.end() || !it->second.ran)
                continue;
            ++ran;
            truth += pass.truthLines;
            matched += it->second.matched;
            if (it->second.failed) {
                ++failed;
                failure = it->second.failure;
            }
        }
        if (ran == 0)
            return "n/a";
        // When every run failed, the cell is n/a and the last failure goes into a single note.
        if (failed == ran) {
            const std::string note =
                std::string(PeerName(p)) + ": n/a, its command failed (" + failure + ")";
            if (std::find(notes.begin(), notes.end(), note) == notes.end())
                notes.push_back(note);
            return "n/a";
        }
        char text[64];
        *share = static_cast<double>(matched) / truth;
        std::snprintf(text, sizeof text, "%.1f %%", 100 * *share);
        std::string cell = text;
        // The pass count is shown when fewer than the full passes ran, as with fldigi.
        if (ran != o_.passes)
            cell += " (" + std::to_string(ran) + " passes)";
        // Failure notes are added for each row and are not deduplicated.
        if (failed > 0) {
            cell += " (" + std::to_string(failed) + " failed)";
            notes.push_back(std::string(PeerName(p)) + ", " + Conditions()[row].name + ": " +
                            std::to_string(failed) + " runs failed, last: " + failure);
        }
        return cell;
    }

    bool PrintTable() {
        // Unshown rows hold zero truth lines, so the total counts only shown rows.
        int truthTotal = 0;
        for (const auto& row : outcomes_)
            for (const PassOutcome& pass : row)
                truthTotal += pass.truthLines;
        std::cout << "CW accuracy: telemetry lines copied exactly (" << o_.passes
                  << " passes per row, " << o_.minLines << "-" << o_.maxLines << " lines each"
                  << (o_.ebookShare > 0
                          ? ", every " + std::to_string(o_.ebookShare) + ". keyed by ebook2cw"
                          : std::string())
                  << "; seed " << o_.seed << "; " << truthTotal << " lines in all)\n\n";
        std::cout << "| Condition | SNR | Target | Kestivo | multimon-ng | fldigi |\n"
                  << "|---|---:|---:|---:|---:|---:|\n";
        std::vector<std::string> notes;
        bool missed = false;
        for (std::size_t row = 0; row < Conditions().size(); ++row) {
            if (!Shown(row))
                continue;
            const Condition& c = Conditions()[row];
            char snr[32], target[32];
            std::snprintf(snr, sizeof snr, "%g dB", c.snrDb);
            std::snprintf(target, sizeof target, ">= %g %%", 100 * c.targetShare);
            std::cout << "| " << c.name << " | " << snr << " | " << target;
            for (Peer p : kAllPeers) {
                // share stays -1 when Cell returns n/a, which is below any target of 0 or more, so
                // an n/a Kestivo cell counts as a miss.
                double share = -1;
                std::cout << " | " << Cell(row, p, notes, &share);
                // The 1e-9 margin keeps a share that equals the target but lost a rounding bit
                // from counting as a miss.
                if (p == Peer::Kestivo && share < c.targetShare - 1e-9)
                    missed = true;
            }
            std::cout << " |\n";
        }
        std::cout << "\nSNR: key-down tone power over the noise power in a 2,500 Hz band.\n";
        for (const std::string& note : notes)
            std::cout << "- " << note << "\n";
        return missed;
    }

    // Kestivo's missed lines, each with its class and the received line
    // nearest to it, then the count of each class per row.
    void PrintMisses() const {
        for (std::size_t row = 0; row < outcomes_.size(); ++row) {
            if (!Shown(row))
                continue;
            std::map<std::string, int> counts;
            int total = 0;
            std::cout << "\nMissed lines, " << Conditions()[row].name << ":\n";
            for (std::size_t pass = 0; pass < outcomes_[row].size(); ++pass)
                for (const Miss& m : outcomes_[row][pass].misses) {
                    // std::map lists the classes in sorted order for the summary.
                    ++counts[m.kind];
                    ++total;
                    std::cout << "  pass " << pass << ": " << m.kind << ": " << m.truth << " -> "
                              << (m.got.empty() ? "(none)" : m.got) << "\n";
                }
            std::cout << "Classes, " << Conditions()[row].name << " (" << total << " missed):\n";
            for (const auto& [kind, count] : counts)
                std::cout << "  " << count << "  " << kind << "\n";
        }
    }

    // An hour of passes at 20 WPM, -9 dB, written piece by piece.
    fs::path HourRecording() const {
        const fs::path path = work_ / "hour.wav";
        cwgen::AudioWriter writer(path.string(), 8000);
        // The recording uses the second condition row.
        const Condition& c = Conditions()[1];
        std::size_t written = 0;
        // 3600 s times 8000 Hz is 28,800,000 samples.
        const std::size_t total = 3600 * 8000;
        for (std::uint64_t k = 0; written < total; ++k) {
            // Seeds from 5,000,000 and 6,000,000 up stay apart from the small stream numbers used
            // for the pass texts.
            const auto pass = cwgen::RandomBeaconPass(cwgen::SeedStream(o_.seed, 5000000 + k));
            std::vector<float> samples = cwgen::KeyAndDegrade(
                pass.text, KeyerFor(c), ChannelFor(c), cwgen::SeedStream(o_.seed, 6000000 + k));
            // The last pass is cut, so the file holds exactly an hour; only one pass's samples are
            // in memory at a time.
            samples.resize(std::min(samples.size(), total - written));
            writer.Write(samples);
            written += samples.size();
        }
        writer.Finish();
        return path;
    }

    void PrintSpeed() {
        std::cout << "\n| kestivo-decode --audio, one hour at 8 kHz | Measured | Target |\n"
                  << "|---|---:|---:|\n";
        const fs::path hour = HourRecording();
        // sox reads the file into its null output, which gives a baseline time for reading the
        // same hour.
        const RunResult sox = RunPipeline({{"sox", hour.string(), "-n"}});
        std::string ratio = "n/a", toSox = "n/a", memory = "n/a", note;
        char soxText[64] = "n/a";
        if (sox.Ok())
            std::snprintf(soxText, sizeof soxText, "%.2f s", sox.seconds);
        // Kestivo requested but unusable, not requested, or run: only the last case measures
        // anything.
        if (missing_.contains(Peer::Kestivo) && o_.peers.contains(Peer::Kestivo)) {
            note = "n/a: " + missing_[Peer::Kestivo];
        } else if (!o_.peers.contains(Peer::Kestivo)) {
            note = "n/a: kestivo not among --peers";
        } else {
            RunOptions run;
            // The decoder gets up to an hour of wall time.
            run.timeoutSeconds = 3600;
            // The peak memory comes from GNU time, which forks the decoder
            // from its own small process. A child's ru_maxrss from wait4()
            // here would not do: posix_spawn() starts the child in this
            // process's memory, and the kernel counts that memory's peak
            // (this benchmark's, often larger) into the child's at exec.
            std::vector<std::string> command = {setup_.decoder, "--audio", hour.string(),
                                                "--text", "--quiet"};
            // Without GNU time the decoder still runs and is timed; only the memory cell stays
            // n/a.
            const std::string gnuTime = FindProgram("time");
            const fs::path peakFile = work_ / "hour.peak";
            if (gnuTime.empty())
                note = "memory n/a: GNU time is not installed (apt-get install time)";
            else
                command.insert(command.begin(), {gnuTime, "-f", "%M", "-o", peakFile.string()});
            const RunResult r = RunPipeline({command}, run);
            if (!r.Ok()) {
                note = "n/a: kestivo-decode --audio failed (" + r.Failure() + ")";
            } else {
                char text[64];
                // A run of 12 s gives "1/300 (12.0 s)", exactly the target.
                std::snprintf(text, sizeof text, "1/%.0f (%.1f s)", 3600 / r.seconds, r.seconds);
                ratio = text;
                if (sox.Ok()) {
                    std::snprintf(text, sizeof text, "%.1f", r.seconds / sox.seconds);
                    toSox = text;
                }
                long kilobytes = 0;
                // GNU time's %M is the peak resident size in kilobytes; 40,960 becomes "40.0 MB",
                // and 0 or an unreadable file leaves n/a.
                if (!gnuTime.empty() && (std::ifstream(peakFile) >> kilobytes) && kilobytes > 0) {
                    std::snprintf(text, sizeof text, "%.1f MB", kilobytes / 1024.0);
                    memory = text;
                }
                fs::remove(peakFile);
            }
        }
        std::cout << "| time / audio length | " << ratio << " | <= 1/300 |\n"
                  << "| time / time of sox FILE -n (" << soxText << ") | " << toSox << " | |\n"
                  << "| peak memory (resident) | " << memory << " | <= 64 MB |\n";
        if (!note.empty())
            std::cout << "- " << note << "\n";
        // The hour recording is kept only when a work folder was given.
        if (o_.work.empty())
            fs::remove(hour);
    }

    Options o_;
    fs::path work_;
    PeerSetup setup_;
    // Maps each unusable or unrequested peer to the reason printed in its note.
    std::map<Peer, std::string> missing_;
    // Indexed as [row][pass]; it is filled by Run's workers and then read by the print methods.
    std::vector<std::vector<PassOutcome>> outcomes_;
};

} // namespace

// Exceptions from construction or from Run pass through to the caller.
int RunBench(const Options& options, const fs::path& work) {
    return Bench(options, work).Run();
}

} // namespace kestivo::cwbench
