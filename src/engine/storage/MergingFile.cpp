/*
 * Loads a file through the caller's parser and saves it by taking the stored text in again before
 * writing the new one. Both ways go through TakeStored, which decides whether the file may be
 * replaced; Save holds the folder's lock from that read until the replacement. Three flags carry
 * over between calls, so that a lasting failure or a garbled file is reported once.
 */
#include "engine/storage/MergingFile.hpp"

#include "engine/core/Log.hpp"

namespace qvr {
namespace {
std::string Capitalized(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}
}  // namespace

MergingFile::MergingFile(std::string path, std::string what, std::string fallback, size_t maxBytes)
    : file_(std::move(path)),
      what_(std::move(what)),
      fallback_(std::move(fallback)),
      maxBytes_(maxBytes),
      report_([](const std::string& line) { Log::Error(line); }) {}

void MergingFile::Load(const Take& take) { TakeStored(take, true); }

bool MergingFile::TakeStored(const Take& take, bool loading) {
    std::string text, reason;
    const FileRead read = file_.Read(text, maxBytes_);
    switch (read.outcome) {
        case FileRead::Outcome::Missing: return true;  // nothing stored yet (or any more)
        case FileRead::Outcome::Read:
            if (take(text, reason)) {
                // A good read re-arms the message for the next time the file turns bad.
                badAnnounced_ = false;
                return true;
            }
            break;
        case FileRead::Outcome::TooLarge:
            reason = "larger than " + std::to_string(maxBytes_ / 1024) + " KiB";
            break;
        case FileRead::Outcome::NotRegular:
        case FileRead::Outcome::Failed:
            // Load writes its line to the log itself, while a save's failure goes through Fail and
            // the report callback.
            if (loading) {
                Log::Error("Cannot read the " + what_ + " file " + Path() + " (" + read.Reason() +
                           "); playing on with what is in memory, and the file is never written over.");
                failing_ = true;  // saves that meet the same file add no line of their own
            } else {
                Fail("Could not save the " + what_ + " to " + Path() + ": it cannot be read back (" +
                     read.Reason() + "), so it is left as it is and what changed is kept in memory.");
            }
            return false;
    }
    if (loading) {
        // The save that sets the file aside sees this flag and stays silent.
        badAnnounced_ = true;
        Log::Error(Capitalized(what_) + " file " + Path() + " is unreadable (" + reason + "); " + fallback_ +
                   ". It will be kept as " + Path() + ".bad before the next save.");
        return true;
    }
    std::string error;
    // Only a save gets here, under the lock, and it must move the file before Replace puts a new
    // one at its path.
    const std::string bad = file_.SetAside(error);
    if (bad.empty()) {
        Fail("Could not set the unreadable " + what_ + " file " + Path() + " aside (" + error +
             "); it is left as it is and what changed is kept in memory.");
        return false;
    }
    if (!badAnnounced_)
        report_(Capitalized(what_) + " file " + Path() + " was unreadable (" + reason + "); it is kept as " +
                bad + ".");
    badAnnounced_ = false;
    return true;
}

bool MergingFile::Save(const Take& take, FunctionRef<std::string()> text) {
    DataFile::Lock lock(file_);
    if (lock.Busy()) {
        Fail("Could not save the " + what_ + " to " + Path() + " (" + lock.Error() +
             "); what changed is kept in memory and saved with the next write.");
        return false;
    }
    // The stored text is taken in before text() runs, so that text() can include it.
    if (!TakeStored(take, false)) return false;
    file_.RemoveStaleTemporaries();
    std::string error;
    if (!file_.Replace(text(), error)) {
        Fail("Could not save the " + what_ + " to " + Path() + " (" + error +
             "); what changed is kept in memory and saved with the next write.");
        return false;
    }
    // Clearing failing_ lets the next failure log a line again.
    failing_ = lastSaveFailed_ = false;
    return true;
}

void MergingFile::Fail(const std::string& line) {
    // Each failure marks the save as failed, but only the first of a run is reported.
    lastSaveFailed_ = true;
    if (!failing_) report_(line);
    failing_ = true;
}

}  // namespace qvr
