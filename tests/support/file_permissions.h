// Tests of files that cannot be read or written: permissions stop an
// ordinary user, but not root, whom CI runs the tests as. For as long as a
// FilePermissionsHold lives, they stop root too: the calling thread (and
// the threads it starts meanwhile) drops the capabilities by which root
// passes them. Other threads, and other processes, keep theirs.
//
// A case that still cannot make its failure says so: a skip where a
// developer runs it, a failure under CI=true, where a skip would pass
// unnoticed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestivo::test_support {

class FilePermissionsHold {
public:
    FilePermissionsHold() {
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, saved_, sizeof lowered);
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(std::uint32_t{1} << (cap % 32));
        changed_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~FilePermissionsHold() {
        if (changed_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    FilePermissionsHold(const FilePermissionsHold&) = delete;
    FilePermissionsHold& operator=(const FilePermissionsHold&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

// Under CI=true every case must run: one that cannot fails.
inline bool EveryCaseMustRun() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

} // namespace kestivo::test_support
