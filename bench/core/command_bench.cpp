// kestivo-decode --json FILE over the benchmark pass texts, the whole path
// of the command in-process: reading the file from the page cache, UTF-8,
// line breaks, the decode pass and the JSON output. Compare with
// BM_DecodeTelemetryText on the same text, which is the decode pass alone.
#include "pass_text.h"

#include "command.h"

#include "kestivo/utf.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The pass text as a UTF-8 file in the temporary folder, removed at exit.
class PassFile {
public:
    explicit PassFile(int lines) {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                "/kestivo-bench-XXXXXX";
        const int fd = ::mkstemp(path_.data());
        if (fd < 0) {
            path_.clear();
            return;
        }
        ::close(fd);
        const std::string bytes = kestivo::Utf16ToUtf8(kestivo::bench::CachedPassText(lines));
        std::ofstream file(path_, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file) {
            std::remove(path_.c_str());
            path_.clear();
        }
        size_ = static_cast<std::int64_t>(bytes.size());
    }
    ~PassFile() {
        if (!path_.empty())
            std::remove(path_.c_str());
    }
    PassFile(const PassFile&) = delete;
    PassFile& operator=(const PassFile&) = delete;

    const std::string& Path() const { return path_; } // empty when it could not be written
    std::int64_t Size() const { return size_; }

private:
    std::string path_;
    std::int64_t size_ = 0;
};

const PassFile& CachedPassFile(int lines) {
    static std::map<int, PassFile> files;
    auto it = files.find(lines);
    if (it == files.end())
        it = files.try_emplace(lines, lines).first;
    return it->second;
}

// Takes the output and keeps none of it, as /dev/null would.
class Discard : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_DecodeCommand(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const PassFile& file = CachedPassFile(lines);
    if (file.Path().empty()) {
        state.SkipWithError("cannot write the pass file");
        return;
    }
    const std::vector<std::string_view> arguments{"--json", file.Path()};
    Discard discard;
    std::ostream out(&discard);
    std::ostream err(&discard);
    for (auto _ : state) {
        if (kestivo::decode::Run(arguments, -1, out, err) != 0) {
            state.SkipWithError("kestivo-decode failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetBytesProcessed(state.iterations() * file.Size());
}

BENCHMARK(BM_DecodeCommand)->Arg(40)->Arg(32767)->Arg(1000000);

} // namespace
