#pragma once
// Layouts whose every column carries one generation number, a fault seam that fails or
// kills at a chosen call, and a look at a layout file that tells whole layouts from torn ones.

#include <atomic>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <cerrno>
#include <unistd.h>

#include "model/IniBrowser.h"
#include "model/LColumns.h"
#include "model/TLayoutRecord.h"
#include <kolvex/files/FileCalls.h>
#include <kolvex/files/RecordFile.h>

namespace kxtest {

constexpr int kGenerationColumns = 51;
using Bytes = std::vector<unsigned char>;

inline std::string Padded(const std::string& p_s) {
    return p_s + std::string(30 - p_s.size(), ' ');
}

// 51 columns, each with the generation in every field but Visible, so that a record cut
// anywhere between two generations shows.
inline std::string ColumnText(const char* p_sWhat, int p_nColumn, int32_t p_nGeneration) {
    return p_sWhat + std::to_string(p_nColumn) + "g" + std::to_string(p_nGeneration);
}

inline std::shared_ptr<kolvex::LColumns> GenerationLayout(int32_t p_nGeneration) {
    auto cols = std::make_shared<kolvex::LColumns>();
    for (int j = 1; j <= kGenerationColumns; ++j) {
        auto col = std::make_shared<kolvex::LColumn>();
        col->SetKey(ColumnText("k", j, p_nGeneration));
        col->SetText(ColumnText("column ", j, p_nGeneration));
        col->SetTag("g" + std::to_string(p_nGeneration));
        col->SetIndex(p_nGeneration + j);
        col->SetWidth(p_nGeneration);
        col->SetVisible(-1);
        col->SetPosition(p_nGeneration);
        cols->Add(col);
    }
    return cols;
}

// The generation of a whole layout record, or none for one that is not one whole generation.
inline std::optional<int32_t> GenerationOf(const kolvex::TLayoutRecord& p_oRecord) {
    if (p_oRecord.Count() != kGenerationColumns) {
        return std::nullopt;
    }
    int32_t generation = p_oRecord.Width(0);
    for (int32_t j = 0; j < kGenerationColumns; ++j) {
        if (p_oRecord.Width(j) != generation || p_oRecord.Position(j) != generation ||
            p_oRecord.Index(j) != generation + j + 1 || p_oRecord.Visible(j) != -1 ||
            p_oRecord.Key(j) != Padded(ColumnText("k", j + 1, generation)) ||
            p_oRecord.Text(j) != Padded(ColumnText("column ", j + 1, generation)) ||
            p_oRecord.Tag(j) != Padded("g" + std::to_string(generation))) {
            return std::nullopt;
        }
    }
    return generation;
}

// What the next opener of the file sees, read under one lock.
struct FileLook {
    bool bDirectoryWhole = true;     // count in 0..51, every key once, its own record in 2..52
    std::map<int32_t, std::optional<int32_t>> mGenerations; // key -> generation, none when torn
    int nTorn = 0;
};

inline FileLook Look(const std::string& p_sPath) {
    FileLook look;
    kx::files::RecordFile file(p_sPath, kolvex::TLayoutRecord::kSize, kx::files::EOpenMode::omRead);
    kolvex::TLayoutRecord directory;
    file.Read(1, directory.Bytes());
    if (directory.Count() < 0 || directory.Count() > kolvex::TLayoutRecord::kEntries) {
        look.bDirectoryWhole = false;
        return look;
    }
    std::set<int32_t> records;
    for (int32_t i = 0; i < directory.Count(); ++i) {
        int32_t key = directory.Index(i);
        int32_t record = directory.Position(i);
        if (record < 2 || record > 52 || !records.insert(record).second || look.mGenerations.count(key) != 0) {
            look.bDirectoryWhole = false;
            continue;
        }
        kolvex::TLayoutRecord layout;
        file.Read(record, layout.Bytes());
        std::optional<int32_t> generation = GenerationOf(layout);
        look.nTorn += generation ? 0 : 1;
        look.mGenerations[key] = generation;
    }
    return look;
}

// A file of the given keys, each holding generation 0.
inline void MakeLayoutFile(const std::string& p_sPath, int32_t p_nKeys) {
    kolvex::IniBrowser browser;
    auto layout = GenerationLayout(0);
    for (int32_t key = 1; key <= p_nKeys; ++key) {
        int32_t k = key;
        browser.SaveInfo(p_sPath, k, layout);
    }
}

// File calls that count every call and, at a chosen one, refuse it, make it short and refuse
// the rest, or kill the process (a write then moves half its bytes first, as a kill between
// pages does). A flag shared with a parent tells whether a write is under way.
struct StepFaults {
    enum class EFault { efNone, efRefuse, efShortThenRefuse, efKill };
    EFault eFault = EFault::efNone;
    int nAt = 0;           // the call, counting from 1
    int nKillAfterOpen = 0; // kill right after the n-th open of the layout file itself
    std::string sLayoutFile;
    std::atomic<int>* pInWrite = nullptr;
    int nCalls = 0;
    int nFileOpens = 0;
    bool bRefusing = false;
    std::vector<std::string> aCalls; // the names of the calls made

    // Whether this call is the chosen one.
    bool Hit(const char* p_sName) {
        aCalls.emplace_back(p_sName);
        return ++nCalls == nAt && eFault != EFault::efNone;
    }
    static void Die() { ::kill(::getpid(), SIGKILL); }

    // A call that fails with EIO, or kills, when it is the chosen one.
    template <class R, class... A> std::function<R(A...)> Wrap(const char* p_sName, std::function<R(A...)> p_fn) {
        return [this, p_sName, p_fn](A... p_args) -> R {
            if (Hit(p_sName)) {
                if (eFault == EFault::efKill) {
                    Die();
                }
                errno = EIO;
                return -1;
            }
            return p_fn(p_args...);
        };
    }

    kx::files::FileCalls Calls() {
        using kx::files::FileCalls;
        FileCalls sys = FileCalls::System();
        FileCalls calls = sys;
        calls.Open = [this, sys](const char* p_sPath, int p_nFlags, mode_t p_nMode) {
            if (Hit("open")) {
                if (eFault == EFault::efKill) {
                    Die();
                }
                errno = eFault == EFault::efRefuse ? EACCES : EIO;
                return -1;
            }
            int fd = sys.Open(p_sPath, p_nFlags, p_nMode);
            if (fd >= 0 && p_sPath == sLayoutFile && ++nFileOpens == nKillAfterOpen) {
                Die();
            }
            return fd;
        };
        calls.PWrite = [this, sys](int p_nFd, const void* p_pBuffer, size_t p_nSize, off_t p_nOffset) -> ssize_t {
            if (pInWrite != nullptr) {
                pInWrite->store(1);
            }
            ssize_t n = 0;
            if (bRefusing) {
                errno = ENOSPC;
                n = -1;
            } else if (Hit("pwrite")) {
                if (eFault == EFault::efRefuse) {
                    errno = ENOSPC;
                    n = -1;
                } else {
                    n = sys.PWrite(p_nFd, p_pBuffer, p_nSize / 2, p_nOffset);
                    if (eFault == EFault::efKill) {
                        Die();
                    }
                    bRefusing = true;
                }
            } else {
                n = sys.PWrite(p_nFd, p_pBuffer, p_nSize, p_nOffset);
            }
            if (pInWrite != nullptr) {
                pInWrite->store(0);
            }
            return n;
        };
        calls.FStat = Wrap("fstat", sys.FStat);
        calls.ReadLink = Wrap("readlink", sys.ReadLink);
        calls.PRead = Wrap("pread", sys.PRead);
        calls.Truncate = Wrap("ftruncate", sys.Truncate);
        calls.DataSync = Wrap("fdatasync", sys.DataSync);
        calls.Sync = Wrap("fsync", sys.Sync);
        calls.Unlink = Wrap("unlink", sys.Unlink);
        calls.Lock = Wrap("flock", sys.Lock);
        calls.Close = [this, sys](int p_nFd) {
            bool hit = Hit("close");
            if (hit && eFault == EFault::efKill) {
                Die();
            }
            int rc = sys.Close(p_nFd); // a close always closes; its failure is only reported
            if (hit) {
                errno = EIO;
                return -1;
            }
            return rc;
        };
        return calls;
    }
};

} // namespace kxtest
