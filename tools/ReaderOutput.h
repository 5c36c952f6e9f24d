#pragma once
// What the child readers (kopr-mdbread, kopr-sheetread) share: the writer of the output layout
// in platform/ReaderProtocol.h (read by platform/ChildReader.cpp), the failure line and the
// resource limits. No Qt: the readers are small plain programs.
#include "ReaderProtocol.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kopr::reader {

// Appends the UTF-8 form of code point cp to *out.
void AppendUtf8(std::string* out, uint32_t cp);

// Turns UTF-16 code units, given one at a time, into UTF-8 appended to *out: a pair is joined, a
// lone surrogate becomes U+FFFD. finish() after the last unit.
class Utf16ToUtf8 {
public:
    explicit Utf16ToUtf8(std::string* out) : out_(out) {}
    void unit(uint32_t u);
    void finish();
    // Whether a lone surrogate was met (and written as U+FFFD): the units were no valid UTF-16.
    bool replaced() const { return replaced_; }

private:
    void replacement();

    std::string* out_;
    uint32_t pending_ = 0;  // a high surrogate waiting for its pair
    bool replaced_ = false;
};

// Writes "program: description" on standard error, the line the program shows for a failed
// reading, and returns status.
int Fail(const char* program, int status, const std::string& description);
// Writes "program warning: description" on standard error: something of note in a reading that
// goes on, for the log; never taken for the failure line.
void Warn(const char* program, const std::string& description);

// The lines of platform/ReaderProtocol.h that tell the program the most bytes the output takes,
// and how many of the pages to read are read; on standard error, at once.
void SayBound(uint64_t outputBytes);
void SayPages(uint64_t done, uint64_t all);

// No core files, and at most addressSpaceBytes of memory (not under AddressSanitizer, which
// reserves far more), so that a damaged file cannot take the machine's memory.
void LimitResources(uint64_t addressSpaceBytes);

// At most `seconds` of processor time: past it the system ends the reader (SIGXCPU, then
// SIGKILL a second later), so that a loop cannot hold a core for long; the program ends a
// reader only when it stalls. A later call may raise the limit up to `mostSeconds`, never past
// it (a reader that learns how much its file can hold).
void LimitCpuTime(uint64_t seconds, uint64_t mostSeconds);

// Keeps the output apart from whatever a library prints: the real standard output moves to a
// private descriptor that only Output writes to, and descriptor 1 (and stdout) then lead to
// standard error. Call it first in main, before any library runs; false when it could not be
// done (Output then writes to stdout as before).
bool KeepOutputApart();

// The output on standard output (the private descriptor after KeepOutputApart), fully
// buffered. A failed write is remembered and reported by end(), which the reader's main returns.
class Output {
public:
    explicit Output(const char* program);
    void begin(const std::vector<std::string>& columnNames);
    void row() { byte(tag::kRow); }
    void null() { byte(tag::kNull); }
    void text(std::string_view s) { tagged(tag::kText, s); }
    void date(std::string_view s) { tagged(tag::kDate, s); }
    void whole(int64_t v);
    void floating(double v);
    void flag(bool v);
    // Passes the rows written so far on at once, for a reading whose few rows are awaited.
    void flush();
    // Writes the end mark and flushes: 0, or kWriteFailed after the failure line (also when the
    // output would pass its bound).
    int end(uint64_t rowCount);
    // The most bytes the whole output may take (the "@bound" the reader said): nothing that
    // would pass it is written, nor anything after it, and withinBound() turns false.
    void keepWithin(uint64_t bytes) { bound_ = bytes; }
    bool withinBound() const { return !pastBound_; }

private:
    void tagged(char tag, std::string_view s);
    void string(std::string_view s);
    void byte(char c) { put(&c, 1); }
    void little(uint64_t v, int bytes);
    void put(const void* data, size_t size);

    const char* program_;
    bool ok_ = true;
    uint64_t bound_ = UINT64_MAX;
    uint64_t written_ = 0;
    bool pastBound_ = false;
};

}  // namespace kopr::reader
