/*
 * Keeps named 32-bit integers in a text file that ends with an entry count and a checksum, so that
 * a cut or altered copy is refused whole instead of being half read. The constructor loads the
 * file once; later saves are jobs for a writer, which merges a snapshot of the changes onto what
 * the file holds by then. Results come back through one mutex-guarded outcome, collected before
 * the next save is submitted and on every flush.
 */
#include "engine/storage/FileKeyValueStore.hpp"

#include <cctype>
#include <climits>

#include "engine/core/Log.hpp"
#include "engine/text/NumberText.hpp"
#include "engine/text/Text.hpp"

namespace qvr {
namespace {
constexpr const char* kHeader = "QVR-STORE 1";

// Relies on unsigned wrap-around. An empty body leaves the start value, so an empty store ends in
// "end 0 2166136261".
uint32_t Fnv1a(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// Keys hold no '=' and no space, so the first '=' always splits an entry and no entry passes for a
// footer: "end=5" is a value, "end 5" is not.
bool ValidKey(const std::string& key) {
    if (key.empty() || key.size() > 64) return false;
    for (char c : key)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// A line without its line end; a file copied through another system may end its lines in "\r\n".
bool NextLine(LineReader& in, std::string& line) {
    if (!in.Next(line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}
}  // namespace

std::string FileKeyValueStore::Serialize(const ValueMap& values) {
    std::string body;
    for (auto& [k, v] : values) body += k + "=" + std::to_string(v) + "\n";
    return std::string(kHeader) + "\n" + body + "end " + std::to_string(values.size()) + " " +
           std::to_string(Fnv1a(body)) + "\n";
}

namespace {
// "end COUNT SUM", read as it always was: white space before each number may be missing or many, a sign
// is taken ("-1" wraps around), a number past the limit is the limit, and nothing may follow.
bool ReadFooter(std::string_view line, unsigned long& count, unsigned long& sum) {
    if (line.substr(0, 3) != "end") return false;
    const auto first = ReadUnsigned(line.substr(3), ULONG_MAX);
    if (first.used == 0) return false;
    // In "end 2 77" the first number uses " 2" and leaves " 77"; "end 12" leaves nothing, so the
    // second read uses no characters and the footer is refused.
    const std::string_view rest = line.substr(3 + first.used);
    const auto second = ReadUnsigned(rest, ULONG_MAX);
    if (second.used == 0 || second.used != rest.size()) return false;
    count = static_cast<unsigned long>(first.value);
    sum = static_cast<unsigned long>(second.value);
    return true;
}
}  // namespace

bool FileKeyValueStore::Parse(const std::string& text, ValueMap& out, std::string& reason) {
    LineReader in(text);
    std::string line;
    if (!NextLine(in, line) || line != kHeader) {
        reason = "missing header";
        return false;
    }
    ValueMap values;
    std::string body;
    while (NextLine(in, line)) {
        if (line.rfind("end ", 0) == 0) {
            unsigned long count = 0, sum = 0;
            if (!ReadFooter(UpToNul(line), count, sum)) {
                reason = "bad footer";
                return false;
            }
            if (count != values.size() || sum != Fnv1a(body)) {
                reason = "checksum mismatch";
                return false;
            }
            if (NextLine(in, line) && !line.empty()) {
                reason = "data after footer";
                return false;
            }
            // The caller's map changes only here, after every check; Write needs its fallback
            // values intact when the text is refused.
            out = std::move(values);
            return true;
        }
        auto eq = line.find('=');
        if (eq == std::string::npos) {
            reason = "bad line";
            return false;
        }
        std::string key = line.substr(0, eq), num = line.substr(eq + 1);
        const std::string_view seen = UpToNul(num);
        const auto [v, used, outOfRange] = ReadInt(seen);
        if (!ValidKey(key) || num.empty() || used != seen.size() || outOfRange || v < INT32_MIN ||
            v > INT32_MAX) {
            reason = "bad entry";
            return false;
        }
        values[key] = static_cast<int32_t>(v);
        // Rebuilt with a bare "\n", so a file whose lines now end in "\r\n" still gives the sum
        // that Serialize wrote.
        body += line + "\n";
    }
    reason = "truncated (no footer)";
    return false;
}

FileKeyValueStore::FileKeyValueStore(std::string path, Saving saving)
    : file_(std::move(path), "store", "using defaults", kMaxFileBytes), saving_(saving) {
    file_.Load([this](const std::string& text, std::string& reason) { return Parse(text, values_, reason); });
    // From here on the file is touched by the writer only; its lines wait for the main thread.
    file_.ReportTo([this](const std::string& line) {
        std::lock_guard lock(outcomeMutex_);
        outcome_.lines.push_back(line);
    });
}

FileKeyValueStore::~FileKeyValueStore() {
    // Waiting first brings in the last result, so Pending is asked about settled state. What is
    // still unsaved gets one more try, and the second wait keeps that job from outliving the
    // object it points to.
    Flush();
    if (Pending()) {
        Persist();
        Flush();
    }
}

void FileKeyValueStore::Flush() {
    writer_.Wait();
    TakeOutcome();
}

void FileKeyValueStore::Persist() {
    TakeOutcome();
    // The snapshot is taken here, on the calling thread, so the job never reads the live values
    // while they change.
    writer_.Submit([this, changes = Snapshot()] { Write(changes); });
    if (saving_ == Saving::Waited) Flush();
}

void FileKeyValueStore::Write(const Changes& changes) {
    // Missing, or garbled and set aside: this copy's own values are all there is to go on.
    ValueMap stored = changes.values, merged;
    const bool saved =
        file_.Save([&](const std::string& text, std::string& reason) { return Parse(text, stored, reason); },
                   [&] {
                       merged = changes.MergeOnto(stored);
                       return Serialize(merged);
                   });
    std::lock_guard lock(outcomeMutex_);
    outcome_.any = true;
    outcome_.failed = !saved;
    // A failure leaves an earlier success in place: if one save works and the next fails before
    // anyone collects, both flags are set, and the merged values and `upTo` are still those of the
    // first.
    if (saved) {
        outcome_.saved = true;
        outcome_.merged = std::move(merged);
        outcome_.upTo = changes.setCount;
    }
}

void FileKeyValueStore::TakeOutcome() {
    Outcome taken;
    {
        std::lock_guard lock(outcomeMutex_);
        if (!outcome_.any && outcome_.lines.empty()) return;
        // Swapping empties the shared outcome and lets the lock go before logging and merging, so
        // the writer is not held up by either.
        std::swap(taken, outcome_);
    }
    for (const std::string& line : taken.lines) Log::Error(line);
    if (taken.saved) Saved(std::move(taken.merged), taken.upTo);
    // Lines can arrive before their save has finished; without a result the previous verdict
    // stands.
    if (taken.any) lastWriteFailed_ = taken.failed;
}

}  // namespace qvr
