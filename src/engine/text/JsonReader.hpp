// A strict reader of one JSON text (RFC 8259, UTF-8, an optional byte order mark) for files whose top level
// is a flat object: its members' scalars are kept, nested values are checked and skipped. Small enough for
// the browser build, and it never recurses, so any nesting is safe.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace qvr {

enum class JsonKind { Null, Boolean, Number, String, Array, Object };

// "null", "boolean", "number", "string", "array", "object".
const char* JsonKindName(JsonKind kind);

struct JsonScalar {
    JsonKind kind = JsonKind::Null;
    std::string text;  // a string decoded, a number as written ("-1.5e3"), "true" or "false"; else empty
};

struct JsonDocument {
    std::string error;  // empty when the text is one valid JSON value, else where and why it is not
    JsonKind kind = JsonKind::Null;
    std::map<std::string, JsonScalar> members;  // of a top-level object; a repeated key keeps its last value
};

JsonDocument ReadJsonDocument(std::string_view text);

}  // namespace qvr
