// The key-value store in a file of "key=value" lines framed by a header and a checksummed footer.
//
// Every save re-reads the file under the folder's lock and replaces it atomically (see MergingFile) with only
// this copy's changes on top, so what a second running copy stored meanwhile survives, and a kept-highest
// key is never lowered. A missing file is an empty store; a garbled or oversized one reads as defaults with
// one error line and is set aside as "<path>.bad" before the next save; one that cannot be read, or is not
// a regular file, is never written over. A failed save keeps the values in memory for the next one.
// POSIX only: the browser keeps its store in localStorage.
#pragma once

#include <cstddef>
#include <string>

#include "platform/KeyValueStore.hpp"
#include "platform/MergingFile.hpp"

namespace qvr {

class FileKeyValueStore : public KeyValueStore {
public:
    static constexpr size_t kMaxFileBytes = 1 << 20;  // a store holds a handful of keys

    explicit FileKeyValueStore(std::string path);
    // Changes that a failed save kept in memory are tried once more, so they are not lost at exit.
    ~FileKeyValueStore() override;
    const std::string& Path() const { return file_.Path(); }
    bool LastWriteFailed() const { return file_.LastSaveFailed(); }

    // The file's text for a set of values, and the parse back (false when the text is not a valid store).
    // Lines may end in "\r\n" as well as "\n".
    static std::string Serialize(const ValueMap& values);
    static bool Parse(const std::string& text, ValueMap& out, std::string& reason);

protected:
    void Persist() override;

private:
    MergingFile file_;
};

}  // namespace qvr
