#pragma once
// A file of fixed-length records numbered from 1, open for one operation and closed on every
// path. Reading takes a shared lock and writing an exclusive one, held until the file is
// closed, so that concurrent readers share a file and writers never interleave.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kx::files {

enum class EOpenMode : uint8_t {
    omRead,      // the file must exist; a read-only file will do
    omReadWrite, // created when missing (its folder must exist)
};

class RecordFile {
public:
    // Errors of the file system raise 52, 53, 57, 61, 70, 75 or 76 with a description that
    // names the path and the system's reason; an empty name, or one holding a zero byte, is 52.
    RecordFile(std::string p_sPath, size_t p_nRecordLength, EOpenMode p_eMode);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    const std::string& Path() const { return m_sPath; }
    size_t RecordLength() const { return m_nRecordLength; }

    // Fills the buffer (one record long) with record n; the part past the end of the file
    // reads as zero bytes. A number below 1 raises 63.
    void Read(int32_t p_nRecord, std::span<unsigned char> p_aBuffer) const;
    // Writes the buffer (one record long) as record n, growing the file as needed.
    void Write(int32_t p_nRecord, std::span<const unsigned char> p_aBuffer) const;
    // Closes now, reporting a failure; the destructor closes silently when this was not called.
    void Close();

private:
    off_t OffsetOf(int32_t p_nRecord, size_t p_nBufferSize) const;

    std::string m_sPath;
    size_t m_nRecordLength;
    int m_nFd = -1;
};

} // namespace kx::files
