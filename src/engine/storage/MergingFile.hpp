// A data file that every running copy reads at start and, on each save, reads again under the folder's
// lock and replaces with its own changes merged in, so that two copies never undo each other's work.
// A garbled or oversized file is set aside as "<path>.bad" before it is replaced (said once); a file that
// cannot be read, or is not a regular file, is never written over; a run of failed saves logs one error
// line and the next save that works ends it. POSIX only, like DataFile.
#pragma once

#include <cstddef>
#include <string>

#include "engine/core/Function.hpp"
#include "engine/storage/DataFile.hpp"

namespace qvr {

class MergingFile {
public:
    // Parses a text into the caller's state: true when the whole text was good, else false with the reason
    // (whatever good part it could use stays taken).
    using Take = FunctionRef<bool(const std::string& text, std::string& reason)>;

    // `what` names the file in log lines ("store"); `fallback` says what a garbled file leaves the game
    // with ("using defaults").
    MergingFile(std::string path, std::string what, std::string fallback, size_t maxBytes);

    // Where the error lines of saves go (default: the log); a save on another thread hands them back
    // to be logged on the main thread.
    using Report = Function<void(const std::string& line)>;
    void ReportTo(Report report) { report_ = std::move(report); }

    const std::string& Path() const { return file_.Path(); }
    bool LastSaveFailed() const { return lastSaveFailed_; }

    // At start: takes what is stored (nothing when there is no file).
    void Load(const Take& take);
    // Takes what is stored now, then writes `text()` in its place. False when the save failed (reported).
    bool Save(const Take& take, FunctionRef<std::string()> text);

private:
    // False when the file must not be written over; that has been reported.
    bool TakeStored(const Take& take, bool loading);
    void Fail(const std::string& line);

    DataFile file_;
    std::string what_, fallback_;
    size_t maxBytes_;
    Report report_;
    bool badAnnounced_ = false;  // a line already said that the file will be set aside
    bool failing_ = false;
    bool lastSaveFailed_ = false;
};

}  // namespace qvr
