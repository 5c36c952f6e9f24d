// .xls (BIFF8 in an OLE2 compound file): the container's sector tables and directory, then the
// workbook stream's globals (shared strings, formats, cell formats, date system, sheet list) and
// the named sheet's cell records, read up to the last asked row. Records are read in pieces from
// the file; nothing holds the whole stream. A sheet whose rows come out of order has the cells of
// the asked range held until its end (readSheet).
#include "SheetCells.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace kopr::sheet {
namespace {

using reader::kNoSheet;
using reader::kNotWorkbook;

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr unsigned char kFreeSector = 0xFF;  // each byte of a free sector number (0xFFFFFFFF)

// ---- The compound file ---------------------------------------------------------------------

class CompoundFile {
public:
    ~CompoundFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }

    bool open(const char* path, std::string* error)
    {
        fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || fstat(fd_, &st) != 0)
            return (*error = std::string("cannot open ") + path), false;
        fileSize_ = uint64_t(st.st_size);
        unsigned char h[512];
        static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (fileSize_ < 512 || !ReadAt(fd_, 0, h, 512) || std::memcmp(h, kSignature, 8) != 0)
            return (*error = "not an Excel 97-2003 workbook (no compound file)"), false;
        const uint32_t shift = Le16(h + 30);
        if ((shift != 9 && shift != 12) || Le16(h + 32) != 6)
            return (*error = "damaged compound file header"), false;
        sectorSize_ = 1u << shift;
        // Sectors after the header's (a whole sector); the file may end inside its last one (see
        // readSector).
        sectorCount_ = fileSize_ > sectorSize_ ? uint32_t((fileSize_ - 1) / sectorSize_) : 0;
        const uint32_t fatSectors = Le32(h + 44);
        firstDirectory_ = Le32(h + 48);
        miniCutoff_ = Le32(h + 56);
        firstMiniFat_ = Le32(h + 60);
        uint32_t difat = Le32(h + 68);
        const uint32_t difatSectors = Le32(h + 72);
        if (fatSectors > sectorCount_ || difatSectors > sectorCount_)
            return (*error = "damaged compound file header"), false;

        // The sector table: its sectors are listed in the header, then in a chain of its own.
        std::vector<uint32_t> fatList;
        for (uint32_t i = 0; i < 109 && fatList.size() < fatSectors; ++i)
            fatList.push_back(Le32(h + 76 + 4 * i));
        std::vector<unsigned char> sector(sectorSize_);
        for (uint32_t n = 0; fatList.size() < fatSectors; ++n) {
            if (n >= difatSectors || !readSector(difat, sector.data(), kFreeSector))
                return (*error = "damaged compound file sector list"), false;
            for (uint32_t i = 0; i + 1 < sectorSize_ / 4 && fatList.size() < fatSectors; ++i)
                fatList.push_back(Le32(&sector[4 * i]));
            difat = Le32(&sector[sectorSize_ - 4]);
        }
        fat_.reserve(size_t(fatSectors) * (sectorSize_ / 4));
        for (uint32_t s : fatList) {
            if (!readSector(s, sector.data(), kFreeSector))
                return (*error = "damaged compound file sector table"), false;
            for (uint32_t i = 0; i < sectorSize_ / 4; ++i)
                fat_.push_back(Le32(&sector[4 * i]));
        }
        // The directory.
        std::vector<uint32_t> dirChain;
        if (!chain(fat_, firstDirectory_, sectorCount_, &dirChain))
            return (*error = "damaged compound file directory"), false;
        directory_.resize(dirChain.size() * sectorSize_);
        for (size_t i = 0; i < dirChain.size(); ++i) {
            unsigned char* entries = &directory_[i * sectorSize_];
            const size_t present = readSector(dirChain[i], entries, 0);
            if (present == 0)
                return (*error = "damaged compound file directory"), false;
            // Only an unused entry may be cut by the file's end: its type (byte 66) is there
            // and says so, or nothing of it but zeros is.
            const size_t cut = present / 128 * 128;
            if (cut < present) {
                const bool unused = present - cut > 66
                                        ? entries[cut + 66] == 0
                                        : std::all_of(entries + cut, entries + present, [](unsigned char b) { return b == 0; });
                if (!unused)
                    return (*error = "damaged compound file directory (cut short)"), false;
                std::memset(entries + cut, 0, sectorSize_ - cut);
            }
        }
        if (directory_.size() < 128 || directory_[66] != 5)
            return (*error = "damaged compound file directory (no root)"), false;
        return true;
    }

    // The stream entry of that name (ASCII letters without regard to case): its size and
    // bytes; false when there is none.
    struct Stream {
        uint64_t size = 0;
        bool mini = false;
        std::vector<uint32_t> sectors;  // regular: the stream's sectors; mini: its mini sectors
    };
    bool findStream(std::string_view name, Stream* stream, std::string* error)
    {
        for (size_t at = 0; at + 128 <= directory_.size(); at += 128) {
            const unsigned char* e = &directory_[at];
            const uint32_t nameBytes = Le16(e + 64);
            if (e[66] != 2 || nameBytes < 2 || nameBytes > 64 || (nameBytes - 2) / 2 != name.size())
                continue;
            bool same = true;
            for (size_t i = 0; i < name.size() && same; ++i) {
                const uint32_t unit = Le16(e + 2 * i);
                same = unit < 128 && SameName(std::string_view(reinterpret_cast<const char*>(&unit), 1),
                                              name.substr(i, 1));
            }
            if (!same)
                continue;
            stream->size = Le32(e + 120);  // version 3 files keep 32 bits; version 4 streams this size suffice
            const uint32_t start = Le32(e + 116);
            stream->mini = stream->size < miniCutoff_;
            if (stream->mini) {
                if (!loadMiniStream(error))
                    return false;
                if (!chain(miniFat_, start, uint32_t(miniStream_.size() / 64), &stream->sectors))
                    return (*error = "damaged compound file stream " + std::string(name)), false;
            } else if (!chain(fat_, start, sectorCount_, &stream->sectors)) {
                return (*error = "damaged compound file stream " + std::string(name)), false;
            }
            const uint64_t unit = stream->mini ? 64 : sectorSize_;
            if (uint64_t(stream->sectors.size()) * unit < stream->size)
                return (*error = "damaged compound file stream " + std::string(name) + " (cut short)"), false;
            // The file may end inside the sector holding the stream's last byte, not before it;
            // a mini stream's bytes must all be among those the file holds of the mini stream.
            for (size_t i = 0; i * unit < stream->size; ++i) {
                const uint64_t used = std::min<uint64_t>(unit, stream->size - i * unit);
                const uint64_t from = uint64_t(stream->sectors[i]) * 64;
                if (stream->mini && from < miniHoleEnd_ && from + used > miniHoleBegin_)
                    return (*error = "damaged compound file mini stream (stream " + std::string(name) + " cut short)"), false;
                if (!stream->mini && (uint64_t(stream->sectors[i]) + 1) * sectorSize_ + used > fileSize_)
                    return (*error = "damaged compound file stream " + std::string(name) + " (cut short)"), false;
            }
            return true;
        }
        return false;
    }

    // Reads size bytes at offset of the stream.
    bool read(const Stream& stream, uint64_t offset, unsigned char* out, size_t size)
    {
        if (offset + size > stream.size)
            return false;
        const uint32_t unit = stream.mini ? 64 : sectorSize_;
        while (size > 0) {
            const size_t index = size_t(offset / unit);
            const uint32_t within = uint32_t(offset % unit);
            size_t n = unit - within;
            // Consecutive sectors are read at once.
            size_t last = index;
            while (n < size && last + 1 < stream.sectors.size()
                   && stream.sectors[last + 1] == stream.sectors[last] + 1) {
                ++last;
                n += unit;
            }
            if (n > size)
                n = size;
            if (stream.mini) {
                const uint64_t from = uint64_t(stream.sectors[index]) * 64 + within;
                if (from + n > miniStream_.size())
                    return false;
                std::memcpy(out, &miniStream_[size_t(from)], n);
            } else if (!ReadAt(fd_, (uint64_t(stream.sectors[index]) + 1) * sectorSize_ + within, out, n)) {
                return false;
            }
            out += n;
            offset += n;
            size -= n;
        }
        return true;
    }

private:
    // Reads sector s: the bytes present, the rest of a last sector the file ends inside filled
    // with `fill` (a table's entries there read as free sectors, which no chain may use). A
    // file need hold only the bytes its streams and tables use. 0 when s is no sector.
    size_t readSector(uint32_t s, unsigned char* out, unsigned char fill)
    {
        if (s >= sectorCount_)
            return 0;
        const uint64_t offset = (uint64_t(s) + 1) * sectorSize_;
        const size_t present = size_t(std::min<uint64_t>(sectorSize_, fileSize_ - offset));
        if (!ReadAt(fd_, offset, out, present))
            return 0;
        std::memset(out + present, fill, sectorSize_ - present);
        return present;
    }

    // The chain from start through table, each link below limit, without loops.
    static bool chain(const std::vector<uint32_t>& table, uint32_t start, uint32_t limit,
                      std::vector<uint32_t>* out)
    {
        out->clear();
        for (uint32_t s = start; s != kEndOfChain;) {
            if (s >= limit || s >= table.size() || out->size() >= limit)
                return false;
            out->push_back(s);
            s = table[s];
        }
        return true;
    }

    bool loadMiniStream(std::string* error)
    {
        if (miniLoaded_)
            return true;
        miniLoaded_ = true;
        std::vector<uint32_t> sectors;
        std::vector<unsigned char> sector(sectorSize_);
        if (!chain(fat_, firstMiniFat_, sectorCount_, &sectors) && firstMiniFat_ != kEndOfChain)
            return (*error = "damaged compound file mini sector table"), false;
        for (uint32_t s : sectors) {
            if (!readSector(s, sector.data(), kFreeSector))
                return (*error = "damaged compound file mini sector table"), false;
            for (uint32_t i = 0; i < sectorSize_ / 4; ++i)
                miniFat_.push_back(Le32(&sector[4 * i]));
        }
        // The mini stream is the root entry's stream; small (its streams are under 4 096 bytes).
        // Its size may count the whole of its last sector, which the file may end inside: it is
        // read as far as the file holds it, and only a stream using bytes past that is refused
        // (findStream).
        const uint64_t size = Le32(&directory_[120]);
        if (!chain(fat_, Le32(&directory_[116]), sectorCount_, &sectors)
            || uint64_t(sectors.size()) * sectorSize_ < size || size > fileSize_)
            return (*error = "damaged compound file mini stream"), false;
        miniStream_.resize(size_t(size));
        for (size_t i = 0; i * sectorSize_ < size; ++i) {
            const size_t n = std::min<size_t>(sectorSize_, size_t(size) - i * sectorSize_);
            const size_t present = readSector(sectors[i], sector.data(), 0);
            if (present == 0)
                return (*error = "damaged compound file mini stream"), false;
            std::memcpy(&miniStream_[i * sectorSize_], sector.data(), n);
            if (present < n) {  // only the file's last sector can be cut, so this happens once
                miniHoleBegin_ = i * sectorSize_ + present;
                miniHoleEnd_ = i * sectorSize_ + n;
            }
        }
        return true;
    }

    int fd_ = -1;
    uint64_t fileSize_ = 0;
    uint32_t sectorSize_ = 512;
    uint32_t sectorCount_ = 0;
    uint32_t firstDirectory_ = 0, miniCutoff_ = 4096, firstMiniFat_ = kEndOfChain;
    std::vector<uint32_t> fat_;
    std::vector<unsigned char> directory_;
    bool miniLoaded_ = false;
    std::vector<uint32_t> miniFat_;
    std::vector<unsigned char> miniStream_;
    uint64_t miniHoleBegin_ = 0, miniHoleEnd_ = 0;  // the mini stream's bytes the file does not hold
};

// ---- BIFF records --------------------------------------------------------------------------

namespace rec {
constexpr uint32_t kFormula = 0x0006, kEof = 0x000A, kDateMode = 0x0022, kFilePass = 0x002F,
                   kContinue = 0x003C, kBoundSheet = 0x0085, kMulRk = 0x00BD, kRString = 0x00D6,
                   kXf = 0x00E0, kSst = 0x00FC, kLabelSst = 0x00FD, kNumber = 0x0203,
                   kLabel = 0x0204, kBoolErr = 0x0205, kString = 0x0207, kArray = 0x0221,
                   kTable = 0x0236, kRk = 0x027E, kFormat = 0x041E, kShrFmla = 0x04BC, kBof = 0x0809;

// The records that give cells; each begins with the row and the (first) column.
bool isCell(uint32_t type)
{
    switch (type) {
    case kNumber: case kRk: case kMulRk: case kLabelSst: case kLabel: case kRString: case kBoolErr:
    case kFormula:
        return true;
    default:
        return false;
    }
}
}

// The records of the workbook stream, read in order from a buffer refilled from the file.
class RecordReader {
public:
    RecordReader(CompoundFile& file, const CompoundFile::Stream& stream) : file_(file), stream_(stream) {}

    void seek(uint64_t offset)
    {
        pos_ = offset;
        held_ = false;
    }
    // The next record; false at the stream's end or for a record cut short (*damaged).
    bool next(uint32_t* type, std::vector<unsigned char>* data, bool* damaged)
    {
        *damaged = false;
        if (held_) {
            held_ = false;
            *type = heldType_;
            data->swap(heldData_);
            return true;
        }
        unsigned char header[4];
        if (pos_ + 4 > stream_.size)
            return false;
        if (!bytes(pos_, header, 4))
            return (*damaged = true), false;
        *type = Le16(header);
        const uint32_t length = Le16(header + 2);
        if (pos_ + 4 + length > stream_.size)
            return (*damaged = true), false;
        data->resize(length);
        if (length > 0 && !bytes(pos_ + 4, data->data(), length))
            return (*damaged = true), false;
        pos_ += 4 + length;
        return true;
    }
    // Gives back the record just read; next() returns it again.
    void putBack(uint32_t type, std::vector<unsigned char>* data)
    {
        held_ = true;
        heldType_ = type;
        heldData_.swap(*data);
    }

private:
    // Bytes of the stream through a window read ahead in large pieces (a record is at most
    // 8 228 bytes, so one refill always covers it).
    bool bytes(uint64_t offset, unsigned char* out, size_t size)
    {
        if (offset < windowStart_ || offset + size > windowStart_ + window_.size()) {
            const uint64_t n = std::min<uint64_t>(kWindow, stream_.size - offset);
            if (n < size)
                return false;
            window_.resize(size_t(n));
            if (!file_.read(stream_, offset, window_.data(), window_.size())) {
                window_.clear();
                return false;
            }
            windowStart_ = offset;
        }
        std::memcpy(out, &window_[size_t(offset - windowStart_)], size);
        return true;
    }

    static constexpr uint64_t kWindow = 1 << 18;
    CompoundFile& file_;
    const CompoundFile::Stream& stream_;
    std::vector<unsigned char> window_;
    uint64_t windowStart_ = 0;
    uint64_t pos_ = 0;
    bool held_ = false;
    uint32_t heldType_ = 0;
    std::vector<unsigned char> heldData_;
};

// A record with its CONTINUE records: strings read across the pieces, a piece break inside a
// string's characters starting with a new option byte.
class Pieces {
public:
    void reset() { pieces_.clear(), piece_ = 0, at_ = 0; }
    void add(std::vector<unsigned char>&& data) { pieces_.push_back(std::move(data)); }
    bool atEnd()
    {
        settle();
        return piece_ >= pieces_.size();
    }
    bool u8(uint32_t* v)
    {
        settle();
        if (piece_ >= pieces_.size())
            return false;
        *v = pieces_[piece_][at_++];
        return true;
    }
    bool u16(uint32_t* v)
    {
        uint32_t a = 0, b = 0;
        if (!u8(&a) || !u8(&b))
            return false;
        *v = a | b << 8;
        return true;
    }
    bool u32(uint32_t* v)
    {
        uint32_t a = 0, b = 0;
        if (!u16(&a) || !u16(&b))
            return false;
        *v = a | b << 16;
        return true;
    }
    bool skip(uint64_t n)
    {
        while (n > 0) {
            settle();
            if (piece_ >= pieces_.size())
                return false;
            const uint64_t take = std::min<uint64_t>(n, pieces_[piece_].size() - at_);
            at_ += size_t(take);
            n -= take;
        }
        return true;
    }
    // An XLUnicodeString (shortLength: ShortXLUnicodeString, an 8-bit count) as UTF-8, and its
    // length in UTF-16 units (the unit of a cell's bound).
    bool string(bool shortLength, std::string* out, uint32_t* units = nullptr)
    {
        uint32_t count = 0, flags = 0, runs = 0, ext = 0;
        if (!(shortLength ? u8(&count) : u16(&count)) || !u8(&flags))
            return false;
        if ((flags & 0x08) && !u16(&runs))
            return false;
        if ((flags & 0x04) && !u32(&ext))
            return false;
        out->clear();
        if (units)
            *units = count;
        bool wide = flags & 0x01;
        reader::Utf16ToUtf8 text(out);
        for (uint32_t i = 0; i < count; ++i) {
            if (piece_ >= pieces_.size())
                return false;
            if (at_ >= pieces_[piece_].size()) {
                // A character array that goes on in the next piece restates its width there in
                // an option byte whose other bits are 0. A piece without one (an empty CONTINUE
                // record) or with another byte breaks the string: it cannot be read whole.
                ++piece_;
                at_ = 0;
                if (piece_ >= pieces_.size() || pieces_[piece_].empty() || (pieces_[piece_][0] & 0xFE) != 0)
                    return false;
                wide = pieces_[piece_][at_++] & 0x01;
            }
            // A character never straddles two pieces.
            const std::vector<unsigned char>& piece = pieces_[piece_];
            if (at_ + (wide ? 2 : 1) > piece.size())
                return false;
            uint32_t unit = piece[at_++];
            if (wide)
                unit |= uint32_t(piece[at_++]) << 8;
            text.unit(unit);
        }
        text.finish();
        return skip(uint64_t(runs) * 4 + ext);
    }

private:
    void settle()
    {
        while (piece_ < pieces_.size() && at_ >= pieces_[piece_].size()) {
            ++piece_;
            at_ = 0;
        }
    }
    std::vector<std::vector<unsigned char>> pieces_;
    size_t piece_ = 0;
    size_t at_ = 0;
};

// Gathers the CONTINUE records after the one in data.
bool gather(RecordReader& records, std::vector<unsigned char>&& data, Pieces* pieces)
{
    pieces->reset();
    pieces->add(std::move(data));
    uint32_t type = 0;
    std::vector<unsigned char> next;
    bool damaged = false;
    while (records.next(&type, &next, &damaged)) {
        if (type != rec::kContinue) {
            records.putBack(type, &next);
            return true;
        }
        pieces->add(std::move(next));
        next = {};
    }
    return !damaged;
}

double rkNumber(uint32_t rk)
{
    double v = 0;
    if (rk & 0x02) {
        v = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

const char* errorText(uint32_t code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return nullptr;
    }
}

std::string cellName(uint32_t row, uint32_t column)
{
    std::string letters;
    for (uint32_t c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

struct Globals {
    bool date1904 = false;
    std::vector<Shown> shownOfXf;  // what each cell format shows
    std::string strings;          // the shared strings, one after another
    std::vector<uint64_t> ends;   // where each ends in strings
    std::vector<bool> tooLong;    // each longer than a cell may hold
    std::vector<std::pair<std::string, uint32_t>> sheets;  // worksheet name, stream offset

    std::string_view sharedString(size_t index) const
    {
        const uint64_t begin = index == 0 ? 0 : ends[index - 1];
        return std::string_view(strings).substr(size_t(begin), size_t(ends[index] - begin));
    }
};

Failure readGlobals(RecordReader& records, Globals* g)
{
    uint32_t type = 0;
    std::vector<unsigned char> data;
    bool damaged = false;
    if (!records.next(&type, &data, &damaged) || type != rec::kBof || data.size() < 4)
        return {kNotWorkbook, "not a readable workbook: the workbook stream does not begin as one"};
    if (Le16(data.data()) != 0x0600)
        return {kNotWorkbook, "not a readable workbook: an Excel 5.0/95 or older workbook (save it as "
                              "Excel 97-2003 or .xlsx)"};
    std::map<uint32_t, std::string> codes;
    std::vector<uint32_t> formatOfXf;
    Pieces pieces;
    for (;;) {
        if (!records.next(&type, &data, &damaged))
            return {kNotWorkbook, "not a readable workbook: the workbook globals end early"};
        if (type == rec::kEof)
            break;
        switch (type) {
        case rec::kFilePass:
            return {kNotWorkbook, "not a readable workbook: it is protected by a password"};
        case rec::kDateMode:
            g->date1904 = data.size() >= 2 && Le16(data.data()) == 1;
            break;
        case rec::kFormat: {
            if (data.size() < 2)
                break;
            const uint32_t id = Le16(data.data());
            std::vector<unsigned char> rest(data.begin() + 2, data.end());
            if (!gather(records, std::move(rest), &pieces) || !pieces.string(false, &codes[id]))
                return {kNotWorkbook, "not a readable workbook: a number format is damaged"};
            data = {};
            break;
        }
        case rec::kXf:
            formatOfXf.push_back(data.size() >= 4 ? Le16(data.data() + 2) : 0);
            break;
        case rec::kBoundSheet: {
            if (data.size() < 8)
                return {kNotWorkbook, "not a readable workbook: the sheet list is damaged"};
            const uint32_t offset = Le32(data.data());
            const uint32_t kind = data[5];
            std::vector<unsigned char> rest(data.begin() + 6, data.end());
            Pieces name;
            name.add(std::move(rest));
            std::string text;
            if (!name.string(true, &text))
                return {kNotWorkbook, "not a readable workbook: the sheet list is damaged"};
            if (kind == 0)  // worksheets only, no charts or macro sheets
                g->sheets.emplace_back(text, offset);
            break;
        }
        case rec::kSst: {
            if (data.size() < 8)
                return {kNotWorkbook, "not a readable workbook: the shared strings are damaged"};
            const uint32_t count = Le32(data.data() + 4);
            std::vector<unsigned char> rest(data.begin() + 8, data.end());
            if (!gather(records, std::move(rest), &pieces))
                return {kNotWorkbook, "not a readable workbook: the shared strings are damaged"};
            std::string text;
            uint32_t units = 0;
            for (uint32_t i = 0; i < count && !pieces.atEnd(); ++i) {
                if (!pieces.string(false, &text, &units))
                    return {kNotWorkbook, "not a readable workbook: the shared strings are damaged (string "
                                              + std::to_string(i + 1) + " of " + std::to_string(count)
                                              + " cannot be read whole)"};
                g->strings += text;
                g->ends.push_back(g->strings.size());
                g->tooLong.push_back(units > kMaxCellChars);
            }
            data = {};
            break;
        }
        default:
            break;
        }
    }
    for (uint32_t id : formatOfXf) {
        const auto code = codes.find(id);
        g->shownOfXf.push_back(NumberFormatShows(id, code == codes.end() ? nullptr : &code->second));
    }
    return {};
}

// True when no cell of the rows before lastRow follows a cell of a later row in the sheet starting
// at offset, so its cells can be written as they come. Reads only the rows of its records; a
// damaged sheet is left for the reading to refuse.
bool rowsAscend(RecordReader& records, uint32_t offset, uint32_t lastRow)
{
    records.seek(offset);
    uint32_t type = 0;
    std::vector<unsigned char> data;
    bool damaged = false;
    int depth = 0;
    int64_t highestRow = -1;
    while (records.next(&type, &data, &damaged)) {
        if (type == rec::kBof) {
            ++depth;
        } else if (type == rec::kEof) {
            if (--depth <= 0)
                break;
        } else if (depth == 1 && rec::isCell(type) && data.size() >= 4) {
            const uint32_t row = Le16(data.data());
            if (int64_t(row) < highestRow && row < lastRow)
                return false;
            highestRow = std::max<int64_t>(highestRow, row);
        }
    }
    return true;
}

// Reads the cell records of the sheet starting at offset into sink.
Failure readSheet(RecordReader& records, const Globals& g, uint32_t offset, const std::string& sheetName,
                  RowSink& sink)
{
    // Writers give the cells row by row, and they go to the sink as they come. Some valid files
    // give rows out of order: then the cells of the asked range are held (by row and column)
    // until the sheet's end and written in order. The range is bounded, and a held cell keeps
    // a shared string as its number, so the holding stays bounded by it.
    const bool holding = !rowsAscend(records, offset, sink.lastRow());
    struct Held {
        Cell cell;
        int64_t shared = -1;  // the shared string it shows, -1 none
    };
    std::map<uint64_t, Held> held;
    Held* lastHeld = nullptr;  // the one slot() gave last

    records.seek(offset);
    uint32_t type = 0;
    std::vector<unsigned char> data;
    bool damaged = false;
    if (!records.next(&type, &data, &damaged) || type != rec::kBof)
        return {kNotWorkbook, "cannot read sheet " + sheetName + ": it does not begin as a sheet"};
    int depth = 1;
    int64_t highestRow = -1;  // the highest row given a cell so far
    bool past = false;        // a cell past the asked rows was seen
    Cell* pendingText = nullptr;  // a formula cell waiting for its text (STRING record)
    std::string text;
    Pieces pieces;
    const auto fail = [&](uint32_t row, uint32_t column, const std::string& why) {
        return Failure{reader::kBadCell, "cannot read cell " + cellName(row, column) + ": " + why};
    };
    const auto shown = [&](uint32_t xf) { return xf < g.shownOfXf.size() ? g.shownOfXf[xf] : Shown::Number; };
    // The slot for a cell, or nullptr when it is outside the asked range. Unless held, rows must
    // ascend (rowsAscend said they do).
    Failure failure;
    const auto slot = [&](uint32_t row, uint32_t column) -> Cell* {
        if (holding) {
            if (!sink.inRange(row, column))
                return nullptr;
            lastHeld = &held[uint64_t(row) << 32 | column];
            *lastHeld = Held();
            return &lastHeld->cell;
        }
        if (int64_t(row) < highestRow && row < sink.lastRow() && failure.status == 0)
            failure = {kNotWorkbook, "cannot read sheet " + sheetName + ": its rows are out of order"};
        if (int64_t(row) > highestRow)
            highestRow = row;
        if (row >= sink.lastRow())
            past = true;
        if (failure.status != 0 || past || !sink.inRange(row, column))
            return nullptr;
        return sink.at(row, column);
    };
    const auto number = [&](Cell* cell, uint32_t row, uint32_t column, uint32_t xf, double v) -> Failure {
        if (!cell)
            return {};
        if (!SetShownNumber(cell, v, shown(xf), g.date1904))
            return fail(row, column, "its date number is no date");
        return {};
    };

    while (depth > 0) {
        if (!records.next(&type, &data, &damaged))
            return {kNotWorkbook, "cannot read sheet " + sheetName + ": it ends early"};
        if (type == rec::kBof) {
            ++depth;  // an embedded chart's records
            continue;
        }
        if (type == rec::kEof) {
            --depth;
            continue;
        }
        if (depth != 1)
            continue;
        // A formula's text follows it in a STRING record, after the shared, array or table
        // formula (and its CONTINUE records) that the formula's first cell may have.
        if (type != rec::kString && type != rec::kShrFmla && type != rec::kArray && type != rec::kTable
            && type != rec::kContinue)
            pendingText = nullptr;
        const unsigned char* d = data.data();
        const uint32_t row = data.size() >= 4 ? Le16(d) : 0, column = data.size() >= 4 ? Le16(d + 2) : 0;
        Failure f;
        switch (type) {
        case rec::kNumber:
            if (data.size() < 14)
                return fail(row, column, "its record is damaged");
            {
                double v = 0;
                std::memcpy(&v, d + 6, sizeof v);
                f = number(slot(row, column), row, column, Le16(d + 4), v);
            }
            break;
        case rec::kRk:
            if (data.size() < 10)
                return fail(row, column, "its record is damaged");
            f = number(slot(row, column), row, column, Le16(d + 4), rkNumber(Le32(d + 6)));
            break;
        case rec::kMulRk: {
            if (data.size() < 12 || (data.size() - 6) % 6 != 0)
                return fail(row, column, "its record is damaged");
            const uint32_t n = uint32_t((data.size() - 6) / 6);
            for (uint32_t i = 0; i < n && f.status == 0; ++i)
                f = number(slot(row, column + i), row, column + i, Le16(d + 4 + 6 * i), rkNumber(Le32(d + 6 + 6 * i)));
            break;
        }
        case rec::kLabelSst: {
            if (data.size() < 10)
                return fail(row, column, "its record is damaged");
            const uint32_t index = Le32(d + 6);
            if (index >= g.ends.size())
                return fail(row, column, "it names a shared string the workbook does not hold");
            if (Cell* cell = slot(row, column)) {
                if (g.tooLong[index])
                    return fail(row, column, "its text is longer than a cell may hold");
                if (holding) {
                    cell->kind = Cell::Text;  // its text is taken when the cell is written
                    lastHeld->shared = index;
                } else {
                    cell->setText(g.sharedString(index));
                }
            }
            break;
        }
        case rec::kLabel:
        case rec::kRString: {
            if (data.size() < 8)
                return fail(row, column, "its record is damaged");
            Cell* cell = slot(row, column);
            std::vector<unsigned char> rest(data.begin() + 6, data.end());
            uint32_t units = 0;
            if (!gather(records, std::move(rest), &pieces) || !pieces.string(false, &text, &units))
                return fail(row, column, "its text is damaged");
            data = {};
            if (units > kMaxCellChars)
                return fail(row, column, "its text is longer than a cell may hold");
            if (cell)
                cell->setText(text);
            break;
        }
        case rec::kBoolErr: {
            if (data.size() < 8)
                return fail(row, column, "its record is damaged");
            Cell* cell = slot(row, column);
            if (d[7] == 0) {
                if (cell)
                    cell->setFlag(d[6] != 0);
            } else {
                const char* error = errorText(d[6]);
                if (!error)
                    return fail(row, column, "it holds an unknown error code");
                if (cell)
                    cell->setText(error);
            }
            break;
        }
        case rec::kFormula: {
            if (data.size() < 20)
                return fail(row, column, "its record is damaged");
            Cell* cell = slot(row, column);
            const unsigned char* result = d + 6;
            if (Le16(result + 6) != 0xFFFF) {
                double v = 0;
                std::memcpy(&v, result, sizeof v);
                f = number(cell, row, column, Le16(d + 4), v);
                break;
            }
            switch (result[0]) {
            case 0:  // a text, in the STRING record that follows
                pendingText = cell;
                if (cell)
                    cell->setText(std::string_view());
                break;
            case 1:
                if (cell)
                    cell->setFlag(result[2] != 0);
                break;
            case 2: {
                const char* error = errorText(result[2]);
                if (!error)
                    return fail(row, column, "its result is an unknown error code");
                if (cell)
                    cell->setText(error);
                break;
            }
            case 3:  // an empty text
                if (cell)
                    cell->setText(std::string_view());
                break;
            default:
                return fail(row, column, "its result is of an unknown kind");
            }
            break;
        }
        case rec::kString: {
            Cell* cell = pendingText;
            pendingText = nullptr;
            uint32_t units = 0;
            if (!gather(records, std::move(data), &pieces) || !pieces.string(false, &text, &units))
                return {kNotWorkbook, "cannot read sheet " + sheetName + ": a formula's text is damaged"};
            data = {};
            if (units > kMaxCellChars)
                return {kNotWorkbook, "cannot read sheet " + sheetName + ": a formula's text is longer than a cell may hold"};
            if (cell)
                cell->setText(text);
            break;
        }
        default:
            break;
        }
        if (f.status != 0)
            return f;
        if (failure.status != 0)
            return failure;
    }
    if (holding) {
        for (auto& [key, h] : held) {
            Cell* cell = sink.at(uint32_t(key >> 32), uint32_t(key));
            if (h.shared >= 0)
                cell->setText(g.sharedString(size_t(h.shared)));
            else
                *cell = std::move(h.cell);
        }
    }
    return {};
}

}  // namespace

Failure ReadXls(const char* path, const std::string& sheetName, uint32_t lastRow, uint32_t columns,
                reader::Output& out)
{
    CompoundFile file;
    std::string error;
    if (!file.open(path, &error))
        return {kNotWorkbook, "not a readable workbook: " + error};
    CompoundFile::Stream stream;
    if (!file.findStream("Workbook", &stream, &error)) {
        if (!error.empty())
            return {kNotWorkbook, "not a readable workbook: " + error};
        CompoundFile::Stream old;
        if (file.findStream("Book", &old, &error))
            return {kNotWorkbook, "not a readable workbook: an Excel 5.0/95 or older workbook (save it as "
                                  "Excel 97-2003 or .xlsx)"};
        return {kNotWorkbook, "not a readable workbook: it holds no workbook stream"};
    }
    RecordReader records(file, stream);
    Globals globals;
    Failure failure = readGlobals(records, &globals);
    if (failure.status != 0)
        return failure;
    const std::pair<std::string, uint32_t>* sheet = nullptr;
    for (const auto& s : globals.sheets)
        if (!sheet && SameName(s.first, sheetName))
            sheet = &s;
    if (!sheet)
        return {kNoSheet, "no sheet " + sheetName};
    RowSink sink(out, lastRow, columns);
    failure = readSheet(records, globals, sheet->second, sheetName, sink);
    if (failure.status != 0)
        return failure;
    return {sink.finish(), std::string()};
}

}  // namespace kopr::sheet
