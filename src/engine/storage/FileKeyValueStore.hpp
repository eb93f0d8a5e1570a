// The key-value store in a file of "key=value" lines framed by a header and a checksummed footer.
//
// Every save re-reads the file under the folder's lock and replaces it atomically (see MergingFile) with only
// this copy's changes on top, so what a second running copy stored meanwhile survives, and a kept-highest
// key is never lowered. A missing file is an empty store; a garbled or oversized one reads as defaults with
// one error line and is set aside as "<path>.bad" before the next save; one that cannot be read, or is not
// a regular file, is never written over. A failed save keeps the values in memory for the next one.
//
// A save hands a snapshot of this copy's values to the store's own writer thread and returns at once, so
// the frame that sets a new best does not wait for the disk. A save handed over while an earlier one still
// waits to start replaces it. What a finished save found (the merged values, a failure and its one error
// line) reaches the game on the main thread only, at the next save, Flush or close.
// POSIX only: the browser keeps its store in localStorage.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/LatestJobWorker.hpp"
#include "engine/storage/KeyValueStore.hpp"
#include "engine/storage/MergingFile.hpp"

namespace qvr {

class FileKeyValueStore : public KeyValueStore {
public:
    static constexpr size_t kMaxFileBytes = 1 << 20;  // a store holds a handful of keys

    // How a save meets the disk. Waited: each save waits for its write, for a run that must report a
    // failure at the same frame every time (the headless runner's traces).
    enum class Saving { InBackground, Waited };

    explicit FileKeyValueStore(std::string path, Saving saving = Saving::InBackground);
    // Waits for the writer; changes that a failed save kept in memory are tried once more, so they are
    // not lost at exit.
    ~FileKeyValueStore() override;
    const std::string& Path() const { return file_.Path(); }
    // Whether the last save taken in (at a save, Flush or close) failed.
    bool LastWriteFailed() const { return lastWriteFailed_; }
    // Waits until every save handed to the writer is on disk or has failed, and takes in what it found.
    void Flush();

    // The file's text for a set of values, and the parse back (false when the text is not a valid store).
    // Lines may end in "\r\n" as well as "\n".
    static std::string Serialize(const ValueMap& values);
    static bool Parse(const std::string& text, ValueMap& out, std::string& reason);

protected:
    void Persist() override;

private:
    // What the writer found, waiting for the main thread.
    struct Outcome {
        bool any = false, saved = false, failed = false;
        ValueMap merged;    // of the last save that worked
        uint64_t upTo = 0;  // the SetInt count its snapshot was taken at
        std::vector<std::string> lines;
    };

    void Write(const Changes& changes);  // on the writer thread
    void TakeOutcome();

    MergingFile file_;
    Saving saving_;
    bool lastWriteFailed_ = false;
    std::mutex outcomeMutex_;
    Outcome outcome_;
    LatestJobWorker writer_;  // last: it stops, after its last job, before what its jobs use goes
};

}  // namespace qvr
