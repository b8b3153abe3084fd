/*
 * Gives out the lines of a script, either straight from a text in memory or from a file through a
 * buffer that refill() tops up. On the first pass over a file, every read is recorded with its
 * size and hash. Each later pass, after rewind(), must read the same pieces and find the same end,
 * or changed() throws ScriptError. next() cuts lines at '\n' from the unread bytes between begin_
 * and end_.
 */
#include "script_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host_os.h"
#include "script_error.h"

namespace fs = std::filesystem;

namespace corvane::sim {

ScriptSource::ScriptSource(std::string_view text) : text_(text), end_(text.size()) {}

ScriptSource::~ScriptSource() {
    if (file_ != nullptr) std::fclose(file_);
}

bool isRegularInput(const std::string& path, std::string& error) {
    std::error_code ec;
    // A missing file has type not_found, which is neither a folder nor an existing file, so it
    // passes.
    const fs::file_status status = fs::status(os::pathOf(path), ec);
    if (status.type() == fs::file_type::directory) {
        error = "it is a folder";
        return false;
    }
    if (fs::exists(status) && status.type() != fs::file_type::regular) {
        error = "it is not a regular file (a pipe, a FIFO or a device cannot be read here)";
        return false;
    }
    return true;
}

bool ScriptSource::open(const std::string& path, std::string& error) {
    if (!isRegularInput(path, error)) return false;
    file_ = os::openFile(path, "rb");
    if (file_ == nullptr) {
        error = "no such file or not readable";
        return false;
    }
    // next() refuses a line longer than maxLineBytes before it refills, so at most that many
    // unread bytes move to the front, leaving at least three times as much room to read into.
    buffer_.resize(4 * maxLineBytes);
    return true;
}

void ScriptSource::rewind() {
    lineNumber_ = 0;
    begin_ = 0;
    if (file_ == nullptr) {
        end_ = text_.size();
        return;
    }
    std::rewind(file_);
    end_ = 0;
    atEnd_ = false;
    piece_ = 0;
    ++pass_;
    if (rewound) rewound(pass_);
}

size_t ScriptSource::read(size_t most) {
    const size_t got = std::fread(buffer_.data() + end_, 1, most, file_);
    // fread also returns 0 at the end of the file; only the error flag makes that a failure.
    if (got == 0 && std::ferror(file_)) {
        throw ScriptError(lineNumber_ + 1, std::string("cannot read the script here: ") + std::strerror(errno));
    }
    return got;
}

ScriptSource::Piece ScriptSource::pieceRead(size_t bytes) const {
    // Hashes the bytes at end_, so it must run before end_ moves past them.
    return Piece{bytes, std::hash<std::string_view>{}({buffer_.data() + end_, bytes})};
}

void ScriptSource::changed(const char* how) const {
    throw ScriptError(lineNumber_ + 1, std::string("the file ") + how +
                                           " it was checked before the run: the rest of it is not run (is it still "
                                           "being written? run it again once it is complete)");
}

void ScriptSource::refill() {
    const size_t unread = end_ - begin_;
    std::memmove(buffer_.data(), buffer_.data() + begin_, unread);
    begin_ = 0;
    end_ = unread;
    const size_t room = buffer_.size() - end_;
    if (pass_ > 0 && piece_ < read_.size()) {
        // The bytes before were the same, so the first pass asked for as many here.
        const Piece expected = read_[piece_++];
        const size_t got = read(std::min(room, expected.bytes));
        if (got < expected.bytes) changed("is shorter than when");
        if (pieceRead(got) != expected) changed("changed after");
        end_ += got;
        return;
    }
    if (pass_ > 0 && readWhole_) {
        // Where the first pass found the end of the file.
        if (read(1) > 0) changed("grew after");
        atEnd_ = true;
        return;
    }
    const size_t got = read(room);
    // Only an empty read marks the end; a short read that is not empty leaves it for the next
    // refill to find.
    if (got == 0) {
        atEnd_ = true;
        readWhole_ = true;
        return;
    }
    read_.push_back(pieceRead(got));
    ++piece_;
    end_ += got;
}

bool ScriptSource::next(std::string_view& line) {
    for (;;) {
        const char* unread = data() + begin_;
        const size_t available = end_ - begin_;
        const auto* newline = static_cast<const char*>(std::memchr(unread, '\n', available));
        const size_t length = newline != nullptr ? static_cast<size_t>(newline - unread) : available;
        if (length > maxLineBytes) {
            throw ScriptError(lineNumber_ + 1, "the line is longer than " + std::to_string(maxLineBytes) +
                                                   " bytes: not a script line (is this a script?)");
        }
        // A line is whole when its newline is buffered, the text is in memory, or the file has no
        // more bytes; otherwise refill and look again.
        const bool whole = newline != nullptr || file_ == nullptr || atEnd_;
        if (!whole) {
            refill();
            continue;
        }
        // A text ending in a newline gives no empty last line: "a\n" gives only "a".
        if (available == 0) return false;
        // The view points into the buffer, which the next call may move or overwrite.
        line = std::string_view(unread, length);
        begin_ += newline != nullptr ? length + 1 : length;
        // Editors on Windows may save a UTF-8 file with a byte-order mark: it is not part of line 1.
        if (++lineNumber_ == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        return true;
    }
}

}  // namespace corvane::sim
