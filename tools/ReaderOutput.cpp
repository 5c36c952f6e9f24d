/*
 * Output frames a reading's rows and writes them to a stream that KeepOutputApart can first move
 * off descriptor 1, so that library prints cannot land in the rows. Every write goes through put,
 * which counts bytes against the bound and stops writing for good after the first failed or
 * over-bound write; end reports either case. Utf16ToUtf8 rebuilds surrogate pairs across calls.
 * The remaining functions write the failure, warning, bound and page lines to standard error and
 * set the process limits. KeepOutputApart must run before an Output is built, since the
 * constructor sets the buffer of whichever stream outputStream names then.
 */
#include "ReaderOutput.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// GCC says AddressSanitizer is on with __SANITIZE_ADDRESS__, clang with
// __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define KOPR_READER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOPR_READER_ASAN 1
#endif
#endif

namespace kopr::reader {
namespace {

// Where Output writes: stdout, or the private stream KeepOutputApart opened.
FILE* outputStream = stdout;

}  // namespace

bool KeepOutputApart()
{
    // Anything already buffered on stdout must reach the real output before descriptor 1 is
    // pointed at standard error.
    std::fflush(stdout);
    // Above the standard descriptors, and not inherited by anything a library might start.
    const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        return false;
    FILE* stream = fdopen(fd, "wb");
    // On any failure the duplicate is released (fclose closes fd too), and outputStream stays
    // stdout.
    if (!stream || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        if (stream)
            std::fclose(stream);
        else
            close(fd);
        return false;
    }
    outputStream = stream;
    return true;
}

void AppendUtf8(std::string* out, uint32_t cp)
{
    if (cp < 0x80) {
        out->push_back(char(cp));
    } else if (cp < 0x800) {
        // Example: U+00E9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9, so the bytes are C3 A9.
        out->push_back(char(0xC0 | (cp >> 6)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(char(0xE0 | (cp >> 12)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (cp >> 18)));
        out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    }
}

void Utf16ToUtf8::replacement()
{
    AppendUtf8(out_, 0xFFFD);
    replaced_ = true;
}

void Utf16ToUtf8::unit(uint32_t u)
{
    if (u >= 0xD800 && u < 0xDC00) {
        // A high surrogate already waiting never got its pair, so it is written as U+FFFD before
        // this one waits.
        if (pending_)
            replacement();
        pending_ = u;
        return;
    }
    if (u >= 0xDC00 && u < 0xE000 && pending_) {
        // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        AppendUtf8(out_, 0x10000 + ((pending_ - 0xD800) << 10) + (u - 0xDC00));
        pending_ = 0;
        return;
    }
    // Any other unit first settles a waiting high surrogate as U+FFFD; a low surrogate with
    // nothing waiting is lone too.
    finish();
    if (u >= 0xDC00 && u < 0xE000)
        replacement();
    else
        AppendUtf8(out_, u);
}

void Utf16ToUtf8::finish()
{
    if (pending_)
        replacement();
    pending_ = 0;
}

int Fail(const char* program, int status, const std::string& description)
{
    std::fprintf(stderr, "%s: %s\n", program, description.c_str());
    return status;
}

void Warn(const char* program, const std::string& description)
{
    std::fprintf(stderr, "%s warning: %s\n", program, description.c_str());
}

void SayBound(uint64_t outputBytes)
{
    std::fprintf(stderr, "%s%llu\n", kBoundLine, static_cast<unsigned long long>(outputBytes));
}

void SayPages(uint64_t done, uint64_t all)
{
    std::fprintf(stderr, "%s%llu %llu\n", kPagesLine, static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(all));
}

void LimitResources(uint64_t addressSpaceBytes)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#if !defined(KOPR_READER_ASAN)
    // Soft and hard limits are equal, so the reader cannot raise its own memory limit later.
    const rlimit memory{rlim_t(addressSpaceBytes), rlim_t(addressSpaceBytes)};
    setrlimit(RLIMIT_AS, &memory);
#else
    (void)addressSpaceBytes;
#endif
}

void LimitCpuTime(uint64_t seconds, uint64_t mostSeconds)
{
    // The hard limit sits one second past the larger value, so a later call can raise the soft
    // limit up to mostSeconds. Example: 10 and 60 give soft 10, hard 61.
    const rlimit cpu{rlim_t(seconds), rlim_t(std::max(seconds, mostSeconds) + 1)};
    setrlimit(RLIMIT_CPU, &cpu);
}

Output::Output(const char* program) : program_(program)
{
    // One static 64 KiB buffer serves every Output.
    static char buffer[1 << 16];
    std::setvbuf(outputStream, buffer, _IOFBF, sizeof buffer);
}

void Output::begin(const std::vector<std::string>& columnNames)
{
    // Layout: the magic bytes, a 4-byte column count, then each name as a 4-byte length and its
    // bytes.
    put(kMagic, kMagicSize);
    little(columnNames.size(), 4);
    for (const std::string& name : columnNames)
        string(name);
}

void Output::whole(int64_t v)
{
    byte(tag::kWhole);
    // A negative number goes out in two's complement: -1 is eight 0xFF bytes.
    little(uint64_t(v), 8);
}

void Output::floating(double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    byte(tag::kFloating);
    little(bits, 8);
}

void Output::flag(bool v)
{
    byte(tag::kFlag);
    byte(v ? 1 : 0);
}

void Output::flush()
{
    if (ok_ && std::fflush(outputStream) != 0)
        ok_ = false;
}

int Output::end(uint64_t rowCount)
{
    byte(tag::kEnd);
    little(rowCount, 8);
    // The over-bound check comes first so the failure line names the bound, not a write error.
    if (pastBound_)
        return Fail(program_, kWriteFailed, "the rows pass the bound of " + std::to_string(bound_) + " bytes said");
    if (std::fflush(outputStream) != 0 || !ok_)
        return Fail(program_, kWriteFailed, std::string("cannot write the rows: ") + std::strerror(errno));
    return 0;
}

void Output::tagged(char tag, std::string_view s)
{
    byte(tag);
    string(s);
}

void Output::string(std::string_view s)
{
    little(s.size(), 4);
    put(s.data(), s.size());
}

void Output::little(uint64_t v, int bytes)
{
    char b[8];
    for (int i = 0; i < bytes; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    put(b, size_t(bytes));
}

void Output::put(const void* data, size_t size)
{
    if (!ok_ || size == 0)
        return;
    // written_ never exceeds bound_, so the subtraction cannot wrap. Example: bound 100, written
    // 98, size 4 is past the bound, and nothing after it is written.
    if (size > bound_ - written_) {
        pastBound_ = true;
        ok_ = false;
        return;
    }
    written_ += size;
    if (std::fwrite(data, 1, size, outputStream) != size)
        ok_ = false;
}

}  // namespace kopr::reader

#if defined(KOPR_READER_ASAN)
// Under AddressSanitizer (the KOPR_ASAN build) a fault inside a reader library must still end the
// reader by its signal, as in the plain build, for the program to report a crashed reader.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:abort_on_error=1:detect_leaks=0";
}
#endif
