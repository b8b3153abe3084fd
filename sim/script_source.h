// Where the lines of a script come from: its file, read in pieces so that a recording of
// hundreds of MiB never sits in memory whole, or a text in memory (a sweep's script with its
// value put in). A run reads its source twice, once to check every line before anything runs
// and once to run it, so a source starts again at its first line on rewind(). A file can change
// in between (a recording still being written, a file cut or edited while it runs): every pass
// after the first reads exactly the pieces the first read, each of the same size and hash, and
// fails before it gives out a line of a piece that differs, or of anything the first pass did
// not read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::sim {

// Whether PATH is a file corvane-sim can read as its input: false with the reason in ERROR for a
// folder, a pipe, a FIFO or a device (which cannot be read twice, may never end, and whose
// opening may wait for a writer). A missing file passes: opening it says so.
bool isRegularInput(const std::string& path, std::string& error);

class ScriptSource {
public:
    // The longest line a script may have: far beyond any command or comment, short enough that
    // a file without line ends (a stray binary file) is refused at once.
    static constexpr size_t maxLineBytes = size_t{64} << 10;

    // A script in memory; TEXT must outlive the source.
    explicit ScriptSource(std::string_view text);
    // A script file; see open().
    ScriptSource() = default;
    ScriptSource(const ScriptSource&) = delete;
    ScriptSource& operator=(const ScriptSource&) = delete;
    ~ScriptSource();

    // Opens the script file PATH; false with the reason in ERROR when it is missing or not a
    // regular file (a folder, a pipe or a device, which cannot be read twice and may never end).
    bool open(const std::string& path, std::string& error);

    // Back before the first line.
    void rewind();
    // The next line without its line end (and without a UTF-8 byte-order mark on the first);
    // false after the last. Throws ScriptError for a line longer than maxLineBytes, a file that
    // cannot be read, or a file that is not what the first pass read.
    bool next(std::string_view& line);
    // The number of the line next() gave last; 0 before the first.
    int lineNumber() const { return lineNumber_; }

    // Tests: called by rewind() with the number of the pass about to begin (1 for the second),
    // to change the file between two passes.
    std::function<void(int pass)> rewound;

private:
    // One read of the file: its size and the hash of its bytes.
    struct Piece {
        size_t bytes;
        size_t hash;
        bool operator==(const Piece&) const = default;
    };

    const char* data() const { return file_ != nullptr ? buffer_.data() : text_.data(); }
    // Moves the unread bytes to the front of the buffer and reads more after them: in the first
    // pass what there is, in a later one the next piece the first pass read, checked.
    void refill();
    // Reads up to MOST bytes after the unread ones; the number read.
    size_t read(size_t most);
    // The piece of the BYTES read() has just put after the unread ones.
    Piece pieceRead(size_t bytes) const;
    // Fails the pass: the file HOW it was checked ("grew after").
    [[noreturn]] void changed(const char* how) const;

    std::string_view text_;
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    size_t begin_ = 0, end_ = 0;  // the unread bytes
    bool atEnd_ = false;          // of the file: no more to read
    int lineNumber_ = 0;
    int pass_ = -1;            // 0 for the first
    std::vector<Piece> read_;  // the pieces the first pass read
    bool readWhole_ = false;   // the first pass read to the end of the file
    size_t piece_ = 0;         // the next piece of a later pass
};

}  // namespace corvane::sim
